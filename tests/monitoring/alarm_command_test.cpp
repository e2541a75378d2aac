// The user's alarm command, run through small scripts in a temporary folder.
#include "monitoring/alarm_command.h"
#include "tests/monitoring/test_print.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace monitoring;

namespace {

// This fixed instant has milliseconds and a +01:00 offset. The expected METER_ALARM_TIME shows
// that both survive into the environment.
const QDateTime kTime(QDate(2026, 12, 13), QTime(7, 55, 1, 123), Qt::OffsetFromUTC, 3600);

// The same event carries a double value and a comma text. The environment test expects
// METER_ALARM_VALUE to come from the double (30.6) and the message to use the text (30,6).
AlarmEvent highRaised()
{
    AlarmEvent e;
    e.time = kTime;
    e.channel = Channel::T2;
    e.kind = AlarmKind::High;
    e.event = AlarmEventType::Raised;
    e.value = 30.6;
    e.valueText = QStringLiteral("30,6");
    e.unit = Unit::Celsius;
    e.limit = 30;
    e.decimals = 1;
    return e;
}

// The event is taken by value, so the caller's copy keeps its type. Only the event type differs,
// so the alarm counts as the same channel and kind.
AlarmEvent withEvent(AlarmEvent e, AlarmEventType type)
{
    e.event = type;
    return e;
}

// Lets events run until done() or timeoutMs.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    // The caller's check is polled between short passes of the event loop. The function returns
    // false at the deadline, so a broken test fails its ASSERT instead of hanging.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Processing events lets the process and signal slots run. The short sleep after it keeps
        // the loop from spinning on the CPU.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so a content check simply fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AlarmCommandTest : public ::testing::Test {
protected:
    // Every test writes into this temporary folder, so a folder that could not be created stops
    // the test at once.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // This only joins the name to the folder path; the file need not exist.
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // An executable shell script; "$DIR" in body is the test's folder.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString file = path(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The DIR line sits right after the shebang so the body can use $DIR. The path is in
        // single quotes, so blanks in it stay one word.
        f.write("#!/bin/sh\nDIR='" + m_dir.path().toUtf8() + "'\n" + body);
        f.close();
        // The owner execute bit lets the command start the file directly as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

    // Records every failure and every end.
    void watch(AlarmCommand& command)
    {
        QObject::connect(&command, &AlarmCommand::failed, [this](const QString& m) { failures.append(m); });
        // Every end is counted, but only successful ones raise succeeded, so tests can tell
        // "ended" from "ended well".
        QObject::connect(&command, &AlarmCommand::runEnded, [this](const AlarmEvent&, bool ok) {
            ++ended;
            if (ok)
                ++succeeded;
        });
    }

    QTemporaryDir m_dir;
    QStringList failures;
    int ended = 0;
    int succeeded = 0;
};

} // namespace

TEST_F(AlarmCommandTest, TheEventArrivesInTheEnvironment)
{
    AlarmCommand command(Program::Pellorvane);
    watch(command);
    // The script keeps only METER_ALARM_ variables and sorts them, so the comparison does not
    // depend on environment order. It also records its argument count, showing the event reaches
    // it through the environment alone.
    command.setCommand(script(QStringLiteral("env.sh"), "env | grep '^METER_ALARM_' | sort > \"$DIR/env.txt\"\n"
                                                        "echo \"$#\" > \"$DIR/args.txt\"\n"));
    command.run(highRaised());
    // This waits for the end first, so the files are read only after the script has written them.
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    EXPECT_EQ(succeeded, 1);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    // VALUE uses a dot, from the double, while MESSAGE uses the comma text. UNIT is the short "C"
    // and TIME keeps milliseconds and the offset.
    EXPECT_EQ(readAll(path(QStringLiteral("env.txt"))),
              QByteArray("METER_ALARM_CHANNEL=T2\n"
                         "METER_ALARM_EVENT=raised\n"
                         "METER_ALARM_KIND=high\n"
                         "METER_ALARM_LIMIT=30\n"
                         "METER_ALARM_MESSAGE=pellorvane: alarm raised T2 high 30,6 C\n"
                         "METER_ALARM_PROGRAM=pellorvane\n"
                         "METER_ALARM_TIME=2026-12-13T07:55:01.123+01:00\n"
                         "METER_ALARM_UNIT=C\n"
                         "METER_ALARM_VALUE=30.6\n"));
    EXPECT_EQ(readAll(path(QStringLiteral("args.txt"))), QByteArray("0\n"));

    // The link has no value: the variables are there, empty.
    AlarmEvent link;
    link.time = kTime;
    link.kind = AlarmKind::Link;
    // The environment is built without running anything. The "unset" defaults tell an absent
    // variable from an empty one; value, unit and limit must be present but empty. The channel,
    // left at its default, shows as T1, and the missing value and unit show as "-" in the message.
    const QProcessEnvironment env = AlarmCommand::environmentFor(Program::Dk590, link, {});
    EXPECT_EQ(env.value(QStringLiteral("METER_ALARM_VALUE"), QStringLiteral("unset")), QString());
    EXPECT_EQ(env.value(QStringLiteral("METER_ALARM_UNIT"), QStringLiteral("unset")), QString());
    EXPECT_EQ(env.value(QStringLiteral("METER_ALARM_LIMIT"), QStringLiteral("unset")), QString());
    EXPECT_EQ(env.value(QStringLiteral("METER_ALARM_MESSAGE")), QStringLiteral("dk590: alarm raised T1 link - -"));
}

