/*
 * Tests PrepareChart and the chart file helpers, each against a fresh temporary data folder. The
 * fixture's prepare asks for one subset, Y from -10 to 50, the given X range and 500 points. On
 * the first call, PrepareChart applies its fixed settings and writes a template graph file in the
 * template subfolder. On later calls it loads that template before applying the settings, and it
 * never rewrites the template. The tests also cover a folder that cannot be created, a broken
 * template, and SaveChartFile/LoadChartFile round trips and errors.
 */
#include "ui_common/chart_preset.h"

#include "files/graph_file.h"
#include "ui_common/chart.h"
#include "tests/support/hex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

namespace {

// A failed open returns a marker instead of empty bytes, so a missing file never matches expected
// contents.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An ASSERT here returns only from this helper, and the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class ChartPreset : public ::testing::Test {
protected:
    QString dataDir() const { return m_dir.path(); }
    QString templatePath() const { return m_dir.filePath(QStringLiteral("template/graph.ghf")); }
    // An X minimum of 0 leaves the X scale as the chart or template had it.
    PrepareChartResult prepare(Chart& chart, double minX = 45000.25, double maxX = 45000.75)
    {
        return PrepareChart(chart, dataDir(), 1, 50.0, -10.0, maxX, minX, 500);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ChartPreset, FirstPreparationCreatesFolderAndTemplate)
{
    ASSERT_FALSE(QDir(dataDir()).exists(QStringLiteral("template")));
    Chart chart;
    const auto result = prepare(chart);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_FALSE(result.templateLoaded);
    // No template existed, so nothing was loaded and there is nothing to warn about.
    EXPECT_TRUE(result.templateWarning.isEmpty());

    EXPECT_EQ(chart.subsetCount(), 1);
    EXPECT_EQ(chart.pointCount(), 500);
    EXPECT_EQ(chart.subsetLabel(0), QStringLiteral("T"));
    EXPECT_EQ(chart.yAxisLabel(), QStringLiteral("Degree"));
    EXPECT_EQ(chart.xAxisLabel(), QStringLiteral("Time"));
    EXPECT_EQ(chart.mainTitle(), QString());
    EXPECT_EQ(chart.subTitle(), QStringLiteral(" "));
    EXPECT_EQ(chart.plottingMethod(), PlottingMethod::Spline);
    EXPECT_EQ(chart.subsetLineType(0), LineType::ThinSolid);
    EXPECT_EQ(chart.subsetColor(0), QColor(0, 0, 0));
    EXPECT_EQ(chart.yAxisColor(), QColor(255, 0, 0));
    EXPECT_EQ(chart.annotation(0).color, QColor(0, 0, 255));
    EXPECT_EQ(chart.annotation(1).color, QColor(255, 0, 0));
    EXPECT_TRUE(chart.showAnnotations());
    EXPECT_TRUE(chart.cursorPromptTracking());
    EXPECT_EQ(chart.zoomMode(), ZoomMode::Both);
    EXPECT_TRUE(chart.manualScaleY());
    EXPECT_EQ(chart.manualMinY(), -10.0);
    EXPECT_EQ(chart.manualMaxY(), 50.0);
    EXPECT_TRUE(chart.manualScaleX());
    EXPECT_EQ(chart.manualMinX(), 45000.25);
    EXPECT_EQ(chart.manualMaxX(), 45000.75);

    // The template is a graph file holding this chart's state.
    const auto file = files::ReadGraphFile(templatePath());
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    // The template written is exactly the chart's state after the settings were applied.
    EXPECT_EQ(file.state, chart.saveState());
}

TEST_F(ChartPreset, LaterChartsLoadTheTemplateFirst)
{
    {
        // A look the user chose, and a recording that must not come along.
        Chart styled;
        styled.setSubsetCount(1);
        styled.setPointCount(10);
        styled.setPlottingMethod(PlottingMethod::Line);
        styled.setSubsetLineType(0, LineType::Dash);
        styled.setMarkPoints(true);
        styled.setGrid(false, true);
        styled.setMainTitle(QStringLiteral("Old title"));
        // The point is stored so the test can check that recorded data does not come from the
        // template.
        ASSERT_TRUE(styled.setPoint(0, 3, 45000.5, 21.5f));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(templatePath()).path()));
        ASSERT_TRUE(SaveChartFile(styled, templatePath()).isEmpty());
    }
    // The bytes are captured to show that preparing a chart does not rewrite an existing template.
    const QByteArray before = readAll(templatePath());

    Chart chart;
    const auto result = prepare(chart, 0.0, 0.0);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.templateLoaded);
    // The template's style survives, but the title, point count, points and subset colour come
    // from preparation.
    EXPECT_TRUE(chart.markPoints());
    EXPECT_FALSE(chart.gridX());
    EXPECT_EQ(chart.plottingMethod(), PlottingMethod::Line);
    EXPECT_EQ(chart.subsetLineType(0), LineType::Dash);
    EXPECT_EQ(chart.mainTitle(), QString());
    EXPECT_EQ(chart.pointCount(), 500);
    EXPECT_FALSE(chart.hasPoint(0, 3));
    EXPECT_EQ(chart.subsetColor(0), QColor(0, 0, 0));
    // X minimum 0: the X scale stays as the template had it.
    EXPECT_FALSE(chart.manualScaleX());
    EXPECT_EQ(readAll(templatePath()), before);
}

