#pragma once
// One reading of meterctl log, taken from either family's decoded reading:
// what its CSV line and its published messages carry.  The values and the
// status words come from the monitoring module, as in the programs.

#include "monitoring/status_words.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace logger {
struct MeterReading;
}
namespace thermo {
struct MeterReading;
class ModelState;
}

namespace cli {

using LogReading = monitoring::DecodedReading;

LogReading rtdLogReading(const QDateTime& time, int model, const logger::MeterReading& reading);
LogReading tcLogReading(const QDateTime& time, const thermo::MeterReading& reading, const thermo::ModelState& model);

// "time,meter,model,T1,T2,unit,status"
QByteArray logCsvHeader();
// One CSV line with its line end.  A number column is empty when the
// reading shows no number; T2 is empty on one-channel meters.
QByteArray logCsvLine(const LogReading& reading, const QString& meterId);

} // namespace cli
