// The alarm evaluator, driven by scripts of readings, link changes, time and
// acknowledgements; each script reads as the transcript of its events.
#include "monitoring/alarm_evaluator.h"
#include "tests/monitoring/test_print.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace monitoring;

namespace {

// This is the clock origin; every scripted time is an offset in milliseconds from it.
const QDateTime kStart(QDate(2026, 12, 13), QTime(7, 55, 0), Qt::OffsetFromUTC, 3600);

ChannelReading number(double value, Unit unit = Unit::Celsius)
{
    // The text has two decimals, so transcripts read "30.50", not "30.5".
    return {value, QString::number(value, 'f', 2), unit, 2};
}

ChannelReading fault(const QString& text)
{
    // A fault has no value; its text (OPEN, OL, -OL) is what events and transcripts show.
    return {std::nullopt, text, Unit::Celsius, 2};
}

// "raised T1 high 31.00", "cleared T1 link -", "acknowledged T2 low 9.00".
std::string describe(const AlarmEvent& e)
{
    // An empty value text shows as "-", which is why link events read "T1 link -".
    const QString value = e.valueText.isEmpty() ? QStringLiteral("-") : e.valueText;
    return QStringLiteral("%1 %2 %3 %4")
        .arg(alarmEventName(e.event), channelName(e.channel), alarmKindName(e.kind), value)
        .toStdString();
}

// An evaluator with a clock that the script moves.
class Scripted {
public:
    explicit Scripted(const AlarmSettings& settings)
        : evaluator(settings)
    {
    }

    // The monotonic milliseconds and a wall time from kStart are paired; tests check both since
    // and sinceMs.
    Instant now() const { return {ms, kStart.addMSecs(ms)}; }
    // The transcript holds the short text for whole-script comparison, and all keeps the full
    // events for field checks.
    void take(const QList<AlarmEvent>& events)
    {
        for (const AlarmEvent& e : events) {
            transcript.push_back(describe(e));
            all.append(e);
        }
    }

    // Steps: "T1 30.5C", "T2 86F", "T1 OPEN", "+1500" (time passes, then a
    // tick), "down", "up", "ack".
    void step(const std::string& s)
    {
        const QString text = QString::fromStdString(s);
        // "+N" moves the clock by N ms and then ticks, so a delay can end only at a tick or at a
        // later event.
        if (text.startsWith(u'+')) {
            ms += text.mid(1).toLongLong();
            take(evaluator.tick(now()));
        } else if (text == u"down" || text == u"up") {
            take(evaluator.setLinkUp(text == u"up", now()));
        } else if (text == u"ack") {
            take(evaluator.acknowledgeAll(now()));
        } else {
            // A value whose last character is C or F is a number in that unit after chopping it
            // off, e.g. "30.5C" gives 30.5 Celsius. Anything else, "-OL" included, is fault text.
            const QStringList parts = text.split(u' ');
            // The channel is dereferenced unchecked, so scripts must use a known channel name.
            const Channel channel = *channelFromName(parts[0]);
            const QString value = parts[1];
            const QChar unit = value.back();
            if (unit == u'C' || unit == u'F')
                take(evaluator.addReading(
                    channel, number(value.chopped(1).toDouble(), unit == u'C' ? Unit::Celsius : Unit::Fahrenheit),
                    now()));
            else
                take(evaluator.addReading(channel, fault(value), now()));
        }
    }

    AlarmEvaluator evaluator;
    qint64 ms = 0;
    std::vector<std::string> transcript;
    QList<AlarmEvent> all;
};

// This starts from default settings and lets each script switch on only what it needs.
AlarmSettings limits(std::function<void(AlarmSettings&)> set)
{
    AlarmSettings s;
    set(s);
    return s;
}

// This is an enabled limit, in Celsius unless a unit is given.
AlarmLimit on(double value, Unit unit = Unit::Celsius)
{
    return {true, value, unit};
}

struct Script {
    const char* name;
    AlarmSettings settings;
    std::vector<std::string> steps;
    std::vector<std::string> expected;
};

// Each script gets a fresh evaluator and clock. The whole transcript is compared, so the order of
// events matters.
void play(const Script& script)
{
    SCOPED_TRACE(script.name);
    Scripted run(script.settings);
    for (const std::string& s : script.steps)
        run.step(s);
    EXPECT_EQ(run.transcript, script.expected);
}

} // namespace

