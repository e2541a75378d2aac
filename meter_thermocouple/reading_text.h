#pragma once
// Texts of a reading as the recordings write them: the tabular window's value cells and the
// CSV line of meterctl's decode and monitor.

#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/model.h"

#include <string>
#include <string_view>

namespace thermo {

// Column "T1": "OL" when over range, else T1Value with one decimal.
std::string T1Cell(const MeterReading& reading, std::string_view decimalSeparator);

// Column "T3": two-channel models "OL" or T2Value with one decimal; one-channel models the timer.
std::string SubCell(const MeterReading& reading, const ModelState& model, std::string_view decimalSeparator);

// StatusText as words separated by single blanks, without the leading blank ("MAX REL").
std::string StatusWords(const MeterReading& reading);

// CSV of `meterctl decode --family tc`: '.' as decimal separator, flags 0/1.
std::string_view CsvHeader();
std::string CsvRow(const MeterReading& reading, const ModelState& model);

} // namespace thermo
