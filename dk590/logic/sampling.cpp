#include "dk590/logic/sampling.h"

#include "serial/clock.h"
#include "files/dk590_settings.h"
#include "files/ole_time.h"
#include "meter_logger/protocol.h"

#include <algorithm>
#include <cmath>

namespace dk590 {

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr double kSecondsPerDay = 86400.0;
constexpr int kDefaultRate = 2;
// An early tick lengthens the next interval by its earliness, which a sane
// clock keeps well below this; a clock set back (daylight saving, the user)
// must not stall the supervision for the size of the jump.
constexpr int kMaximumInterval = 2000;

double spanForRate(int rate)
{
    return rate * kSpanIntervals / kSecondsPerDay;
}

} // namespace

RateBoxes RateBoxesFor(int rate)
{
    // The boxes end at "60": 3660 s (60:60, the longest the boxes can choose)
    // must come back as 60 and 60, not as a 61st minute no box holds.
    const int minutes = std::min(rate / kSecondsPerMinute, kRateBoxItems - 1);
    return {minutes, rate - minutes * kSecondsPerMinute};
}

SampleRow MakeSampleRow(int number, double now, const logger::MeterReading& reading,
                        const QLocale& locale)
{
    const QDateTime at = files::oleToDateTime(now);
    SampleRow row;
    row.number = QString::number(number);
    row.date = locale.toString(at.date(), QLocale::ShortFormat);
    row.time = at.time().toString(QStringLiteral("hh:mm:ss"));
    row.value = QString::fromStdString(
        logger::ShownValueText(reading, locale.decimalPoint().toStdString()));
    row.unit = QString::fromStdString(reading.UnitText);
    row.status = QString::fromStdString(reading.StatusText);
    return row;
}

int CorrectedInterval(double now, double lastTick, int currentInterval)
{
    double excess = ((now - lastTick) * kSecondsPerDay - 1) * 1000;
    // Day counts near 46000 carry noise far below a microsecond; without this a
    // tick exactly 300 ms late could truncate to one millisecond less.
    excess = std::round(excess * 1000) / 1000;
    const double candidate = std::trunc(currentInterval - excess);
    if (!(candidate > kMinimumInterval))
        return kMinimumInterval;
    return static_cast<int>(std::min<double>(candidate, kMaximumInterval));
}

Sampling::Sampling(int rate, serial::Clock& clock, const QLocale& locale)
    : m_clock(clock)
    , m_locale(locale)
    , m_rate(rate >= files::kMinSamplingRate && rate <= files::kMaxSamplingRate ? rate : kDefaultRate)
    , m_timeSpan(spanForRate(m_rate))
{
}

RateBoxes Sampling::cmbMinuteChange(int minuteIndex, int secondIndex)
{
    RateBoxes boxes{std::clamp(minuteIndex, 0, kRateBoxItems - 1),
                    std::clamp(secondIndex, 0, kRateBoxItems - 1)};
    if (boxes.minuteIndex == 0 && boxes.secondIndex == 0)
        boxes.secondIndex = 1;
    m_rate = boxes.minuteIndex * kSecondsPerMinute + boxes.secondIndex;
    return boxes;
}

GraphView* Sampling::PrepareGraph()
{
    if (!m_view)
        return nullptr;
    GraphView* graph = m_view->createGraphWindow();
    if (!graph)
        return nullptr;
    m_timeSpan = spanForRate(m_rate);
    m_windowLeft = m_clock.now();
    m_windowRight = m_windowLeft + m_timeSpan;
    graph->setTimeWindow(m_windowLeft, m_windowRight);
    graph->redraw();
    return graph;
}

void Sampling::btnRunClick()
{
    GraphView* graph = m_view ? m_view->graph() : nullptr;
    if (!graph)
        graph = PrepareGraph();
    if (graph)
        graph->ResetSubsets();
    m_running = true;
    if (m_view)
        m_view->setRunStopEnabled(false, true);
}

void Sampling::btnPauseClick()
{
    m_running = false;
    if (!m_view)
        return;
    m_view->setRunStopEnabled(true, false);
    if (GraphView* graph = m_view->graph())
        graph->restoreWindow();
}

void Sampling::btnClearClick()
{
    m_pointIndex = 0;
    if (!m_view)
        return;
    if (GraphView* graph = m_view->graph()) {
        graph->ResetSubsets();
        m_windowLeft = m_clock.now();
        m_windowRight = m_windowLeft + m_timeSpan;
        graph->setTimeWindow(m_windowLeft, m_windowRight);
        graph->redraw();
    }
    if (ListView* list = m_view->list())
        list->clearSampleRows();
}

void Sampling::step(double now, const logger::MeterReading& reading)
{
    if (!m_running)
        return;
    ++m_tickCount;
    if (m_tickCount < m_rate && m_pointIndex != 0)
        return;
    m_tickCount = 0;
    if (!m_view)
        return;
    if (m_view->graph())
        AddGraphPoint(reading.ShownOverRange, reading.ShownOpen, now, reading.Value);
    if (ListView* list = m_view->list())
        list->AddSampleRow(MakeSampleRow(list->sampleRowCount() + 1, now, reading, m_locale));
}

void Sampling::AddGraphPoint(bool overRange, bool open, double time, double value)
{
    GraphView* graph = m_view ? m_view->graph() : nullptr;
    if (!graph)
        return;
    if (m_pointIndex >= kGraphLastIndex) {
        graph->dropOldestPoints(kGraphDropCount);
        m_pointIndex -= kGraphDropCount;
        // The oldest point kept; a slot left empty by an over-range reading
        // holds X 0, which would stretch the window back to 1899.
        for (int slot = 0; slot < m_pointIndex; ++slot) {
            const double x = graph->pointX(slot);
            if (x > 0) {
                m_windowLeft = x;
                break;
            }
        }
    }
    if (!overRange)
        graph->setPoint(m_pointIndex, time, open ? logger::protocol::kMissingDegrees : value);
    ++m_pointIndex;
    if (time >= m_windowRight)
        m_windowRight += m_timeSpan;
    graph->setTimeWindow(m_windowLeft, m_windowRight);
    graph->redraw();
}

int Sampling::intervalAfterTick(double now, int currentInterval)
{
    if (m_firstTick) {
        m_lastTick = now;
        m_firstTick = false;
        return currentInterval;
    }
    const int next = CorrectedInterval(now, m_lastTick, currentInterval);
    m_lastTick = now;
    return next;
}

} // namespace dk590
