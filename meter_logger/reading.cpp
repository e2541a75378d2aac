/*
 * Decodes one meter frame into a MeterReading and turns the shown value and status into text.
 * DecodeFrame reads status byte A, status byte B, the current, maximum and minimum value fields
 * and the time digits, in that order. After each step it tells the optional ReadingView, so the
 * view sees the reading only partly updated. The field copied into the Shown members and Value
 * depends on MaxMinMode. ShownValueText and StatusWords only read what DecodeFrame left.
 */
#include "meter_logger/reading.h"

#include <charconv>

namespace logger {

using namespace protocol;

namespace {

// Flags and Magnitude carry over unchanged; only Degrees is cast, so the missing-value degrees are
// cast as well.
template <typename Real>
ValueField<Real> narrowed(const ValueField<double>& field)
{
    return {field.Negative, field.OverRange, field.Open, field.Magnitude, static_cast<Real>(field.Degrees)};
}

template <typename Real>
void takeShown(MeterReading& reading, const ValueField<Real>& field)
{
    // For a float extreme, Value gets the single-precision rounding widened back to double, not
    // the decoded double.
    reading.Value = static_cast<double>(field.Degrees);
    reading.ShownNegative = field.Negative;
    reading.ShownOverRange = field.OverRange;
    reading.ShownOpen = field.Open;
    reading.ShownMagnitude = field.Magnitude;
}

ValueField<double> fieldAt(const MeterFrame& frame, std::size_t offset)
{
    // Reads the three bytes starting at offset, so the frame must hold offset + 2.
    return DecodeValueField(frame[offset], frame[offset + 1], frame[offset + 2]);
}

void notify(ReadingView* view, DecodeStep step, const MeterReading& reading)
{
    // A null view is allowed; decoding then runs without notifications.
    if (view)
        view->stepDecoded(step, reading);
}

} // namespace

ValueField<double> DecodeValueField(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
{
    ValueField<double> field;
    field.Negative = (b0 & kValueNegative) != 0;
    field.OverRange = (b0 & kValueOverRange) != 0;
    field.Open = (b0 & kValueOpen) != 0;
    // b1 and b2 give the low 16 bits, with the masked b0 bit shifted 16 places above them: b1 =
    // 0x12, b2 = 0x34 and the bit clear give 4660, that is 46.60 degrees.
    field.Magnitude = ((b0 & kValueMagnitudeBit16) << 16) | (b1 << 8) | b2;
    // Over-range or open means the magnitude is not a temperature, so the sign is ignored.
    if (field.OverRange || field.Open) {
        field.Degrees = kMissingDegrees;
    } else {
        field.Degrees = field.Magnitude * kHundredth;
        if (field.Negative)
            field.Degrees = -field.Degrees;
    }
    return field;
}

void DecodeFrame(const MeterFrame& frame, MeterReading& reading, ReadingView* view)
{
    const std::uint8_t a = frame[kStatusAOffset];
    reading.Recording = (a & kStatusARecording) != 0;
    reading.MaxMinMode = (a >> kStatusAModeShift) & kStatusAModeMask;
    reading.Blink = (a & kStatusABlink) != 0;
    reading.Relative = (a & kStatusARelative) != 0;
    reading.Hold = (a & kStatusAHold) != 0;
    reading.LowBattery = (a & kStatusALowBattery) != 0;
    // Celsius is set exactly when the Fahrenheit bit is clear.
    reading.Celsius = (a & kStatusAFahrenheit) == 0;
    // Built whole and moved in: appending piecewise trips a false -Wrestrict in g++ 12.
    std::string status;
    status.reserve(kTextMax.size() + kTextHold.size() + kTextRel.size() + kTextLowBattery.size());
    // A mode other than max or min adds no word.
    if (reading.MaxMinMode == kModeMax)
        status.append(kTextMax);
    else if (reading.MaxMinMode == kModeMin)
        status.append(kTextMin);
    if (reading.Hold)
        status.append(kTextHold);
    if (reading.Relative)
        status.append(kTextRel);
    if (reading.LowBattery)
        status.append(kTextLowBattery);
    reading.StatusText = std::move(status);
    reading.UnitText = std::string(reading.Celsius ? kUnitCelsius : kUnitFahrenheit);
    // The view is told only after StatusText and UnitText are rebuilt, so it never sees stale
    // texts for this byte.
    notify(view, DecodeStep::StatusA, reading);

    reading.AutoOff = (frame[kStatusBOffset] & kStatusBAutoOff) != 0;
    notify(view, DecodeStep::StatusB, reading);

    reading.Current = fieldAt(frame, kCurrentOffset);
    reading.Maximum = narrowed<float>(fieldAt(frame, kMaximumOffset));
    reading.Minimum = narrowed<float>(fieldAt(frame, kMinimumOffset));
    // The shown field follows the same mode test as the status word.
    if (reading.MaxMinMode == kModeMax)
        takeShown(reading, reading.Maximum);
    else if (reading.MaxMinMode == kModeMin)
        takeShown(reading, reading.Minimum);
    else
        takeShown(reading, reading.Current);
    notify(view, DecodeStep::ValueFields, reading);

    for (std::size_t i = 0; i < kTimeDigitCount; ++i) {
        const std::uint8_t byte = frame[kTimeDigitsOffset + i / 2];
        // Two digits per byte, high nibble first: digit 3 is the low nibble of the second time
        // byte.
        reading.TimeDigits[i] = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
    }
    notify(view, DecodeStep::TimeDigits, reading);
}

std::string FormatHundredths(std::int32_t magnitude, bool negative, std::string_view decimalSeparator)
{
    // The sign of magnitude is dropped; only the negative flag decides the minus.
    const std::int32_t m = magnitude < 0 ? -magnitude : magnitude;
    char whole[16];
    const auto end = std::to_chars(whole, whole + sizeof whole, m / 100).ptr;
    const std::int32_t cents = m % 100;
    // Magnitude 5 gives whole "0" and fraction "05", so the text is "0" + separator + "05".
    const char fraction[2] = {static_cast<char>('0' + cents / 10), static_cast<char>('0' + cents % 10)};
    std::string text;
    // The extra 3 chars are room for the sign and the two fraction digits.
    text.reserve(static_cast<std::size_t>(end - whole) + decimalSeparator.size() + 3);
    if (negative && m != 0)
        text.push_back('-');
    text.append(whole, end);
    text.append(decimalSeparator);
    text.append(fraction, sizeof fraction);
    return text;
}

std::string ShownValueText(const MeterReading& reading, std::string_view decimalSeparator)
{
    // Over-range is tested first, so a field with both flags set shows the over-range text.
    if (reading.ShownOverRange)
        return std::string(reading.ShownNegative ? kTextNegativeOverRange : kTextOverRange);
    if (reading.ShownOpen)
        return std::string(kTextOpen);
    return FormatHundredths(reading.ShownMagnitude, reading.ShownNegative, decimalSeparator);
}

std::string StatusWords(const MeterReading& reading)
{
    const std::string& text = reading.StatusText;
    // Only one leading blank is removed; an empty StatusText stays empty.
    return (!text.empty() && text.front() == ' ') ? text.substr(1) : text;
}

} // namespace logger
