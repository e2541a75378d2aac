// Logger memory: data sets, their readings and their list texts.
#include "meter_logger/datasets.h"
#include "meter_logger/protocol.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using namespace logger;
using test_support::cat;
using test_support::hexBytes;

namespace {

// Passed to every decode as the current time; sets with an invalid stored date take it as their
// start.
constexpr double kNow = 45000.5;   // stands in for "now"

// Header area of 256 bytes: count in 9..10, last used address in 11..13.
std::vector<std::uint8_t> header(unsigned count, unsigned last)
{
    // Fields are big-endian; a last address of 283 = 0x11B gives bytes 11..13 as 00 01 1B.
    std::vector<std::uint8_t> h(256, 0x00);
    h[9] = static_cast<std::uint8_t>(count >> 8);
    h[10] = static_cast<std::uint8_t>(count);
    h[11] = static_cast<std::uint8_t>(last >> 16);
    h[12] = static_cast<std::uint8_t>(last >> 8);
    h[13] = static_cast<std::uint8_t>(last);
    return h;
}

// 2009-12-31 23:59:59, rate 00:02, Celsius, three readings: 23.45, -655.37, OL.
const auto kSetThree = hexBytes("A5 00 20 09 12 31 23 59 59 00 02 01 00 03 00"
                           "00 09 29 00"
                           "81 00 01 00"
                           "40 00 00 00"
                           "00");
// 2010-01-15 08:30:00, rate 01:30, Fahrenheit, two readings: -OL, OPEN.
const auto kSetTwo = hexBytes("A5 00 20 10 01 15 08 30 00 01 30 00 00 02 00"
                         "C0 00 00 00"
                         "10 00 00 00"
                         "00");

// Callers must pass a valid date, since the optional is dereferenced unchecked.
double ole(int y, int mo, int d, int h, int mi, int s)
{
    return *OleFromCivil({y, mo, d, h, mi, s, 0});
}

} // namespace

// ---- decoding the set table --------------------------------------------------------

TEST(DecodeDataSets, OneSetOfThreeReadingsEndsAt283)
{
    // kSetThree is 16 bytes plus 4 per reading, 28 in all, so it spans offsets 256..283.
    const auto image = cat({header(1, 283), kSetThree});
    const auto result = DecodeDataSets(image, kNow);
    ASSERT_EQ(result.outcome, DecodeOutcome::Ok) << result.detail;
    ASSERT_EQ(result.table.count(), 1);
    const DataSet& s = result.table.sets()[0];
    EXPECT_EQ(s.headerOffset, 256u);
    EXPECT_EQ(s.lastOffset, 283u);
    EXPECT_EQ(s.pointCount, 3);
    EXPECT_EQ(s.rateSeconds, 2);
    EXPECT_EQ(s.unitLetter, 'C');
    EXPECT_DOUBLE_EQ(s.startTime, ole(2009, 12, 31, 23, 59, 59));
    // The table keeps the whole image it was decoded from.
    EXPECT_EQ(result.table.image(), image);

    // One byte short of the set's last byte: beyond the last used address.
    EXPECT_EQ(DecodeDataSets(cat({header(1, 282), kSetThree}), kNow).outcome, DecodeOutcome::Failure);
}

TEST(DecodeDataSets, SecondSetHeaderFollowsTheFirstSet)
{
    // 256 + 28 + 24 - 1 = 307 is kSetTwo's last byte; the FF bytes after it do not make the decode
    // fail.
    const auto image = cat({header(2, 256 + 28 + 24 - 1), kSetThree, kSetTwo, hexBytes("FF FF FF FF")});
    const auto result = DecodeDataSets(image, kNow);
    ASSERT_EQ(result.outcome, DecodeOutcome::Ok) << result.detail;
    ASSERT_EQ(result.table.count(), 2);
    const DataSet& s = result.table.sets()[1];
    // 256 + 16 + 4 * 3 = 284, the byte right after the first set.
    EXPECT_EQ(s.headerOffset, 256u + 16 + 4 * 3);
    EXPECT_EQ(s.pointCount, 2);
    // Rate bytes 01 30 are minutes and seconds: 60 + 30 = 90.
    EXPECT_EQ(s.rateSeconds, 90);
    EXPECT_EQ(s.unitLetter, 'F');
    EXPECT_DOUBLE_EQ(s.startTime, ole(2010, 1, 15, 8, 30, 0));
}

