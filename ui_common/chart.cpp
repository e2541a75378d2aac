/*
 * A plotting widget built on QCustomPlot that draws subsets of slot-indexed points against time.
 * Callers change m_model (subsets, settings, annotations) through setters that only set
 * m_dataDirty or m_lookDirty and start a short single-shot timer. redraw later applies the look,
 * rebuilds the plot data, resets the view unless a zoom is active, and replots. X values are OLE
 * day counts, converted to seconds since 1970 for the axis, which shows them as UTC. Zooming,
 * printing and pixmaps first call redraw whenever either flag is set, so they never work on stale
 * plot contents.
 */
#include "ui_common/chart.h"

#include "ui_common/chart_customize_dialog.h"
#include "files/ole_time.h"

#include <qcustomplot.h>

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

constexpr double kUnixEpochOle = 25569.0; // 1970-01-01 as an OLE day count
// A setter's change is drawn at most this many milliseconds after the first change of a burst.
constexpr int kRedrawDelayMs = 40;
// Along a zoomed direction, a rubber band shorter than this many pixels is ignored.
constexpr int kMinZoomPixels = 4;

// Every pen starts solid and 1.0 wide. The dashed types keep that width, and the two heavier solid
// types only change the width.
QPen penFor(LineType type, const QColor& color)
{
    QPen pen(color);
    pen.setWidthF(1.0);
    switch (type) {
    case LineType::ThinSolid: break;
    case LineType::Dash: pen.setStyle(Qt::DashLine); break;
    case LineType::Dot: pen.setStyle(Qt::DotLine); break;
    case LineType::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case LineType::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    case LineType::MediumSolid: pen.setWidthF(2.0); break;
    case LineType::ThickSolid: pen.setWidthF(3.0); break;
    }
    return pen;
}

// Long time format of the locale without its time-zone part: the axis keys
// are shown as UTC and the zone name would be wrong.
QString timeFormatWithoutZone(const QLocale& locale)
{
    // In Qt format strings 't' is the time-zone letter. trimmed then drops the blank left in front
    // of it.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// A graph that can draw its lines as a smooth curve (Catmull-Rom through the
// points); gaps (NaN) split the curve as they split straight lines.
class SplineGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;
    // applyLook sets this from the plotting method. When it is false, the base class draws the
    // lines.
    bool spline = false;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override
    {
        // Anything other than a sparse line plot with the flag on falls back to the base drawing.
        if (!spline || lineStyle() != lsLine || dense(lines)) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        // An invisible pen would draw nothing, so the path is not built at all.
        if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
            return;
        applyDefaultAntialiasingHint(painter);
        painter->setBrush(Qt::NoBrush);
        QPainterPath path;
        qsizetype start = 0;
        const qsizetype n = lines.size();
        // i runs one past the end, so the i == n case closes the last run. Each non-finite point
        // ends a run and is itself skipped by start = i + 1.
        for (qsizetype i = 0; i <= n; ++i) {
            const bool gap = i == n || !std::isfinite(lines[i].x()) || !std::isfinite(lines[i].y());
            if (!gap)
                continue;
            addSegment(path, lines, start, i);
            start = i + 1;
        }
        painter->drawPath(path);
    }

private:
    // With points less than three pixels apart a curve looks like the polyline
    // and costs many times more to stroke.
    static bool dense(const QVector<QPointF>& p)
    {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (const QPointF& q : p) {
            if (!std::isfinite(q.x()))
                continue;
            lo = std::min(lo, q.x());
            hi = std::max(hi, q.x());
        }
        // Data counts as dense when there are more than one point per three pixels of x span. For
        // example, 400 points over 1000 pixels gives 1200 > 1000, so the polyline is drawn. A zero
        // span never counts as dense.
        return hi > lo && static_cast<double>(p.size()) * 3.0 > hi - lo;
    }

    static void addSegment(QPainterPath& path, const QVector<QPointF>& p, qsizetype begin, qsizetype end)
    {
        // A run of fewer than two points has no segment, and nothing is added to the path for it.
        if (end - begin < 2)
            return;
        path.moveTo(p[begin]);
        for (qsizetype i = begin; i + 1 < end; ++i) {
            // At the ends the missing neighbour is the end point itself (p0 = p1 at the start, p3
            // = p2 at the end), so the curve still starts and ends on the data.
            const QPointF& p0 = p[std::max(begin, i - 1)];
            const QPointF& p1 = p[i];
            const QPointF& p2 = p[i + 1];
            const QPointF& p3 = p[std::min(end - 1, i + 2)];
            // These are the Catmull-Rom to Bézier control points, p1 + (p2 - p0)/6 and p2 - (p3 -
            // p1)/6. The curve passes through every point, and neighbouring segments meet with the
            // same tangent.
            path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
        }
    }
};

} // namespace

// The axis key is the linear day count less the 1970 epoch, in seconds. For example, a linear
// count of 25570.5 gives 1.5 × 86400 = 129600.
double oleToAxisKey(double oleDays) { return (files::oleToLinear(oleDays) - kUnixEpochOle) * 86400.0; }

// This is the inverse of oleToAxisKey, used to report visible ranges back in OLE days.
double axisKeyToOle(double key) { return files::linearToOle(key / 86400.0 + kUnixEpochOle); }

// ---------------------------------------------------------------------------

