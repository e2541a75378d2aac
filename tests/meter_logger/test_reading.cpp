// Frame decoding and the panel display state.
#include "meter_logger/display.h"
#include "meter_logger/reading.h"
#include "tests/support/hex.h"

#include <array>

#include <gtest/gtest.h>

using namespace logger;
using test_support::hexFrame;

namespace {

// A frame with the given status byte A and value fields, everything else zero.
MeterFrame frameWith(std::uint8_t statusA, const char* current, const char* maximum = "00 00 00",
                     const char* minimum = "00 00 00", std::uint8_t t12 = 0, std::uint8_t t34 = 0)
{
    // Bytes 0 and 15 are the markers and byte 1 is status A. The value fields sit at offsets 3, 6
    // and 9, and bytes 12 and 13 hold the time. Byte 2 and byte 14 stay zero.
    MeterFrame f{};
    f[0] = 0x02;
    f[1] = statusA;
    const auto put = [&f](std::size_t at, const char* hex) {
        // Each value field is three hex bytes copied into place.
        const auto b = hexFrame<std::array<std::uint8_t, 3>>(hex);
        std::copy(b.begin(), b.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(3, current);
    put(6, maximum);
    put(9, minimum);
    f[12] = t12;
    f[13] = t34;
    f[15] = 0x03;
    return f;
}

MeterReading decoded(const MeterFrame& f)
{
    // A fresh reading on every call, so no field can carry over from an earlier frame.
    MeterReading r;
    DecodeFrame(f, r);
    return r;
}

MeterFrame frameOf(const char* hex)
{
    return hexFrame<MeterFrame>(hex);
}

} // namespace

// ---- decoder ---------------------------------------------------------------------

TEST(DecodeFrame, TheWholeWorkedFrame)
{
    // Status A 0x03 sets recording and mode 1, MAX, and byte 2, 0x20, sets AutoOff. Current 30 39
    // is 12345, shown as 123.45. Maximum 31 00 is 12544, shown as 125.44. Minimum 80 01 2C carries
    // the 0x80 sign and 300, shown as -3.00. Mode 1 shows the maximum, and time bytes 0B 30 split
    // into the nibbles 0, 11, 3, 0.
    const MeterReading r = decoded(frameOf("02 03 20 00 30 39 00 31 00 80 01 2C 0B 30 00 03"));
    EXPECT_TRUE(r.Recording);
    EXPECT_EQ(r.MaxMinMode, 1);
    EXPECT_TRUE(r.AutoOff);
    EXPECT_FALSE(r.Blink || r.Relative || r.Hold || r.LowBattery);
    EXPECT_TRUE(r.Celsius);
    EXPECT_DOUBLE_EQ(r.Current.Degrees, 123.45);
    // The fields are compared as float, while Value is the maximum widened to double.
    EXPECT_EQ(r.Maximum.Degrees, 125.44f);
    EXPECT_EQ(r.Minimum.Degrees, -3.00f);
    EXPECT_TRUE(r.Minimum.Negative);
    EXPECT_EQ(r.Value, static_cast<double>(125.44f));
    EXPECT_EQ(r.ShownMagnitude, 12544);
    EXPECT_FALSE(r.ShownNegative);
    EXPECT_EQ(r.TimeDigits, (std::array<int, 4>{0, 11, 3, 0}));
    EXPECT_EQ(r.StatusText, " MAX");
    EXPECT_EQ(r.UnitText, "C");
}

struct ValueCase {
    const char* field;
    double value;
    bool negative, overRange, open;
};

class CurrentFieldTest : public testing::TestWithParam<ValueCase> {};

TEST_P(CurrentFieldTest, DecodesAsShownValue)
{
    const ValueCase& c = GetParam();
    const MeterReading r = decoded(frameWith(0x00, c.field));
    EXPECT_DOUBLE_EQ(r.Value, c.value);
    EXPECT_EQ(r.ShownNegative, c.negative);
    EXPECT_EQ(r.ShownOverRange, c.overRange);
    EXPECT_EQ(r.ShownOpen, c.open);
}

// The first byte of a field holds flags: 0x80 is the sign, 0x40 over-range, 0x10 open, and its
// lowest bit is bit 16 of the magnitude. So 81 30 39 is 0x13039 = 77881, shown as -778.81, and 01
// FF FF is 131071, shown as 1310.71. Over-range and open both report 600.0.
INSTANTIATE_TEST_SUITE_P(Fields, CurrentFieldTest,
                         testing::Values(ValueCase{"00 30 39", 123.45, false, false, false},
                                         ValueCase{"80 30 39", -123.45, true, false, false},
                                         ValueCase{"81 30 39", -778.81, true, false, false},   // bit 16
                                         ValueCase{"01 FF FF", 1310.71, false, false, false},
                                         ValueCase{"40 12 34", 600.0, false, true, false},
                                         ValueCase{"C0 00 00", 600.0, true, true, false},      // -OL keeps 600
                                         ValueCase{"10 FF FF", 600.0, false, false, true},
                                         ValueCase{"20 30 39", 123.45, false, false, false}));  // bit 5 ignored

TEST(DecodeFrame, ModeChoosesTheShownField)
{
    // MAX and HOLD
    MeterReading r = decoded(frameWith(0x22, "00 00 01", "00 00 02", "00 00 03"));
    EXPECT_EQ(r.StatusText, " MAX HOLD");
    EXPECT_EQ(r.ShownMagnitude, 2);
    // MIN with a negative minimum
    r = decoded(frameWith(0x04, "00 00 01", "00 00 02", "80 01 2C"));
    EXPECT_EQ(r.StatusText, " MIN");
    EXPECT_EQ(r.Value, static_cast<double>(-3.0f));
    EXPECT_TRUE(r.ShownNegative);
    // mode 3: no word, the current reading
    r = decoded(frameWith(0x06, "00 00 01", "00 00 02", "00 00 03"));
    EXPECT_EQ(r.StatusText, "");
    // The mode is bits 1 and 2 of status A, so 0x06 gives 3.
    EXPECT_EQ(r.MaxMinMode, 3);
    EXPECT_EQ(r.ShownMagnitude, 1);
}

TEST(DecodeFrame, StatusWordsAndUnit)
{
    // 0x74 sets mode 2 plus HOLD, REL and LBT. The words appear in that order, each with a leading
    // space.
    EXPECT_EQ(decoded(frameWith(0x74, "00 00 00")).StatusText, " MIN HOLD REL LBT");
    // Bit 0x80 of status A selects Fahrenheit.
    EXPECT_EQ(decoded(frameWith(0x80, "00 00 00")).UnitText, "F");
    EXPECT_FALSE(decoded(frameWith(0x80, "00 00 00")).Celsius);
    // Bit 0x08 is Blink, and time bytes 12 34 become the digits 1, 2, 3, 4, high nibble first.
    const MeterReading r = decoded(frameWith(0x08, "00 00 00", "00 00 00", "00 00 00", 0x12, 0x34));
    EXPECT_TRUE(r.Blink);
    EXPECT_EQ(r.TimeDigits, (std::array<int, 4>{1, 2, 3, 4}));
}

TEST(DecodeFrame, EveryFieldIsOverwrittenByTheNextFrame)
{
    MeterReading r;
    // 0x7F sets every status bit except the unit, and the field is -OL. The second frame must
    // clear all of it.
    DecodeFrame(frameWith(0x7F, "C0 00 00"), r);
    DecodeFrame(frameWith(0x00, "00 00 05"), r);
    EXPECT_FALSE(r.Recording || r.Blink || r.Relative || r.Hold || r.LowBattery || r.ShownOverRange || r.ShownNegative);
    EXPECT_EQ(r.StatusText, "");
    // 00 00 05 is five hundredths.
    EXPECT_DOUBLE_EQ(r.Value, 0.05);
}

TEST(DecodeFrame, ViewIsToldAfterEachStepInOrder)
{
    // Records the order of the steps and samples the reading mid-decode, showing which fields each
    // step has filled.
    struct Recorder : ReadingView {
        std::vector<DecodeStep> steps;
        std::string unitAtStatusA;
        double valueAtStatusB = -1;
        void stepDecoded(DecodeStep step, const MeterReading& r) override
        {
            steps.push_back(step);
            if (step == DecodeStep::StatusA)
                unitAtStatusA = r.UnitText;
            if (step == DecodeStep::StatusB)
                valueAtStatusB = r.Value;
        }
    } view;
    MeterReading r;
    DecodeFrame(frameWith(0x80, "00 30 39"), r, &view);
    EXPECT_EQ(view.steps, (std::vector<DecodeStep>{DecodeStep::StatusA, DecodeStep::StatusB, DecodeStep::ValueFields,
                                                   DecodeStep::TimeDigits}));
    // The unit is already set when StatusA is reported.
    EXPECT_EQ(view.unitAtStatusA, "F");
    EXPECT_EQ(view.valueAtStatusB, 0.0);   // the values come in the third step
}

TEST(ShownValueText, AsTheRealTimeListWritesIt)
{
    // Over-range wins over open when both bits are set, as in 50. The separator is the caller's
    // string, so 00 02 08, which is 520, is written 5,20. A negative zero is written without a
    // minus.
    EXPECT_EQ(ShownValueText(decoded(frameWith(0, "40 00 00")), "."), "OL");
    EXPECT_EQ(ShownValueText(decoded(frameWith(0, "C0 00 00")), "."), "-OL");
    EXPECT_EQ(ShownValueText(decoded(frameWith(0, "50 00 00")), "."), "OL");
    EXPECT_EQ(ShownValueText(decoded(frameWith(0, "10 00 00")), "."), "OPEN");
    EXPECT_EQ(ShownValueText(decoded(frameWith(0, "00 02 08")), ","), "5,20");
    EXPECT_EQ(ShownValueText(decoded(frameWith(0, "80 00 05")), "."), "-0.05");
    EXPECT_EQ(ShownValueText(decoded(frameWith(0, "80 00 00")), "."), "0.00");
}

// ---- panel display state -----------------------------------------------------------

namespace {

// Short names for the blank and minus glyph codes used in the digit arrays below.
constexpr int B = glyph::kBlank;
constexpr int Minus = glyph::kMinus;

struct PanelCase {
    const char* name;
    const char* field;
    std::array<int, 5> digits;
    bool point, point2;
};

class MainDigitsTest : public testing::TestWithParam<PanelCase> {};

} // namespace

TEST_P(MainDigitsTest, ShowsTheReading)
{
    const PanelCase& c = GetParam();
    // Each case renders for model 590 from an empty previous state.
    const PanelDisplay d = RenderPanel(decoded(frameWith(0, c.field)), 590, PanelDisplay{});
    EXPECT_EQ(d.mainDigits, c.digits);
    EXPECT_EQ(d.point, c.point);
    EXPECT_EQ(d.point2, c.point2);
}

// A minus in the first position leaves four digits, so -123.45 drops its last decimal and sets
// point2 instead of point. Positive values use all five positions with point. A first digit code
// of 10 or 13 carries the two leading digits of values from 1000 up, as in 1000.00 and 1310.71.
INSTANTIATE_TEST_SUITE_P(
    Readings, MainDigitsTest,
    testing::Values(PanelCase{"minus5_25", "80 02 0D", {Minus, B, 5, 2, 5}, true, false},
                    PanelCase{"minus123_45", "80 30 39", {Minus, 1, 2, 3, 4}, false, true},
                    PanelCase{"minus99_99", "80 27 0F", {Minus, 9, 9, 9, 9}, true, false},
                    PanelCase{"p850_00", "01 4C 08", {8, 5, 0, 0, 0}, true, false},
                    PanelCase{"p0_00", "00 00 00", {B, B, 0, 0, 0}, true, false},
                    PanelCase{"p0_05", "00 00 05", {B, B, 0, 0, 5}, true, false},
                    PanelCase{"p10_05", "00 03 ED", {B, 1, 0, 0, 5}, true, false},
                    PanelCase{"p1000_00", "01 86 A0", {10, 0, 0, 0, 0}, true, false},   // d1 code 10
                    PanelCase{"p1310_71", "01 FF FF", {13, 1, 0, 7, 1}, true, false},
                    PanelCase{"OL", "40 12 34", {B, B, 0, glyph::kLetterL, B}, false, false},
                    PanelCase{"minusOL", "C0 00 00", {Minus, B, 0, glyph::kLetterL, B}, false, false},
                    PanelCase{"OPEn", "10 00 00", {B, 0, glyph::kLetterP, glyph::kLetterE, glyph::kLettern}, false,
                              false}),
    [](const testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

TEST(PanelDisplay, OverRangeAfterAOneDecimalReadingShowsNoPoint)
{
    PanelDisplay d = RenderPanel(decoded(frameWith(0, "80 30 39")), 590, PanelDisplay{});
    ASSERT_TRUE(d.point2);
    // An over-range reading clears both points, including the point2 left by the one-decimal
    // reading before it.
    d = RenderPanel(decoded(frameWith(0, "40 00 00")), 590, d);
    EXPECT_FALSE(d.point);
    EXPECT_FALSE(d.point2);
}

TEST(PanelDisplay, HoldFreezesMainDigitsButNotMarksOrTime)
{
    const PanelDisplay before = RenderPanel(decoded(frameWith(0, "80 02 0D", "00 00 00", "00 00 00", 0x12, 0x34)), 590,
                                            PanelDisplay{});
    // HOLD, low battery, another value, another time
    const PanelDisplay d = RenderPanel(decoded(frameWith(0x60, "00 30 39", "00 00 00", "00 00 00", 0x56, 0x78)), 590,
                                       before);
    // With 0x60, HOLD and LBT, the main digits and points come from the previous state. The marks
    // and the time digits 5 6 7 8 follow the new frame.
    EXPECT_EQ(d.mainDigits, before.mainDigits);
    EXPECT_EQ(d.point, before.point);
    EXPECT_EQ(d.point2, before.point2);
    EXPECT_TRUE(d.hold);
    EXPECT_TRUE(d.lowBattery);
    EXPECT_EQ(d.secondaryDigits, (std::array<int, 4>{5, 6, 7, 8}));
}

TEST(PanelDisplay, MarksFollowTheStatusBytes)
{
    MeterFrame f = frameWith(0x5B, "00 00 00");   // REC, MAX, blink, REL, LBT
    f[2] = 0x20;                                  // auto power-off
    // Byte 2 at 0x20 sets autoOff. Blink starts the flash timer, and mode 1 lights MAX alone.
    const PanelDisplay d = RenderPanel(decoded(f), 590, PanelDisplay{});
    EXPECT_TRUE(d.rec && d.max && d.rel && d.lowBattery && d.autoOff && d.celsius && d.flashTimerRunning);
    EXPECT_FALSE(d.min || d.hold || d.fahrenheit || d.maxMinTimerRunning);
    // The next frame, 0x84 (mode 2, Fahrenheit), sets every mark from its own bits, whatever the
    // previous state held.
    const PanelDisplay f2 = RenderPanel(decoded(frameWith(0x84, "00 00 00")), 590, d);
    EXPECT_TRUE(f2.min && f2.fahrenheit);
    EXPECT_FALSE(f2.max || f2.celsius || f2.rec || f2.flashTimerRunning || f2.autoOff);
}

TEST(PanelDisplay, FlashTimerBlinksRecUntilTheNextFrame)
{
    // 0x09 is REC with Blink.
    const MeterReading r = decoded(frameWith(0x09, "00 00 00"));
    PanelDisplay d = RenderPanel(r, 590, PanelDisplay{});
    ASSERT_TRUE(d.rec);
    // Each tick toggles the REC mark: off, then on, then off. A new RenderPanel sets it back from
    // the frame.
    FlashTimerTick(r, d);
    EXPECT_FALSE(d.rec);
    FlashTimerTick(r, d);
    EXPECT_TRUE(d.rec);
    FlashTimerTick(r, d);
    d = RenderPanel(r, 590, d);
    EXPECT_TRUE(d.rec);
    // Without Blink a tick leaves the mark alone.
    const MeterReading still = decoded(frameWith(0x01, "00 00 00"));
    d = RenderPanel(still, 590, d);
    FlashTimerTick(still, d);
    EXPECT_TRUE(d.rec);
}

TEST(PanelDisplay, ModeThreeBlinksBothMarksAndModeOneStopsIt)
{
    // Mode 3 starts the max/min timer, whose ticks toggle MAX and MIN together.
    PanelDisplay d = RenderPanel(decoded(frameWith(0x06, "00 00 00")), 590, PanelDisplay{});
    EXPECT_TRUE(d.maxMinTimerRunning);
    MaxMinTimerTick(d);
    EXPECT_TRUE(d.max && d.min);
    // A frame in mode 3 leaves the marks to the timer.
    d = RenderPanel(decoded(frameWith(0x06, "00 00 00")), 590, d);
    EXPECT_TRUE(d.max && d.min);
    MaxMinTimerTick(d);
    EXPECT_FALSE(d.max || d.min);
    // A mode 1 frame stops the timer and sets the marks from the mode, so MAX is on and MIN off.
    d = RenderPanel(decoded(frameWith(0x02, "00 00 00")), 590, d);
    EXPECT_FALSE(d.maxMinTimerRunning);
    EXPECT_TRUE(d.max);
    EXPECT_FALSE(d.min);
}

TEST(PanelDisplay, SecondaryDigitsUseTheModelsGlyphSet)
{
    // Time bytes 0B 30 give the nibbles 0, 11, 3, 0, and the 590 set shows nibble 11 as blank.
    const MeterReading r = decoded(frameWith(0, "00 00 00", "00 00 00", "00 00 00", 0x0B, 0x30));
    PanelDisplay d = RenderPanel(r, 590, PanelDisplay{});
    EXPECT_EQ(d.secondarySet, GlyphSet::Secondary590);
    EXPECT_EQ(d.secondaryDigits, (std::array<int, 4>{0, B, 3, 0}));

    d = RenderPanel(decoded(frameWith(0, "00 00 00", "00 00 00", "00 00 00", 0xAC, 0xDF)), 590, d);
    EXPECT_EQ(d.secondaryDigits, (std::array<int, 4>{8, glyph::kNone, glyph::kNone, glyph::kNone}));

    // The same bytes AC DF map to other glyphs in the 589 set, which the model argument selects.
    d = RenderPanel(decoded(frameWith(0, "00 00 00", "00 00 00", "00 00 00", 0xAC, 0xDF)), 589, d);
    EXPECT_EQ(d.secondarySet, GlyphSet::Secondary589);
    EXPECT_EQ(d.secondaryDigits, (std::array<int, 4>{glyph::kMinus, 12, glyph::kNone, glyph::kNone}));
}

TEST(PanelDisplay, RenderingStepByStepGivesTheWholePanel)
{
    struct Panel : ReadingView {
        PanelDisplay display;
        // RenderStep updates the display after each decode step, the way a live panel would.
        void stepDecoded(DecodeStep step, const MeterReading& r) override { RenderStep(step, r, 590, display); }
    } panel;
    MeterReading r;
    DecodeFrame(frameWith(0x00, "00 30 39"), r, &panel);
    EXPECT_EQ(panel.display.mainDigits, (std::array<int, 5>{1, 2, 3, 4, 5}));
    // Rendering step by step must end in the same panel as one RenderPanel call from an empty
    // state; 30 39 shows as 1 2 3 4 5.
    EXPECT_EQ(panel.display, RenderPanel(r, 590, PanelDisplay{}));
}
