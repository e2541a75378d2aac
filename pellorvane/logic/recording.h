#pragma once
// Real-time recording of Pellorvane: the graph's point slots and time window,
// the table's rows, the two rates with their boxes, and the Run/Pause/Clear
// switches.  The sampling tick (LinkController) decides when a tick has a new
// frame; this class decides whether that tick takes a point and a row.

#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/model.h"
#include "pellorvane/logic/views.h"

#include <QLocale>
#include <QObject>
#include <QString>

namespace serial {
class Clock;
}

namespace pellorvane {

inline constexpr int kGraphSlots = 5000;
inline constexpr int kGraphLastIndex = 4999;    // PointIndex reaching this drops points
inline constexpr int kGraphDropCount = 100;
inline constexpr int kSpanIntervals = 100;      // sampling intervals per widening of the time window
inline constexpr int kPreparedSlots = 4;        // slots PrepareGraph empties
inline constexpr int kDefaultRate = 2;          // a rate of 0 becomes this when a window is prepared
inline constexpr int kMaxRate = 3660;           // 60 minutes and 60 seconds
inline constexpr int kMaxRatePart = 60;
inline constexpr char kGraphMainTitle[] = "REAL TIME GRAPH";

// The rate box's text for a rate: two blanks, minutes, " : ", seconds, one
// blank; each part is the last two characters of "0" + its number, so 3660 s
// shows as "61" minutes.
QString RateBoxText(int rate);

struct RateBoxValue {
    int rate = 0;
    // The text to put back when a part was corrected; empty when the box may stay.
    QString rewrite;
};
// MaskEdit1Change: minutes are characters 3-4 of the box, seconds 8-9; a part
// that is not a whole number counts as 00 and one above 60 as 60, and either
// correction asks for the box to be rewritten.
RateBoxValue ParseRateBox(const QString& text);

// The time of a row: "hh:mm:ss" with the locale's time separator.
QString TimeFormatText(const QLocale& locale);

// One table row from the reading at time now (an OLE day count).
SampleRow MakeSampleRow(int number, double now, const thermo::MeterReading& reading, const thermo::ModelState& model,
                        const QLocale& locale, const QString& dateFormat);
SampleRow MakeSampleRow(int number, double now, const thermo::MeterReading& reading, const thermo::ModelState& model,
                        const QLocale& locale, const QString& dateFormat, const QString& timeFormat);

struct RecordingSetup {
    int graphingRate = 0;
    int listingRate = 0;
    double upperLimit = 1370;
    double lowerLimit = -200;
};

class Recording : public QObject {
    Q_OBJECT
public:
    // dateFormat: DateFormatText of the locale (files/pellorvane_settings.h).
    Recording(const RecordingSetup& setup, serial::Clock& clock, const QLocale& locale, const QString& dateFormat,
              QObject* parent = nullptr);

    void setGraphView(GraphView* view) { m_graph = view; }
    void setListView(ListView* view) { m_list = view; }

    // --- the sampling tick ---
    // A tick on which the meter is linked and a new frame came: counts the
    // tick for each running recording and takes a point and a row when due.
    void recordTick(double now, const thermo::MeterReading& reading, const thermo::ModelState& model);
    // Both switches at once (OK of the link test, the start-up reconnection);
    // the Run and Pause buttons follow.
    void setRunning(bool graph, bool list);
    // The link was lost: Run enabled, Pause disabled, the switches kept.
    void showLinkLost();
    // The link is back: the buttons follow the switches again.
    void showLinkRegained();

    // --- graph ---
    void PrepareGraph(const thermo::ModelState& model);
    void AddGraphPoint(double time, const thermo::MeterReading& reading, const thermo::ModelState& model);
    void graphClear();                          // BitBtn2Click
    void graphPause();                          // BitBtn3Click
    void graphRun();                            // btnRunClick
    void graphRateChanged(const QString& text); // MaskEdit1Change
    // The range dialog: each limit applies as it is read.
    void setUpperLimit(double upper);
    void setLowerLimit(double lower);

    // --- table ---
    void PrepareGrid();
    void AddSampleRow(double time, const thermo::MeterReading& reading, const thermo::ModelState& model);
    void listClear();                           // BitBtn4Click
    void listPause();                           // BitBtn5Click
    void listRun();                             // btnRunClick
    void listRateChanged(const QString& text);  // MaskEdit1Change

    // --- state ---
    int GraphingRate() const { return m_graphingRate; }
    int ListingRate() const { return m_listingRate; }
    bool GraphRunning() const { return m_graphRunning; }
    bool ListRunning() const { return m_listRunning; }
    int GraphTickCount() const { return m_graphTickCount; }
    int ListTickCount() const { return m_listTickCount; }
    int PointIndex() const { return m_pointIndex; }
    double TimeSpan() const { return m_timeSpan; }   // days
    double windowLeft() const { return m_left; }
    double windowRight() const { return m_right; }
    double upperLimit() const { return m_upper; }
    double lowerLimit() const { return m_lower; }
    // The limits as the settings keep them: truncated toward zero, within int.
    int MaxScale() const;
    int MinScale() const;
    // The texts a row is written with, for reading rows back.
    const QLocale& locale() const { return m_locale; }
    const QString& dateFormat() const { return m_dateFormat; }

signals:
    void pointAdded(int slot, double time, const thermo::MeterReading& reading, int channels);
    void rowAdded(const SampleRow& row);

private:
    void updateTimeSpan();
    void graphButtons(bool runEnabled, bool pauseEnabled);
    void listButtons(bool runEnabled, bool pauseEnabled);

    serial::Clock& m_clock;
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    GraphView* m_graph = nullptr;
    ListView* m_list = nullptr;

    int m_graphingRate;
    int m_listingRate;
    bool m_graphRunning = false;
    bool m_listRunning = false;
    int m_graphTickCount = 0;
    int m_listTickCount = 0;
    int m_pointIndex = 0;
    double m_timeSpan = 0;
    double m_left = 0;
    double m_right = 0;
    double m_upper;
    double m_lower;
};

} // namespace pellorvane
