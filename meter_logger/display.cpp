/*
 * Turns a decoded MeterReading into the PanelDisplay a window paints: the marks and timer flags,
 * the five main digit glyphs with their decimal points, and the four secondary glyphs in the
 * model's set. RenderPanel runs the four RenderStep cases in order on a copy of the previous
 * display, so whatever a step leaves alone carries over, such as the digits under HOLD or the max
 * and min marks while the max/min timer drives them. The two tick functions flip rec and the
 * max/min marks between frames.
 */
#include "meter_logger/display.h"

namespace logger {

using namespace protocol;

namespace {

constexpr int kDecimalBase = 10;
// Beyond this a negative reading no longer fits with two decimals beside the
// minus sign.
constexpr std::int32_t kLargestTwoDecimalNegative = 9999;

// Codes outside the main set, negative ones included, become a blank instead of an index past its
// pictures.
int mainGlyph(int code)
{
    return (code >= 0 && code < glyph::kMainCount) ? code : glyph::kBlank;
}

void renderAnnunciators(const MeterReading& reading, PanelDisplay& display)
{
    display.rec = reading.Recording;
    display.flashTimerRunning = reading.Blink;
    // In recording mode max and min are not written here; any other mode stops the max/min timer
    // and sets at most one of the two marks.
    switch (reading.MaxMinMode) {
    case kModeMaxMinRecording:
        display.maxMinTimerRunning = true;   // the timer drives both marks now
        break;
    default:
        display.maxMinTimerRunning = false;
        display.max = reading.MaxMinMode == kModeMax;
        display.min = reading.MaxMinMode == kModeMin;
        break;
    }
    display.hold = reading.Hold;
    display.rel = reading.Relative;
    display.lowBattery = reading.LowBattery;
    display.celsius = reading.Celsius;
    display.fahrenheit = !reading.Celsius;
}

void renderMainDigits(const MeterReading& reading, PanelDisplay& display)
{
    // Under HOLD the digits and points from the previous display stay, freezing the shown value.
    if (reading.Hold)
        return;
    auto& d = display.mainDigits;
    if (reading.ShownOverRange) {
        display.point = display.point2 = false;
        d = {reading.ShownNegative ? glyph::kMinus : glyph::kBlank, glyph::kBlank, 0, glyph::kLetterL, glyph::kBlank};
        return;
    }
    if (reading.ShownOpen) {
        display.point = display.point2 = false;
        d = {glyph::kBlank, 0, glyph::kLetterP, glyph::kLetterE, glyph::kLettern};
        return;
    }
    // Magnitude is in hundredths: 12345 gives digits 1,2,3,4,5 with the point between digits 3 and
    // 4, shown as 123.45; a negative 12345 is cut to 1234 and drawn as -123.4 with point2 instead.
    std::int32_t m = reading.ShownMagnitude < 0 ? 0 : reading.ShownMagnitude;
    const bool oneDecimal = reading.ShownNegative && m > kLargestTwoDecimalNegative;
    if (oneDecimal)
        m /= kDecimalBase;
    display.point = !oneDecimal;
    display.point2 = oneDecimal;
    std::array<int, 5> digits{};
    for (int i = 4; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = static_cast<int>(i == 0 ? m : m % kDecimalBase);
        m /= kDecimalBase;
    }
    // Only the two leftmost zeros are blanked, so 5 shows as 0.05 and keeps the digit before the
    // point.
    if (digits[0] == 0) {
        digits[0] = glyph::kBlank;
        if (digits[1] == 0)
            digits[1] = glyph::kBlank;
    }
    // The minus takes digit 1's place, which is why larger negative values drop a decimal above.
    if (reading.ShownNegative)
        digits[0] = glyph::kMinus;
    for (std::size_t i = 0; i < digits.size(); ++i)
        d[i] = mainGlyph(digits[i]);
}

void renderSecondaryDigits(const MeterReading& reading, int meterModel, PanelDisplay& display)
{
    display.secondarySet = SecondaryGlyphSet(meterModel);
    for (std::size_t i = 0; i < display.secondaryDigits.size(); ++i)
        display.secondaryDigits[i] = SecondaryGlyph(reading.TimeDigits[i], display.secondarySet);
}

} // namespace

GlyphSet SecondaryGlyphSet(int meterModel)
{
    return meterModel == kModel589 ? GlyphSet::Secondary589 : GlyphSet::Secondary590;
}

int SecondaryGlyph(int code, GlyphSet set)
{
    switch (set) {
    case GlyphSet::Secondary590:
        // On the 590, code 10 is drawn with the 8 glyph; other codes outside the set get kNone,
        // whereas the Main case falls through to a blank.
        if (code == glyph::kCode590Eight)
            return glyph::kEight;
        return (code >= 0 && code < glyph::kSecondary590Count) ? code : glyph::kNone;
    case GlyphSet::Secondary589:
        return (code >= 0 && code < glyph::kSecondary589Count) ? code : glyph::kNone;
    case GlyphSet::Main:
        break;
    }
    return mainGlyph(code);
}

void RenderStep(DecodeStep step, const MeterReading& reading, int meterModel, PanelDisplay& display)
{
    switch (step) {
    case DecodeStep::StatusA:
        renderAnnunciators(reading, display);
        break;
    case DecodeStep::StatusB:
        display.autoOff = reading.AutoOff;
        break;
    case DecodeStep::ValueFields:
        renderMainDigits(reading, display);
        break;
    case DecodeStep::TimeDigits:
        renderSecondaryDigits(reading, meterModel, display);
        break;
    }
}

PanelDisplay RenderPanel(const MeterReading& reading, int meterModel, const PanelDisplay& previous)
{
    PanelDisplay display = previous;
    for (const DecodeStep step : {DecodeStep::StatusA, DecodeStep::StatusB, DecodeStep::ValueFields, DecodeStep::TimeDigits})
        RenderStep(step, reading, meterModel, display);
    return display;
}

// rec only toggles while the reading blinks; the next StatusA render sets it back from the
// reading.
void FlashTimerTick(const MeterReading& reading, PanelDisplay& display)
{
    if (reading.Blink)
        display.rec = !display.rec;
}

void MaxMinTimerTick(PanelDisplay& display)
{
    display.maxMinPhase = !display.maxMinPhase;
    display.max = display.min = display.maxMinPhase;
}

} // namespace logger