Chart::Chart(QWidget* parent) : QWidget(parent)
{
    // No margins, so the plot fills the whole widget.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QCustomPlot(this);
    layout->addWidget(m_plot);

    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    // The ticks are shown in UTC to match the keys, which carry no zone shift.
    ticker->setDateTimeSpec(Qt::UTC);
    m_plot->xAxis->setTicker(ticker);

    // Titles and legend sit in this grid above the axis rect while any of them is
    // shown (layoutHeader). Grids learn their plot when placed, so place them first.
    m_header = new QCPLayoutGrid;
    m_header->setMargins(QMargins(0, 0, 0, 0));
    m_header->setRowSpacing(0);
    m_plot->plotLayout()->setRowSpacing(0);
    // Row 0 of the top layout holds the header, and the axis rect moves down to row 1.
    m_plot->plotLayout()->insertRow(0);
    m_plot->plotLayout()->addElement(0, 0, m_header);
    // A tiny stretch factor gives the header row only the height its elements need and leaves the
    // rest to the axis rect.
    m_plot->plotLayout()->setRowStretchFactor(0, 0.001);

    QFont titleFont(QStringLiteral("Times New Roman"), 12, QFont::Bold);
    m_mainTitle = new QCPTextElement(m_plot, QString(), titleFont);
    titleFont.setPointSize(10);
    titleFont.setBold(false);
    m_subTitle = new QCPTextElement(m_plot, QString(), titleFont);
    m_plot->setAutoAddPlottableToLegend(false);
    m_legend = m_plot->legend;
    // The legend is taken out of its default place inside the axis rect and put in a row of its
    // own, between two empty elements.
    m_plot->axisRect()->insetLayout()->take(m_legend);
    m_legendRow = new QCPLayoutGrid;
    m_legendRow->setMargins(QMargins(0, 0, 0, 0));
    m_header->addElement(0, 0, m_legendRow);
    m_legendRow->addElement(0, 0, new QCPLayoutElement(m_plot));
    m_legendRow->addElement(0, 1, m_legend);
    m_legendRow->addElement(0, 2, new QCPLayoutElement(m_plot));
    // The outer spacers stretch equally, so the legend sits centred at its own width.
    m_legendRow->setColumnStretchFactors({1.0, 0.001, 1.0});
    // Filling columns first lays the legend entries side by side.
    m_legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    m_legend->setBorderPen(Qt::NoPen);
    m_legend->setBrush(Qt::NoBrush);
    const QFont labelFont(QStringLiteral("Arial"), 9);
    m_legend->setFont(labelFont);
    m_plot->xAxis->setLabelFont(labelFont);
    m_plot->yAxis->setLabelFont(labelFont);

    // The prompt is floating text on the overlay layer, placed in pixels, so moving it replots
    // only that layer.
    m_prompt = new QCPItemText(m_plot);
    m_prompt->setLayer(QStringLiteral("overlay"));
    m_prompt->position->setType(QCPItemPosition::ptAbsolute);
    m_prompt->setPadding(QMargins(4, 2, 4, 2));
    m_prompt->setBrush(QColor(255, 255, 225, 230));
    m_prompt->setPen(QPen(Qt::gray));
    m_prompt->setTextAlignment(Qt::AlignLeft);
    // The prompt is not clipped, so it stays whole near the edge of the axis rect.
    m_prompt->setClipToAxisRect(false);
    m_prompt->setVisible(false);

    // One polyline per run of points: thick lines cost a fraction of segment-wise drawing.
    m_plot->setPlottingHint(QCP::phFastPolylines, true);
    // With srmCustom the rubber band is drawn and emits accepted without the library zooming by
    // itself; zoomToPixelRect does the zoom.
    m_plot->setSelectionRectMode(QCP::srmCustom);
    connect(m_plot->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& rect, QMouseEvent*) { onSelectionAccepted(rect); });
    connect(m_plot, &QCustomPlot::mouseMove, this, &Chart::onMouseMove);
    connect(m_plot, &QCustomPlot::mousePress, this, [this](QMouseEvent*) { emit clicked(); });
    // The filter catches Leave and double clicks on the plot. Mouse tracking delivers moves
    // without a pressed button, which the prompt needs.
    m_plot->installEventFilter(this);
    m_plot->setMouseTracking(true);

    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setObjectName(QStringLiteral("redrawTimer")); // tests find it by name
    // The timer is single shot, and scheduleRedraw restarts it only when it is idle.
    m_redrawTimer->setSingleShot(true);
    m_redrawTimer->setInterval(kRedrawDelayMs);
    connect(m_redrawTimer, &QTimer::timeout, this, &Chart::redraw);

    // Until someone sets a range: one hour from now.
    const double now = files::dateTimeToOle(QDateTime::currentDateTime());
    m_model.settings.x.min = now;
    m_model.settings.x.max = now + 1.0 / 24.0;
    // One subset from the start, so a new chart has a graph.
    m_model.setSubsetCount(1);
    // Called directly, so the chart is laid out before any timer runs.
    redraw();
}

Chart::~Chart()
{
    // This prevents a pending redraw from firing while the widget is being destroyed.
    m_redrawTimer->stop();
    // Header elements taken out of the layout are ours to delete.
    for (QCPLayoutElement* e : {static_cast<QCPLayoutElement*>(m_mainTitle),
                                static_cast<QCPLayoutElement*>(m_subTitle),
                                static_cast<QCPLayoutElement*>(m_legendRow)})
        if (!e->layout())
            delete e;
    // When layoutHeader has taken the header grid out of the top layout, nothing else owns it
    // either.
    if (!m_header->layout())
        delete m_header;
}

// --- subsets and slots -------------------------------------------------------

void Chart::setSubsetCount(int count)
{
    // A count change needs both flags: the look step adds or removes graphs, and the data step
    // fills them.
    m_model.setSubsetCount(count);
    markLookDirty();
    markDirty();
}

int Chart::subsetCount() const { return static_cast<int>(m_model.subsets.size()); }

void Chart::setPointCount(int count)
{
    // Only the data is marked, because rebuildGraphs reads pointCount slots from every subset.
    m_model.setPointCount(count);
    markDirty();
}

int Chart::pointCount() const { return m_model.pointCount; }