TEST_F(ChartPreset, TemplateFolderThatCannotBeCreatedGivesExactError)
{
    // A plain file named template blocks creating the folder.
    writeAll(m_dir.filePath(QStringLiteral("template")), "a file, not a folder");
    Chart chart;
    const auto result = prepare(chart);
    const QString folder = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("template")));
    // The message quotes the folder with native separators.
    EXPECT_EQ(result.error, QStringLiteral("Cannot create ") + folder + QStringLiteral(" directory."));
    // The settings were applied before the folder was needed.
    EXPECT_EQ(chart.yAxisLabel(), QStringLiteral("Degree"));
}

TEST_F(ChartPreset, BrokenTemplateIsReportedAndLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(templatePath()).path()));
    // These bytes are not a readable graph file.
    const QByteArray junk = test_support::hexBytes<QByteArray>("05000000 01020304 ff");
    writeAll(templatePath(), junk);

    Chart chart;
    const auto result = prepare(chart);
    // A broken template is a warning, not an error. The chart keeps the default Spline and the
    // file keeps its bytes.
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.templateLoaded);
    EXPECT_TRUE(result.templateWarning.contains(templatePath())) << result.templateWarning.toStdString();
    EXPECT_EQ(chart.plottingMethod(), PlottingMethod::Spline);
    EXPECT_EQ(readAll(templatePath()), junk);
}

TEST_F(ChartPreset, SaveAndLoadChartFile)
{
    // The upper-case extension must work too.
    const QString path = m_dir.filePath(QStringLiteral("run.GHF"));
    Chart source;
    source.setSubsetCount(2);
    source.setPointCount(4);
    source.setYAxisLabel(QStringLiteral("Kelvin"));
    ASSERT_TRUE(source.setPoint(1, 2, 45001.0, 99.5f));
    ASSERT_TRUE(SaveChartFile(source, path).isEmpty());

    Chart target;
    ASSERT_TRUE(LoadChartFile(target, path).isEmpty());
    EXPECT_EQ(target.subsetCount(), 2);
    EXPECT_EQ(target.yAxisLabel(), QStringLiteral("Kelvin"));
    EXPECT_TRUE(target.hasPoint(1, 2));
    EXPECT_EQ(target.pointY(1, 2), 99.5f);

    // A graph file of length 0 restores nothing: the chart stays as it was.
    const QString empty = m_dir.filePath(QStringLiteral("empty.ghf"));
    // The failed load names the file and leaves the loaded chart unchanged.
    writeAll(empty, QByteArray(4, '\0'));
    const QString error = LoadChartFile(target, empty);
    EXPECT_TRUE(error.contains(empty)) << error.toStdString();
    EXPECT_EQ(target.yAxisLabel(), QStringLiteral("Kelvin"));

    const QString missing = m_dir.filePath(QStringLiteral("absent.ghf"));
    // A missing file is reported by path, not silently skipped.
    EXPECT_TRUE(LoadChartFile(target, missing).contains(missing));
}
