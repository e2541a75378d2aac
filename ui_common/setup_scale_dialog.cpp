/*
 * Builds a dialog with a maximum and a minimum text box above an OK/Cancel row and returns both
 * texts unchecked. prepare fills the boxes and resets the result to None, and askScale also runs
 * the dialog modally. done() records whether it was closed with OK. The Pellorvane variant gets
 * its own title and an 8-point font; the other variant gets a 14-pixel font and stays on top.
 */
#include "ui_common/setup_scale_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

TfrmSetupScale::TfrmSetupScale(DialogVariant variant, QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (variant == DialogVariant::Pellorvane) {
        setWindowTitle(QStringLiteral("maximum and minimum scale setup"));
        setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    } else {
        setWindowTitle(QStringLiteral("SETUP SCALE"));
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(14);
        setFont(font);
        setWindowFlag(Qt::WindowStaysOnTopHint);
    }

    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("Vertical maximum and minimum scale setup"), this);
    auto* grid = new QGridLayout(GroupBox1);
    lblMaximum = new QLabel(QStringLiteral("maximum"), GroupBox1);
    edtMaxScale = new QLineEdit(GroupBox1);
    lblMinimum = new QLabel(QStringLiteral("minimum"), GroupBox1);
    edtMinScale = new QLineEdit(GroupBox1);
    grid->addWidget(lblMaximum, 0, 0);
    grid->addWidget(edtMaxScale, 0, 1);
    grid->addWidget(lblMinimum, 1, 0);
    grid->addWidget(edtMinScale, 1, 1);
    layout->addWidget(GroupBox1);

    // The OK and Cancel buttons go in a row below the group box.
    addOkCancelRow(this, layout, BitBtn1, BitBtn2);
}

void TfrmSetupScale::prepare(const QString& maximum, const QString& minimum)
{
    edtMaxScale->setText(maximum);
    edtMinScale->setText(minimum);
    // Reset so values() reads None until done() runs again, even on a dialog used before.
    m_result = DialogResult::None;
}

ScaleValues TfrmSetupScale::askScale(const QString& maximum, const QString& minimum)
{
    prepare(maximum, minimum);
    exec();
    return values();
}

ScaleValues TfrmSetupScale::values() const { return {m_result, edtMaxScale->text(), edtMinScale->text()}; }

void TfrmSetupScale::done(int r)
{
    // Every code but Accepted, including Escape and closing the window, is recorded as Cancel.
    m_result = r == QDialog::Accepted ? DialogResult::Ok : DialogResult::Cancel;
    QDialog::done(r);
}

} // namespace ui