TEST(AlarmEvaluator, ArmingAndHysteresis)
{
    const Script scripts[] = {
        // Equal is not above; a value wobbling inside the hysteresis band does not ring again.
        {"high rings once per crossing",
         limits([](AlarmSettings& s) { s.limits(Channel::T1).high = on(30); }),
         {"T1 29.5C", "T1 30C", "T1 30.5C", "T1 31C", "T1 29.5C", "T1 30.6C", "T1 29C", "T1 30.2C"},
         {"raised T1 high 30.50", "cleared T1 high 29.00", "raised T1 high 30.20"}},
        {"low mirrors high",
         limits([](AlarmSettings& s) {
             s.limits(Channel::T1).low = on(5);
             s.hysteresis = 0.5;
         }),
         {"T1 6C", "T1 4.9C", "T1 5.3C", "T1 4C", "T1 5.5C"},
         {"raised T1 low 4.90", "cleared T1 low 5.50"}},
        {"no hysteresis clears at the limit itself",
         limits([](AlarmSettings& s) {
             s.limits(Channel::T1).high = on(30);
             s.hysteresis = 0;
         }),
         {"T1 31C", "T1 30C", "T1 30.01C"},
         {"raised T1 high 31.00", "cleared T1 high 30.00", "raised T1 high 30.01"}},
        {"a jump from above high to below low",
         limits([](AlarmSettings& s) {
             s.limits(Channel::T1).high = on(30);
             s.limits(Channel::T1).low = on(10);
         }),
         {"T1 35C", "T1 5C", "T1 20C"},
         {"raised T1 high 35.00", "cleared T1 high 5.00", "raised T1 low 5.00", "cleared T1 low 20.00"}},
        {"channels are independent",
         limits([](AlarmSettings& s) {
             s.limits(Channel::T1).high = on(30);
             s.limits(Channel::T2).low = on(10);
         }),
         {"T2 9C", "T1 31C", "T2 31C", "T1 9C"},
         {"raised T2 low 9.00", "raised T1 high 31.00", "cleared T2 low 31.00", "cleared T1 high 9.00"}},
        {"limits off ring nothing", AlarmSettings{}, {"T1 900C", "T1 -900C", "T1 OPEN", "down", "+100000"}, {}},
    };
    for (const Script& script : scripts)
        play(script);
}

TEST(AlarmEvaluator, Delay)
{
    const Script scripts[] = {
        {"the value must stay outside for the delay",
         limits([](AlarmSettings& s) {
             s.limits(Channel::T1).high = on(30);
             s.delaySeconds = 5;
         }),
         // Back inside at 2 s: the delay starts again at 3 s and ends at 8 s.
         {"T1 31C", "+2000", "T1 29C", "+1000", "T1 31C", "+4000", "T1 31.5C", "+999", "+1"},
         {"raised T1 high 31.50"}},
        {"the delay also holds for the sensor",
         limits([](AlarmSettings& s) {
             s.sensorAlarm = true;
             s.delaySeconds = 2;
         }),
         {"T1 OPEN", "+1000", "T1 23C", "T1 OL", "+1000", "+1000"},
         {"raised T1 sensor OL"}},
        {"a fault reading stops a limit's delay",
         limits([](AlarmSettings& s) {
             s.limits(Channel::T1).high = on(30);
             s.delaySeconds = 3;
         }),
         {"T1 31C", "+2000", "T1 OL", "+2000", "T1 31C", "+2000", "+1000"},
         {"raised T1 high 31.00"}},
        {"a lost link stops a limit's delay",
         limits([](AlarmSettings& s) {
             s.limits(Channel::T1).high = on(30);
             s.delaySeconds = 2;
         }),
         {"T1 31C", "down", "+5000", "up", "T1 31C", "+1000", "+1000"},
         {"raised T1 high 31.00"}},
    };
    for (const Script& script : scripts)
        play(script);
}

TEST(AlarmEvaluator, DelayRingsAtTheTickThatEndsIt)
{
    Scripted run(limits([](AlarmSettings& s) {
        s.limits(Channel::T1).high = on(30);
        s.delaySeconds = 5;
    }));
    run.step("T1 31C");
    // The next tick is due when the delay would end: the reading at 0 plus 5 s.
    EXPECT_EQ(run.evaluator.nextDueMs(), 5000);
    // The tick comes late, at 6000.
    run.step("+6000");
    ASSERT_EQ(run.all.size(), 1);
    // The event and the ringing state take the tick's time, not the 5000 at which the delay ended.
    EXPECT_EQ(run.all[0].time, kStart.addMSecs(6000));
    EXPECT_EQ(run.evaluator.ringing().value(0).since, kStart.addMSecs(6000));
    // Once the alarm rings, nothing is pending, so no tick is due.
    EXPECT_EQ(run.evaluator.nextDueMs(), std::nullopt);
}

