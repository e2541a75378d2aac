/*
 * Turns a thermocouple meter frame into MeterReading values and PanelState display marks.
 * DecodeFrame skips a frame equal to the previous one, then decodes only parts whose bytes differ
 * from the last decoded ones. It runs status 1, status 2, the main digits and then the sub
 * display, which is a timer on one-channel models and a second channel on two-channel models. The
 * digit and sub decoders read flags the status decoders set earlier in the same call, so that
 * order is needed.
 */
#include "meter_thermocouple/decoder.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace thermo {

namespace {

constexpr std::uint8_t highNibble(std::uint8_t byte) { return static_cast<std::uint8_t>(byte >> kHighNibbleShift); }
constexpr std::uint8_t lowNibble(std::uint8_t byte) { return static_cast<std::uint8_t>(byte & kNibbleMask); }

struct Digits {
    // Four 4-bit digit codes, left to right.
    std::array<std::uint8_t, 4> code;
};

Digits digitsOf(std::uint8_t high, std::uint8_t low)
{
    // Bytes 0x12 and 0x34 give codes 1, 2, 3, 4.
    return {{highNibble(high), lowNibble(high), highNibble(low), lowNibble(low)}};
}

// A blank in the first three positions counts as 0; every other code, the last position's
// blank included, counts with its number, as the meter's own arithmetic does.
double displayValue(const Digits& d, bool noPoint, bool negative)
{
    const auto lead = [](std::uint8_t code) { return code == kCodeBlank ? 0 : static_cast<int>(code); };
    // Codes 1, 2, 3, 4 with the point give 1234 * 0.1 = 123.4; a blank first code gives 234 * 0.1
    // = 23.4.
    double value = lead(d.code[0]) * 1000 + lead(d.code[1]) * 100 + lead(d.code[2]) * 10 + d.code[3];
    if (!noPoint)
        value *= 0.1;
    if (negative)
        value = -value;
    return value;
}

} // namespace

// A code at or beyond the glyph count shows blank.
std::uint8_t MainGlyph(std::uint8_t code) { return code < kMainGlyphCount ? code : kCodeBlank; }
std::uint8_t SubGlyph(std::uint8_t code) { return code < kSubGlyphCount ? code : kCodeBlank; }

std::string FormatOneDecimal(double value, std::string_view decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // The test is true for -0.0 too, so the assignment makes it positive zero.
    if (value == 0.0)
        value = 0.0;   // -0.0 from a minus sign over a zero reading
    // to_chars, not printf: a Qt program runs with the user's LC_NUMERIC, whose point may be a comma.
    char buffer[400];
    std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // On a conversion error the result is an empty string.
    if (written.ec != std::errc())
        return {};
    std::string text(buffer, written.ptr);
    const std::size_t point = text.find('.');
    const std::size_t intDigits = point - (text.front() == '-' ? 1 : 0);
    // Up to seven integer digits stay fixed: -1234567.8 has seven and keeps that form.
    if (point != std::string::npos && intDigits <= 7)
        return text.replace(point, 1, decimalSeparator);

    // Seven significant digits, no exponent sign or padding: 12345678 -> 1.234568E7.
    written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    if (written.ec != std::errc())
        return {};
    text.assign(buffer, written.ptr);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    // Trailing zeros and then a bare point go: 1.000000e+08 becomes mantissa "1" and, below,
    // exponent "8".
    while (!mantissa.empty() && mantissa.back() == '0')
        mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.')
        mantissa.pop_back();
    const bool negativeExponent = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-'))
        exponent.erase(0, 1);
    // At least one exponent digit is kept, so e+00 becomes "0".
    while (exponent.size() > 1 && exponent.front() == '0')
        exponent.erase(0, 1);
    const std::size_t mantissaPoint = mantissa.find('.');
    if (mantissaPoint != std::string::npos)
        mantissa.replace(mantissaPoint, 1, decimalSeparator);
    return mantissa + "E" + (negativeExponent ? "-" : "") + exponent;
}

