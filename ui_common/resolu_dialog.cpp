/*
 * Shows a notice that recommends a larger display resolution, with a "don't show again" box. done
 * records whether OK closed it and then emits closedWith, so a caller can pass those values to
 * showResoAfter to update its ShowReso setting.
 */
#include "ui_common/resolu_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

int showResoAfter(const ResoluValues& values, int showReso)
{
    // Esc or the close box give Cancel, and a notice not yet closed gives None; both keep the
    // setting.
    if (values.result != DialogResult::Ok)
        return showReso;
    return values.dontShowAgain ? 0 : 1;
}

TfrmResolu::TfrmResolu(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("PELLORVANE"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    // The text does not name the actual resolution.
    Memo1 = new QLabel(QStringLiteral("800 X 600 or above display resolution is recommended \n"
                                      "for using PELLORVANE. Your display resolution is now\n"
                                      "640X480, For best result, please change the resulution to \n"
                                      "800 x 600 or above later."),
                       this);
    layout->addWidget(Memo1);
    cbk1 = new QCheckBox(QStringLiteral("Don't show this dialog next time."), this);
    layout->addWidget(cbk1);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

ResoluValues TfrmResolu::values() const { return {m_result, cbk1->isChecked()}; }

void TfrmResolu::done(int r)
{
    // Only an accepted close counts as Ok; OK is the only button, and it is wired to accept.
    m_result = r == QDialog::Accepted ? DialogResult::Ok : DialogResult::Cancel;
    QDialog::done(r);
    // Emitted after QDialog::done, so listeners find the dialog already hidden and m_result
    // already set.
    emit closedWith(values());
}

void TfrmResolu::showEvent(QShowEvent* event)
{
    // Reset on each showing, so values() read while the notice is open reports None rather than
    // the result of the last close.
    m_result = DialogResult::None;
    QDialog::showEvent(event);
    centreOnScreen(this);
}

} // namespace ui