TEST(DecodeDataSets, CountOutsideOneTo4000FailsSilently)
{
    for (const unsigned count : {0u, 4001u, 0xFFFFu}) {
        SCOPED_TRACE(count);
        const auto result = DecodeDataSets(cat({header(count, 0xFFFF), kSetThree}), kNow);
        // SilentFailure carries no message, unlike the Failure cases below.
        EXPECT_EQ(result.outcome, DecodeOutcome::SilentFailure);
        EXPECT_TRUE(result.message.empty());
    }
}

TEST(DecodeDataSets, FourThousandEmptySetsAreAccepted)
{
    // Each empty set is 16 bytes: A5, the header fields, n = 0, the last byte.
    const auto emptySet = hexBytes("A5 00 20 09 01 01 00 00 00 00 01 01 00 00 00 00");
    // 256 + 4000 * 16 - 1 = 64255 ends exactly at the last of the 4000 sets, the largest accepted
    // count.
    std::vector<std::uint8_t> image = header(4000, 256 + 4000 * 16 - 1);
    for (int i = 0; i < 4000; ++i)
        image.insert(image.end(), emptySet.begin(), emptySet.end());
    const auto result = DecodeDataSets(image, kNow);
    ASSERT_EQ(result.outcome, DecodeOutcome::Ok) << result.detail;
    EXPECT_EQ(result.table.count(), 4000);
    EXPECT_EQ(result.table.sets().back().lastOffset, 256u + 4000 * 16 - 1);
    // An empty set yields no readings.
    EXPECT_TRUE(result.table.readings(3999, ".").empty());
}

struct BadImage {
    const char* name;
    std::vector<std::uint8_t> image;
};

class BadImageTest : public testing::TestWithParam<BadImage> {};

TEST_P(BadImageTest, FailsWithTheReadErrorMessage)
{
    const auto result = DecodeDataSets(GetParam().image, kNow);
    EXPECT_EQ(result.outcome, DecodeOutcome::Failure);
    // The text is compared exactly, with its tabs and its double space.
    EXPECT_EQ(result.message,
              "There was error when reading data from meter, please \tmake sure meter is connected well and power of "
              "meter is on and  \tmeter is not recording, then try again.");
    EXPECT_FALSE(result.detail.empty());
}

// Each image breaks one rule: A4 instead of the A5 marker, a second set with 00 for its marker, a
// second set ending at 307 past the last address 300, 13 bytes with byte 13 absent, no bytes, no
// set after the header, a cut set, or a count of FF FF readings that the image cannot hold; the
// lambda turns each name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Images, BadImageTest,
    testing::Values(
        BadImage{"NoMarker", cat({header(1, 283), hexBytes("A4"), std::vector<std::uint8_t>(kSetThree.begin() + 1, kSetThree.end())})},
        BadImage{"SecondSetWithoutMarker", cat({header(2, 0xFFFF), kSetThree, hexBytes("00"),
                                                std::vector<std::uint8_t>(kSetTwo.begin() + 1, kSetTwo.end())})},
        BadImage{"BeyondLastUsedAddress", cat({header(2, 300), kSetThree, kSetTwo})},
        BadImage{"ShorterThan14Bytes", hexBytes("00 00 00 00 00 00 00 00 00 00 01 00 01")},
        BadImage{"EmptyImage", {}},
        BadImage{"HeaderOnly", header(1, 0xFFFF)},
        BadImage{"SetHeaderCut", cat({header(1, 0xFFFF), hexBytes("A5 00 20 09 12 31 23 59 59 00 02 01 00")})},
        BadImage{"ReadingsCut", cat({header(1, 0xFFFF), std::vector<std::uint8_t>(kSetThree.begin(), kSetThree.end() - 3)})},
        BadImage{"HugeReadingCount", cat({header(1, 0xFFFF), hexBytes("A5 00 20 09 12 31 23 59 59 00 02 01 FF FF 00")})}),
    [](const testing::TestParamInfo<BadImage>& info) { return std::string(info.param.name); });