bool Chart::setPoint(int subset, int slot, double xOle, float y)
{
    // An out-of-range subset or slot is refused with false, and nothing changes.
    if (subset < 0 || subset >= subsetCount() || slot < 0 || slot >= m_model.pointCount)
        return false;
    ChartSubset& s = m_model.subsets[static_cast<size_t>(subset)];
    s.x[static_cast<size_t>(slot)] = xOle;
    s.y[static_cast<size_t>(slot)] = y;
    // A filled slot holds a point. rebuildGraphs skips unfilled slots and breaks the line there.
    s.filled[static_cast<size_t>(slot)] = 1;
    markDirty();
    return true;
}

void Chart::clearPoint(int subset, int slot)
{
    if (subset < 0 || subset >= subsetCount() || slot < 0 || slot >= m_model.pointCount)
        return;
    ChartSubset& s = m_model.subsets[static_cast<size_t>(subset)];
    // The slot is zeroed as well as emptied, so it matches a slot that was never set.
    s.x[static_cast<size_t>(slot)] = 0.0;
    s.y[static_cast<size_t>(slot)] = 0.0f;
    s.filled[static_cast<size_t>(slot)] = 0;
    markDirty();
}

bool Chart::hasPoint(int subset, int slot) const
{
    if (subset < 0 || subset >= subsetCount() || slot < 0 || slot >= m_model.pointCount)
        return false;
    return m_model.subsets[static_cast<size_t>(subset)].filled[static_cast<size_t>(slot)] != 0;
}

double Chart::pointX(int subset, int slot) const
{
    // An empty slot reads as 0, the same as an out-of-range one.
    return hasPoint(subset, slot) ? m_model.subsets[static_cast<size_t>(subset)].x[static_cast<size_t>(slot)] : 0.0;
}

float Chart::pointY(int subset, int slot) const
{
    return hasPoint(subset, slot) ? m_model.subsets[static_cast<size_t>(subset)].y[static_cast<size_t>(slot)] : 0.0f;
}

void Chart::resetSubset(int subset)
{
    if (subset < 0 || subset >= subsetCount())
        return;
    ChartSubset& s = m_model.subsets[static_cast<size_t>(subset)];
    std::fill(s.x.begin(), s.x.end(), 0.0);
    std::fill(s.y.begin(), s.y.end(), 0.0f);
    std::fill(s.filled.begin(), s.filled.end(), std::uint8_t{0});
    markDirty();
}

void Chart::resetSubsets()
{
    for (int i = 0; i < subsetCount(); ++i)
        resetSubset(i);
}

// Shifts every subset left by count slots and empties the last count. For example, with pointCount
// 5 and count 2, slots 2..4 move to 0..2 and slots 3..4 become empty. A count above pointCount
// empties everything.
void Chart::dropOldest(int count)
{
    if (count <= 0)
        return;
    const size_t n = static_cast<size_t>(m_model.pointCount);
    const size_t k = std::min(static_cast<size_t>(count), n);
    for (ChartSubset& s : m_model.subsets) {
        std::move(s.x.begin() + static_cast<std::ptrdiff_t>(k), s.x.end(), s.x.begin());
        std::move(s.y.begin() + static_cast<std::ptrdiff_t>(k), s.y.end(), s.y.begin());
        std::move(s.filled.begin() + static_cast<std::ptrdiff_t>(k), s.filled.end(), s.filled.begin());
        std::fill(s.x.end() - static_cast<std::ptrdiff_t>(k), s.x.end(), 0.0);
        std::fill(s.y.end() - static_cast<std::ptrdiff_t>(k), s.y.end(), 0.0f);
        std::fill(s.filled.end() - static_cast<std::ptrdiff_t>(k), s.filled.end(), std::uint8_t{0});
    }
    markDirty();
}

void Chart::setSubsetLabel(int subset, const QString& label)
{
    if (subset < 0 || subset >= subsetCount())
        return;
    // A label changes only the look: the graph's name and its legend entry.
    m_model.subsets[static_cast<size_t>(subset)].label = label;
    markLookDirty();
}

QString Chart::subsetLabel(int subset) const
{
    return subset >= 0 && subset < subsetCount() ? m_model.subsets[static_cast<size_t>(subset)].label : QString();
}

void Chart::setSubsetColor(int subset, const QColor& color)
{
    if (subset < 0 || subset >= subsetCount())
        return;
    m_model.subsets[static_cast<size_t>(subset)].color = color;
    markLookDirty();
}

QColor Chart::subsetColor(int subset) const
{
    return subset >= 0 && subset < subsetCount() ? m_model.subsets[static_cast<size_t>(subset)].color : QColor();
}

void Chart::setSubsetLineType(int subset, LineType type)
{
    if (subset < 0 || subset >= subsetCount())
        return;
    m_model.subsets[static_cast<size_t>(subset)].lineType = type;
    markLookDirty();
}

LineType Chart::subsetLineType(int subset) const
{
    return subset >= 0 && subset < subsetCount() ? m_model.subsets[static_cast<size_t>(subset)].lineType
                                                 : LineType::ThinSolid;
}

void Chart::setAllLineTypes(LineType type)
{
    for (ChartSubset& s : m_model.subsets)
        s.lineType = type;
    markLookDirty();
}

// --- look ---------------------------------------------------------------------

void Chart::setMainTitle(const QString& text)
{
    m_model.settings.mainTitle = text;
    markLookDirty();
}
QString Chart::mainTitle() const { return m_model.settings.mainTitle; }

void Chart::setSubTitle(const QString& text)
{
    m_model.settings.subTitle = text;
    markLookDirty();
}
QString Chart::subTitle() const { return m_model.settings.subTitle; }

void Chart::setXAxisLabel(const QString& text)
{
    m_model.settings.xAxisLabel = text;
    markLookDirty();
}
QString Chart::xAxisLabel() const { return m_model.settings.xAxisLabel; }

