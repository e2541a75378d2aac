#include "pellorvane/rate_box.h"

#include <QFontMetrics>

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

} // namespace pellorvane
