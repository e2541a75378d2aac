/*
 * Builds the modal title dialog and reports how it closed. askTitles fills both boxes through
 * prepare, runs the dialog and returns values. done records OK or Cancel on every way the dialog
 * closes, so the caller can tell a confirmed edit from a dismissed one.
 */
#include "ui_common/edit_title_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

TfrmEditTitle::TfrmEditTitle(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Graph Title"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lblMainTitle = new QLabel(QStringLiteral("Main Title"), this);
    edtMainTitle = new QLineEdit(this);
    lblSubTitle = new QLabel(QStringLiteral("Sub Title"), this);
    edtSubTitle = new QLineEdit(this);
    form->addRow(lblMainTitle, edtMainTitle);
    form->addRow(lblSubTitle, edtSubTitle);
    layout->addLayout(form);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setPlainText(QStringLiteral("These two edit-boxes allow adding, editing, and deletion \n"
                                       "of main and sub titles.  \n"));
    Memo1->setMaximumHeight(Memo1->fontMetrics().lineSpacing() * 4);
    layout->addWidget(Memo1);

    addOkCancelRow(this, layout, BitBtn1, BitBtn2);
}

void TfrmEditTitle::prepare(const QString& mainTitle, const QString& subTitle)
{
    edtMainTitle->setText(mainTitle);
    edtSubTitle->setText(subTitle);
    // Reset so a result from an earlier showing never carries over into this one.
    m_result = DialogResult::None;
}

TitleValues TfrmEditTitle::askTitles(const QString& mainTitle, const QString& subTitle)
{
    prepare(mainTitle, subTitle);
    exec();
    return values();
}

// The texts come back even after Cancel; only result says whether to use them.
TitleValues TfrmEditTitle::values() const { return {m_result, edtMainTitle->text(), edtSubTitle->text()}; }

// Rejected covers Cancel, Escape and the close button, and all of these become Cancel.
void TfrmEditTitle::done(int r)
{
    m_result = r == QDialog::Accepted ? DialogResult::Ok : DialogResult::Cancel;
    QDialog::done(r);
}

} // namespace ui
