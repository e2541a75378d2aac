#pragma once

// DK590's chart preset: every chart is prepared from the template graph file
// "template/graph.ghf" in the data folder, which the first preparation copies
// from the installed default or else creates.

#include <QString>

namespace ui {

class Chart;

// "<data folder>/template" and "<data folder>/template/graph.ghf".
QString chartTemplateFolder(const QString& dataDir);
QString chartTemplatePath(const QString& dataDir);

// The default template an installed program ships
// (share/<program>/template/graph.ghf); empty when there is none.
QString defaultChartTemplatePath();

// Writes the chart's state as a graph file. Empty string on success,
// otherwise a message naming the file.
QString SaveChartFile(const Chart& chart, const QString& path);

// Writes the chart as the data folder's template, making its folder first.
// Empty string on success, otherwise "Cannot create <folder> directory." or
// the message of SaveChartFile.
QString SaveChartTemplate(const Chart& chart, const QString& dataDir);

// Restores the chart from a graph file. On failure the chart stays as it was
// and the message names the file.
QString LoadChartFile(Chart& chart, const QString& path);

struct PrepareChartResult {
    // Set when the calling operation must stop: the template folder could
    // not be created ("Cannot create <folder> directory.") or the template
    // could not be written. The chart keeps the settings applied so far.
    QString error;
    // A template that exists but could not be loaded; the chart was then
    // prepared as without one and the file was left alone. Worth showing,
    // not worth stopping for.
    QString templateWarning;
    bool templateLoaded = false;
    bool ok() const { return error.isEmpty(); }
};

// Prepares a chart for use: template look, seriesCount series of pointCount
// empty slots, Y range minY..maxY, X range minX..maxX (OLE days) unless minX
// is 0, and the fixed texts, annotation colours and zoom of every DK590 chart.
PrepareChartResult PrepareChart(Chart& chart, const QString& dataDir, int seriesCount, double maxY, double minY,
                                double maxX, double minX, int pointCount);

} // namespace ui
