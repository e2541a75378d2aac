/*
 * Builds the About dialog and the frameless splash window from the same widgets: a bold 20-pixel
 * centred title, the product line, a version row filled from the application's version, a progress
 * label and an OK button that accepts the dialog. The mode decides only three things: the window
 * flags, whether Label4 shows and whether btnOK shows. The About form gets the button and the
 * splash gets the label.
 */
#include "dk590/windows/frm_about.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dk590 {

TfrmAbout::TfrmAbout(Mode mode, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("VOV EZUVOZUDI"));
    // Splash mode replaces the dialog's window flags, so the window has no title bar or frame from
    // which it could be closed.
    if (mode == Mode::Splash)
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);

    lblTitle = new QLabel(QStringLiteral("VOV EZUVOZUDI"), this);
    QFont titleFont = lblTitle->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setAlignment(Qt::AlignCenter);

    auto* product = new QLabel(QStringLiteral("DK590"), this);
    product->setAlignment(Qt::AlignCenter);

    lblVersion = new QLabel(QStringLiteral("Version:"), this);
    lblFileVersion = new QLabel(QCoreApplication::applicationVersion(), this);
    lblFileVersion->setObjectName(QStringLiteral("lblFileVersion"));

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    // Label4 is created empty and is visible only in the splash, where it later carries the
    // progress text.
    Label4->setVisible(mode == Mode::Splash);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setVisible(mode == Mode::About);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(lblTitle);
    layout->addWidget(product);
    layout->addSpacing(8);
    auto* version = new QHBoxLayout;
    version->addStretch();
    version->addWidget(lblVersion);
    version->addWidget(lblFileVersion);
    version->addStretch();
    layout->addLayout(version);
    layout->addWidget(Label4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

} // namespace dk590
