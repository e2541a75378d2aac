#pragma once
// The CSV columns of one decoded RTD frame, shared by `decode` and `monitor`.
#include "meter_logger/reading.h"

#include <string>

namespace cli {

const char* rtdCsvHeader();
std::string rtdCsvRow(const logger::MeterReading& reading);

} // namespace cli
