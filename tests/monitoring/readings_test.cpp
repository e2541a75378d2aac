// Readings of both programs as the alarms see them, and the value texts of
// the command line and the settings.
#include "monitoring/readings.h"
#include "monitoring/value_text.h"
#include "tests/monitoring/test_print.h"

#include "meter_logger/reading.h"
#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/model.h"


#include <gtest/gtest.h>

using namespace monitoring;

// The value comes from Value. The text follows the shown magnitude 2345 with two decimals, the
// shown sign and the given separator, giving "-23,45". Celsius false gives Fahrenheit.
TEST(Readings, Dk590TakesTheShownValueAndTheListText)
{
    logger::MeterReading r;
    r.Celsius = false;
    r.ShownMagnitude = 2345;
    r.ShownNegative = true;
    r.Value = -23.45;
    ChannelReading c = dk590ChannelReading(r, u",");
    EXPECT_EQ(c.value, -23.45);
    EXPECT_EQ(c.text, QStringLiteral("-23,45"));
    EXPECT_EQ(c.unit, Unit::Fahrenheit);
    EXPECT_EQ(c.decimals, 2);

    // Faults have no number, whatever Value holds (600 for OL and OPEN).
    r.Value = 600;
    // ShownNegative is still true from above, which is why the text is "-OL" rather than "OL".
    r.ShownOverRange = true;
    c = dk590ChannelReading(r, u".");
    EXPECT_EQ(c.value, std::nullopt);
    EXPECT_EQ(c.text, QStringLiteral("-OL"));
    r.ShownOverRange = false;
    // ShownNegative is still true here, yet the expected text "OPEN" has no sign.
    r.ShownOpen = true;
    EXPECT_EQ(dk590ChannelReading(r, u".").text, QStringLiteral("OPEN"));
}

TEST(Readings, PellorvaneGivesT2OnlyOnTwoChannelModels)
{
    thermo::MeterReading r;
    r.Celsius = true;
    r.T1Value = 25.3;
    r.T2Overload = true;
    r.SubText = "12:34";
    thermo::ModelState model;

    model.setRow(&thermo::kModels[1]); // 521, two channels
    // T1's 25.3 is given one decimal and the "," separator, so its text is "25,3".
    auto channels = pellorvaneChannelReadings(r, model, u",");
    ASSERT_EQ(channels.size(), 2);
    EXPECT_EQ(channels[0].first, Channel::T1);
    EXPECT_EQ(channels[0].second.value, 25.3);
    EXPECT_EQ(channels[0].second.text, QStringLiteral("25,3"));
    EXPECT_EQ(channels[0].second.decimals, 1);
    EXPECT_EQ(channels[1].first, Channel::T2);
    // An overloaded T2 has no number and reads "OL", while T1 keeps its value.
    EXPECT_EQ(channels[1].second.value, std::nullopt);
    EXPECT_EQ(channels[1].second.text, QStringLiteral("OL"));

    model.setRow(&thermo::kModels[0]); // 520: the sub display is a timer
    // SubText is still "12:34", but only T1 comes back for this model, so the sub display gives no
    // channel.
    r.T1Overload = true;
    r.Celsius = false;
    channels = pellorvaneChannelReadings(r, model, u".");
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(channels[0].second.value, std::nullopt);
    EXPECT_EQ(channels[0].second.text, QStringLiteral("OL"));
    EXPECT_EQ(channels[0].second.unit, Unit::Fahrenheit);
}

TEST(Readings, TemperatureConversion)
{
    // 100 °C is 212 °F, -40 is the same on both scales, and converting to the same unit returns
    // the value unchanged.
    EXPECT_DOUBLE_EQ(convertTemperature(100, Unit::Celsius, Unit::Fahrenheit), 212);
    EXPECT_DOUBLE_EQ(convertTemperature(-40, Unit::Fahrenheit, Unit::Celsius), -40);
    EXPECT_DOUBLE_EQ(convertTemperature(98.6, Unit::Fahrenheit, Unit::Fahrenheit), 98.6);
}

TEST(ValueText, Numbers)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Only an optional sign, digits and at most one point are accepted. Exponents, spaces, commas,
    // hex, inf and nan are all refused.
    const Case cases[] = {
        {"30", 30},   {"-5.5", -5.5}, {"+2", 2},          {".5", 0.5},           {"7.", 7},
        {"", {}},     {"-", {}},      {"1e3", {}},        {"inf", {}},           {"nan", {}},
        {" 3", {}},   {"3 ", {}},     {"3,5", {}},        {"0x10", {}},          {"1.2.3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePlainNumber(QString::fromLatin1(c.text)), c.expected);
    }
    // 400 nines cannot be held in a double, so the text is refused rather than turned into
    // infinity.
    EXPECT_EQ(parsePlainNumber(QString(400, u'9')), std::nullopt); // beyond a double
    // Rounds to at most two decimals and drops trailing zeros. A value that rounds to zero, such
    // as -0.001, is written without a minus sign.
    EXPECT_EQ(plainNumberText(37.777777), QStringLiteral("37.78"));
    EXPECT_EQ(plainNumberText(30.0), QStringLiteral("30"));
    EXPECT_EQ(plainNumberText(-0.001), QStringLiteral("0"));
    // Keeps exactly the given number of decimals, which hides binary noise such as
    // 23.450000000000003. -0.04 at one decimal is "0.0", not "-0.0".
    EXPECT_EQ(fixedNumberText(23.450000000000003, 2), QStringLiteral("23.45"));
    EXPECT_EQ(fixedNumberText(-0.04, 1), QStringLiteral("0.0"));
    EXPECT_EQ(parseWholeNumber(u"120", 1, 1000), 120);
    EXPECT_EQ(parseWholeNumber(u"0", 1, 1000), std::nullopt);
    // -3 lies inside [-5, 5] and is still refused, so a minus sign is not accepted. The 20-digit
    // case is refused as too large.
    EXPECT_EQ(parseWholeNumber(u"-3", -5, 5), std::nullopt);
    EXPECT_EQ(parseWholeNumber(u"99999999999999999999", 1, 1000), std::nullopt);
}

