#pragma once
// Decoding of one meter frame into the current reading.

#include "meter_logger/frames.h"

#include <array>
#include <cstdint>
#include <string>

namespace logger {

// One value field of a frame.  Degrees is 600.0 when OverRange or Open is set.
template <typename Real>
struct ValueField {
    bool Negative = false;
    bool OverRange = false;
    bool Open = false;
    std::int32_t Magnitude = 0;   // hundredths of a degree, 0..131071
    Real Degrees = 0;
};

// The meter display as the last frame showed it; every frame overwrites it.
struct MeterReading {
    bool Recording = false;
    bool Blink = false;
    bool Relative = false;
    bool Hold = false;
    bool LowBattery = false;
    int MaxMinMode = protocol::kModeNormal;
    bool Celsius = false;
    bool AutoOff = false;
    ValueField<double> Current;
    ValueField<float> Maximum;    // the meter keeps extremes in single precision
    ValueField<float> Minimum;
    double Value = 0;             // degrees of the shown field
    bool ShownNegative = false;
    bool ShownOverRange = false;
    bool ShownOpen = false;
    std::int32_t ShownMagnitude = 0;
    std::array<int, protocol::kTimeDigitCount> TimeDigits{};
    std::string UnitText;
    std::string StatusText;
};

// The four decoding steps, in the order DecodeFrame runs them.
enum class DecodeStep { StatusA, StatusB, ValueFields, TimeDigits };

// Told after each step, so a panel can follow the frame as it is decoded.
class ReadingView {
public:
    virtual ~ReadingView() = default;
    virtual void stepDecoded(DecodeStep step, const MeterReading& reading) = 0;
};

void DecodeFrame(const MeterFrame& frame, MeterReading& reading, ReadingView* view = nullptr);

// The value-field rule; also the first three bytes of a logged reading.
ValueField<double> DecodeValueField(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);

// Hundredths as fixed-point text with two decimals, "-" for negatives,
// no grouping.  A zero magnitude is never written with a sign.
std::string FormatHundredths(std::int32_t magnitude, bool negative, std::string_view decimalSeparator);

// The shown value as the real-time list writes it: "OL", "-OL", "OPEN" or
// two decimals.
std::string ShownValueText(const MeterReading& reading, std::string_view decimalSeparator);

// StatusText without its leading blank: words separated by single blanks.
std::string StatusWords(const MeterReading& reading);

} // namespace logger
