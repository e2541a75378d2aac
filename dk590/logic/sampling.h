#pragma once
// Real-time recording: the sampling rate, Run/Stop/Clear, the sampling step of
// each connected tick, the real-time graph's point slots and the list rows.

#include "dk590/logic/views.h"
#include "meter_logger/reading.h"

#include <QLocale>

namespace serial {
class Clock;
}

namespace dk590 {


inline constexpr int kGraphSlots = 5000;
inline constexpr int kGraphLastIndex = 4999;   // PointIndex reaching this drops points
inline constexpr int kGraphDropCount = 100;
inline constexpr int kSpanIntervals = 100;     // sampling intervals per time window step
inline constexpr int kRateBoxItems = 61;       // "00" .. "60"

struct RateBoxes {
    int minuteIndex = 0;
    int secondIndex = 0;
    bool operator==(const RateBoxes&) const = default;
};

// The boxes that show a rate (minute = rate div 60, second = rate mod 60;
// the longest rate, 3660, shows as 60 and 60).
RateBoxes RateBoxesFor(int rate);

// The six texts of a list row.  Value: logger::ShownValueText with the
// locale's decimal separator; DATE: the locale's short date format; TIME:
// "hh:mm:ss" (24-hour).
SampleRow MakeSampleRow(int number, double now, const logger::MeterReading& reading,
                        const QLocale& locale);

// The interval correction of ThTimer1: the next interval after a tick at now
// whose predecessor came at lastTick, never below 500 ms.
int CorrectedInterval(double now, double lastTick, int currentInterval);

inline constexpr int kMinimumInterval = 500;
inline constexpr int kFirstInterval = 700;

class Sampling {
public:
    // rate: the stored sampling rate (SettingsStore values().samplingRate).
    Sampling(int rate, serial::Clock& clock, const QLocale& locale);

    void setView(MainView* view) { m_view = view; }

    // --- rate boxes (cmbMinute, cmbSecond) ---
    // Boxes to show at start.
    RateBoxes initialBoxes() const { return RateBoxesFor(m_rate); }
    // The user changed either box.  Returns the boxes to show: 0/0 becomes 0/1.
    RateBoxes cmbMinuteChange(int minuteIndex, int secondIndex);

    // --- tool bar / menu ---
    void btnRunClick();
    void btnPauseClick();
    void btnClearClick();

    // Creates the real-time graph window through the view, fixes TimeSpan
    // (Rate x 100 s) and sets the time window [now, now + TimeSpan].  Used at
    // start-up, by Run and by View > "Real Time &Graph".  nullptr without a view.
    GraphView* PrepareGraph();

    // The sampling step: called by each tick that began Connected.
    void step(double now, const logger::MeterReading& reading);

    // Stores one point in the real-time graph (the graph view must exist).
    void AddGraphPoint(bool overRange, bool open, double time, double value);

    // The ThTimer1 interval after a tick that read now at its start (the
    // first tick only notes the time).
    int intervalAfterTick(double now, int currentInterval);

    // --- state ---
    int Rate() const { return m_rate; }
    int TickCount() const { return m_tickCount; }
    bool Running() const { return m_running; }
    int PointIndex() const { return m_pointIndex; }
    double TimeSpan() const { return m_timeSpan; }
    double LastTick() const { return m_lastTick; }
    bool FirstTick() const { return m_firstTick; }
    double windowLeft() const { return m_windowLeft; }
    double windowRight() const { return m_windowRight; }
    const QLocale& locale() const { return m_locale; }

private:
    serial::Clock& m_clock;
    QLocale m_locale;
    MainView* m_view = nullptr;
    int m_rate;
    int m_tickCount = 0;
    bool m_running = false;
    int m_pointIndex = 0;
    double m_timeSpan;
    double m_lastTick = 0;
    bool m_firstTick = true;
    double m_windowLeft = 0;
    double m_windowRight = 0;
};

} // namespace dk590
