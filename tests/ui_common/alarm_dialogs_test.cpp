/*
 * Tests the alarms dialog, the limit lines drawn for a channel, and the schedule dialog. Each
 * dialog is filled by setSettings from a sample whose fields all differ from their defaults. After
 * the boxes are edited, readBoxes(&error) either commits them to settings() or returns false with
 * a message naming the box, and the earlier settings stay. Two tests drive exec() through a
 * zero-delay timer that edits boxes and clicks buttons, while answerMessageBox accepts the message
 * a bad box raises. The schedule dialog also reports through outcome() which button closed it.
 */
#include "ui_common/alarms_dialog.h"
#include "ui_common/limit_lines.h"
#include "ui_common/schedule_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using monitoring::AlarmSettings;
using monitoring::Channel;
using monitoring::ScheduleSettings;
using monitoring::Unit;

// Settings with every field away from its default.
AlarmSettings sampleAlarms()
{
    // T1's low limit is off yet has a value, so tests can check that an off limit keeps it. T2
    // uses Fahrenheit, so units are read back per limit.
    AlarmSettings s;
    s.limits(Channel::T1).high = {true, 30.5, Unit::Celsius};
    s.limits(Channel::T1).low = {false, -5.25, Unit::Celsius};
    s.limits(Channel::T2).high = {true, 212, Unit::Fahrenheit};
    s.limits(Channel::T2).low = {true, 32, Unit::Fahrenheit};
    s.hysteresis = 0.5;
    s.delaySeconds = 10;
    s.sensorAlarm = true;
    s.linkAlarm = true;
    s.linkSeconds = 45;
    s.command = "/usr/local/bin/page-me";
    return s;
}

// Answers the message box a failed OK opens, after checking the dialog behind it is still open.
void answerMessageBox(QWidget* dialog, QString* text)
{
    // The click that opens the message box does not return until the box is answered, so the
    // answer has to come from the event loop the box runs.
    QTimer::singleShot(0, dialog, [dialog, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT here only leaves the lambda; the text then stays empty, and the calling
        // test fails on it.
        ASSERT_NE(box, nullptr);
        *text = box->text();
        EXPECT_TRUE(dialog->isVisible());
        // Accepting hands control back to the dialog, which must still be open after its failed
        // OK.
        box->accept();
    });
}

// --- Alarms ---------------------------------------------------------------------------------

TEST(AlarmsDialog, ShowsAndReadsBackEveryFieldInACommaLocale)
{
    ui::AlarmsDialog dialog(true);
    // In a German locale the dialog shows decimal commas, as the expected texts "30,5" and "-5,25"
    // show.
    dialog.setLocale(QLocale(QLocale::German, QLocale::Germany));
    dialog.setSettings(sampleAlarms());
    const auto& t1 = dialog.channelRows[0];
    EXPECT_EQ(dialog.windowTitle(), "Alarms");
    EXPECT_EQ(t1.high.on->text(), "High limit");
    EXPECT_EQ(t1.low.on->text(), "Low limit");
    EXPECT_EQ(t1.high.value->text(), "30,5");
    EXPECT_EQ(t1.low.value->text(), "-5,25");
    // An off limit's value box is disabled but still shows its value.
    EXPECT_FALSE(t1.low.value->isEnabled());
    EXPECT_EQ(dialog.channelRows[1].high.unit->currentText(), "°F");
    EXPECT_EQ(dialog.hysteresis->text(), "0,5");
    EXPECT_EQ(dialog.sensor->text(), "Sensor fault (OPEN, OL)");

    QString error;
    // Unchanged boxes must read back to exactly the sample, so the trip through comma text loses
    // nothing.
    ASSERT_TRUE(dialog.readBoxes(&error)) << error.toStdString();
    EXPECT_EQ(dialog.settings(), sampleAlarms());
}

