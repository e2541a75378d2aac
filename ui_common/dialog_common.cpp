/*
 * Shared helpers for the small windows: placing a window, building button rows, and turning typed
 * numbers into doubles and back in the user's locale.
 */
#include "ui_common/dialog_common.h"

#include "monitoring/value_text.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace ui {

void centreOnScreen(QWidget* window)
{
    // A window not yet shown may have no screen, so the primary screen is used; with no screen at
    // all the window stays where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry includes the title bar, so the whole window is centred, not only its
    // client area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void addOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

QPushButton* addToolButton(QWidget* parent, QBoxLayout* row, const QString& text, const QString& hint,
                           const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
    return button;
}

std::optional<double> readTypedNumber(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // '.' first: "1.5" is what a user of a comma locale means too, as the command line takes it.
    if (const std::optional<double> plain = monitoring::parsePlainNumber(t))
        return plain;
    QLocale typed = locale;
    // With group separators refused, this step does not read "1,000" as a thousand in an English
    // locale.
    typed.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = typed.toDouble(t, &ok);
    // A locale text that overflows to infinity is refused, along with inf and nan.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString typedNumberText(double value, const QLocale& locale, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Rounds half away from zero at the given decimals: 12.3456 with 2 becomes 1234.56, then 1235,
    // then 12.35.
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0; // never "-0"
    QLocale shown = locale;
    shown.setNumberOptions(QLocale::OmitGroupSeparator);
    // The shortest form drops trailing zeros, so 2.50 shows as "2.5" and 3.00 as "3".
    return shown.toString(rounded, 'f', QLocale::FloatingPointShortest);
}

} // namespace ui