void Chart::setYAxisLabel(const QString& text)
{
    m_model.settings.yAxisLabel = text;
    markLookDirty();
}
QString Chart::yAxisLabel() const { return m_model.settings.yAxisLabel; }

void Chart::setPlottingMethod(PlottingMethod method)
{
    m_model.settings.plotting = method;
    markLookDirty();
}
PlottingMethod Chart::plottingMethod() const { return m_model.settings.plotting; }

void Chart::setMarkPoints(bool on)
{
    m_model.settings.markPoints = on;
    markLookDirty();
}
bool Chart::markPoints() const { return m_model.settings.markPoints; }

void Chart::setGrid(bool xAxis, bool yAxis)
{
    m_model.settings.gridX = xAxis;
    m_model.settings.gridY = yAxis;
    markLookDirty();
}
bool Chart::gridX() const { return m_model.settings.gridX; }
bool Chart::gridY() const { return m_model.settings.gridY; }

void Chart::setShowLegend(bool on)
{
    m_model.settings.showLegend = on;
    markLookDirty();
}
bool Chart::showLegend() const { return m_model.settings.showLegend; }

void Chart::setYAxisColor(const QColor& color)
{
    m_model.settings.yAxisColor = color;
    markLookDirty();
}
QColor Chart::yAxisColor() const { return m_model.settings.yAxisColor; }

// --- scaling ---------------------------------------------------------------------

void Chart::setManualScaleX(bool manual)
{
    m_model.settings.x.manual = manual;
    markDirty();
}
void Chart::setManualMinX(double v)
{
    // Non-finite values are ignored, and the previous bound stays.
    if (!std::isfinite(v))
        return;
    m_model.settings.x.min = v;
    markDirty();
}
void Chart::setManualMaxX(double v)
{
    if (!std::isfinite(v))
        return;
    m_model.settings.x.max = v;
    markDirty();
}
// Both bounds are stored as given, and applyFullView swaps them if min exceeds max.
void Chart::setManualRangeX(double min, double max)
{
    setManualMinX(min);
    setManualMaxX(max);
    setManualScaleX(true);
}
bool Chart::manualScaleX() const { return m_model.settings.x.manual; }
double Chart::manualMinX() const { return m_model.settings.x.min; }
double Chart::manualMaxX() const { return m_model.settings.x.max; }

void Chart::setManualScaleY(bool manual)
{
    m_model.settings.y.manual = manual;
    markDirty();
}
void Chart::setManualMinY(double v)
{
    if (!std::isfinite(v))
        return;
    m_model.settings.y.min = v;
    markDirty();
}
void Chart::setManualMaxY(double v)
{
    if (!std::isfinite(v))
        return;
    m_model.settings.y.max = v;
    markDirty();
}
void Chart::setManualRangeY(double min, double max)
{
    setManualMinY(min);
    setManualMaxY(max);
    setManualScaleY(true);
}
bool Chart::manualScaleY() const { return m_model.settings.y.manual; }
double Chart::manualMinY() const { return m_model.settings.y.min; }
double Chart::manualMaxY() const { return m_model.settings.y.max; }

// These read the axes as last drawn, so they lag pending changes until the next redraw.
double Chart::visibleMinX() const { return axisKeyToOle(m_plot->xAxis->range().lower); }
double Chart::visibleMaxX() const { return axisKeyToOle(m_plot->xAxis->range().upper); }
double Chart::visibleMinY() const { return m_plot->yAxis->range().lower; }
double Chart::visibleMaxY() const { return m_plot->yAxis->range().upper; }

// --- zoom -------------------------------------------------------------------------

void Chart::setZoomMode(ZoomMode mode)
{
    m_model.settings.zoom = mode;
    // Mode None also turns off the rubber band, so a drag selects nothing.
    m_plot->setSelectionRectMode(mode == ZoomMode::None ? QCP::srmNone : QCP::srmCustom);
}

ZoomMode Chart::zoomMode() const { return m_model.settings.zoom; }

void Chart::onSelectionAccepted(const QRect& rect) { zoomToPixelRect(rect); }

void Chart::zoomToPixelRect(const QRect& rawRect)
{
    const ZoomMode mode = m_model.settings.zoom;
    if (mode == ZoomMode::None)
        return;
    // The rectangle is clipped to the axis rect, so a drag that leaves the plot zooms only up to
    // its edge.
    const QRect rect = rawRect.normalized().intersected(m_plot->axisRect()->rect());
    const bool horizontal = mode == ZoomMode::Horizontal || mode == ZoomMode::Both;
    const bool vertical = mode == ZoomMode::Vertical || mode == ZoomMode::Both;
    // Only the zoomed directions need enough size. In Horizontal mode, for example, a flat drag
    // still zooms.
    if ((horizontal && rect.width() < kMinZoomPixels) || (vertical && rect.height() < kMinZoomPixels))
        return;
    // pixelToCoord uses the current axis ranges, which must first reflect any pending data and
    // settings.
    if (m_dataDirty || m_lookDirty)
        redraw();
    if (horizontal) {
        const double a = m_plot->xAxis->pixelToCoord(rect.left());
        const double b = m_plot->xAxis->pixelToCoord(rect.right());
        m_plot->xAxis->setRange(std::min(a, b), std::max(a, b));
    }
    if (vertical) {
        const double a = m_plot->yAxis->pixelToCoord(rect.top());
        const double b = m_plot->yAxis->pixelToCoord(rect.bottom());
        // Pixel y grows downward, so the top edge gives the larger value, and min and max put the
        // range in order.
        m_plot->yAxis->setRange(std::min(a, b), std::max(a, b));
    }
    // While this is set, redraw keeps the zoomed ranges instead of calling applyFullView. undoZoom
    // and restoreState clear it.
    m_zoomed = true;
    updateMarkSpacing();
    m_plot->replot();
    emit zoomedIn();
}

bool Chart::isZoomed() const { return m_zoomed; }