TEST(AlarmsDialog, GoodAndBadInputs)
{
    struct Case {
        const char* name;
        std::function<void(ui::AlarmsDialog&)> edit;
        const char* error; // a part of the message; null: accepted
        std::function<bool(const AlarmSettings&)> check = {};
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    // Accepted: a comma or a point decimal in the German locale, with spaces trimmed. Rejected:
    // words, an empty box, "1.000,5" with a group separator, and "inf".
    const std::vector<Case> cases = {
        {"comma decimal", [](auto& d) { d.channelRows[0].high.value->setText(" 31,75 "); }, nullptr,
         [](const AlarmSettings& s) { return s.limits(Channel::T1).high.value == 31.75; }},
        {"point decimal", [](auto& d) { d.channelRows[0].high.value->setText("31.75"); }, nullptr,
         [](const AlarmSettings& s) { return s.limits(Channel::T1).high.value == 31.75; }},
        {"off limit keeps its old value", [](auto& d) { d.channelRows[0].low.value->setText("cold"); }, nullptr,
         [](const AlarmSettings& s) { return s.limits(Channel::T1).low.value == -5.25; }},
        {"switched on", [](auto& d) { d.channelRows[0].low.on->setChecked(true); }, nullptr,
         [](const AlarmSettings& s) { return s.limits(Channel::T1).low.on; }},
        {"link off with an empty wait", [](auto& d) {
             // With the link alarm off, its empty wait box is not read, and the old 45 s stay.
             d.link->setChecked(false);
             d.linkSeconds->clear();
         }, nullptr, [](const AlarmSettings& s) { return !s.linkAlarm && s.linkSeconds == 45; }},
        {"command trimmed", [](auto& d) { d.command->setText("  /bin/mail-me "); }, nullptr,
         [](const AlarmSettings& s) { return s.command == "/bin/mail-me"; }},
        {"words", [](auto& d) { d.channelRows[0].high.value->setText("warm"); }, "High limit of T1: \"warm\""},
        {"empty", [](auto& d) { d.channelRows[1].low.value->clear(); }, "Low limit of T2: a number is needed"},
        {"group separator", [](auto& d) { d.channelRows[0].high.value->setText("1.000,5"); }, "High limit of T1"},
        {"infinity", [](auto& d) { d.channelRows[0].high.value->setText("inf"); }, "High limit of T1"},
        {"low not below high", [](auto& d) { d.channelRows[0].low.on->setChecked(true);
                                              // A low of 30.5 equals T1's high of 30.5, and a low
                                              // limit must lie below the high one.
                                              d.channelRows[0].low.value->setText("30,5"); },
         "low limit of T1"},
        {"low equal in the other unit", [](auto& d) { d.channelRows[1].low.unit->setCurrentIndex(0);
                                                       // Index 0 is taken as °C here, and 100 °C equals
                                                       // T2's high of 212 °F. Limits in different units are
                                                       // therefore compared after conversion.
                                                       d.channelRows[1].low.value->setText("100"); },
         "low limit of T2"},
        {"negative hysteresis", [](auto& d) { d.hysteresis->setText("-1"); }, "hysteresis"},
        {"delay", [](auto& d) { d.delay->setText("10s"); }, "Delay: \"10s\""},
        {"link wait", [](auto& d) { d.linkSeconds->clear(); }, "Link lost for"},
    };
    // Each case gets a fresh dialog filled with the sample, so one case's edits cannot leak into
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::AlarmsDialog dialog(true);
        dialog.setLocale(german);
        dialog.setSettings(sampleAlarms());
        c.edit(dialog);
        QString error;
        const bool ok = dialog.readBoxes(&error);
        if (!c.error) {
            EXPECT_TRUE(ok) << error.toStdString();
            // Only accepted cases carry a check, and it looks at the one field their edit touched.
            EXPECT_TRUE(c.check(dialog.settings()));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
            EXPECT_EQ(dialog.settings(), sampleAlarms()); // the old settings stay
        }
    }
}

