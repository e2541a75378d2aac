#include "ui_common/chart_preset.h"

#include "files/graph_file.h"
#include "ui_common/chart.h"

#include <QDir>
#include <QFileInfo>

namespace ui {

namespace {

const QColor kBlack(0, 0, 0, 255);
const QColor kBlue(0, 0, 255, 255);
const QColor kRed(255, 0, 0, 255);

void setAnnotationColor(Chart& chart, int index, const QColor& color)
{
    VertLineAnnotation annotation = chart.annotation(index);
    annotation.color = color;
    chart.setAnnotation(index, annotation);
}

// The look settings of the chart component that have a counterpart here;
// gradients, borders and render engines have none.
void applyStyle(Chart& chart)
{
    chart.setSubsetColor(0, kBlack);
}

} // namespace

QString chartTemplateFolder(const QString& dataDir)
{
    return QDir(dataDir).absoluteFilePath(QStringLiteral("template"));
}

QString chartTemplatePath(const QString& dataDir)
{
    return QDir(chartTemplateFolder(dataDir)).filePath(QStringLiteral("graph.ghf"));
}

QString SaveChartFile(const Chart& chart, const QString& path)
{
    return files::WriteGraphFile(path, chart.saveState());
}

QString LoadChartFile(Chart& chart, const QString& path)
{
    const files::GraphReadResult file = files::ReadGraphFile(path);
    if (!file.ok())
        return file.error;
    QString why;
    if (file.state.isEmpty())
        why = QStringLiteral("it holds no chart (its length is 0)");
    else if (!chart.restoreState(file.state, &why) && why.isEmpty())
        why = QStringLiteral("the chart state is not valid");
    if (why.isEmpty())
        return {};
    return QStringLiteral("The file \"%1\" could not be opened as a graph: %2.").arg(path, why);
}

PrepareChartResult PrepareChart(Chart& chart, const QString& dataDir, int seriesCount, double maxY, double minY,
                                double maxX, double minX, int pointCount)
{
    PrepareChartResult result;
    const QString templatePath = chartTemplatePath(dataDir);

    if (QFileInfo::exists(templatePath)) {
        result.templateWarning = LoadChartFile(chart, templatePath);
        result.templateLoaded = result.templateWarning.isEmpty();
    }

    // Data and drawing
    chart.setCursorPromptTracking(true);
    chart.setSubsetCount(seriesCount);
    chart.setPointCount(pointCount);
    // A template keeps the points of the chart it was saved from; none of
    // them may show in a new chart.
    chart.resetSubsets();

    // Style, then what only a chart without a template gets
    applyStyle(chart);
    if (!result.templateLoaded) {
        applyStyle(chart);
        chart.setPlottingMethod(PlottingMethod::Spline);
        chart.setSubsetLineType(0, LineType::ThinSolid);
    }

    // Annotations
    chart.setShowAnnotations(true);
    setAnnotationColor(chart, 0, kBlue);
    setAnnotationColor(chart, 1, kRed);

    // Texts
    chart.setSubsetLabel(0, QStringLiteral("T"));
    chart.setYAxisLabel(QStringLiteral("Degree"));
    chart.setXAxisLabel(QStringLiteral("Time"));
    chart.setMainTitle(QString());
    chart.setSubTitle(QStringLiteral(" "));

    // Zoom and cursor
    chart.setZoomMode(ZoomMode::Both);
    chart.setYAxisColor(kRed);

    // Ranges
    chart.setManualRangeY(minY, maxY);
    if (minX != 0.0)
        chart.setManualRangeX(minX, maxX);

    // Missing data: the chart never draws kNullValue, nothing to set.
    chart.redraw();

    if (!QFileInfo::exists(templatePath)) {
        const QString folder = chartTemplateFolder(dataDir);
        if (!QDir().mkpath(folder)) {
            result.error = QStringLiteral("Cannot create ") + QDir::toNativeSeparators(folder)
                + QStringLiteral(" directory.");
            return result;
        }
        result.error = SaveChartFile(chart, templatePath);
    }
    return result;
}

} // namespace ui
