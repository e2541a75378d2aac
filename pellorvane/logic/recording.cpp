/*
 * Turns meter readings into graph points and table rows on the sampling tick, and formats and
 * parses the rate boxes. recordTick counts ticks for each running recording and calls
 * AddGraphPoint or AddSampleRow when the count reaches the rate or the graph or table is still
 * empty. The graph keeps a slot index and a time window in OLE days that moves one span to the
 * right whenever a point reaches its right edge. The run switches, rates, tick counts and window
 * are shared state that the Clear, Run, Pause and rate handlers change between ticks, and every
 * view call is skipped while no view is set.
 */
#include "pellorvane/logic/recording.h"

#include "files/ole_time.h"
#include "meter_thermocouple/reading_text.h"
#include "serial/clock.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace pellorvane {

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr double kSecondsPerDay = 86400.0;
constexpr int kMinutesAt = 2;   // characters 3-4 of the box, 0-based
constexpr int kSecondsAt = 7;   // characters 8-9
constexpr int kPartLength = 2;

QString twoDigits(int value)
{
    // Keeps the last two characters, so 5 gives "05", 61 gives "61" and 123 gives "23".
    return (QStringLiteral("0") + QString::number(value)).right(kPartLength);
}

// A part of the box: its digits once the mask's blanks are left out; nullopt
// when nothing or anything but digits remains.
std::optional<int> partValue(const QString& part)
{
    QString digits;
    for (const QChar c : part) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('_'))
            continue;
        // isDigit also accepts digits of other scripts; only ASCII 0-9 pass here, so toInt can
        // read the result.
        if (!c.isDigit() || c.unicode() > 0x7F)
            return std::nullopt;
        digits.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    // "7_" gives 7, while "__" or "  " gives nullopt.
    return digits.toInt();
}

int clampedRate(int rate)
{
    // 0..3660 is the most the box can hold: 60 minutes and 60 seconds.
    return std::clamp(rate, 0, kMaxRate);
}