TEST(AlarmsDialog, OneChannelHidesT2AndKeepsItsSettings)
{
    // Built with false, the dialog shows T1 only, as the visibility checks below show.
    ui::AlarmsDialog dialog(false);
    dialog.setSettings(sampleAlarms());
    // Without show() every widget reports isVisible false, and the hidden-row checks would then
    // pass for nothing.
    dialog.show();
    EXPECT_FALSE(dialog.channelRows[1].high.on->isVisible());
    EXPECT_FALSE(dialog.channelRows[1].name->isVisible());
    EXPECT_TRUE(dialog.channelRows[0].high.on->isVisible());
    // T2's boxes are not read: even text that is no number there changes nothing.
    dialog.channelRows[1].high.value->setText("junk");
    // Unchecking T2's high limit is ignored as well, so T2's limits stay exactly as the sample's.
    dialog.channelRows[1].high.on->setChecked(false);
    dialog.channelRows[0].high.value->setText("40");
    QString error;
    ASSERT_TRUE(dialog.readBoxes(&error)) << error.toStdString();
    EXPECT_EQ(dialog.settings().limits(Channel::T2), sampleAlarms().limits(Channel::T2));
    EXPECT_EQ(dialog.settings().limits(Channel::T1).high.value, 40);
    // A channel-less message.
    dialog.channelRows[0].high.value->setText("x");
    ASSERT_FALSE(dialog.readBoxes(&error));
    // With a single channel the message leaves out the "of T1" that two channels add.
    EXPECT_TRUE(error.startsWith("High limit: ")) << error.toStdString();
}

TEST(AlarmsDialog, OkWithABadBoxStaysOpenAfterTheMessage)
{
    ui::AlarmsDialog dialog(true);
    dialog.setSettings(sampleAlarms());
    QString shown;
    // The edits and clicks run once exec has started its loop. exec returns Accepted only after
    // the second OK, which carries a valid hysteresis.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.hysteresis->setText("a lot");
        answerMessageBox(&dialog, &shown);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        // The failed OK showed the message and left the dialog open.
        EXPECT_TRUE(dialog.isVisible());
        dialog.hysteresis->setText("2");
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(shown, "Hysteresis: \"a lot\" is not a number.");
    // The second OK committed the new hysteresis.
    EXPECT_EQ(dialog.settings().hysteresis, 2);
}

// --- limit lines of a channel ----------------------------------------------------------------

TEST(LimitLines, InTheShownUnitWithTheirLabels)
{
    const AlarmSettings s = sampleAlarms();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);

    // false leaves the channel name out of the label, and the locale sets the number format.
    QList<ui::LimitLine> lines = ui::limitLines(s, Channel::T1, Unit::Celsius, false, english);
    ASSERT_EQ(lines.size(), 1); // the low limit is off
    EXPECT_EQ(lines[0], (ui::LimitLine{30.5, "High 30.5 °C"}));

    // In °F, 30.5 °C × 9/5 + 32 = 86.9. Because that differs from the limit's own unit, the label
    // adds the original value in brackets.
    lines = ui::limitLines(s, Channel::T1, Unit::Fahrenheit, false, german);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_DOUBLE_EQ(lines[0].value, 86.9);
    EXPECT_EQ(lines[0].label, "High 86,9 °F (30,5 °C)");

    // true adds the channel name. T2's limits in °F become 212 °F → 100 °C and 32 °F → 0 °C, with
    // high before low.
    lines = ui::limitLines(s, Channel::T2, Unit::Celsius, true, english);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_DOUBLE_EQ(lines[0].value, 100.0);
    EXPECT_EQ(lines[0].label, "T2 high 100 °C (212 °F)");
    EXPECT_DOUBLE_EQ(lines[1].value, 0.0);
    EXPECT_EQ(lines[1].label, "T2 low 0 °C (32 °F)");
}

// --- Schedule ----------------------------------------------------------------------------------

ScheduleSettings sampleSchedule()
{
    ScheduleSettings s;
    // The 30 s in the start time check that the time box keeps seconds.
    s.startAt = QDateTime(QDate(2026, 12, 13), QTime(8, 0, 30));
    s.stopAfterSeconds = 5400; // 90 min
    s.stopAfterRows = 1200;
    // The % fields in the pattern are checked by readBoxes, and an unknown one such as %Q is
    // rejected.
    s.saveTo = "/data/run-%Y%m%d-%H%M.csv";
    s.autosaveMinutes = 15;
    return s;
}

