#pragma once

// The chart's own customization dialog: titles, axis labels, grid, point
// marks, and the colour and line of each subset.

#include "ui_common/chart_model.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {

struct ChartCustomizeValues {
    struct Subset {
        QString label;
        QColor color;
        LineType lineType = LineType::ThinSolid;
    };
    QString mainTitle;
    QString subTitle;
    QString xAxisLabel;
    QString yAxisLabel;
    bool gridX = true;
    bool gridY = true;
    bool markPoints = false;
    std::vector<Subset> subsets;
};

class ChartCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChartCustomizeDialog(QWidget* parent = nullptr);

    void setValues(const ChartCustomizeValues& values);
    ChartCustomizeValues values() const;

    // Controls, by role, for callers and tests.
    QLineEdit* edtMainTitle = nullptr;
    QLineEdit* edtSubTitle = nullptr;
    QLineEdit* edtXAxisLabel = nullptr;
    QLineEdit* edtYAxisLabel = nullptr;
    QCheckBox* chkGridX = nullptr;
    QCheckBox* chkGridY = nullptr;
    QCheckBox* chkMarkPoints = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    QComboBox* lineTypeBox(int subset) const;
    QPushButton* colorButton(int subset) const;
    // What the colour button of a subset shows; the button's click opens a colour picker.
    void setSubsetColor(int subset, const QColor& color);

private:
    void rebuildSubsetRows();

    QWidget* m_subsetArea = nullptr;
    std::vector<ChartCustomizeValues::Subset> m_subsets;
    std::vector<QComboBox*> m_lineTypes;
    std::vector<QPushButton*> m_colors;
};

} // namespace ui
