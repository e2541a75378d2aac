#pragma once

// Progress windows with a Cancel button. The caller shows one without waiting,
// runs its loop, sets the position after each step and checks cancelled();
// Cancel only sets the result, the window stays until the caller closes it.

#include "ui_common/dialog_common.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

// TfrmPrintProgress: printing, saving and graphing of both programs.
class TfrmPrintProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintProgress(QWidget* parent = nullptr);

    // Caption, label, bar 0..maximum at 0, shown without waiting, result cleared.
    void start(const QString& caption, const QString& label, int maximum);
    void setPosition(int position);
    void resetResult() { m_result = DialogResult::None; }
    DialogResult result() const { return m_result; }
    bool cancelled() const { return m_result == DialogResult::Cancel; }
    void finish();

    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // Cancel
    QProgressBar* ProgressBar1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    DialogResult m_result = DialogResult::None;
};

// TfrmOpenProgress: counts the lines of a file being read (Pellorvane).
class TfrmOpenProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOpenProgress(QWidget* parent = nullptr);

    // Count "0", shown without waiting, result reset so that Cancel can be seen.
    void start();
    void setCount(qint64 lines);
    void resetResult() { m_result = DialogResult::Ok; }
    DialogResult result() const { return m_result; }
    bool cancelled() const { return m_result == DialogResult::Cancel; }
    void finish();

    QLabel* Label1 = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* BitBtn1 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    DialogResult m_result = DialogResult::None;
};

// TfrmProgress: DK590's progress child window; bar, text and buttons are
// hidden until the caller shows them.
class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* parent = nullptr);

    // Caption and text, bar 0..maximum at 0 and Cancel shown, result cleared.
    void start(const QString& caption, const QString& text, int maximum);
    void setPosition(int position);
    void resetResult() { m_result = DialogResult::None; }
    DialogResult result() const { return m_result; }
    bool cancelled() const { return m_result == DialogResult::Cancel; }

    QProgressBar* Progress1 = nullptr;
    QLabel* SText1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    void okClicked();
    void cancelClicked();

private:
    DialogResult m_result = DialogResult::None;
};

} // namespace ui