void Chart::undoZoom()
{
    m_zoomed = false;
    redraw();
}

// --- annotations ---------------------------------------------------------------------

void Chart::setAnnotation(int index, const VertLineAnnotation& annotation)
{
    // Indexes up to kMaxAnnotations - 1 are accepted. The list grows to index + 1, and any gap is
    // filled with default annotations.
    if (index < 0 || index >= ChartModel::kMaxAnnotations)
        return;
    if (static_cast<size_t>(index) >= m_model.annotations.size())
        m_model.annotations.resize(static_cast<size_t>(index) + 1);
    m_model.annotations[static_cast<size_t>(index)] = annotation;
    markLookDirty();
}

VertLineAnnotation Chart::annotation(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_model.annotations.size())
        return {};
    return m_model.annotations[static_cast<size_t>(index)];
}

int Chart::annotationCount() const { return static_cast<int>(m_model.annotations.size()); }

void Chart::clearAnnotations()
{
    m_model.annotations.clear();
    markLookDirty();
}

void Chart::setShowAnnotations(bool on)
{
    m_model.settings.showAnnotations = on;
    markLookDirty();
}
bool Chart::showAnnotations() const { return m_model.settings.showAnnotations; }

// --- alarms -----------------------------------------------------------------------------

QColor Chart::alarmColor() { return QColor(220, 0, 0); }
QColor Chart::limitLineColor() { return QColor(230, 110, 0); }

void Chart::setLimitLines(const QList<LimitLine>& lines)
{
    // An unchanged list schedules nothing, so callers can pass the same lines repeatedly at no
    // cost.
    if (lines == m_limitLines)
        return;
    m_limitLines = lines;
    // The Y range may take them in: as data, not only as look.
    m_lookDirty = true;
    markDirty();
}

void Chart::setSubsetAlarm(int subset, bool ringing)
{
    if (subset < 0)
        return;
    // The list grows only to record a ringing subset. Clearing one past its end does nothing,
    // since absent entries already read false.
    if (static_cast<size_t>(subset) >= m_alarmSubsets.size()) {
        if (!ringing)
            return;
        m_alarmSubsets.resize(static_cast<size_t>(subset) + 1, false);
    }
    if (m_alarmSubsets[static_cast<size_t>(subset)] == ringing)
        return;
    m_alarmSubsets[static_cast<size_t>(subset)] = ringing;
    markLookDirty();
}

bool Chart::subsetAlarm(int subset) const
{
    return subset >= 0 && static_cast<size_t>(subset) < m_alarmSubsets.size() &&
           m_alarmSubsets[static_cast<size_t>(subset)];
}

void Chart::rebuildLimitLines()
{
    // removeItem deletes the old items, and the pointer lists are cleared afterwards.
    for (QCPItemStraightLine* line : m_limitItems)
        m_plot->removeItem(line);
    for (QCPItemText* text : m_limitTexts)
        m_plot->removeItem(text);
    m_limitItems.clear();
    m_limitTexts.clear();
    QPen pen(limitLineColor(), 1.5, Qt::DashLine);
    for (const LimitLine& limit : m_limitLines) {
        if (!std::isfinite(limit.value))
            continue;
        auto* line = new QCPItemStraightLine(m_plot);
        line->setPen(pen);
        line->setSelectable(false);
        // In axis-rect ratio, x 0 to 1 spans the full width whatever the zoom, while y stays in
        // plot coordinates at the limit's value.
        line->point1->setTypeX(QCPItemPosition::ptAxisRectRatio);
        line->point2->setTypeX(QCPItemPosition::ptAxisRectRatio);
        line->point1->setCoords(0.0, limit.value);
        line->point2->setCoords(1.0, limit.value);
        m_limitItems.push_back(line);
        if (limit.label.isEmpty())
            continue;
        auto* text = new QCPItemText(m_plot);
        text->setSelectable(false);
        text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        text->position->setTypeY(QCPItemPosition::ptPlotCoords);
        text->position->setCoords(1.0, limit.value);
        // The label is anchored by its bottom-right corner at the right edge, so it sits just
        // above its line.
        text->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
        text->setPadding(QMargins(3, 1, 3, 1));
        text->setColor(limitLineColor());
        text->setBrush(QColor(255, 255, 255, 200)); // readable where the data line passes
        text->setText(limit.label);
        m_limitTexts.push_back(text);
    }
}

// --- cursor prompt ----------------------------------------------------------------------

void Chart::setCursorPromptTracking(bool on)
{
    m_model.settings.cursorPrompt = on;
    if (!on)
        hidePrompt();
}
bool Chart::cursorPromptTracking() const { return m_model.settings.cursorPrompt; }