// A collection file cut anywhere: refused with the message unless only the
// last unused byte is missing, and an accepted table's readings are all there.
TEST(DecodeDataSets, EveryCutOfAnImageIsRefusedUntilItsReadingsAreComplete)
{
    // 256 + 28 + 24 = 308 bytes; the last address 0xFFFF puts no limit on them.
    const auto whole = cat({header(2, 0xFFFF), kSetThree, kSetTwo});
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of its own, so that a sanitizer sees any read past the cut.
        const std::vector<std::uint8_t> image(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const auto result = DecodeDataSets(image, kNow);
        // Only 307 bytes (the final unused byte missing) and the full 308 decode; every shorter
        // cut fails with the message.
        if (size < whole.size() - 1) {
            EXPECT_EQ(result.outcome, DecodeOutcome::Failure);
            EXPECT_FALSE(result.message.empty());
            continue;
        }
        ASSERT_EQ(result.outcome, DecodeOutcome::Ok) << result.detail;
        EXPECT_EQ(result.table.readings(0, ".").size(), 3u);
        EXPECT_EQ(result.table.readings(1, ".").size(), 2u);
    }
}

// The decode never builds such a table, but the readers do not trust it to.
TEST(DataSetTable, ReadingsOfALyingTableStopAtTheImageEnd)
{
    // Two whole readings and one cut after its first byte.
    const auto image = cat({hexBytes("A5 00 20 09 12 31 23 59 59 00 02 01 03 E8 00"), hexBytes("00 09 29 00 81 00 01 00 40")});
    struct Case {
        const char* name;
        std::size_t headerOffset;
        int pointCount;
        // How many readings the table must yield once it stops at the image end.
        std::size_t readings;
    };
    // With this 24-byte image, a count of 1000 or INT_MAX still yields the two whole readings; a
    // header past the end, or an offset near SIZE_MAX whose reading positions wrap around, yields
    // none.
    for (const Case c : {Case{"count beyond the image", 0, 1000, 2}, Case{"huge count", 0, INT_MAX, 2},
                         Case{"header beyond the image", 4096, 3, 0},
                         Case{"offset that wraps around", SIZE_MAX - 8, 3, 0}}) {
        SCOPED_TRACE(c.name);
        DataSet set;
        set.rateSeconds = 2;
        set.pointCount = c.pointCount;
        set.headerOffset = c.headerOffset;
        // Built directly, bypassing the checks that DecodeDataSets makes.
        const DataSetTable table({set}, image);
        EXPECT_EQ(table.readings(0, ".").size(), c.readings);
        std::size_t sunk = 0;
        // forEachReading must stop where readings stops, so both counts match.
        table.forEachReading(0, [&](double, float, bool) { ++sunk; });
        EXPECT_EQ(sunk, c.readings);
    }
}

TEST(DecodeDataSets, TheLastUnusedByteMayBeMissing)
{
    // 283 bytes after the header: the last address 283 names the missing byte, yet the decode
    // succeeds.
    const auto image = cat({header(1, 283), std::vector<std::uint8_t>(kSetThree.begin(), kSetThree.end() - 1)});
    EXPECT_EQ(DecodeDataSets(image, kNow).outcome, DecodeOutcome::Ok);
}

TEST(DecodeDataSets, InvalidStoredDateStartsNow)
{
    // None of these dates can be made an OLE day, so the start falls back to kNow.
    for (const char* date : {"20 09 13 01", "20 09 02 30", "00 00 01 01"}) {   // month 13, 30 Feb, year 0
        SCOPED_TRACE(date);
        // A5 00, the date, then hour 12, zero minutes and seconds, rate 00 02, unit 01 and zero
        // readings: 16 bytes.
        const auto set = cat({hexBytes("A5 00"), hexBytes(date), hexBytes("12 00 00 00 02 01 00 00 00 00")});
        const auto result = DecodeDataSets(cat({header(1, 0xFFFF), set}), kNow);
        ASSERT_EQ(result.outcome, DecodeOutcome::Ok);
        EXPECT_EQ(result.table.sets()[0].startTime, kNow);
    }
    // Hour 25 fails even with a valid date.
    const auto hour25 = hexBytes("A5 00 20 09 01 01 25 00 00 00 02 01 00 00 00 00");
    EXPECT_EQ(DecodeDataSets(cat({header(1, 0xFFFF), hour25}), kNow).table.sets()[0].startTime, kNow);
}