int settingOf(double limit)
{
    // Truncates toward zero, so 1370.9 gives 1370 and -200.7 gives -200; values beyond int
    // saturate, and a NaN fails the first test and gives the int minimum.
    const double t = std::trunc(limit);
    if (!(t >= std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(t <= std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

} // namespace

QString RateBoxText(int rate)
{
    // A rate of 125 gives "  02 : 05 ", which puts the minutes at characters 2-3 and the seconds
    // at 7-8, where ParseRateBox reads them.
    return QStringLiteral("  ") + twoDigits(rate / kSecondsPerMinute) + QStringLiteral(" : ")
        + twoDigits(rate % kSecondsPerMinute) + QStringLiteral(" ");
}

RateBoxValue ParseRateBox(const QString& text)
{
    bool rewrite = false;
    // Reads two characters per part. An empty part counts as 0 and one over 60 is cut to 60, and
    // both ask for a rewrite; a partly typed part such as "7_" is taken as 7 without one.
    auto part = [&](int at) {
        std::optional<int> value = partValue(text.mid(at, kPartLength));
        if (!value) {
            rewrite = true;
            return 0;
        }
        if (*value > kMaxRatePart) {
            rewrite = true;
            return kMaxRatePart;
        }
        return *value;
    };
    const int minutes = part(kMinutesAt);
    const int seconds = part(kSecondsAt);
    RateBoxValue result;
    // "  07 : 75 " gives 7*60 + 60 = 480 with the rewrite "  07 : 60 "; the highest rate is 60*60
    // + 60 = 3660.
    result.rate = minutes * kSecondsPerMinute + seconds;
    if (rewrite)
        result.rewrite = QStringLiteral("  ") + twoDigits(minutes) + QStringLiteral(" : ") + twoDigits(seconds)
            + QStringLiteral(" ");
    return result;
}

QString TimeFormatText(const QLocale& locale)
{
    // The separator the locale puts between hours and minutes ("." in some).
    QChar separator = QLatin1Char(':');
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // Finds the first hour letter, skips its run and takes the next character when it is not a
    // letter, a quote or a blank, so "HH.mm" gives "hh.mm.ss"; a format with no hours, or with "h
    // mm", keeps ":".
    const qsizetype hour = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (hour >= 0) {
        qsizetype i = hour;
        while (i < format.size() && (format.at(i) == QLatin1Char('h') || format.at(i) == QLatin1Char('H')))
            ++i;
        if (i < format.size() && !format.at(i).isLetter() && format.at(i) != QLatin1Char('\'')
            && !format.at(i).isSpace())
            separator = format.at(i);
    }
    return QStringLiteral("hh") + separator + QStringLiteral("mm") + separator + QStringLiteral("ss");
}

SampleRow MakeSampleRow(int number, double now, const thermo::MeterReading& reading, const thermo::ModelState& model,
                        const QLocale& locale, const QString& dateFormat)
{
    // This overload works out the time format on every call; Recording passes the one it cached in
    // its constructor instead.
    return MakeSampleRow(number, now, reading, model, locale, dateFormat, TimeFormatText(locale));
}

SampleRow MakeSampleRow(int number, double now, const thermo::MeterReading& reading, const thermo::ModelState& model,
                        const QLocale& locale, const QString& dateFormat, const QString& timeFormat)
{
    const QDateTime at = files::oleToDateTime(now);
    const std::string point = locale.decimalPoint().toStdString();
    SampleRow row;
    row[ColNo] = QString::number(number);
    row[ColDate] = locale.toString(at.date(), dateFormat);
    row[ColTime] = locale.toString(at.time(), timeFormat);
    // The value cells are written with the locale's decimal point.
    row[ColT1] = QString::fromStdString(thermo::T1Cell(reading, point));
    row[ColUnit] = QString::fromStdString(reading.UnitText);
    row[ColSub] = QString::fromStdString(thermo::SubCell(reading, model, point));
    row[ColSubUnit] = QString::fromStdString(reading.SubUnitText);
    row[ColType] = QString::fromStdString(reading.TypeText);
    row[ColStatus] = QString::fromStdString(reading.StatusText);
    return row;
}

// Rates outside 0..3660 are clamped, and the time format is worked out once here for every row
// this object makes.
Recording::Recording(const RecordingSetup& setup, serial::Clock& clock, const QLocale& locale,
                     const QString& dateFormat, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_locale(locale)
    , m_dateFormat(dateFormat)
    , m_timeFormat(TimeFormatText(locale))
    , m_graphingRate(clampedRate(setup.graphingRate))
    , m_listingRate(clampedRate(setup.listingRate))
    , m_upper(setup.upperLimit)
    , m_lower(setup.lowerLimit)
{
    updateTimeSpan();
}

int Recording::MaxScale() const
{
    return settingOf(m_upper);
}

int Recording::MinScale() const
{
    return settingOf(m_lower);
}

// The span is one hundred graphing intervals in days: a rate of 2 gives 200 s, about 0.00231 days.
void Recording::updateTimeSpan()
{
    // A rate of 0 records on every tick like a rate of 1, and widens like it:
    // a span of 0 would never let the window grow again.
    m_timeSpan = std::max(m_graphingRate, 1) * kSpanIntervals / kSecondsPerDay;
}

void Recording::graphButtons(bool runEnabled, bool pauseEnabled)
{
    if (m_graph)
        m_graph->setRunPauseEnabled(runEnabled, pauseEnabled);
}

void Recording::listButtons(bool runEnabled, bool pauseEnabled)
{
    if (m_list)
        m_list->setRunPauseEnabled(runEnabled, pauseEnabled);
}

// ------------------------------------------------------------------ tick ---

void Recording::recordTick(double now, const thermo::MeterReading& reading, const thermo::ModelState& model)
{
    // With a rate of 2, points come on ticks 1, 3, 5 and so on. The first comes because the index
    // is 0, and each later one comes once two ticks have been counted; a rate of 0 takes a point
    // on every tick.
    if (m_graphRunning) {
        ++m_graphTickCount;
        if (m_graphTickCount >= m_graphingRate || m_pointIndex == 0) {
            m_graphTickCount = 0;
            AddGraphPoint(now, reading, model);
        }
    }
    // While the table is being replaced, the tick is not counted. A fresh or cleared table takes a
    // row at once.
    if (m_listRunning && (!m_list || m_list->acceptsRows())) {
        ++m_listTickCount;
        const bool empty = !m_list || m_list->recordedRows() == 0;
        if (m_listTickCount >= m_listingRate || empty) {
            m_listTickCount = 0;
            AddSampleRow(now, reading, model);
        }
    }
}

void Recording::setRunning(bool graph, bool list)
{
    m_graphRunning = graph;
    m_listRunning = list;
    graphButtons(!graph, graph);
    listButtons(!list, list);
}

void Recording::showLinkLost()
{
    graphButtons(true, false);
    listButtons(true, false);
}

void Recording::showLinkRegained()
{
    // The switches were kept while the link was down, so a running recording
    // goes on at once: its Pause must be there to stop it.
    graphButtons(!m_graphRunning, m_graphRunning);
    listButtons(!m_listRunning, m_listRunning);
}

// ----------------------------------------------------------------- graph ---

void Recording::PrepareGraph(const thermo::ModelState& model)
{
    // A rate of 0 becomes 2 here, and the window starts now with the span that rate gives; without
    // a graph view only the window is set.
    if (m_graphingRate == 0)
        m_graphingRate = kDefaultRate;
    updateTimeSpan();
    m_left = m_clock.now();
    m_right = m_left + m_timeSpan;
    if (!m_graph)
        return;
    // The box reports its new text back through graphRateChanged, which leaves the rate as it is.
    m_graph->setRateText(RateBoxText(m_graphingRate));
    m_graph->prepareChart(model.Channels(), QString::fromLatin1(kGraphMainTitle),
                          QString::fromUtf8(model.ModelDescription().data(),
                                            static_cast<qsizetype>(model.ModelDescription().size())),
                          m_lower, m_upper);
    m_graph->setTimeWindow(m_left, m_right);
    // Only the first four slots are emptied, and m_pointIndex is left as it is.
    m_graph->clearSlots(kPreparedSlots);
    m_graph->redraw();
}

void Recording::AddGraphPoint(double time, const thermo::MeterReading& reading, const thermo::ModelState& model)
{
    if (!m_graph)
        return;
    // When the index reaches 4999, the oldest 100 slots are dropped and the index goes back to
    // 4899, so this point lands in slot 4899.
    if (m_pointIndex >= kGraphLastIndex) {
        m_pointIndex -= kGraphDropCount;
        m_graph->dropOldestPoints(kGraphDropCount);
    }
    const int slot = m_pointIndex;
    // An over-range reading stores nothing for its channel; its slot is not
    // drawn as a reading (it may still hold a point of an earlier recording).
    if (!reading.T1Overload)
        m_graph->setPoint(0, slot, time, reading.T1Value);
    else
        m_graph->clearPoint(0, slot);
    const bool twoChannels = model.Channels() == 2;
    // A one-channel model leaves the second channel's slots untouched.
    if (twoChannels) {
        if (!reading.T2Overload)
            m_graph->setPoint(1, slot, time, reading.T2Value);
        else
            m_graph->clearPoint(1, slot);
    }
    ++m_pointIndex;
    // A point at or past the right edge pushes that edge one span further, for example from 0.5 to
    // 0.50231 with a rate of 2. The left edge then moves to the time in slot 1.
    if (time >= m_right) {
        m_right += m_timeSpan;
        // The second slot, when it holds a point: an empty one reads 0, which
        // would stretch the window back to 1899.
        const double second = m_graph->pointX(0, 1);
        if (second > 0)
            m_left = second;
    }
    m_graph->setTimeWindow(m_left, m_right);
    m_graph->redraw();
    // Listeners get the slot actually used, so after a drop they see 4899, not 4999.
    emit pointAdded(slot, time, reading, twoChannels ? 2 : 1);
}

void Recording::graphClear()
{
    // With the index at 0, the next graph tick takes a point at once; the window starts now with
    // the span of the current rate.
    m_pointIndex = 0;
    m_left = m_clock.now();
    m_right = m_left + m_timeSpan;
    if (!m_graph)
        return;
    m_graph->resetPoints();
    m_graph->setTimeWindow(m_left, m_right);
    m_graph->redraw();
}

void Recording::graphPause()
{
    m_graphRunning = false;
    graphButtons(true, false);
}

void Recording::graphRun()
{
    m_graphRunning = true;
    graphButtons(false, true);
}

void Recording::graphRateChanged(const QString& text)
{
    const RateBoxValue value = ParseRateBox(text);
    // A box of "  00 : 00 " sets the rate to 0, which records on every tick.
    m_graphingRate = value.rate;
    // The window on screen stays; the next widening or Clear uses the new span.
    updateTimeSpan();
    if (!value.rewrite.isEmpty() && m_graph)
        m_graph->setRateText(value.rewrite);
}

// Only setLowerLimit redraws, so an upper limit set on its own shows at the graph's next redraw.
void Recording::setUpperLimit(double upper)
{
    m_upper = upper;
    if (m_graph)
        m_graph->setValueRange(m_lower, m_upper);
}

void Recording::setLowerLimit(double lower)
{
    m_lower = lower;
    if (!m_graph)
        return;
    m_graph->setValueRange(m_lower, m_upper);
    m_graph->redraw();
}

// ----------------------------------------------------------------- table ---

void Recording::PrepareGrid()
{
    // As in PrepareGraph, a rate of 0 becomes 2 and the box shows it.
    if (m_listingRate == 0)
        m_listingRate = kDefaultRate;
    if (m_list)
        m_list->setRateText(RateBoxText(m_listingRate));
}

void Recording::AddSampleRow(double time, const thermo::MeterReading& reading, const thermo::ModelState& model)
{
    if (!m_list || !m_list->acceptsRows())
        return;
    const SampleRow row =
        MakeSampleRow(m_list->recordedRows() + 1, time, reading, model, m_locale, m_dateFormat, m_timeFormat);
    m_list->appendRow(row);
    emit rowAdded(row);
}

void Recording::listClear()
{
    // recordTick treats the emptied table as due, so the next tick records a row at once.
    if (m_list)
        m_list->clearRows();
}

void Recording::listPause()
{
    m_listRunning = false;
    listButtons(true, false);
}

void Recording::listRun()
{
    m_listRunning = true;
    listButtons(false, true);
}

void Recording::listRateChanged(const QString& text)
{
    const RateBoxValue value = ParseRateBox(text);
    m_listingRate = value.rate;
    // Unlike the graph rate, this rate changes nothing but the tick comparison in recordTick.
    if (!value.rewrite.isEmpty() && m_list)
        m_list->setRateText(value.rewrite);
}

} // namespace pellorvane
