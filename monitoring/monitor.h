#pragma once
// One program's unattended monitoring: the alarm evaluator fed with the
// program's readings and link, the events file, the user's command, the
// --log-status lines, and the schedule of the recording.  The program keeps
// its windows in step through the signals: it shows what rings, starts and
// stops its recording and writes its table when the schedule says so.
//
// Timing: a reading is judged when it is passed in (an alarm without delay
// rings in the same call); a delay or a link wait ends on a timer set for
// that moment; the schedule is polled once a second while it is armed.
#include "monitoring/alarm_command.h"
#include "monitoring/alarm_evaluator.h"
#include "monitoring/alarm_event_log.h"
#include "monitoring/alarm_settings.h"
#include "monitoring/readings.h"
#include "monitoring/schedule.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace monitoring {

class Monitor : public QObject {
    Q_OBJECT
public:
    // dataFolder holds alarm-events.csv; logStatus prints the alarm and
    // schedule lines on standard error.
    Monitor(Program program, const QString& dataFolder, bool logStatus, QObject* parent = nullptr);
    ~Monitor() override;

    Program program() const { return m_program; }

    // The clock; by default the monotonic timer and the local wall time.
    void setClock(std::function<Instant()> clock);
    Instant now() const;

    // --- alarms ---
    void setAlarmSettings(const AlarmSettings& settings);
    const AlarmSettings& alarmSettings() const { return m_evaluator.settings(); }
    // A decoded reading of one channel (T2 only on two-channel models).
    void addReading(Channel channel, const ChannelReading& reading);
    // The link to the meter was lost (false) or is back (true).
    void setLinkUp(bool up);
    // The "Acknowledge" command: silences what rings now.
    void acknowledgeAll();
    // Runs what the timers would run now (the ends of delays, the schedule's
    // tick); for a clock set by a test.
    void poll();

    const AlarmEvaluator& alarms() const { return m_evaluator; }
    bool channelRinging(Channel channel) const { return m_evaluator.channelRinging(channel); }
    bool anyRinging() const { return !m_evaluator.ringing().isEmpty(); }
    bool soundWanted() const { return m_evaluator.soundWanted(); }
    // The status bar's text while something rings, e.g.
    // "Alarm: T1 above 30.0 C since 07:55:01 (acknowledged)"; empty otherwise.
    QString statusText() const;
    // One line per event for a desktop notification, e.g. "T1 above the high
    // limit 30.0 C: 30.60 C", "T1 back inside: 28.90 C".
    static QString describe(const AlarmEvent& event);

    // --- schedule ---
    // Stores the settings; a running schedule goes on with its own.
    void setScheduleSettings(const ScheduleSettings& settings);
    const ScheduleSettings& scheduleSettings() const { return m_scheduleSettings; }
    // Arms the stored settings (startRecording may follow at once).
    void armSchedule();
    // Disarms without saving (the user cancelled it).
    void cancelSchedule();
    // The program recorded a row; call it for every row while the schedule records.
    void rowRecorded();
    // The user stopped the recording: a scheduled run stops (and is saved) as at its stop.
    void recordingStoppedByUser();
    Schedule::Phase schedulePhase() const { return m_schedule.phase(); }
    QString scheduleFileName() const { return m_schedule.fileName(); }
    qint64 scheduleRows() const { return m_schedule.rows(); }
    // "Recording starts at 2026-12-13 08:00", "Scheduled: 120 rows, stops at 10:00"; empty when idle.
    QString scheduleText() const;

    // After saveTable: what came of the save (error empty on success).
    void tableSaved(const QString& file, bool stopped, const QString& error);

signals:
    // What rings changed (raised, cleared, acknowledged): redraw the panel,
    // the graph's colour, the status bar; start or stop the sound.
    void alarmStateChanged();
    // Events for a desktop notification.
    void alarmEvents(const QList<monitoring::AlarmEvent>& events);
    // The schedule starts the recording.
    void startRecording();
    // The schedule wants the table in `file` (replaced atomically): on the
    // way (stop false), or at its end (stop true: the program stops its
    // recording first).  The program answers with tableSaved.  An empty
    // file (a schedule without a file name stopped by the user) only stops.
    void saveTable(const QString& file, bool stop);
    // The schedule changed phase (armed, started, finished, cancelled).
    void scheduleChanged();
    // Something the user must know: the events file or the command failed,
    // a scheduled save failed.  Also printed with --log-status.
    void problem(const QString& message);

private:
    void handle(const QList<AlarmEvent>& events);
    void armAlarmTimer();
    void onAlarmTimer();
    void onScheduleTick();
    void apply(Schedule::Action action);
    void printLine(const QString& line) const;

    Program m_program;
    bool m_logStatus;
    std::function<Instant()> m_clock;
    AlarmEvaluator m_evaluator;
    AlarmEventLog m_eventLog;
    AlarmCommand m_command;
    ScheduleSettings m_scheduleSettings;
    Schedule m_schedule;
    QTimer* m_alarmTimer = nullptr;
    QTimer* m_scheduleTimer = nullptr;
};

} // namespace monitoring
