/*
 * Turns a decoded MeterReading into the text cells and the CSV line of the recordings. CsvRow
 * joins T1Cell, the units and type, SubCell, StatusWords, the two overload flags and the selector
 * in CsvHeader's column order, always with '.' as decimal separator.
 */
#include "meter_thermocouple/reading_text.h"

namespace thermo {

namespace {
const char* flag(bool on) { return on ? "1" : "0"; }
} // namespace

std::string T1Cell(const MeterReading& reading, std::string_view decimalSeparator)
{
    if (reading.T1Overload)
        return std::string(kOverloadText);
    return FormatOneDecimal(reading.T1Value, decimalSeparator);
}

std::string SubCell(const MeterReading& reading, const ModelState& model, std::string_view decimalSeparator)
{
    const ModelInfo* row = model.row();
    // With no model applied or a one-channel model, the sub display holds the timer, so its
    // decoded text is used unchanged.
    if (!row || row->channels != 2)
        return reading.SubText;
    if (reading.T2Overload)
        return std::string(kOverloadText);
    return FormatOneDecimal(reading.T2Value, decimalSeparator);
}

std::string StatusWords(const MeterReading& reading)
{
    std::string words = reading.StatusText;
    // Only one leading blank is removed, because each status text starts with one, so " MAX REL"
    // becomes "MAX REL".
    if (!words.empty() && words.front() == ' ')
        words.erase(0, 1);
    return words;
}

std::string_view CsvHeader()
{
    return "t1,unit,sub,sub_unit,type,status,t1_overload,t2_overload,display_selector";
}

std::string CsvRow(const MeterReading& reading, const ModelState& model)
{
    std::string row = T1Cell(reading, ".");
    row += ',';
    row += reading.UnitText;
    row += ',';
    row += SubCell(reading, model, ".");
    row += ',';
    row += reading.SubUnitText;
    row += ',';
    row += reading.TypeText;
    row += ',';
    row += StatusWords(reading);
    row += ',';
    row += flag(reading.T1Overload);
    row += ',';
    row += flag(reading.T2Overload);
    row += ',';
    row += std::to_string(reading.DisplaySelector);
    return row;
}

} // namespace thermo