TEST(DecodeDataSets, ProgramStepReplacesTableOnlyOnSuccess)
{
    // This overload consumes the image: on Ok it is emptied and the table replaced.
    DataSetTable table;
    LoggerImage image = cat({header(1, 283), kSetThree});
    EXPECT_EQ(DecodeDataSets(image, table, kNow).outcome, DecodeOutcome::Ok);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(table.count(), 1);

    image = header(0, 0);   // empty logger: nothing changes
    // SilentFailure leaves both the image and the table untouched.
    EXPECT_EQ(DecodeDataSets(image, table, kNow).outcome, DecodeOutcome::SilentFailure);
    EXPECT_EQ(image.size(), 256u);
    EXPECT_EQ(table.count(), 1);

    // Last address 100 falls before the set's end at 283.
    image = cat({header(1, 100), kSetThree});   // bad: image emptied, old table kept
    EXPECT_EQ(DecodeDataSets(image, table, kNow).outcome, DecodeOutcome::Failure);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.sets()[0].pointCount, 3);
}

// ---- readings --------------------------------------------------------------------------

TEST(LoggedReading, RecordsDecodeToValueAndText)
{
    struct Row {
        const char* bytes;
        float value;
        const char* text;
        bool valid;
    };
    // Values in hundredths, negative with 0x80: 00 09 29 is 0x929 = 2345, giving 23.45; 81 00 01
    // is 0x10001 = 65537, giving -655.37. 0x40 (OL, -OL with 0x80) and 0x10 (OPEN) give 600 and an
    // invalid reading; 50 shows that OL wins over OPEN.
    for (const Row& row : {Row{"81 00 01", -655.37f, "-655.37", true}, Row{"00 09 29", 23.45f, "23.45", true},
                           Row{"01 FF FF", 1310.71f, "1310.71", true}, Row{"20 00 05", 0.05f, "0.05", true},
                           Row{"40 00 00", 600.0f, "OL", false}, Row{"C0 00 00", 600.0f, "-OL", false},
                           Row{"10 00 00", 600.0f, "OPEN", false}, Row{"50 00 00", 600.0f, "OL", false},
                           Row{"90 12 34", 600.0f, "OPEN", false}}) {
        SCOPED_TRACE(row.bytes);
        const auto b = hexBytes(row.bytes);
        const LoggedReading r = DecodeLoggedReading(b[0], b[1], b[2], 1.0, ".");
        EXPECT_EQ(r.value, row.value);
        EXPECT_EQ(r.text, row.text);
        EXPECT_EQ(r.valid, row.valid);
    }
    const auto b = hexBytes("80 30 39");
    // 0x3039 = 12345 shown with the given separator: -123,45.
    EXPECT_EQ(DecodeLoggedReading(b[0], b[1], b[2], 1.0, ",").text, "-123,45");
}

TEST(DataSetTable, ReadingsOfASetStepByTheRate)
{
    const auto result = DecodeDataSets(cat({header(2, 0xFFFF), kSetThree, kSetTwo}), kNow);
    ASSERT_EQ(result.outcome, DecodeOutcome::Ok);
    const auto first = result.table.readings(0, ".");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].text, "23.45");
    EXPECT_EQ(first[1].text, "-655.37");
    EXPECT_EQ(first[2].text, "OL");
    EXPECT_DOUBLE_EQ(first[0].time, ole(2009, 12, 31, 23, 59, 59));
    // At a 2 s rate the third reading is 4 s after 23:59:59, in 2010.
    EXPECT_NEAR(first[2].time, ole(2010, 1, 1, 0, 0, 3), 1e-9);
    const auto civil = CivilFromOle(first[1].time);
    ASSERT_TRUE(civil);
    EXPECT_EQ(civil->year, 2010);
    EXPECT_EQ(civil->second, 1);

    const auto second = result.table.readings(1, ".");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].text, "-OL");
    EXPECT_EQ(second[1].text, "OPEN");
    // 90 s is 90 / 86400 of an OLE day.
    EXPECT_NEAR(second[1].time - second[0].time, 90 / 86400.0, 1e-9);
    EXPECT_TRUE(result.table.readings(2, ".").empty());
    // Indexes past the end or negative give no readings.
    EXPECT_TRUE(result.table.readings(-1, ".").empty());
}

// ---- list texts --------------------------------------------------------------------------