// The meter may switch between C and F at any reading; the limit keeps its unit.
TEST(AlarmEvaluator, UnitSwitchingMidRun)
{
    const Script scripts[] = {
        {"limit in F, readings in both",
         limits([](AlarmSettings& s) { s.limits(Channel::T1).high = on(86, Unit::Fahrenheit); }),
         // 30 C is exactly 86 F: not above.  Hysteresis 1 F: clears at 85 F = 29.44 C.
         {"T1 29.5C", "T1 86F", "T1 30C", "T1 30.5C", "T1 86.5F", "T1 85.5F", "T1 29.5C", "T1 29.4C"},
         {"raised T1 high 30.50", "cleared T1 high 29.40"}},
        {"limit in C, meter switched to F while ringing",
         limits([](AlarmSettings& s) { s.limits(Channel::T1).high = on(30); }),
         {"T1 31C", "T1 86.5F", "T1 85F", "T1 84F"},
         {"raised T1 high 31.00", "cleared T1 high 84.00"}},
        {"low limit in C against F readings",
         limits([](AlarmSettings& s) { s.limits(Channel::T1).low = on(0); }),
         {"T1 33F", "T1 32F", "T1 31.9F", "T1 33.7F", "T1 33.8F"},
         {"raised T1 low 31.90", "cleared T1 low 33.80"}},
    };
    for (const Script& script : scripts)
        play(script);
}

TEST(AlarmEvaluator, EventsCarryTheReadingAndTheLimitInItsUnit)
{
    Scripted run(limits([](AlarmSettings& s) {
        s.limits(Channel::T1).high = on(30);
        s.linkAlarm = true;
        // A link time of 0 makes the link alarm ring at the down itself.
        s.linkSeconds = 0;
    }));
    run.step("T1 87F");
    run.step("down");
    ASSERT_EQ(run.all.size(), 2);
    const AlarmEvent& high = run.all[0];
    EXPECT_EQ(high.value, 87.0);
    EXPECT_EQ(high.valueText, QStringLiteral("87.00"));
    EXPECT_EQ(high.unit, Unit::Fahrenheit);
    // The 30C limit is given in the reading's unit, F, as 86.
    EXPECT_DOUBLE_EQ(high.limit.value(), 86.0);
    EXPECT_EQ(high.time, kStart);
    const AlarmEvent& link = run.all[1];
    EXPECT_EQ(link.kind, AlarmKind::Link);
    EXPECT_EQ(link.channel, Channel::T1);
    // A link event has no value, unit or limit, but it still names T1.
    EXPECT_FALSE(link.value || link.unit || link.limit);
    EXPECT_TRUE(link.valueText.isEmpty());
}

TEST(AlarmEvaluator, SensorFaults)
{
    const Script scripts[] = {
        {"OPEN rings, the first number clears",
         limits([](AlarmSettings& s) { s.sensorAlarm = true; }),
         {"T1 23.45C", "T1 OPEN", "T1 OL", "T1 -OL", "T1 23.5C", "T1 -OL"},
         {"raised T1 sensor OPEN", "cleared T1 sensor 23.50", "raised T1 sensor -OL"}},
        {"sensor alarm off", limits([](AlarmSettings& s) { s.limits(Channel::T1).high = on(30); }),
         {"T1 OPEN", "T1 OL"}, {}},
        // OL says nothing about the value: a high alarm neither rings nor clears on it.
        {"a fault leaves the limit alarms as they are",
         limits([](AlarmSettings& s) {
             s.sensorAlarm = true;
             s.limits(Channel::T1).high = on(30);
         }),
         {"T1 31C", "T1 OL", "T1 31C", "T1 28C", "T1 OL", "T1 28C"},
         {"raised T1 high 31.00", "raised T1 sensor OL", "cleared T1 sensor 31.00", "cleared T1 high 28.00",
          "raised T1 sensor OL", "cleared T1 sensor 28.00"}},
    };
    for (const Script& script : scripts)
        play(script);
}

