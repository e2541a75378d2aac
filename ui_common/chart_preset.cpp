#include "ui_common/chart_preset.h"

#include "files/data_folder.h"
#include "files/graph_file.h"
#include "ui_common/chart.h"

#include <QDir>
#include <QFile>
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

// The data folder's own copy of the installed default, which the user's
// customizing may then rewrite. A copy that fails leaves the folder as it
// was: the preparation then writes a template of its own, or reports why not.
void copyDefaultTemplate(const QString& dataDir, const QString& templatePath)
{
    const QString source = defaultChartTemplatePath();
    if (source.isEmpty() || !QDir().mkpath(chartTemplateFolder(dataDir)))
        return;
    if (QFile::copy(source, templatePath))
        QFile::setPermissions(templatePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther);
}

} // namespace

QString defaultChartTemplatePath()
{
    const QString share = files::installedShareDir();
    if (share.isEmpty())
        return {};
    const QString path = QDir(share).filePath(QStringLiteral("template/graph.ghf"));
    return QFileInfo::exists(path) ? path : QString();
}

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

QString SaveChartTemplate(const Chart& chart, const QString& dataDir)
{
    const QString folder = chartTemplateFolder(dataDir);
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create ") + QDir::toNativeSeparators(folder) + QStringLiteral(" directory.");
    return SaveChartFile(chart, chartTemplatePath(dataDir));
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

    if (!QFileInfo::exists(templatePath))
        copyDefaultTemplate(dataDir, templatePath);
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

    if (!QFileInfo::exists(templatePath))
        result.error = SaveChartTemplate(chart, dataDir);
    return result;
}

} // namespace ui