QString Chart::cursorPromptText(double axisKey, double value) const
{
    const QLocale loc = locale();
    // The key is in seconds. It is rounded to milliseconds and read as UTC, matching the axis
    // ticks.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(std::llround(axisKey * 1000.0), Qt::UTC);
    // The result is a short date and the time on one line, then the value with three decimals on
    // the next.
    return loc.toString(wall.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           loc.toString(wall.time(), timeFormatWithoutZone(loc)) + QLatin1Char('\n') + loc.toString(value, 'f', 3);
}

bool Chart::cursorPromptVisible() const { return m_prompt->visible(); }

void Chart::onMouseMove(QMouseEvent* event)
{
    if (!m_model.settings.cursorPrompt)
        return;
    const QPointF pos = event->position();
    // No prompt is shown outside the axis rect or while a rubber band is being dragged.
    if (!m_plot->axisRect()->rect().contains(pos.toPoint()) || m_plot->selectionRect()->isActive()) {
        hidePrompt();
        return;
    }
    const double key = m_plot->xAxis->pixelToCoord(pos.x());
    const double value = m_plot->yAxis->pixelToCoord(pos.y());
    m_prompt->setText(cursorPromptText(key, value));
    // In the right half of the plot the box moves to the left of the cursor, so it stays inside
    // the plot.
    const bool rightHalf = pos.x() > m_plot->axisRect()->center().x();
    m_prompt->setPositionAlignment((rightHalf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
    m_prompt->position->setCoords(pos.x() + (rightHalf ? -12 : 12), pos.y() - 8);
    m_prompt->setVisible(true);
    // Only the overlay layer is replotted; the graphs are left as they are.
    m_prompt->layer()->replot();
}

void Chart::hidePrompt()
{
    // An already hidden prompt needs no replot.
    if (!m_prompt->visible())
        return;
    m_prompt->setVisible(false);
    m_prompt->layer()->replot();
}

bool Chart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_plot) {
        if (event->type() == QEvent::Leave)
            hidePrompt();
        else if (event->type() == QEvent::MouseButtonDblClick && m_model.settings.allowCustomization) {
            QTimer::singleShot(0, this, [this] { customize(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- customization -----------------------------------------------------------------------

void Chart::setAllowCustomization(bool on) { m_model.settings.allowCustomization = on; }
bool Chart::allowCustomization() const { return m_model.settings.allowCustomization; }

bool Chart::customize()
{
    ChartCustomizeDialog dialog(this);
    ChartCustomizeValues values;
    values.mainTitle = mainTitle();
    values.subTitle = subTitle();
    values.xAxisLabel = xAxisLabel();
    values.yAxisLabel = yAxisLabel();
    values.gridX = gridX();
    values.gridY = gridY();
    values.markPoints = markPoints();
    // Subsets are passed in order, so the dialog's rows line up by index with m_model.subsets.
    for (const ChartSubset& s : m_model.subsets)
        values.subsets.push_back({s.label, s.color, s.lineType});
    dialog.setValues(values);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        const ChartCustomizeValues v = dialog.values();
        setMainTitle(v.mainTitle);
        setSubTitle(v.subTitle);
        setXAxisLabel(v.xAxisLabel);
        setYAxisLabel(v.yAxisLabel);
        setGrid(v.gridX, v.gridY);
        setMarkPoints(v.markPoints);
        // Only colour and line type are taken back per subset, and labels stay as they were.
        // Dialog rows beyond the model's subsets are ignored.
        for (size_t i = 0; i < v.subsets.size() && i < m_model.subsets.size(); ++i) {
            m_model.subsets[i].color = v.subsets[i].color;
            m_model.subsets[i].lineType = v.subsets[i].lineType;
        }
        // Redrawing at once shows the change as the dialog closes, without waiting for the timer.
        redraw();
    }
    emit customizeDialogClosed(ok);
    return ok;
}

// --- printing ----------------------------------------------------------------------------

void Chart::paintForPrint(QPainter& painter, const QRect& target)
{
    if (target.width() <= 0 || target.height() <= 0)
        return;
    // Pending changes are drawn first, so the print matches what the screen would show.
    if (m_dataDirty || m_lookDirty)
        redraw();
    // Laid out at a screen-like size and rendered at three times that, so text
    // and lines keep their proportions on any printer resolution.
    constexpr int logicalWidth = 1100;
    // Integer arithmetic keeps the target's aspect ratio. For example, a 3300 × 2550 target gives
    // 1100 × 850, and max keeps the height at least 1.
    const int logicalHeight = std::max(1, logicalWidth * target.height() / target.width());
    const QPixmap picture = m_plot->toPixmap(logicalWidth, logicalHeight, 3.0);
    painter.drawPixmap(target, picture);
}

bool Chart::printTo(QPagedPaintDevice& device)
{
    // Every print made through here is in landscape.
    device.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintForPrint(painter, QRect(0, 0, device.width(), device.height()));
    // end reports whether painting to the device succeeded.
    return painter.end();
}

bool Chart::printDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printTo(printer);
}

bool Chart::printNow()
{
    QPrinter printer(QPrinter::HighResolution);
    // This prints with the default printer settings and no dialog.
    return printTo(printer);
}

// --- state --------------------------------------------------------------------------------

QByteArray Chart::saveState() const { return encodeChartState(m_model); }

bool Chart::restoreState(const QByteArray& bytes, QString* error)
{
    ChartModel parsed;
    if (!decodeChartState(bytes, parsed, error))
        return false;
    // The model is replaced only after decoding succeeds, so a bad state leaves the chart
    // untouched.
    m_model = std::move(parsed);
    // Reapplied so the rubber-band mode matches the restored zoom setting.
    setZoomMode(m_model.settings.zoom);
    m_zoomed = false;
    // Both flags are set because the graph count, the look and the data may all differ.
    m_lookDirty = true;
    m_dataDirty = true;
    redraw();
    return true;
}

// --- redraw --------------------------------------------------------------------------------

bool Chart::isDirty() const { return m_dataDirty || m_lookDirty; }

void Chart::markDirty()
{
    m_dataDirty = true;
    scheduleRedraw();
}

void Chart::markLookDirty()
{
    m_lookDirty = true;
    scheduleRedraw();
}

void Chart::scheduleRedraw()
{
    // Started by the first change only: a burst of points waits at most one interval.
    if (!m_redrawTimer->isActive())
        m_redrawTimer->start();
}

void Chart::redraw()
{
    // The timer is stopped so that a redraw forced by zoom, print or customize is not repeated
    // when the timer fires.
    m_redrawTimer->stop();
    // The look comes before the data, because applyLook creates graphs for new subsets and sets
    // m_dataDirty so that rebuildGraphs fills them.
    if (m_lookDirty)
        applyLook();
    if (m_dataDirty)
        rebuildGraphs();
    // A zoomed view keeps its ranges, and only the data under it changes.
    if (!m_zoomed)
        applyFullView();
    // Mark spacing depends on the final x range, so it comes after the view is set.
    updateMarkSpacing();
    m_lookDirty = false;
    m_dataDirty = false;
    m_plot->replot();
}

QPixmap Chart::toPixmap(int width, int height)
{
    if (m_dataDirty || m_lookDirty)
        redraw();
    return m_plot->toPixmap(width, height);
}

void Chart::applyLook()
{
    const ChartSettings& s = m_model.settings;
    m_mainTitle->setText(s.mainTitle);
    m_subTitle->setText(s.subTitle);
    m_plot->xAxis->setLabel(s.xAxisLabel);
    m_plot->yAxis->setLabel(s.yAxisLabel);
    m_plot->xAxis->grid()->setVisible(s.gridX);
    m_plot->yAxis->grid()->setVisible(s.gridY);
    const QPen gridPen(QColor(160, 160, 160), 0, Qt::DotLine);
    m_plot->xAxis->grid()->setPen(gridPen);
    m_plot->yAxis->grid()->setPen(gridPen);
    // Only the y axis takes the colour; the x axis keeps its default pens.
    for (QCPAxis* axis : {m_plot->yAxis}) {
        axis->setBasePen(QPen(s.yAxisColor));
        axis->setTickPen(QPen(s.yAxisColor));
        axis->setSubTickPen(QPen(s.yAxisColor));
        axis->setTickLabelColor(s.yAxisColor);
        axis->setLabelColor(s.yAxisColor);
    }
    const QLocale loc = locale();
    // Ticks show the locale's time on one line and its short date below.
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerDateTime>(m_plot->xAxis->ticker());
    if (ticker)
        ticker->setDateTimeFormat(timeFormatWithoutZone(loc) + QLatin1Char('\n') +
                                  loc.dateFormat(QLocale::ShortFormat));
    m_plot->setLocale(loc);

    // One graph per subset.
    while (static_cast<int>(m_graphs.size()) < subsetCount()) {
        // New graphs start empty, so the data flag is set to have them filled.
        auto* g = new SplineGraph(m_plot->xAxis, m_plot->yAxis);
        g->setAdaptiveSampling(true);
        m_graphs.push_back(g);
        m_dataDirty = true;
    }
    while (static_cast<int>(m_graphs.size()) > subsetCount()) {
        // removeGraph deletes the graph. Extra graphs come off the end, matching subsets dropped
        // from the end.
        m_plot->removeGraph(m_graphs.back());
        m_graphs.pop_back();
    }
    // The legend is rebuilt from scratch, and only subsets with a label get an entry.
    m_legend->clearItems();
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        auto* g = static_cast<SplineGraph*>(m_graphs[i]);
        const ChartSubset& sub = m_model.subsets[i];
        const bool alarm = subsetAlarm(static_cast<int>(i));
        // A ringing subset is drawn in the alarm colour and one unit wider than its line type.
        const QColor color = alarm ? alarmColor() : sub.color;
        QPen pen = penFor(sub.lineType, color);
        if (alarm)
            pen.setWidthF(pen.widthF() + 1.0);
        g->setPen(pen);
        g->spline = s.plotting == PlottingMethod::Spline;
        // A ringing subset also marks its points with discs, so that one whose
        // own colour is near the alarm colour still looks different.
        if (alarm)
            g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, 5));
        else
            g->setScatterStyle(s.markPoints ? QCPScatterStyle(QCPScatterStyle::ssCircle, color, 5)
                                            : QCPScatterStyle(QCPScatterStyle::ssNone));
        g->setName(sub.label);
        if (!sub.label.isEmpty())
            g->addToLegend(m_legend);
    }
    // Annotations, limit lines and the header are rebuilt on every look change.
    rebuildAnnotations();
    rebuildLimitLines();
    layoutHeader();
}

void Chart::layoutHeader()
{
    for (QCPLayoutElement* e : {static_cast<QCPLayoutElement*>(m_mainTitle),
                                static_cast<QCPLayoutElement*>(m_subTitle),
                                static_cast<QCPLayoutElement*>(m_legendRow)})
        if (e->layout())
            m_header->take(e);
    // simplify removes the rows the takes left empty, so the elements added below start again from
    // row 0.
    m_header->simplify();
    int row = 0;
    // Blank titles get no row. The order is main title, subtitle, legend.
    if (!m_model.settings.mainTitle.trimmed().isEmpty())
        m_header->addElement(row++, 0, m_mainTitle);
    if (!m_model.settings.subTitle.trimmed().isEmpty())
        m_header->addElement(row++, 0, m_subTitle);
    const bool legend = m_model.settings.showLegend && m_legend->itemCount() > 0;
    if (legend)
        m_header->addElement(row++, 0, m_legendRow);
    m_legend->setVisible(legend);

    // An empty grid reports a maximum width of 0, which would squeeze the axis rect.
    QCPLayoutGrid* top = m_plot->plotLayout();
    // The header sits in the top layout only while it holds something. Adding it back recreates
    // row 0 with the minimal stretch.
    if (row == 0 && m_header->layout()) {
        top->take(m_header);
        top->simplify();
    } else if (row > 0 && !m_header->layout()) {
        top->insertRow(0);
        top->addElement(0, 0, m_header);
        top->setRowStretchFactor(0, 0.001);
    }
}

void Chart::rebuildAnnotations()
{
    for (QCPItemStraightLine* line : m_annotationLines)
        m_plot->removeItem(line);
    for (QCPItemText* text : m_annotationTexts)
        m_plot->removeItem(text);
    m_annotationLines.clear();
    m_annotationTexts.clear();
    if (!m_model.settings.showAnnotations)
        return;
    for (const VertLineAnnotation& a : m_model.annotations) {
        if (!std::isfinite(a.x))
            continue;
        const double key = oleToAxisKey(a.x);
        auto* line = new QCPItemStraightLine(m_plot);
        line->setPen(penFor(a.lineType, a.color));
        // Two points with the same key in plot coordinates define a vertical line. The y values 0
        // and 1 only need to differ.
        line->point1->setCoords(key, 0.0);
        line->point2->setCoords(key, 1.0);
        m_annotationLines.push_back(line);
        if (a.text.isEmpty())
            continue;
        auto* text = new QCPItemText(m_plot);
        text->position->setTypeX(QCPItemPosition::ptPlotCoords);
        // The text is pinned to the top of the axis rect (ratio 0), beside its line, whatever the
        // y range.
        text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        text->position->setCoords(key, 0.0);
        text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setPadding(QMargins(3, 2, 3, 2));
        text->setColor(a.color);
        text->setText(a.text);
        m_annotationTexts.push_back(text);
    }
}

void Chart::rebuildGraphs()
{
    // A subset count change with no look change still gets graphs added or removed before they are
    // filled.
    if (static_cast<int>(m_graphs.size()) != subsetCount())
        applyLook();
    QVector<QCPGraphData> data;
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        const ChartSubset& sub = m_model.subsets[i];
        data.clear();
        // A little extra room is reserved for the gap markers added between runs.
        data.reserve(m_model.pointCount + 16);
        bool sorted = true;
        bool lastWasPoint = false;
        double lastKey = -std::numeric_limits<double>::infinity();
        for (int k = 0; k < m_model.pointCount; ++k) {
            const size_t slot = static_cast<size_t>(k);
            const float y = sub.y[slot];
            const bool drawn = sub.filled[slot] && y != kNullValue && std::isfinite(y) && std::isfinite(sub.x[slot]);
            if (!drawn) {
                // One NaN after a run of points is enough to break the line.
                if (lastWasPoint)
                    data.append(QCPGraphData(lastKey, std::numeric_limits<double>::quiet_NaN()));
                lastWasPoint = false;
                continue;
            }
            const double key = oleToAxisKey(sub.x[slot]);
            // Each gap marker uses the key of the point before it. stable_sort keeps the marker
            // after that point, so after sorting it still ends its run.
            if (key < lastKey)
                sorted = false;
            data.append(QCPGraphData(key, y));
            lastKey = key;
            lastWasPoint = true;
        }
        if (!sorted)
            std::stable_sort(data.begin(), data.end(),
                             [](const QCPGraphData& a, const QCPGraphData& b) { return a.key < b.key; });
        // The true flag tells the library the data is already sorted by key.
        m_graphs[i]->data()->set(data, true);
    }
}

void Chart::updateMarkSpacing()
{
    // Marks closer than two pixels only overdraw each other; skip those.
    const double width = std::max(1, m_plot->axisRect()->width());
    const QCPRange visible = m_plot->xAxis->range();
    for (QCPGraph* g : m_graphs) {
        int skip = 0;
        if (m_model.settings.markPoints) {
            const auto data = g->data();
            // n counts the points in the visible x range. For example, 1000 points over 500 pixels
            // gives ceil(4) - 1 = 3, so one mark in every four is drawn.
            const auto n = static_cast<double>(data->findEnd(visible.upper) - data->findBegin(visible.lower));
            skip = std::max(0, static_cast<int>(std::ceil(n * 2.0 / width)) - 1);
        }
        g->setScatterSkip(skip);
    }
}

void Chart::applyFullView()
{
    const ChartSettings& s = m_model.settings;
    QCPRange keys;
    QCPRange values;
    bool haveData = false;
    // Data ranges are gathered only when an axis is automatic. A graph with no keys or no values
    // adds nothing.
    if (!s.x.manual || !s.y.manual) {
        for (QCPGraph* g : m_graphs) {
            bool found = false;
            const QCPRange k = g->data()->keyRange(found);
            if (!found)
                continue;
            bool foundV = false;
            const QCPRange v = g->data()->valueRange(foundV);
            if (!foundV)
                continue;
            keys = haveData ? QCPRange(std::min(keys.lower, k.lower), std::max(keys.upper, k.upper)) : k;
            values = haveData ? QCPRange(std::min(values.lower, v.lower), std::max(values.upper, v.upper)) : v;
            haveData = true;
        }
    }

    if (s.x.manual) {
        double a = oleToAxisKey(s.x.min);
        double b = oleToAxisKey(s.x.max);
        if (a > b)
            std::swap(a, b);
        // A manual x span under a millisecond is widened by 30 seconds on each side.
        if (b - a < 1e-3) {
            a -= 30.0;
            b += 30.0;
        }
        m_plot->xAxis->setRange(a, b);
    } else if (haveData) {
        // Each side gets 2% padding. A single key, with span 0, gets 30 seconds instead.
        const double pad = keys.size() > 0 ? keys.size() * 0.02 : 30.0;
        m_plot->xAxis->setRange(keys.lower - pad, keys.upper + pad);
    }

    if (s.y.manual) {
        double a = s.y.min;
        double b = s.y.max;
        if (a > b)
            std::swap(a, b);
        // A manual y range with no height is widened by 1 on each side.
        if (b - a < 1e-9) {
            a -= 1.0;
            b += 1.0;
        }
        m_plot->yAxis->setRange(a, b);
    } else if (haveData) {
        // A limit line is pulled into view only if it lies within one data span (at least 1) of
        // the data. For example, data from 20 to 25 takes in a limit at 29 but not one at 40.
        const double near = std::max(values.size(), 1.0);
        for (const LimitLine& limit : m_limitLines) {
            if (std::isfinite(limit.value) && limit.value >= values.lower - near && limit.value <= values.upper + near)
                values.expand(limit.value);
        }
        // Each side gets 5% padding, or 1 when all values are equal.
        const double pad = values.size() > 0 ? values.size() * 0.05 : 1.0;
        m_plot->yAxis->setRange(values.lower - pad, values.upper + pad);
    }
}

} // namespace ui