TEST(ScheduleDialog, ShowsAndReadsBackEveryField)
{
    ui::ScheduleDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Schedule");
    dialog.setSettings(sampleSchedule());
    EXPECT_TRUE(dialog.startAt->isChecked());
    EXPECT_EQ(dialog.startTime->dateTime(), *sampleSchedule().startAt);
    EXPECT_EQ(dialog.stopAfterValue->text(), "90");
    EXPECT_EQ(dialog.stopAfterUnit->currentText(), "min");
    EXPECT_EQ(dialog.stopAfterRowsValue->text(), "1200");
    EXPECT_EQ(dialog.autosaveMinutes->text(), "15");
    EXPECT_TRUE(dialog.patternHint->text().contains("%Y year"));
    QString error;
    ASSERT_TRUE(dialog.readBoxes(&error)) << error.toStdString();
    EXPECT_EQ(dialog.settings(), sampleSchedule());

    // Each duration in the largest unit that writes it whole.
    for (const auto& [seconds, value, unit] : {std::tuple{7200, "2", "h"}, std::tuple{45, "45", "s"},
                                               std::tuple{3660, "61", "min"}}) {
        // 7200 s is whole hours; 3660 s is whole minutes but not hours, so 61 min; 45 s fits no
        // larger unit.
        ScheduleSettings s;
        s.stopAfterSeconds = seconds;
        s.saveTo = "t.csv";
        dialog.setSettings(s);
        EXPECT_EQ(dialog.stopAfterValue->text(), value);
        EXPECT_EQ(dialog.stopAfterUnit->currentText(), unit);
        ASSERT_TRUE(dialog.readBoxes(&error));
        // The value and unit read back give the same number of seconds.
        EXPECT_EQ(dialog.settings(), s);
    }

    // Nothing set: at once, never stops, no file.
    dialog.setSettings({});
    // Cleared settings check "at once" and disable the start time box.
    EXPECT_TRUE(dialog.startAtOnce->isChecked());
    EXPECT_FALSE(dialog.startTime->isEnabled());
    EXPECT_FALSE(dialog.stopAfter->isChecked());
    ASSERT_TRUE(dialog.readBoxes(&error));
    EXPECT_EQ(dialog.settings(), ScheduleSettings{});
}

