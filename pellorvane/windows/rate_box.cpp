#include "pellorvane/windows/rate_box.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

namespace pellorvane {

RateBox::RateBox(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("MaskEdit1"));
    // Two blanks, two digits, " : ", two digits, two blanks; '_' marks an empty place.
    setInputMask(QStringLiteral("  99 : 99  ;_"));
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("  00 : 00  ")) + 12);
    // Focus only when clicked: a window that opens must not give it focus, whose blinking
    // cursor would repaint the box twice a second for nothing.
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QLineEdit::textChanged, this, [this] { emit rateTextChanged(displayText()); });
}

RateBox* addRateBox(QWidget* parent, QBoxLayout* row)
{
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Sampling Rate"), parent));
    auto* box = new RateBox(parent);
    row->addWidget(box);
    row->addWidget(new QLabel(QStringLiteral("MM:SS"), parent));
    return box;
}

} // namespace pellorvane
