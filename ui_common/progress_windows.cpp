/*
 * Builds three progress windows in code, all following the same protocol. start() fills in the
 * caption and text, shows the window without blocking and clears the result. The caller's loop
 * then updates the position or count and polls cancelled(), and finish() or the caller hides the
 * window. Cancel, Escape and the window's close box only record DialogResult::Cancel, and none of
 * them closes the window. TfrmProgress is a plain widget rather than a dialog and also reports its
 * buttons through the okClicked and cancelClicked signals.
 */
#include "ui_common/progress_windows.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

// --- TfrmPrintProgress ----------------------------------------------------------

TfrmPrintProgress::TfrmPrintProgress(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print Progress"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("printing ....."), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { m_result = DialogResult::Cancel; });
    resize(320, sizeHint().height());
}

void TfrmPrintProgress::start(const QString& caption, const QString& label, int maximum)
{
    setWindowTitle(caption);
    Label1->setText(label);
    // A 0..0 bar would turn into a busy indicator.
    ProgressBar1->setRange(0, std::max(1, maximum));
    ProgressBar1->setValue(0);
    show();
    // The result is cleared after show(), so a Cancel recorded before this start, such as one from
    // the previous run, does not end the new run at once.
    resetResult();
}

void TfrmPrintProgress::setPosition(int position) { ProgressBar1->setValue(position); }

void TfrmPrintProgress::finish() { hide(); }

void TfrmPrintProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window is centred on every show, after the base class has handled the event.
    centreOnScreen(this);
}

void TfrmPrintProgress::closeEvent(QCloseEvent* event)
{
    // The user's close box asks for Cancel like the button; the caller closes the window.
    if (event->spontaneous()) {
        m_result = DialogResult::Cancel;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog's reject, which Escape reaches, would hide the dialog. Here it only records Cancel, and
// the window stays.
void TfrmPrintProgress::reject() { m_result = DialogResult::Cancel; }

// --- TfrmOpenProgress -----------------------------------------------------------

TfrmOpenProgress::TfrmOpenProgress(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("File Open Progress"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("listing ..."), this);
    lblCount = new QLabel(QStringLiteral("0"), this);
    line->addWidget(Label1);
    line->addWidget(lblCount);
    line->addStretch();
    layout->addLayout(line);
    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { m_result = DialogResult::Cancel; });
    resize(260, sizeHint().height());
}

void TfrmOpenProgress::start()
{
    lblCount->setText(QStringLiteral("0"));
    show();
    // resetResult here sets Ok rather than None. cancelled() tests only for Cancel, so either
    // value clears a previous Cancel.
    resetResult();
}

// The line count is shown as a plain decimal number, without the locale's group separators.
void TfrmOpenProgress::setCount(qint64 lines) { lblCount->setText(QString::number(lines)); }

void TfrmOpenProgress::finish() { hide(); }

void TfrmOpenProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

void TfrmOpenProgress::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous()) {
        m_result = DialogResult::Cancel;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmOpenProgress::reject() { m_result = DialogResult::Cancel; }

// --- TfrmProgress -----------------------------------------------------------------

TfrmProgress::TfrmProgress(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("frmProgress"));
    auto* layout = new QVBoxLayout(this);
    SText1 = new QLabel(QStringLiteral("bytes received"), this);
    Progress1 = new QProgressBar(this);
    Progress1->setRange(0, 100);
    Progress1->setValue(0);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(SText1);
    layout->addWidget(Progress1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // All four children start hidden. start() later shows the text, bar and Cancel but never the
    // OK button, which stays hidden until the caller shows it.
    for (QWidget* w : {static_cast<QWidget*>(SText1), static_cast<QWidget*>(Progress1),
                       static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel)})
        w->setVisible(false);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        m_result = DialogResult::Ok;
        emit okClicked();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result = DialogResult::Cancel;
        emit cancelClicked();
    });
}

void TfrmProgress::start(const QString& caption, const QString& text, int maximum)
{
    setWindowTitle(caption);
    SText1->setText(text);
    SText1->setVisible(true);
    Progress1->setRange(0, std::max(1, maximum));
    Progress1->setValue(0);
    Progress1->setVisible(true);
    btnCancel->setVisible(true);
    // start() does not show the widget itself; the caller places and shows it.
    resetResult();
}

void TfrmProgress::setPosition(int position) { Progress1->setValue(position); }

} // namespace ui
