#pragma once
// One reading of meterctl log, taken from either family's decoded reading:
// what its CSV line and its published messages carry.

#include "monitoring/readings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace logger {
struct MeterReading;
}
namespace thermo {
struct MeterReading;
class ModelState;
}

namespace cli {

struct LogReading {
    QDateTime time;
    int model = 0;
    monitoring::Unit unit = monitoring::Unit::Celsius;
    // T1, and T2 on two-channel meters; texts with '.' as decimal separator.
    QList<std::pair<monitoring::Channel, monitoring::ChannelReading>> channels;
    // OL, -OL, OPEN (T2-OL for the second channel), then the meter's marks:
    // MAX, MIN, AVG, HOLD, REL, LBT.
    QStringList status;
};

LogReading rtdLogReading(const QDateTime& time, int model, const logger::MeterReading& reading);
LogReading tcLogReading(const QDateTime& time, const thermo::MeterReading& reading, const thermo::ModelState& model);

// "time,meter,model,T1,T2,unit,status"
QByteArray logCsvHeader();
// One CSV line with its line end.  A number column is empty when the
// reading shows no number; T2 is empty on one-channel meters.
QByteArray logCsvLine(const LogReading& reading, const QString& meterId);

} // namespace cli
