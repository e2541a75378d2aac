#pragma once
// One decoded reading of either family as the recorder's CSV line and the
// published messages carry it: the channels' values and the status words.
// meterctl log and both programs build it here, so the words are the same
// everywhere.

#include "monitoring/readings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace logger {
struct MeterReading;
}
namespace thermo {
struct MeterReading;
class ModelState;
}

namespace monitoring {

struct DecodedReading {
    QDateTime time;
    int model = 0;
    Unit unit = Unit::Celsius;
    // T1, and T2 on two-channel meters.
    QList<std::pair<Channel, ChannelReading>> channels;
    // OL, -OL, OPEN (T2-OL for the second channel), then the meter's marks:
    // MAX, MIN, AVG, HOLD, REL, LBT.
    QStringList status;
};

// The words of one reading: why there is no number, then the meter's marks.
QStringList dk590StatusWords(const logger::MeterReading& reading);
QStringList pellorvaneStatusWords(const thermo::MeterReading& reading, const thermo::ModelState& model);

// decimalSeparator: of the channels' texts ("." for files and messages).
DecodedReading dk590DecodedReading(const QDateTime& time, int model, const logger::MeterReading& reading,
                                   QStringView decimalSeparator = u".");
DecodedReading pellorvaneDecodedReading(const QDateTime& time, const thermo::MeterReading& reading,
                                        const thermo::ModelState& model, QStringView decimalSeparator = u".");

} // namespace monitoring