TEST(ValueText, Limits)
{
    struct Case {
        const char* text;
        std::optional<Channel> channel;
        double value;
        Unit unit;
    };
    // The grammar is an optional channel "T1=" or "T2=" (any case), a plain number and an optional
    // unit C, F or °C. With no unit the limit is Celsius; with no channel it applies to no single
    // channel.
    const Case good[] = {
        {"30", {}, 30, Unit::Celsius},
        {"-5.5", {}, -5.5, Unit::Celsius},
        {"85F", {}, 85, Unit::Fahrenheit},
        {"T2=85.5F", Channel::T2, 85.5, Unit::Fahrenheit},
        {"T1=-10c", Channel::T1, -10, Unit::Celsius},
        {"t2=20", Channel::T2, 20, Unit::Celsius},
        {"30\u00B0C", {}, 30, Unit::Celsius},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        const LimitParse p = parseLimitText(QString::fromUtf8(c.text));
        ASSERT_TRUE(p.limit) << p.error.toStdString();
        EXPECT_EQ(p.limit->channel, c.channel);
        EXPECT_EQ(p.limit->value, c.value);
        EXPECT_EQ(p.limit->unit, c.unit);
    }
    struct Bad {
        const char* text;
        const char* error;
    };
    // A bad channel name is quoted alone, while any other mistake quotes the whole text. "T1=T2=5"
    // fails as a temperature because "T2=5" is not a number.
    const Bad bad[] = {
        {"T3=5", "\"T3\" is no channel (T1 or T2)"},
        {"=5", "\"\" is no channel (T1 or T2)"},
        {"30K", "\"30K\" is not a temperature"},
        {"C", "\"C\" is not a temperature"},
        {"", "\"\" is not a temperature"},
        {"T1=", "\"T1=\" is not a temperature"},
        {"30 C", "\"30 C\" is not a temperature"},
        {"1e2C", "\"1e2C\" is not a temperature"},
        {"T1=T2=5", "\"T1=T2=5\" is not a temperature"},
    };
    // The check uses startsWith, so a message may add more after the part listed here.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        const LimitParse p = parseLimitText(QString::fromUtf8(b.text));
        EXPECT_FALSE(p.limit);
        EXPECT_TRUE(p.error.startsWith(QString::fromUtf8(b.error))) << p.error.toStdString();
    }
    EXPECT_EQ(limitText(30.5, Unit::Fahrenheit), QStringLiteral("30.5F"));
}

TEST(ValueText, DurationsAndTimes)
{
    // A duration is a positive whole number followed by a lowercase s, m or h. Fractions, signs,
    // spaces, capitals, a missing unit and too large a count such as 9000h are refused.
    EXPECT_EQ(parseDuration(u"90s"), 90);
    EXPECT_EQ(parseDuration(u"10m"), 600);
    EXPECT_EQ(parseDuration(u"2h"), 7200);
    for (const char* bad : {"0s", "90", "1.5h", "-5m", "5 m", "5M", "9000h", "m", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseDuration(QString::fromLatin1(bad)), std::nullopt);
    }
    // Uses the largest unit that divides the seconds exactly: 7200 is 2h, and 90 stays 90s because
    // it is not a whole number of minutes.
    EXPECT_EQ(durationText(7200), QStringLiteral("2h"));
    EXPECT_EQ(durationText(600), QStringLiteral("10m"));
    EXPECT_EQ(durationText(90), QStringLiteral("90s"));

    EXPECT_EQ(parseLocalDateTime(u"2026-12-13T07:55"), QDateTime(QDate(2026, 12, 13), QTime(7, 55)));
    EXPECT_EQ(parseLocalDateTime(u"2026-12-13T07:55:09"), QDateTime(QDate(2026, 12, 13), QTime(7, 55, 9)));
    // Only yyyy-MM-ddTHH:mm with optional :ss is accepted. Impossible dates, hour 24, second 60, a
    // space or a one-digit hour are refused.
    for (const char* bad : {"2026-02-30T10:00", "2026-12-13T24:00", "2026-12-13 07:55", "2026-12-13", "26-12-13T07:55",
                            "2026-12-13T07:55:60", "2026-12-13T7:55"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseLocalDateTime(QString::fromLatin1(bad)), std::nullopt);
    }
    // Seconds are always written, even when the parser would accept the text without them.
    EXPECT_EQ(localDateTimeText(QDateTime(QDate(2026, 12, 13), QTime(7, 55, 9))), QStringLiteral("2026-12-13T07:55:09"));

    // An offset of 3600 seconds is +01:00. The text keeps the offset the moment carries, with
    // milliseconds, so the same instant as UTC reads 06:55 and with -19800 seconds it reads
    // 01:25-05:30.
    const QDateTime t(QDate(2026, 12, 13), QTime(7, 55, 1, 123), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(isoTimeWithOffset(t), QStringLiteral("2026-12-13T07:55:01.123+01:00"));
    EXPECT_EQ(isoTimeWithOffset(t.toUTC()), QStringLiteral("2026-12-13T06:55:01.123+00:00"));
    EXPECT_EQ(isoTimeWithOffset(t.toOffsetFromUtc(-(5 * 3600 + 1800))),
              QStringLiteral("2026-12-13T01:25:01.123-05:30"));
}
