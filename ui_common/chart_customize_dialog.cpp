/*
 * Edits a chart's titles, axis labels, grid and point-mark flags, and each subset's line type and
 * colour, in a dialog. A caller fills it with setValues. That copies the subsets and rebuilds one
 * grid row per subset: a label, a line-type combo and a colour button. values() reads the text
 * fields and checkboxes back and takes each subset's line type from its row's combo. Colours live
 * in the stored subset copy: a row's button opens a colour picker, and setSubsetColor writes the
 * choice there and repaints the button. The row widget vectors and the subset copy stay
 * index-aligned, which values() relies on.
 */
#include "ui_common/chart_customize_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// Entry i names LineType value i, because rebuildSubsetRows and values() convert between a combo
// index and a LineType by a plain cast.
const char* const kLineTypeNames[kLineTypeCount] = {
    "Thin solid", "Dash", "Dot", "Dash dot", "Dash dot dot", "Medium solid", "Thick solid",
};

// Shows a colour as its #rrggbb name on a background of that colour, with white text when the
// lightness is below 128 so the name stays readable. For example, (0,0,160) has lightness
// (160+0)/2 = 80 and gets white text.
void showColor(QPushButton* button, const QColor& color)
{
    button->setText(color.name());
    button->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                              .arg(color.name(), color.lightness() < 128 ? QStringLiteral("white")
                                                                          : QStringLiteral("black")));
}

} // namespace

// Builds the Texts and Plot boxes, the Lines box and the button row. The Lines box holds an empty
// grid area that setValues fills later, and every widget is parented into the dialog.
ChartCustomizeDialog::ChartCustomizeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Customize Graph"));
    auto* layout = new QVBoxLayout(this);

    auto* texts = new QGroupBox(tr("Texts"), this);
    auto* form = new QFormLayout(texts);
    edtMainTitle = new QLineEdit(texts);
    edtSubTitle = new QLineEdit(texts);
    edtXAxisLabel = new QLineEdit(texts);
    edtYAxisLabel = new QLineEdit(texts);
    form->addRow(tr("Main title"), edtMainTitle);
    form->addRow(tr("Subtitle"), edtSubTitle);
    form->addRow(tr("X axis label"), edtXAxisLabel);
    form->addRow(tr("Y axis label"), edtYAxisLabel);
    layout->addWidget(texts);

    auto* look = new QGroupBox(tr("Plot"), this);
    auto* lookLayout = new QVBoxLayout(look);
    chkGridX = new QCheckBox(tr("Grid lines of the time axis"), look);
    chkGridY = new QCheckBox(tr("Grid lines of the value axis"), look);
    chkMarkPoints = new QCheckBox(tr("Mark data points"), look);
    lookLayout->addWidget(chkGridX);
    lookLayout->addWidget(chkGridY);
    lookLayout->addWidget(chkMarkPoints);
    layout->addWidget(look);

    auto* lines = new QGroupBox(tr("Lines"), this);
    auto* linesLayout = new QVBoxLayout(lines);
    m_subsetArea = new QWidget(lines);
    m_subsetArea->setLayout(new QGridLayout);
    linesLayout->addWidget(m_subsetArea);
    layout->addWidget(lines);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ChartCustomizeDialog::setValues(const ChartCustomizeValues& v)
{
    edtMainTitle->setText(v.mainTitle);
    edtSubTitle->setText(v.subTitle);
    edtXAxisLabel->setText(v.xAxisLabel);
    edtYAxisLabel->setText(v.yAxisLabel);
    chkGridX->setChecked(v.gridX);
    chkGridY->setChecked(v.gridY);
    chkMarkPoints->setChecked(v.markPoints);
    // The subsets are copied so colour choices stay in the dialog until values() is read.
    // Rebuilding afterwards replaces any rows left from an earlier call.
    m_subsets = v.subsets;
    rebuildSubsetRows();
}

ChartCustomizeValues ChartCustomizeDialog::values() const
{
    ChartCustomizeValues v;
    v.mainTitle = edtMainTitle->text();
    v.subTitle = edtSubTitle->text();
    v.xAxisLabel = edtXAxisLabel->text();
    v.yAxisLabel = edtYAxisLabel->text();
    v.gridX = chkGridX->isChecked();
    v.gridY = chkGridY->isChecked();
    v.markPoints = chkMarkPoints->isChecked();
    // Labels and colours come from the stored copy, which setSubsetColor updates. Line types come
    // from the combos, one per subset in the same order.
    v.subsets = m_subsets;
    for (size_t i = 0; i < v.subsets.size(); ++i)
        v.subsets[i].lineType = static_cast<LineType>(m_lineTypes[i]->currentIndex());
    return v;
}

// Returns null for an index outside the current rows, for example any index before setValues has
// been called.
QComboBox* ChartCustomizeDialog::lineTypeBox(int subset) const
{
    return subset >= 0 && static_cast<size_t>(subset) < m_lineTypes.size() ? m_lineTypes[static_cast<size_t>(subset)]
                                                                            : nullptr;
}

QPushButton* ChartCustomizeDialog::colorButton(int subset) const
{
    return subset >= 0 && static_cast<size_t>(subset) < m_colors.size() ? m_colors[static_cast<size_t>(subset)]
                                                                         : nullptr;
}

void ChartCustomizeDialog::setSubsetColor(int subset, const QColor& color)
{
    // An invalid colour, which QColorDialog::getColor returns when the picker is cancelled, leaves
    // the subset and its button unchanged.
    if (subset < 0 || static_cast<size_t>(subset) >= m_subsets.size() || !color.isValid())
        return;
    m_subsets[static_cast<size_t>(subset)].color = color;
    showColor(m_colors[static_cast<size_t>(subset)], color);
}

void ChartCustomizeDialog::rebuildSubsetRows()
{
    // Each item taken from the grid is deleted with its widget, removing the old rows. The stored
    // combo and button pointers are then cleared so they match the empty grid.
    auto* grid = static_cast<QGridLayout*>(m_subsetArea->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_lineTypes.clear();
    m_colors.clear();
    for (size_t i = 0; i < m_subsets.size(); ++i) {
        const int row = static_cast<int>(i);
        const QString name =
            m_subsets[i].label.isEmpty() ? tr("Line %1").arg(row + 1) : m_subsets[i].label;
        grid->addWidget(new QLabel(name, m_subsetArea), row, 0);
        auto* type = new QComboBox(m_subsetArea);
        for (const char* n : kLineTypeNames)
            type->addItem(tr(n));
        type->setCurrentIndex(static_cast<int>(m_subsets[i].lineType));
        grid->addWidget(type, row, 1);
        auto* color = new QPushButton(m_subsetArea);
        showColor(color, m_subsets[i].color);
        // The row is captured by value so each button edits its own subset, and the picker opens
        // on that subset's current colour.
        connect(color, &QPushButton::clicked, this, [this, row] {
            const QColor chosen =
                QColorDialog::getColor(m_subsets[static_cast<size_t>(row)].color, this, tr("Line colour"));
            setSubsetColor(row, chosen);
        });
        grid->addWidget(color, row, 2);
        m_lineTypes.push_back(type);
        m_colors.push_back(color);
    }
}

} // namespace ui
