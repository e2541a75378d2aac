#pragma once
// Frame payload to MeterReading and PanelState.  The decoder redraws only the parts whose
// bytes changed since the last frame, so it keeps a change memory across frames.

#include "meter_thermocouple/model.h"
#include "meter_thermocouple/panel_state.h"
#include "meter_thermocouple/protocol.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace thermo {

using MeterFrame = std::array<std::uint8_t, kMeterFrameSize>;

// The meter's display as values and texts; every field keeps its value until a frame changes it.
struct MeterReading {
    int StatMode = 0;
    bool TypeJ = false;
    bool Rel = false;
    bool Hold = false;
    bool LowBattery = false;
    bool Celsius = false;

    bool T1Overload = false;
    bool MainNegative = false;
    bool MainNoPoint = false;
    bool T2Overload = false;
    bool SubNegative = false;
    bool TimerMinSec = false;   // same bit as SubNegative, read on one-channel models
    bool SubNoPoint = false;
    int DisplaySelector = 0;

    double T1Value = 0.0;       // main display, whatever the selector
    double T2Value = 0.0;       // sub display of two-channel models
    std::string SubText;        // timer "12:34" or T2Value with one decimal
    std::string UnitText{kUnitCelsius};
    std::string SubUnitText{kUnitCelsius};
    std::string TypeText{kTypeK};
    std::string StatusText;     // " MAX"/" MIN"/" AVG", " HOLD", " REL", " LBT", each with its blank

    bool operator==(const MeterReading&) const = default;
};

// Number texts that follow the user's locale.
struct NumberFormat {
    std::string decimalSeparator = ".";
};

// `value` in fixed point with exactly one decimal ("123.4", "-5.0"); beyond seven integer
// digits in exponent notation ("1.234568E7").  Zero is never written with a minus.
std::string FormatOneDecimal(double value, std::string_view decimalSeparator);

// Glyph a display position shows for a digit code; codes without a glyph show blank.
std::uint8_t MainGlyph(std::uint8_t code);
std::uint8_t SubGlyph(std::uint8_t code);

class Decoder {
public:
    explicit Decoder(NumberFormat format = {}) : m_format(std::move(format)) {}

    void setNumberFormat(NumberFormat format) { m_format = std::move(format); }
    const NumberFormat& numberFormat() const { return m_format; }

    // Decodes one accepted frame into `reading` and `panel`.  The sub display follows the
    // channels of `model`'s current row and is not decoded before a model is applied.
    void DecodeFrame(const MeterFrame& frame, const ModelState& model, MeterReading& reading, PanelState& panel);

private:
    static void decodeStatus1(std::uint8_t byte, MeterReading& reading, PanelState& panel);
    static void decodeStatus2(std::uint8_t byte, MeterReading& reading);
    static void decodeMain(const MeterFrame& frame, MeterReading& reading, PanelState& panel);
    static void decodeSubTimer(const MeterFrame& frame, MeterReading& reading, PanelState& panel);
    void decodeSubChannel(const MeterFrame& frame, MeterReading& reading, PanelState& panel) const;

    NumberFormat m_format;
    MeterFrame m_previous{};                       // all zero: no real frame equals it
    MeterFrame m_lastDecoded{};                    // bytes 1..6 as last decoded
    bool m_decodedOnce = false;                    // the first frame decodes every part
};

} // namespace thermo
