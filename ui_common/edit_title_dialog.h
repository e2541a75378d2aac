/*
 * Declares the title dialog, with its labelled edit boxes, help text and OK/Cancel buttons, and
 * TitleValues, which carries how the dialog closed together with both texts.
 */
#pragma once

// TfrmEditTitle: main title and subtitle of a chart (Pellorvane).

#include "ui_common/dialog_common.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {

struct TitleValues {
    DialogResult result = DialogResult::None;
    QString mainTitle;
    QString subTitle;
};

class TfrmEditTitle : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditTitle(QWidget* parent = nullptr);

    void prepare(const QString& mainTitle, const QString& subTitle);
    TitleValues askTitles(const QString& mainTitle, const QString& subTitle);
    TitleValues values() const;
    void done(int r) override;

    QLabel* lblMainTitle = nullptr;
    QLineEdit* edtMainTitle = nullptr;
    QLabel* lblSubTitle = nullptr;
    QLineEdit* edtSubTitle = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

private:
    // None from prepare until done runs; then Ok or Cancel until the next prepare.
    DialogResult m_result = DialogResult::None;
};

} // namespace ui