// A name with blanks and shell characters is one program, not a command line.
TEST_F(AlarmCommandTest, NoShellInBetween)
{
    AlarmCommand command(Program::Dk590);
    watch(command);
    // The file name holds a blank, a semicolon and a second command. It must start as one program,
    // so only the script's own touch of "ran" happens.
    command.setCommand(script(QStringLiteral("page me; touch hacked.sh"), "touch \"$DIR/ran\"\n"));
    command.run(highRaised());
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    EXPECT_EQ(succeeded, 1);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("ran"))));
    // This is a relative path, so the check looks in the working directory, where a shell
    // splitting the name would have created the file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("hacked.sh")));
}

TEST_F(AlarmCommandTest, FailuresAreReported)
{
    struct Case {
        const char* name;
        QByteArray body;
        int timeoutMs;
        const char* failure;
    };
    // The exit-code case expects the script's stderr after "It wrote:". "kill -KILL $$" kills the
    // shell itself, so it counts as a crash. exec makes sleep the stopped process, and 300 ms is
    // reported as "0.3 seconds".
    const Case cases[] = {
        {"exit code", "echo 'mail: no route to host' >&2\nexit 3\n", AlarmCommand::kDefaultTimeoutMs,
         "ended with exit code 3 for T2 high raised. It wrote: mail: no route to host"},
        {"crash", "kill -KILL $$\n", AlarmCommand::kDefaultTimeoutMs, "crashed for T2 high raised."},
        {"timeout", "exec sleep 30\n", 300, "did not end within 0.3 seconds and was stopped for T2 high raised."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all cases, so its failures and end count are reset for each
        // one.
        failures.clear();
        ended = 0;
        AlarmCommand command(Program::Dk590);
        watch(command);
        command.setTimeoutMs(c.timeoutMs);
        // The script file is named after the case, blanks included, and the failure must quote
        // that path.
        const QString file = script(QString::fromLatin1(c.name), c.body);
        command.setCommand(file);
        command.run(highRaised());
        ASSERT_TRUE(waitFor([&] { return ended == 1; }));
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures[0].startsWith(QStringLiteral("The alarm command \"%1\" ").arg(file)));
        EXPECT_TRUE(failures[0].contains(QString::fromLatin1(c.failure))) << failures[0].toStdString();
        // No run may remain after a failure, including one stopped for its timeout.
        EXPECT_EQ(command.runningCount(), 0);
    }

    failures.clear();
    ended = 0;
    AlarmCommand missing(Program::Dk590);
    watch(missing);
    // This path in the folder is never created, so starting fails; this must still end the run
    // once and report one failure.
    missing.setCommand(path(QStringLiteral("not-there")));
    missing.run(highRaised());
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("could not be started for T2 high raised")))
        << failures[0].toStdString();
}

