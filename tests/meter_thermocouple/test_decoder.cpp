// DecodeFrame: status bytes, both displays, the change memory and the panel state.
#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/model.h"
#include "tests/support/comma_locale.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

using test_support::hexFrame;

namespace {

using Glyphs4 = std::array<std::uint8_t, 4>;
using Glyphs6 = std::array<std::uint8_t, 6>;
constexpr std::uint8_t B = thermo::kCodeBlank;
constexpr std::uint8_t D = thermo::kCodeDash;
constexpr std::uint8_t H = thermo::kSubGlyphH;

// Holds the decoder together with the model, reading and panel it writes, so successive decode
// calls share the decoder's memory of the last frame. A model number of 0 applies no model; the
// separator goes to the decoder's construction.
class Meter {
public:
    explicit Meter(int modelNumber = 0, std::string separator = ".") : decoder({std::move(separator)})
    {
        if (modelNumber) {
            EXPECT_TRUE(thermo::ApplyModel(thermo::ModelIdText(modelNumber), model, panel));
        }
    }
    void decode(const std::string& hex) { decoder.DecodeFrame(hexFrame<thermo::MeterFrame>(hex), model, reading, panel); }

    thermo::Decoder decoder;
    thermo::ModelState model;
    thermo::MeterReading reading;
    thermo::PanelState panel;
};

// --- worked frames ---

TEST(WorkedFrame, Model520TimerInMinutesAndSeconds)
{
    // Byte 1 (91) gives MAX, REL and Celsius. Byte 2 (10) on this one-channel model selects the
    // minutes-and-seconds timer, so sub bytes 05 30 read 05:30 with a colon. Main bytes 12 34 with
    // the point give 123.4.
    Meter m(520);
    m.decode("02 91 10 12 34 05 30 03");
    EXPECT_TRUE(m.panel.imgMAX);
    EXPECT_FALSE(m.panel.imgMIN);
    EXPECT_FALSE(m.panel.imgAVG);
    EXPECT_TRUE(m.panel.imgREL);
    EXPECT_TRUE(m.panel.imgK);
    EXPECT_FALSE(m.panel.imgJ);
    EXPECT_TRUE(m.panel.imguC);
    EXPECT_FALSE(m.panel.imguF);
    EXPECT_EQ(m.reading.UnitText, "C");
    EXPECT_EQ(m.reading.TypeText, "K");
    EXPECT_EQ(m.reading.StatusText, " MAX REL");

    EXPECT_EQ(m.panel.MainD, (Glyphs4{1, 2, 3, 4}));
    EXPECT_TRUE(m.panel.imgPoint);
    EXPECT_FALSE(m.panel.MainMinus);
    EXPECT_DOUBLE_EQ(m.reading.T1Value, 123.4);

    EXPECT_TRUE(m.reading.TimerMinSec);
    EXPECT_EQ(m.reading.SubText, "05:30");
    EXPECT_EQ(m.reading.SubUnitText, "MM:SS");
    EXPECT_TRUE(m.panel.imgCOL);
    EXPECT_EQ(m.panel.SubD, (Glyphs6{0, 5, 3, 0, B, B}));
    EXPECT_FALSE(m.panel.imgSubPoint);
    EXPECT_FALSE(m.panel.imgdC || m.panel.imgdF || m.panel.imgdT1 || m.panel.imgdT2);
    EXPECT_FALSE(m.panel.imgT1 || m.panel.imgT2 || m.panel.imgT1_T2);
}

TEST(WorkedFrame, Model520TimerInHoursShowsH)
{
    Meter m(520);
    // With byte 2 at 00, the same timer bytes read as hours and minutes and the last sub glyph
    // becomes H.
    m.decode("02 91 00 12 34 05 30 03");
    EXPECT_EQ(m.reading.SubText, "05:30");
    EXPECT_EQ(m.reading.SubUnitText, "HH:MM");
    EXPECT_EQ(m.panel.SubD, (Glyphs6{0, 5, 3, 0, B, H}));
}

// Byte 2 (80) puts the selector, held in the top two bits, at 2: the main display marks T1 and the
// sub display marks dT2, here 45.6 in C.
TEST(WorkedFrame, Model521TwoChannels)
{
    Meter m(521);
    m.decode("02 80 80 01 23 04 56 03");
    EXPECT_EQ(m.reading.UnitText, "C");
    EXPECT_FALSE(m.panel.imgMAX || m.panel.imgMIN || m.panel.imgAVG);
    EXPECT_EQ(m.reading.StatusText, "");
    EXPECT_EQ(m.reading.DisplaySelector, 2);
    EXPECT_TRUE(m.panel.imgT1);
    EXPECT_TRUE(m.panel.imgdT2);
    EXPECT_FALSE(m.panel.imgT2 || m.panel.imgT1_T2 || m.panel.imgdT1);
    EXPECT_DOUBLE_EQ(m.reading.T1Value, 12.3);
    EXPECT_DOUBLE_EQ(m.reading.T2Value, 45.6);
    EXPECT_EQ(m.reading.SubText, "45.6");
    EXPECT_EQ(m.reading.SubUnitText, "C");
    EXPECT_TRUE(m.panel.imgdC);
    EXPECT_FALSE(m.panel.imgdF);
    EXPECT_EQ(m.panel.MainD, (Glyphs4{0, 1, 2, 3}));   // a leading 0 is drawn, not blanked
    EXPECT_EQ(m.panel.SubD, (Glyphs6{B, B, 0, 4, 5, 6}));
    EXPECT_FALSE(m.panel.imgCOL);
    EXPECT_TRUE(m.panel.imgSubPoint);
}

// The first decode sets the sub point. The second sets sub overload bit 08, which draws four
// dashes and leaves the point as the first frame set it, while the main display still reads 0123.
TEST(WorkedFrame, Model523SubOverRange)
{
    Meter m(523);
    m.decode("02 80 00 01 23 04 56 03");
    ASSERT_TRUE(m.panel.imgSubPoint);
    m.decode("02 80 08 01 23 04 56 03");
    EXPECT_TRUE(m.reading.T2Overload);
    EXPECT_EQ(m.panel.SubD, (Glyphs6{B, B, D, D, D, D}));
    EXPECT_TRUE(m.panel.imgSubPoint);   // left as it was
    EXPECT_EQ(m.panel.MainD, (Glyphs4{0, 1, 2, 3}));
}

// --- status byte 1 ---

struct Status1Case {
    const char* frame;
    bool max, min, avg, hold, rel, lbt, typeJ, celsius;
    const char* status;
};

// The low three bits of byte 1 choose the statistics mark: 1 MAX, 2 MIN, 4 AVG, and 7 all three
// with no word in StatusText. Bit 80 selects Celsius; without it the unit is F. Words follow the
// order statistics, HOLD, REL, LBT, each after a space.
const Status1Case kStatus1Cases[] = {
    {"02 91 00 00 00 00 00 03", true, false, false, false, true, false, false, true, " MAX REL"},
    {"02 00 00 00 00 00 00 03", false, false, false, false, false, false, false, false, ""},
    {"02 07 00 00 00 00 00 03", true, true, true, false, false, false, false, false, ""},
    {"02 6A 00 00 00 00 00 03", false, true, false, true, false, true, true, false, " MIN HOLD LBT"},
    {"02 F4 00 00 00 00 00 03", false, false, true, true, true, true, false, true, " AVG HOLD REL LBT"},
};

void PrintTo(const Status1Case& c, std::ostream* os) { *os << c.frame; }

class Status1Test : public testing::TestWithParam<Status1Case> {};

TEST_P(Status1Test, MarksAndTexts)
{
    const auto& c = GetParam();
    Meter m(521);
    m.decode(c.frame);
    EXPECT_EQ(m.panel.imgMAX, c.max);
    EXPECT_EQ(m.panel.imgMIN, c.min);
    EXPECT_EQ(m.panel.imgAVG, c.avg);
    EXPECT_EQ(m.panel.imgHOLD, c.hold);
    EXPECT_EQ(m.panel.imgREL, c.rel);
    EXPECT_EQ(m.panel.imglbt, c.lbt);
    EXPECT_EQ(m.panel.imgJ, c.typeJ);
    EXPECT_EQ(m.panel.imgK, !c.typeJ);
    EXPECT_EQ(m.reading.TypeText, c.typeJ ? "J" : "K");
    EXPECT_EQ(m.panel.imguC, c.celsius);
    EXPECT_EQ(m.panel.imguF, !c.celsius);
    EXPECT_EQ(m.reading.UnitText, c.celsius ? "C" : "F");
    EXPECT_EQ(m.reading.StatusText, c.status);
}

INSTANTIATE_TEST_SUITE_P(Byte1, Status1Test, testing::ValuesIn(kStatus1Cases));

// Modes 3, 5 and 6 leave the three marks as the preceding frame set them, so each case decodes a
// setting frame first, and a fresh Meter keeps the cases apart.
TEST(StatisticsMode, ModesThreeFiveSixKeepTheMarks)
{
    struct Case {
        const char* before;
        const char* after;
        bool max, min, avg;
    };
    const Case cases[] = {
        {"02 07 00 00 00 00 00 03", "02 03 00 00 00 00 00 03", true, true, true},
        {"02 01 00 00 00 00 00 03", "02 05 00 00 00 00 00 03", true, false, false},
        {"02 02 00 00 00 00 00 03", "02 06 00 00 00 00 00 03", false, true, false},
        {"02 04 00 00 00 00 00 03", "02 03 00 00 00 00 00 03", false, false, true},
        {"02 00 00 00 00 00 00 03", "02 B6 00 00 00 00 00 03", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        Meter m(520);
        m.decode(c.before);
        m.decode(c.after);
        EXPECT_EQ(m.panel.imgMAX, c.max);
        EXPECT_EQ(m.panel.imgMIN, c.min);
        EXPECT_EQ(m.panel.imgAVG, c.avg);
        // No statistics word for these modes; the other words still follow the byte.
        EXPECT_EQ(m.reading.StatusText.find("MAX"), std::string::npos);
        EXPECT_EQ(m.reading.StatusText.find("MIN"), std::string::npos);
        EXPECT_EQ(m.reading.StatusText.find("AVG"), std::string::npos);
    }
}

// --- main display ---

struct MainCase {
    const char* frame;
    Glyphs4 glyphs;
    bool point;
    bool minus;
    bool overload;
    double value;
};

// These rows use three bits of byte 2: 01 for over range, 02 for minus, and 04 to clear the point.
// In A0 FF the codes 10, 0, 15, 15 give 10000 + 0 + 150 + 15 = 10165 tenths, so 1016.5. In 12 3B,
// with no point, the codes 1, 2, 3, 11 give 1000 + 200 + 30 + 11 = 1241.
const MainCase kMainCases[] = {
    {"02 80 00 12 34 00 00 03", {1, 2, 3, 4}, true, false, false, 123.4},
    {"02 80 06 12 34 00 00 03", {1, 2, 3, 4}, false, true, false, -1234.0},
    {"02 80 00 B1 23 00 00 03", {B, 1, 2, 3}, true, false, false, 12.3},
    {"02 80 04 BB B5 00 00 03", {B, B, B, 5}, false, false, false, 5.0},
    // Over range: dashes, no point; the minus still follows its bit and the value is computed.
    {"02 80 01 12 34 00 00 03", {D, D, D, D}, false, false, true, 123.4},
    {"02 80 03 12 34 00 00 03", {D, D, D, D}, false, true, true, -123.4},
    // Codes outside the glyph set show blank but count with their number.
    {"02 80 00 A0 FF 00 00 03", {D, 0, B, B}, true, false, false, 1016.5},
    {"02 80 04 12 3B 00 00 03", {1, 2, 3, B}, false, false, false, 1241.0},
};

void PrintTo(const MainCase& c, std::ostream* os) { *os << c.frame; }

class MainDisplayTest : public testing::TestWithParam<MainCase> {};

TEST_P(MainDisplayTest, GlyphsPointMinusValue)
{
    const auto& c = GetParam();
    Meter m(521);
    m.decode(c.frame);
    EXPECT_EQ(m.panel.MainD, c.glyphs);
    EXPECT_EQ(m.panel.imgPoint, c.point);
    EXPECT_EQ(m.panel.MainMinus, c.minus);
    EXPECT_EQ(m.reading.T1Overload, c.overload);
    EXPECT_DOUBLE_EQ(m.reading.T1Value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Bytes, MainDisplayTest, testing::ValuesIn(kMainCases));

// --- sub display ---

TEST(SubDisplayTwoChannels, SelectorTable)
{
    struct Case {
        const char* frame;
        int selector;
        bool t1_t2, t1, t2, dT1, dT2;
    };
    // The top two bits of byte 2 give selectors 0 to 3, and both two-channel models must mark the
    // same labels. The Meter is reused across rows, so each row also has to redraw over the
    // previous one.
    const Case cases[] = {
        {"02 80 00 01 23 04 56 03", 0, true, false, false, true, false},
        {"02 80 40 01 23 04 56 03", 1, true, false, false, false, true},
        {"02 80 80 01 23 04 56 03", 2, false, true, false, false, true},
        {"02 80 C0 01 23 04 56 03", 3, false, false, true, true, false},
    };
    for (int model : {521, 523}) {
        Meter m(model);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(model) + " " + c.frame);
            m.decode(c.frame);
            EXPECT_EQ(m.reading.DisplaySelector, c.selector);
            EXPECT_EQ(m.panel.imgT1_T2, c.t1_t2);
            EXPECT_EQ(m.panel.imgT1, c.t1);
            EXPECT_EQ(m.panel.imgT2, c.t2);
            EXPECT_EQ(m.panel.imgdT1, c.dT1);
            EXPECT_EQ(m.panel.imgdT2, c.dT2);
        }
    }
}

TEST(SubDisplayTwoChannels, SignPointUnitAndSeparator)
{
    struct Case {
        const char* frame;
        const char* separator;
        Glyphs6 glyphs;
        bool point;
        double value;
        const char* text;
        const char* unit;
    };
    // Bit 10 of byte 2 draws a dash at sub position 1 and negates T2, bit 20 drops the point, and
    // bit 80 of byte 1 picks C over F. Negative zero still shows the dash, but its text is 0.0, as
    // FormatOneDecimal writes it.
    const Case cases[] = {
        {"02 80 10 00 00 00 50 03", ".", {B, D, 0, 0, 5, 0}, true, -5.0, "-5.0", "C"},
        {"02 00 20 00 00 12 34 03", ".", {B, B, 1, 2, 3, 4}, false, 1234.0, "1234.0", "F"},
        {"02 80 00 00 00 04 56 03", ",", {B, B, 0, 4, 5, 6}, true, 45.6, "45,6", "C"},
        {"02 80 00 00 00 BB B0 03", ".", {B, B, B, B, B, 0}, true, 0.0, "0.0", "C"},
        {"02 80 10 00 00 BB B0 03", ".", {B, D, B, B, B, 0}, true, -0.0, "0.0", "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Meter m(523, c.separator);
        m.decode(c.frame);
        EXPECT_EQ(m.panel.SubD, c.glyphs);
        EXPECT_EQ(m.panel.imgSubPoint, c.point);
        EXPECT_DOUBLE_EQ(m.reading.T2Value, c.value);
        EXPECT_EQ(m.reading.SubText, c.text);
        EXPECT_EQ(m.reading.SubUnitText, c.unit);
        EXPECT_EQ(m.panel.imgdC, std::string(c.unit) == "C");
        EXPECT_EQ(m.panel.imgdF, std::string(c.unit) == "F");
    }
}

TEST(SubDisplayOneChannel, DigitCodesWithoutGlyphs)
{
    // 12 is the sub set's H; 13..15 have no glyph.  The timer text writes every code's number.
    Meter m(522);
    // Sub bytes CD EF give codes 12 to 15, so only position 0 shows a glyph. The text 1213:1415 is
    // codes 12 and 13, a colon, then 14 and 15.
    m.decode("02 80 10 00 00 CD EF 03");
    EXPECT_EQ(m.panel.SubD, (Glyphs6{H, B, B, B, B, B}));
    EXPECT_EQ(m.reading.SubText, "1213:1415");
}

TEST(SubDisplay, NotDecodedBeforeAnyModel)
{
    // With no model applied, the sub display is skipped: its text is empty and its glyphs are
    // blank. The unit still follows byte 1 and the main value is decoded.
    Meter m;
    m.decode("02 80 10 12 34 05 30 03");
    EXPECT_DOUBLE_EQ(m.reading.T1Value, 123.4);
    EXPECT_EQ(m.reading.SubText, "");
    EXPECT_EQ(m.reading.SubUnitText, "C");
    EXPECT_EQ(m.panel.SubD, (Glyphs6{B, B, B, B, B, B}));
    EXPECT_FALSE(m.panel.imgCOL);
}

TEST(SubDisplay, ModelSwitchKeepsTheChangeMemory)
{
    // The sub display is redrawn for the new model only once a byte it reads changes.
    Meter m(520);
    // Bytes 05 30 are decoded as a 520 timer. After the switch the same frame changes no byte, so
    // MM:SS stays. Changing byte 6 to 31 redraws it as a two-channel reading: digits 0531 with the
    // point and minus bit 10 give -53.1.
    m.decode("02 80 10 12 34 05 30 03");
    ASSERT_TRUE(thermo::ApplyModel(thermo::ModelIdText(521), m.model, m.panel));
    m.decode("02 80 10 12 34 05 30 03");
    EXPECT_EQ(m.reading.SubUnitText, "MM:SS");
    m.decode("02 80 10 12 34 05 31 03");
    EXPECT_EQ(m.reading.SubUnitText, "C");
    EXPECT_EQ(m.reading.SubText, "-53.1");
}

// --- change memory ---

TEST(ChangeMemory, UnchangedFrameChangesNothing)
{
    Meter m(521);
    m.decode("02 91 80 01 23 04 56 03");
    // Anything the decoder would write is disturbed; an unchanged frame must leave it so.
    const thermo::MeterReading readingBefore = m.reading;
    m.reading.T1Value = -1;
    m.reading.StatusText = "x";
    m.panel.MainD.fill(7);
    m.panel.SubD.fill(7);
    m.panel.imgMAX = false;
    m.panel.imgdT2 = false;
    const thermo::MeterReading disturbed = m.reading;
    const thermo::PanelState disturbedPanel = m.panel;
    m.decode("02 91 80 01 23 04 56 03");
    EXPECT_EQ(m.reading, disturbed);
    EXPECT_EQ(m.panel, disturbedPanel);
    // Guards the test itself: if the disturbing had changed nothing, the two equalities above
    // would pass trivially.
    EXPECT_NE(readingBefore, disturbed);
}

TEST(ChangeMemory, EachPartRedrawnOnlyWhenItsBytesChange)
{
    struct Case {
        const char* next;
        bool status1, main, sub;
    };
    // Each row changes one byte from the base frame. Marks and glyphs are overwritten first, so
    // only a redraw can restore them. Byte 1 also redraws the sub display, whose unit text follows
    // byte 1.
    const Case cases[] = {
        {"02 91 82 01 23 04 56 03", false, true, true},   // byte 2: both displays
        {"02 11 80 01 23 04 56 03", true, false, true},   // byte 1: status and sub display
        {"02 91 80 01 24 04 56 03", false, true, false},  // byte 4: main display only
        {"02 91 80 01 23 05 56 03", false, false, true},  // byte 5: sub display only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        Meter m(521);
        m.decode("02 91 80 01 23 04 56 03");
        m.panel.imgMAX = false;
        m.panel.MainD.fill(7);
        m.panel.SubD.fill(7);
        m.decode(c.next);
        EXPECT_EQ(m.panel.imgMAX, c.status1);
        EXPECT_EQ(m.panel.MainD != (Glyphs4{7, 7, 7, 7}), c.main);
        EXPECT_EQ(m.panel.SubD != (Glyphs6{7, 7, 7, 7, 7, 7}), c.sub);
    }
}

TEST(ChangeMemory, Byte2AloneShowsTheMinusAtOnce)
{
    // Only byte 2 changes, from 80 to 92: the same selector plus main minus 02 and sub minus 10,
    // so both values turn negative in this one decode.
    Meter m(521);
    m.decode("02 80 80 01 23 04 56 03");
    m.decode("02 80 92 01 23 04 56 03");
    EXPECT_TRUE(m.panel.MainMinus);
    EXPECT_DOUBLE_EQ(m.reading.T1Value, -12.3);
    EXPECT_EQ(m.panel.SubD[1], D);
    EXPECT_EQ(m.reading.SubText, "-45.6");
}

TEST(ChangeMemory, FirstFrameIsDecodedWhateverItsBytes)
{
    // 0xFF bytes must not be mistaken for "already decoded" on the first frame.
    Meter m(521);
    // All FF: mode 7 sets the marks but writes no statistics word, both overload bits draw dashes,
    // and the selector is 3.
    m.decode("02 FF FF FF FF FF FF 03");
    EXPECT_EQ(m.reading.StatMode, 7);
    EXPECT_TRUE(m.reading.Celsius);
    EXPECT_TRUE(m.reading.T1Overload);
    EXPECT_EQ(m.reading.DisplaySelector, 3);
    EXPECT_EQ(m.reading.StatusText, " HOLD REL LBT");
    EXPECT_EQ(m.panel.MainD, (Glyphs4{D, D, D, D}));
    EXPECT_EQ(m.panel.SubD, (Glyphs6{B, B, D, D, D, D}));
}

// --- number texts ---

TEST(FormatOneDecimal, FixedPointAndExponent)
{
    struct Case {
        double value;
        const char* separator;
        const char* text;
    };
    // Values up to 9999999.0 keep fixed point with one decimal. 12345678.0 switches to mantissa
    // and exponent with seven significant digits, and 1.0e8 shows trailing zeros dropped, giving
    // 1E8. Negative zero prints as 0.0, and the separator replaces the point in both forms.
    const Case cases[] = {
        {23.4, ".", "23.4"},       {-5.0, ".", "-5.0"},          {1370.0, ".", "1370.0"},
        {0.0, ".", "0.0"},         {-0.0, ".", "0.0"},           {123.4, ",", "123,4"},
        {1666.5, ".", "1666.5"},   {9999999.0, ".", "9999999.0"}, {12345678.0, ".", "1.234568E7"},
        {-12345678.0, ",", "-1,234568E7"}, {1.0e8, ".", "1E8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(thermo::FormatOneDecimal(c.value, c.separator), c.text);
    }
}

TEST(FormatOneDecimal, IgnoresTheCLibraryLocale)
{
    // QCoreApplication installs the user's locale for the C library, so on a
    // German desktop LC_NUMERIC writes a comma.
    const test_support::CommaNumericLocale comma;
    ASSERT_TRUE(comma.active()) << test_support::commaLocaleMissing();
    EXPECT_EQ(thermo::FormatOneDecimal(45.6, "."), "45.6");
    EXPECT_EQ(thermo::FormatOneDecimal(-5.0, ","), "-5,0");
    EXPECT_EQ(thermo::FormatOneDecimal(12345678.0, "."), "1.234568E7");

    // The decoder's sub text goes through the same formatting, so it also keeps the point under
    // the comma locale.
    Meter m(521);
    m.decode("02 80 80 01 23 04 56 03");
    EXPECT_EQ(m.reading.SubText, "45.6");
}

} // namespace