TEST(ScheduleDialog, GoodAndBadInputs)
{
    struct Case {
        const char* name;
        std::function<void(ui::ScheduleDialog&)> edit;
        const char* error; // a part of the message; null: accepted
        std::function<bool(const ScheduleSettings&)> check = {};
    };
    // Unit index 2 is hours, so " 3 " becomes 3 × 3600 = 10800 s. Autosave may not exceed a week,
    // 7 × 24 × 60 = 10080 minutes, so 10081 fails. Durations and row counts must be whole and
    // positive, and the save path must name a file with known % fields.
    const std::vector<Case> cases = {
        {"hours", [](auto& d) { d.stopAfterValue->setText(" 3 "); d.stopAfterUnit->setCurrentIndex(2); }, nullptr,
         [](const ScheduleSettings& s) { return s.stopAfterSeconds == 10800; }},
        {"no row stop", [](auto& d) { d.stopAfterRows->setChecked(false); }, nullptr,
         [](const ScheduleSettings& s) { return !s.stopAfterRows; }},
        {"at once", [](auto& d) { d.startAtOnce->setChecked(true); }, nullptr,
         [](const ScheduleSettings& s) { return !s.startAt; }},
        {"unchecked autosave ignores its box", [](auto& d) { d.autosave->setChecked(false);
                                                             // With autosave unchecked its box is not read, so
                                                             // "x" passes and autosaveMinutes stays empty.
                                                             d.autosaveMinutes->setText("x"); }, nullptr,
         [](const ScheduleSettings& s) { return !s.autosaveMinutes; }},
        {"zero duration", [](auto& d) { d.stopAfterValue->setText("0"); }, "Stop after: \"0\""},
        {"fraction", [](auto& d) { d.stopAfterValue->setText("1.5"); }, "Stop after: \"1.5\""},
        {"negative rows", [](auto& d) { d.stopAfterRowsValue->setText("-5"); }, "Stop after rows: \"-5\""},
        {"empty rows", [](auto& d) { d.stopAfterRowsValue->clear(); }, "Stop after rows: a whole number"},
        {"autosave zero", [](auto& d) { d.autosaveMinutes->setText("0"); }, "Autosave every: \"0\""},
        {"autosave beyond a week", [](auto& d) { d.autosaveMinutes->setText("10081"); }, "Autosave every"},
        {"stop without a file", [](auto& d) { d.autosave->setChecked(false); d.saveTo->clear(); },
         "needs a file name"},
        {"bad field", [](auto& d) { d.saveTo->setText("/data/run-%Q.csv"); }, "\"%Q\""},
        {"folder only", [](auto& d) { d.saveTo->setText("/data/"); }, "names no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh dialog, so one case's edits cannot carry over into the next.
        ui::ScheduleDialog dialog;
        dialog.setSettings(sampleSchedule());
        c.edit(dialog);
        QString error;
        const bool ok = dialog.readBoxes(&error);
        if (!c.error) {
            EXPECT_TRUE(ok) << error.toStdString();
            EXPECT_TRUE(c.check(dialog.settings()));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
            // A rejected case leaves the sample settings in place.
            EXPECT_EQ(dialog.settings(), sampleSchedule());
        }
    }
}

TEST(ScheduleDialog, ButtonsAndState)
{
    ui::ScheduleDialog dialog;
    dialog.setSettings(sampleSchedule());
    // An empty state text shows the no-schedule message, and false disables Cancel schedule.
    dialog.setState(QString(), false);
    EXPECT_EQ(dialog.state->text(), "No schedule is running.");
    EXPECT_FALSE(dialog.cancelScheduleButton->isEnabled());
    // Any other text is shown as given, and true enables Cancel schedule.
    dialog.setState("Recording starts at 2026-12-13 08:00", true);
    EXPECT_EQ(dialog.state->text(), "Recording starts at 2026-12-13 08:00");
    EXPECT_TRUE(dialog.cancelScheduleButton->isEnabled());

    // Arm with a bad box: a message, the dialog stays; fixed, it closes armed.
    QString shown;
    // The first Arm meets a bad box, shows a message and stays open. The second Arm, with 2 hours,
    // closes the dialog armed.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.stopAfterValue->setText("soon");
        answerMessageBox(&dialog, &shown);
        QTest::mouseClick(dialog.armButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        dialog.stopAfterValue->setText("2");
        // Index 2 is hours: 2 × 3600 = 7200 s, the value checked after exec.
        dialog.stopAfterUnit->setCurrentIndex(2);
        QTest::mouseClick(dialog.armButton, Qt::LeftButton);
    });
    dialog.exec();
    EXPECT_TRUE(shown.startsWith("Stop after: \"soon\"")) << shown.toStdString();
    EXPECT_EQ(dialog.outcome(), ui::ScheduleDialog::Outcome::Armed);
    EXPECT_EQ(dialog.settings().stopAfterSeconds, 7200);

    struct Press {
        QPushButton* button;
        ui::ScheduleDialog::Outcome outcome;
    };
    for (const Press& p : {Press{dialog.saveButton, ui::ScheduleDialog::Outcome::Saved},
                           Press{dialog.cancelScheduleButton, ui::ScheduleDialog::Outcome::CancelSchedule},
                           Press{dialog.closeButton, ui::ScheduleDialog::Outcome::Closed}}) {
        SCOPED_TRACE(p.button->text().toStdString());
        QTimer::singleShot(0, &dialog, [&] {
            // Only Save commits this path, so settings().saveTo equals it exactly when Save was
            // pressed.
            dialog.saveTo->setText("/tmp/other-%H.csv"); // read by Save only
            QTest::mouseClick(p.button, Qt::LeftButton);
        });
        // Refilled before each exec, so each press starts from the sample. The timer only fires
        // once exec's loop runs, after this call.
        dialog.setSettings(sampleSchedule());
        dialog.exec();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.outcome(), p.outcome);
        EXPECT_EQ(dialog.settings().saveTo == "/tmp/other-%H.csv", p.outcome == ui::ScheduleDialog::Outcome::Saved);
    }
}

} // namespace