TEST(DataSetList, TextsFollowTheGivenFormats)
{
    const auto result = DecodeDataSets(cat({header(2, 0xFFFF), kSetThree, kSetTwo}), kNow);
    ASSERT_EQ(result.outcome, DecodeOutcome::Ok);
    // Only the date and time texts come from these callbacks; number, rate and count do not.
    DateTimeFormat german;
    german.shortDate = [](const CivilDateTime& c) {
        return std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year);
    };
    german.longTime = [](const CivilDateTime& c) {
        return std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second);
    };
    const auto rows = DataSetListTexts(result.table, german);
    ASSERT_EQ(rows.size(), 2u);
    // Numbers count from 1.
    EXPECT_EQ(rows[0].number, "1");
    EXPECT_EQ(rows[0].date, "31.12.2009");
    EXPECT_EQ(rows[0].time, "23:59:59");
    EXPECT_EQ(rows[0].rate, "00:02");
    EXPECT_EQ(rows[0].count, "3");
    EXPECT_EQ(rows[1].number, "2");
    EXPECT_EQ(rows[1].rate, "01:30");

    const auto iso = DataSetListTexts(result.table, IsoDateTimeFormat());
    EXPECT_EQ(iso[1].date, "2010-01-15");
    EXPECT_EQ(iso[1].time, "08:30:00");
}

TEST(DataSetList, RateIsMinutesAndSecondsOfTwoDigitsAtLeast)
{
    EXPECT_EQ(RateText(2), "00:02");
    EXPECT_EQ(RateText(90), "01:30");
    // Minutes are not limited to 59: 3659 s is 60:59.
    EXPECT_EQ(RateText(3659), "60:59");
    // 165 * 60 + 165 = 10065 s, 167 minutes and 45 seconds, more than two digits.
    EXPECT_EQ(RateText(165 * 60 + 165), "167:45");   // BCD bytes FF FF
}

// ---- OLE day counts -------------------------------------------------------------------

TEST(OleDate, KnownDays)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2.
    EXPECT_EQ(ole(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_EQ(ole(1900, 1, 1, 0, 0, 0), 2.0);
    EXPECT_EQ(ole(2000, 1, 1, 0, 0, 0), 36526.0);
    EXPECT_EQ(ole(2000, 1, 1, 6, 0, 0), 36526.25);
    // One day before the epoch plus a quarter day gives -1.25, not -0.75.
    EXPECT_EQ(ole(1899, 12, 29, 6, 0, 0), -1.25);   // time counts away from zero before the epoch
    EXPECT_EQ(ole(2008, 2, 29, 0, 0, 0), 39507.0);
    // 2009 has no 29 February; year 10000 and minute 60 are refused too.
    EXPECT_FALSE(OleFromCivil({2009, 2, 29, 0, 0, 0, 0}));
    EXPECT_FALSE(OleFromCivil({10000, 1, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(OleFromCivil({2009, 1, 1, 0, 60, 0, 0}));
}

TEST(OleDate, RoundTripRoundsToTheMillisecond)
{
    for (const double d : {0.0, 36526.25, 40178.99998842593, -1.25, 2958465.5}) {
        SCOPED_TRACE(d);
        const auto c = CivilFromOle(d);
        ASSERT_TRUE(c);
        // 1e-8 of a day is under a millisecond.
        EXPECT_NEAR(*OleFromCivil(*c), d, 1e-8);
    }
    // 0.4 s past 23:59:59 gives second 59 and millisecond 400.
    const auto lateNight = CivilFromOle(ole(2009, 12, 31, 23, 59, 59) + 0.4 / 86400);
    ASSERT_TRUE(lateNight);
    EXPECT_EQ(lateNight->second, 59);
    EXPECT_EQ(lateNight->millisecond, 400);
    // 1e-10 day, about 9 µs, short of midnight rounds up and carries into 2010-01-01 00:00.
    const auto carry = CivilFromOle(ole(2009, 12, 31, 0, 0, 0) + 0.9999999999);
    ASSERT_TRUE(carry);
    EXPECT_EQ(carry->year, 2010);
    EXPECT_EQ(carry->hour, 0);
    // Day counts far out of range and NaN give no date.
    EXPECT_FALSE(CivilFromOle(1e12));
    EXPECT_FALSE(CivilFromOle(std::numeric_limits<double>::quiet_NaN()));
}
