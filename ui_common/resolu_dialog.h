#pragma once

// TfrmResolu: the screen-resolution notice of Pellorvane, shown without waiting.

#include "ui_common/dialog_common.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace ui {

struct ResoluValues {
    DialogResult result = DialogResult::None; // Ok only through the OK button
    bool dontShowAgain = false;
};

// The ShowReso setting after the notice: OK gives 0 when the box is ticked and
// 1 when not; any other way of closing leaves it as it was.
int showResoAfter(const ResoluValues& values, int showReso);

class TfrmResolu : public QDialog {
    Q_OBJECT
public:
    explicit TfrmResolu(QWidget* parent = nullptr);

    ResoluValues values() const;
    void done(int r) override;

    QLabel* Memo1 = nullptr;
    QCheckBox* cbk1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK

signals:
    void closedWith(const ui::ResoluValues& values);

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogResult m_result = DialogResult::None;
};

} // namespace ui
