#pragma once

// The data behind a Chart: settings, subsets of point slots, annotations.
// Plain values, no widget; the state bytes of a chart are this struct encoded.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

namespace ui {

// Y value of a missing reading (OL, open sensor): never drawn, breaks the line.
inline constexpr float kNullValue = 600.0f;

// Line look of a subset or an annotation; the numbers are stored in chart state.
enum class LineType : std::uint8_t {
    ThinSolid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    MediumSolid = 5,
    ThickSolid = 6,
};
inline constexpr int kLineTypeCount = 7;

enum class PlottingMethod : std::uint8_t { Line = 0, Spline = 1 };

enum class ZoomMode : std::uint8_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

struct VertLineAnnotation {
    double x = std::numeric_limits<double>::quiet_NaN(); // OLE days; NaN = not placed, not drawn
    QColor color = QColor(0, 0, 255);
    LineType lineType = LineType::ThinSolid;
    QString text;
};

struct ChartSubset {
    QString label;
    QColor color;
    LineType lineType = LineType::ThinSolid;
    // One entry per point slot. A slot is drawn only when filled, i.e. written
    // since the last reset; x is OLE days.
    std::vector<double> x;
    std::vector<float> y;
    std::vector<std::uint8_t> filled;
};

struct AxisScale {
    bool manual = false;
    double min = 0.0;
    double max = 1.0;
};

struct ChartSettings {
    QString mainTitle;
    QString subTitle;
    QString xAxisLabel;
    QString yAxisLabel;
    AxisScale x;            // OLE days
    AxisScale y;
    PlottingMethod plotting = PlottingMethod::Line;
    bool markPoints = false;
    bool gridX = true;
    bool gridY = true;
    bool showLegend = true;
    bool showAnnotations = true;
    bool cursorPrompt = true;
    bool allowCustomization = true;
    ZoomMode zoom = ZoomMode::Both;
    QColor yAxisColor = QColor(0, 0, 0);
};

struct ChartModel {
    static constexpr int kMaxSubsets = 64;
    static constexpr int kMaxPoints = 1 << 22;       // slots per subset
    // Slots of all subsets together: a slot costs 13 bytes in memory but only
    // one bit in state bytes, so a state block must not ask for more.
    static constexpr int kMaxSlots = kMaxPoints;
    static constexpr int kMaxAnnotations = 1024;

    ChartSettings settings;
    std::vector<ChartSubset> subsets;
    int pointCount = 0;
    std::vector<VertLineAnnotation> annotations;

    // Counts are clamped to the limits above; the point count also to
    // kMaxSlots divided by the subset count.
    void setSubsetCount(int n);
    void setPointCount(int n);
};

// Default colour of subset i, used when a subset is created.
QColor defaultSubsetColor(int index);

// State bytes: see chart_model.cpp for the layout. decode returns false and
// leaves `out` untouched on any fault, with a reason in `error`.
QByteArray encodeChartState(const ChartModel& model);
bool decodeChartState(const QByteArray& bytes, ChartModel& out, QString* error);

} // namespace ui