TEST(AlarmEvaluator, LinkLossAndReturn)
{
    const AlarmSettings link10 = limits([](AlarmSettings& s) {
        s.linkAlarm = true;
        s.linkSeconds = 10;
    });
    const Script scripts[] = {
        {"rings after its seconds, clears when back", link10,
         {"down", "+5000", "down", "+4999", "+1", "+3000", "up", "down", "+4000", "up", "+20000"},
         {"raised T1 link -", "cleared T1 link -"}},
        {"a reading means the link is back", link10, {"down", "+10000", "T1 23C"},
         {"raised T1 link -", "cleared T1 link -"}},
        {"never reported down: nothing counts", link10, {"+60000", "up", "+60000"}, {}},
        {"link alarm off", limits([](AlarmSettings& s) { s.sensorAlarm = true; }), {"down", "+600000"}, {}},
        {"a limit alarm rings on through a lost link",
         limits([](AlarmSettings& s) { s.limits(Channel::T1).high = on(30); }),
         {"T1 31C", "down", "+60000", "up", "T1 31C", "T1 28C"},
         {"raised T1 high 31.00", "cleared T1 high 28.00"}},
    };
    for (const Script& script : scripts)
        play(script);
}

TEST(AlarmEvaluator, Acknowledgement)
{
    const Script scripts[] = {
        {"acknowledged once; rings again next time",
         limits([](AlarmSettings& s) { s.limits(Channel::T1).high = on(30); }),
         {"ack", "T1 31C", "ack", "ack", "T1 32C", "T1 28C", "T1 31C", "ack"},
         {"raised T1 high 31.00", "acknowledged T1 high 31.00", "cleared T1 high 28.00", "raised T1 high 31.00",
          "acknowledged T1 high 31.00"}},
        {"acknowledge all takes every ringing alarm",
         limits([](AlarmSettings& s) {
             s.limits(Channel::T2).low = on(10);
             s.sensorAlarm = true;
             s.linkAlarm = true;
             s.linkSeconds = 0;
         }),
         {"T1 OPEN", "T2 5C", "down", "ack"},
         {"raised T1 sensor OPEN", "raised T2 low 5.00", "raised T1 link -", "acknowledged T1 sensor OPEN",
          "acknowledged T2 low 5.00", "acknowledged T1 link -"}},
    };
    for (const Script& script : scripts)
        play(script);
}

TEST(AlarmEvaluator, StateTellsWhatRingsSinceWhenAndWhetherToSound)
{
    Scripted run(limits([](AlarmSettings& s) {
        s.limits(Channel::T1).high = on(30);
        s.limits(Channel::T2).low = on(50, Unit::Fahrenheit);
    }));
    EXPECT_FALSE(run.evaluator.soundWanted());
    run.step("T1 31C");
    run.step("+2000");
    run.step("T2 9C");
    // The ringing list is in raising order. Each entry keeps the wall time, the monotonic ms and
    // the limit in its own unit.
    const QList<AlarmState> ringing = run.evaluator.ringing();
    ASSERT_EQ(ringing.size(), 2);
    EXPECT_EQ(ringing[0].channel, Channel::T1);
    EXPECT_EQ(ringing[0].kind, AlarmKind::High);
    EXPECT_EQ(ringing[0].since, kStart);
    EXPECT_EQ(ringing[1].channel, Channel::T2);
    EXPECT_EQ(ringing[1].since, kStart.addMSecs(2000));
    EXPECT_EQ(ringing[1].sinceMs, 2000);
    EXPECT_EQ(ringing[1].limit, on(50, Unit::Fahrenheit));
    EXPECT_TRUE(run.evaluator.channelRinging(Channel::T1));
    EXPECT_TRUE(run.evaluator.isRinging(Channel::T2, AlarmKind::Low));
    EXPECT_FALSE(run.evaluator.isRinging(Channel::T2, AlarmKind::High));

    // One acknowledged still leaves one to sound for.
    run.take(run.evaluator.acknowledge(Channel::T1, AlarmKind::High, run.now()));
    EXPECT_TRUE(run.evaluator.soundWanted());
    run.step("ack");
    // Sound is wanted only while some ringing alarm is unacknowledged.
    EXPECT_FALSE(run.evaluator.soundWanted());
    // Acknowledged alarms still ring (are shown) until they clear.
    EXPECT_EQ(run.evaluator.ringing().size(), 2);
    EXPECT_TRUE(run.evaluator.ringing()[0].acknowledged);
    // 20 clears T1's alarm, which removes it from the list even though it was acknowledged.
    run.step("T1 20C");
    EXPECT_FALSE(run.evaluator.channelRinging(Channel::T1));
    EXPECT_EQ(run.evaluator.ringing().size(), 1);
}