void Decoder::DecodeFrame(const MeterFrame& frame, const ModelState& model, MeterReading& reading,
                          PanelState& panel)
{
    // An identical frame leaves the reading, the panel and the change memory untouched.
    if (m_decodedOnce && frame == m_previous)
        return;
    // Before the first frame every part counts as changed, whatever its bytes.
    const auto changed = [&](std::size_t offset) {
        return !m_decodedOnce || frame[offset] != m_lastDecoded[offset];
    };
    const bool status1 = changed(kOffsetStatus1);
    const bool status2 = changed(kOffsetStatus2);
    const bool mainDigits = changed(kOffsetMain12) || changed(kOffsetMain34);
    const bool subDigits = changed(kOffsetSub12) || changed(kOffsetSub34);

    if (status1)
        decodeStatus1(frame[kOffsetStatus1], reading, panel);
    if (status2)
        decodeStatus2(frame[kOffsetStatus2], reading);
    // The main display also depends on the overload, minus and point bits in status 2.
    if (status2 || mainDigits)
        decodeMain(frame, reading, panel);
    // The sub display needs Celsius from status 1 and the overload, minus, point and selector bits
    // from status 2.
    if (status1 || status2 || subDigits) {
        // Without a model row, or with a channel count other than 1 or 2, the sub display is not
        // decoded.
        if (const ModelInfo* row = model.row()) {
            if (row->channels == 1)
                decodeSubTimer(frame, reading, panel);
            else if (row->channels == 2)
                decodeSubChannel(frame, reading, panel);
        }
    }

    // Only bytes status 1 through sub 3-4 are kept for the next comparison; m_previous keeps the
    // whole frame for the equality skip.
    for (std::size_t offset = kOffsetStatus1; offset <= kOffsetSub34; ++offset)
        m_lastDecoded[offset] = frame[offset];
    m_previous = frame;
    m_decodedOnce = true;
}

void Decoder::decodeStatus1(std::uint8_t byte, MeterReading& reading, PanelState& panel)
{
    reading.StatMode = byte & kStatModeMask;
    reading.TypeJ = byte & kTypeJBit;
    reading.Rel = byte & kRelBit;
    reading.Hold = byte & kHoldBit;
    reading.LowBattery = byte & kLowBatteryBit;
    reading.Celsius = byte & kCelsiusBit;

    // StatusText is rebuilt from scratch each time status 1 changes.
    std::string status;
    const auto marks = [&](bool max, bool min, bool avg) {
        panel.imgMAX = max;
        panel.imgMIN = min;
        panel.imgAVG = avg;
    };
    switch (reading.StatMode) {
    case kStatNone:
        marks(false, false, false);
        break;
    case kStatMax:
        marks(true, false, false);
        status += kTextMax;
        break;
    case kStatMin:
        marks(false, true, false);
        status += kTextMin;
        break;
    case kStatAvg:
        marks(false, false, true);
        status += kTextAvg;
        break;
    case kStatAll:
        marks(true, true, true);
        break;
    // A mode without a case adds no status word either.
    default:   // 3, 5, 6: the marks stay as they were
        break;
    }

    panel.imgHOLD = reading.Hold;
    if (reading.Hold)
        status += kTextHold;
    panel.imgREL = reading.Rel;
    if (reading.Rel)
        status += kTextRel;

    panel.imgJ = reading.TypeJ;
    panel.imgK = !reading.TypeJ;
    reading.TypeText = reading.TypeJ ? kTypeJ : kTypeK;

    panel.imguC = reading.Celsius;
    panel.imguF = !reading.Celsius;
    reading.UnitText = reading.Celsius ? kUnitCelsius : kUnitFahrenheit;

    panel.imglbt = reading.LowBattery;
    if (reading.LowBattery)
        status += kTextLowBattery;

    reading.StatusText = std::move(status);
}

void Decoder::decodeStatus2(std::uint8_t byte, MeterReading& reading)
{
    reading.T1Overload = byte & kT1OverloadBit;
    reading.MainNegative = byte & kMainNegativeBit;
    reading.MainNoPoint = byte & kMainNoPointBit;
    reading.T2Overload = byte & kT2OverloadBit;
    reading.SubNegative = byte & kSubNegativeBit;
    // One bit, read twice: which meaning counts depends on the model's channel count.
    reading.TimerMinSec = byte & kSubNegativeBit;
    reading.SubNoPoint = byte & kSubNoPointBit;
    reading.DisplaySelector = (byte >> kSelectorShift) & kSelectorMask;
}

