#pragma once
// The user's command run on each alarm event (for mail or phone scripts).
//
// The program is started directly, without a shell and without arguments;
// the event comes in its environment, added to the program's own:
//   METER_ALARM_PROGRAM  dk590 or pellorvane
//   METER_ALARM_TIME     2026-12-13T07:55:01.123+01:00
//   METER_ALARM_CHANNEL  T1 or T2
//   METER_ALARM_KIND     high, low, sensor or link
//   METER_ALARM_EVENT    raised, cleared or acknowledged
//   METER_ALARM_VALUE    as the events file's value cell ("30.60", "OPEN", empty for the link)
//   METER_ALARM_UNIT     C or F, empty for the link
//   METER_ALARM_LIMIT    the limit in that unit for high and low, else empty
//   METER_ALARM_MESSAGE  the --log-status line of the event
// Its standard input is closed and its standard output thrown away; the end
// of its standard error goes into the failure text.
//
// Runs never block the caller.  One event (channel, kind and event) never
// has two runs at once: a second one waits until the first has ended, and
// so on in order; when kMaxWaitingRuns already wait, further ones are
// dropped and reported.  A run that cannot start, crashes, ends with a
// non-zero exit code or outlives the timeout (then it is killed) is reported
// through failed().

#include "monitoring/alarm_evaluator.h"
#include "monitoring/readings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

class QProcess;
class QTimer;

namespace monitoring {

class AlarmCommand : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr int kMaxWaitingRuns = 16;
    static constexpr int kExitWaitMs = 2000;

    explicit AlarmCommand(Program program, QObject* parent = nullptr);
    // Running commands get kExitWaitMs in all to end; then they are killed.
    ~AlarmCommand() override;

    // Empty: nothing is run.
    void setCommand(const QString& path) { m_path = path; }
    QString command() const { return m_path; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    void run(const AlarmEvent& event);
    void run(const QList<AlarmEvent>& events);

    // Runs started and not ended, and runs waiting for them.
    int runningCount() const;
    int waitingCount() const;

    static QProcessEnvironment environmentFor(Program program, const AlarmEvent& event,
                                              QProcessEnvironment base = QProcessEnvironment::systemEnvironment());

signals:
    void failed(const QString& message);
    // Each run's end, successful or not.
    void runEnded(const monitoring::AlarmEvent& event, bool ok);

private:
    struct Lane {
        QProcess* process = nullptr;
        QTimer* timeout = nullptr; // a child of process
        AlarmEvent current;
        QList<AlarmEvent> waiting;
        QByteArray errorTail;
        bool timedOut = false;
    };

    static int laneKey(const AlarmEvent& event);
    void start(int key, const AlarmEvent& event);
    void ended(int key, bool ok, const QString& failure);
    QString describe(const AlarmEvent& event) const;

    Program m_program;
    QString m_path;
    int m_timeoutMs = kDefaultTimeoutMs;
    QHash<int, Lane> m_lanes;
};

} // namespace monitoring