// The rule: a ringing alarm whose limit changed is judged afresh, without
// the old crossing's hysteresis; other changes wait for the next reading.
TEST(AlarmEvaluator, SettingsChangedWhileRinging)
{
    // Each case starts from high 30 with the sensor and link alarms also on.
    const AlarmSettings high30 = limits([](AlarmSettings& s) {
        s.limits(Channel::T1).high = on(30);
        s.sensorAlarm = true;
        s.linkAlarm = true;
    });
    struct Change {
        const char* name;
        std::vector<std::string> before;
        std::function<void(AlarmSettings&)> change;
        std::vector<std::string> expected; // events of the change itself
        std::vector<std::string> after;    // steps after it
        std::vector<std::string> expectedAfter;
    };
    const Change changes[] = {
        {"a limit raised above the value clears", {"T1 31C"},
         [](AlarmSettings& s) { s.limits(Channel::T1).high.value = 32; }, {"cleared T1 high 31.00"},
         {"T1 32.5C"}, {"raised T1 high 32.50"}},
        {"a limit still below the value keeps ringing", {"T1 31C", "ack"},
         [](AlarmSettings& s) { s.limits(Channel::T1).high.value = 30.5; }, {}, {"T1 30C", "T1 29.5C"},
         {"cleared T1 high 29.50"}},
        // 30.5 is inside 31 by less than the hysteresis, but the old crossing does not count.
        {"the new limit does not take the old hysteresis", {"T1 31C", "T1 30.5C"},
         [](AlarmSettings& s) { s.limits(Channel::T1).high.value = 31; }, {"cleared T1 high 30.50"}, {}, {}},
        {"a limit lowered below the value rings at once", {"T1 25C"},
         [](AlarmSettings& s) { s.limits(Channel::T1).high.value = 20; }, {"raised T1 high 25.00"}, {}, {}},
        {"... or after the delay", {"T1 25C"},
         [](AlarmSettings& s) {
             s.limits(Channel::T1).high.value = 20;
             s.delaySeconds = 3;
         },
         {}, {"+2999", "+1"}, {"raised T1 high 25.00"}},
        {"the same limit in another unit", {"T1 31C"},
         [](AlarmSettings& s) { s.limits(Channel::T1).high = on(86, Unit::Fahrenheit); }, {}, {}, {}},
        {"a limit switched off clears", {"T1 31C"}, [](AlarmSettings& s) { s.limits(Channel::T1).high.on = false; },
         {"cleared T1 high 31.00"}, {"T1 40C"}, {}},
        {"only the hysteresis changed: nothing until the next reading", {"T1 31C", "T1 29.5C"},
         [](AlarmSettings& s) { s.hysteresis = 0.25; }, {}, {"T1 29.75C"}, {"cleared T1 high 29.75"}},
        {"the sensor alarm switched off clears", {"T1 OPEN"}, [](AlarmSettings& s) { s.sensorAlarm = false; },
         {"cleared T1 sensor OPEN"}, {"T1 OL"}, {}},
        {"the link alarm switched off clears", {"down", "+30000"}, [](AlarmSettings& s) { s.linkAlarm = false; },
         {"cleared T1 link -"}, {"+60000"}, {}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Scripted run(high30);
        for (const std::string& s : c.before)
            run.step(s);
        // The events of the before steps are dropped, so each check sees only the change and then
        // only the after steps.
        run.transcript.clear();
        // The current settings are copied and changed, and setSettings returns the events that the
        // change causes at once.
        AlarmSettings changed = run.evaluator.settings();
        c.change(changed);
        run.take(run.evaluator.setSettings(changed, run.now()));
        EXPECT_EQ(run.transcript, c.expected);
        run.transcript.clear();
        for (const std::string& s : c.after)
            run.step(s);
        EXPECT_EQ(run.transcript, c.expectedAfter);
    }
}

TEST(AlarmEvaluator, AlarmsSwitchedOnDuringAFaultOrALostLinkStartCounting)
{
    Scripted run(AlarmSettings{});
    run.step("T1 OPEN");
    run.step("down");
    run.step("+60000");
    AlarmSettings s;
    s.linkAlarm = true;
    s.linkSeconds = 5;
    // The link has been down for a minute, but switching the alarm on only starts the count. It
    // rings 5 s after the change, not at once.
    run.take(run.evaluator.setSettings(s, run.now()));
    EXPECT_TRUE(run.transcript.empty());
    run.step("+5000");
    EXPECT_EQ(run.transcript, std::vector<std::string>{"raised T1 link -"});

    // "up" clears the link alarm, and its event is dropped with the transcript clear below.
    run.step("up");
    run.step("T1 OPEN");
    run.transcript.clear();
    // s still has the link alarm on, so only the sensor alarm is new. With no delay set, it rings
    // at once for the fault that is already present.
    s.sensorAlarm = true;
    run.take(run.evaluator.setSettings(s, run.now()));
    EXPECT_EQ(run.transcript, std::vector<std::string>{"raised T1 sensor OPEN"});
}