// The same event waits for its earlier run; other events do not.
TEST_F(AlarmCommandTest, NeverTwiceAtOnceForTheSameEvent)
{
    AlarmCommand command(Program::Dk590);
    watch(command);
    // Each run logs its own start and end with the event name, so overlapping runs would show two
    // starts in a row.
    command.setCommand(script(QStringLiteral("slow.sh"), "echo \"start $METER_ALARM_EVENT\" >> \"$DIR/log\"\n"
                                                         "sleep 0.3\n"
                                                         "echo \"end $METER_ALARM_EVENT\" >> \"$DIR/log\"\n"));
    command.run(highRaised());
    command.run(highRaised());
    command.run(highRaised());
    // run() came back at once, with one started and two waiting.
    EXPECT_EQ(command.runningCount(), 1);
    EXPECT_EQ(command.waitingCount(), 2);
    // A cleared event of the same alarm does not queue behind the raised ones; it starts alongside
    // them.
    command.run(withEvent(highRaised(), AlarmEventType::Cleared));
    EXPECT_EQ(command.runningCount(), 2);

    ASSERT_TRUE(waitFor([&] { return ended == 4; }));
    EXPECT_EQ(succeeded, 4);
    QStringList raised;
    // Only raised lines are kept, because the cleared run writes into the same log while the
    // raised runs go on.
    for (const QByteArray& line : readAll(path(QStringLiteral("log"))).split('\n'))
        if (line.endsWith("raised"))
            raised.append(QString::fromLatin1(line));
    // Strict start/end alternation shows the three raised runs went one after another.
    EXPECT_EQ(raised, QStringList({"start raised", "end raised", "start raised", "end raised", "start raised",
                                   "end raised"}));
}

TEST_F(AlarmCommandTest, TooManyWaitingRunsAreDropped)
{
    failures.clear();
    // The command is kept in a unique_ptr so the test can destroy it while its process still
    // hangs.
    auto command = std::make_unique<AlarmCommand>(Program::Dk590);
    watch(*command);
    command->setCommand(script(QStringLiteral("stuck.sh"), "exec sleep 30\n"));
    // One run starts and kMaxWaitingRuns more wait, all without a failure; the next run is dropped
    // with a failure.
    for (int i = 0; i < 1 + AlarmCommand::kMaxWaitingRuns; ++i)
        command->run(highRaised());
    EXPECT_TRUE(failures.isEmpty());
    command->run(highRaised());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("was not run for T2 high raised: 16 runs")))
        << failures[0].toStdString();
    // Closing the program ends a command that hangs.
    const qint64 pid = command->findChild<QProcess*>()->processId();
    ASSERT_GT(pid, 0);
    command.reset();
    // The pid could be reused, so the test checks that no process with that pid is still running
    // stuck.sh. This relies on Linux /proc.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid)) &&
                 readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("stuck.sh"));
}

TEST_F(AlarmCommandTest, NoCommandRunsNothing)
{
    AlarmCommand command(Program::Dk590);
    watch(command);
    // With no command set, run() starts nothing and emits no end, even after events are processed.
    command.run(highRaised());
    EXPECT_EQ(command.runningCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
}

// A program ending right after an event lets the run it started finish its
// message, but does not wait for a run that hangs.
TEST_F(AlarmCommandTest, RunsInProgressAtTheEndFinishOrAreStopped)
{
    const QString slow = script(QStringLiteral("slow.sh"), "sleep 0.3\necho sent > \"$DIR/sent.txt\"\n");
    const QString hung = script(QStringLiteral("hung.sh"), "sleep 30\necho sent > \"$DIR/hung.txt\"\n");
    // Each command is destroyed at the end of its loop pass, right after its run has started. Here
    // path is the loop variable and hides the fixture's path() only inside the loop.
    for (const QString& path : {slow, hung}) {
        AlarmCommand command(Program::Dk590);
        command.setCommand(path);
        command.run(highRaised());
        // This waits until the run really is running before the command goes out of scope.
        ASSERT_TRUE(waitFor([&] { return command.runningCount() == 1; }));
    }
    // No waiting happens after the loop, so sent.txt can exist only if destroying the command let
    // the 0.3 s run finish. hung.txt is missing because the 30 s run was stopped first.
    EXPECT_EQ(readAll(path(QStringLiteral("sent.txt"))), "sent\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("hung.txt"))));
}
