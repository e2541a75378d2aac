/*
 * Formats one decoded RTD frame as a fourteen-column CSV row in the order rtdCsvHeader names, with
 * '.' as the decimal separator.
 */
#include "cli/rtd_rows.h"

#include "meter_logger/protocol.h"

namespace cli {
namespace {

template <typename Real>
std::string degreesText(const logger::ValueField<Real>& field)
{
    // An over-range or open field shows the protocol's missing-degrees value, in hundredths, in
    // place of its magnitude.
    if (field.OverRange || field.Open)
        return logger::FormatHundredths(static_cast<std::int32_t>(logger::protocol::kMissingDegrees * 100), false, ".");
    return logger::FormatHundredths(field.Magnitude, field.Negative, ".");
}

} // namespace

const char* rtdCsvHeader()
{
    return "value,unit,status,current,maximum,minimum,recording,maxmin_mode,blink,relative,hold,low_battery,"
           "auto_off,time_digits";
}

std::string rtdCsvRow(const logger::MeterReading& r)
{
    std::string digits;
    // Each time digit becomes one hex character from its low four bits, so code 12 gives 'c'.
    for (const int code : r.TimeDigits)
        digits += "0123456789abcdef"[code & 0x0F];
    // Flags print as 1 or 0.
    auto flag = [](bool b) { return b ? "1" : "0"; };
    return logger::ShownValueText(r, ".") + ',' + r.UnitText + ',' + logger::StatusWords(r) + ','
        + degreesText(r.Current) + ',' + degreesText(r.Maximum) + ',' + degreesText(r.Minimum) + ','
        + flag(r.Recording) + ',' + std::to_string(r.MaxMinMode) + ',' + flag(r.Blink) + ',' + flag(r.Relative)
        + ',' + flag(r.Hold) + ',' + flag(r.LowBattery) + ',' + flag(r.AutoOff) + ',' + digits;
}

} // namespace cli
