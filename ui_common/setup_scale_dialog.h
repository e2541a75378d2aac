#pragma once

// TfrmSetupScale: upper and lower limit of a chart's value axis, as text.
// The caller fills both boxes, reads them after OK and applies its own rule.

#include "ui_common/dialog_common.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

struct ScaleValues {
    DialogResult result = DialogResult::None;
    QString maximum;
    QString minimum;
};

class TfrmSetupScale : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetupScale(DialogVariant variant, QWidget* parent = nullptr);

    void prepare(const QString& maximum, const QString& minimum);
    ScaleValues askScale(const QString& maximum, const QString& minimum);
    ScaleValues values() const;
    void done(int r) override;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* lblMaximum = nullptr;
    QLineEdit* edtMaxScale = nullptr;
    QLabel* lblMinimum = nullptr;
    QLineEdit* edtMinScale = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

private:
    DialogResult m_result = DialogResult::None;
};

} // namespace ui