void Decoder::decodeMain(const MeterFrame& frame, MeterReading& reading, PanelState& panel)
{
    const Digits d = digitsOf(frame[kOffsetMain12], frame[kOffsetMain34]);
    panel.MainMinus = reading.MainNegative;
    // On overload every main position shows a dash, yet T1Value is still computed from the digit
    // codes.
    if (reading.T1Overload) {
        panel.imgPoint = false;
        panel.MainD.fill(kCodeDash);
    } else {
        for (int i = 0; i < kMainDigits; ++i)
            panel.MainD[i] = MainGlyph(d.code[i]);
        panel.imgPoint = !reading.MainNoPoint;
    }
    reading.T1Value = displayValue(d, reading.MainNoPoint, reading.MainNegative);
}

void Decoder::decodeSubTimer(const MeterFrame& frame, MeterReading& reading, PanelState& panel)
{
    const Digits d = digitsOf(frame[kOffsetSub12], frame[kOffsetSub34]);
    reading.SubText = std::to_string(d.code[0]) + std::to_string(d.code[1]) + std::string(kTimerColon) +
                      std::to_string(d.code[2]) + std::to_string(d.code[3]);

    panel.imgCOL = true;
    // Positions 0 to 3 show the timer digits, 4 is blank and 5 shows the hour mark unless the
    // timer runs in minutes and seconds.
    for (int i = 0; i < 4; ++i)
        panel.SubD[i] = SubGlyph(d.code[i]);
    panel.SubD[4] = kCodeBlank;
    panel.SubD[5] = reading.TimerMinSec ? kCodeBlank : kSubGlyphH;
    reading.SubUnitText = reading.TimerMinSec ? kTimerMinSec : kTimerHourMin;

    // The timer shows no channel or unit marks and no sub point, so these are cleared.
    panel.imgdC = false;
    panel.imgdF = false;
    panel.imgdT1 = false;
    panel.imgdT2 = false;
    panel.imgT1 = false;
    panel.imgT2 = false;
    panel.imgT1_T2 = false;
    panel.imgSubPoint = false;
}

void Decoder::decodeSubChannel(const MeterFrame& frame, MeterReading& reading, PanelState& panel) const
{
    const Digits d = digitsOf(frame[kOffsetSub12], frame[kOffsetSub34]);
    panel.imgdC = reading.Celsius;
    panel.imgdF = !reading.Celsius;
    reading.SubUnitText = reading.Celsius ? kUnitCelsius : kUnitFahrenheit;

    panel.imgCOL = false;
    // Position 0 is always blank on two-channel models; position 1 carries the sign.
    panel.SubD[0] = kCodeBlank;

    // Selector: main mark T1-T2 / T1 / T2, sub mark T1 / T2.
    const int selector = reading.DisplaySelector;
    // Selector 0 marks main T1-T2 with sub T1, 1 marks T1-T2 with T2, 2 marks T1 with T2, and 3
    // marks T2 with T1.
    panel.imgT1_T2 = selector == 0 || selector == 1;
    panel.imgT1 = selector == 2;
    panel.imgT2 = selector == 3;
    panel.imgdT1 = selector == 0 || selector == 3;
    panel.imgdT2 = selector == 1 || selector == 2;

    // On overload the sub point mark keeps its last state.
    if (reading.T2Overload) {
        panel.SubD[1] = kCodeBlank;
        for (int i = 2; i < kSubPositions; ++i)
            panel.SubD[i] = kCodeDash;
    } else {
        panel.SubD[1] = reading.SubNegative ? kCodeDash : kCodeBlank;
        panel.imgSubPoint = !reading.SubNoPoint;
        for (int i = 0; i < 4; ++i)
            panel.SubD[i + 2] = SubGlyph(d.code[i]);
    }
    // T2Value and SubText are computed from the digit codes even on overload.
    reading.T2Value = displayValue(d, reading.SubNoPoint, reading.SubNegative);
    reading.SubText = FormatOneDecimal(reading.T2Value, m_format.decimalSeparator);
}

} // namespace thermo
