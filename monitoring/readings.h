#pragma once
// What the monitoring pieces know of a meter: the program, its channels, the
// unit of a reading and the reading of one channel, taken from either
// program's decoded MeterReading.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace logger {
struct MeterReading;
}
namespace thermo {
struct MeterReading;
class ModelState;
}

namespace monitoring {

enum class Program { Dk590, Pellorvane };

// "dk590" or "pellorvane", as the programs' status lines begin.
QString programName(Program program);

// T1: DK590's one reading, Pellorvane's main reading; T2: Pellorvane's sub
// reading on two-channel models.
enum class Channel { T1, T2 };
inline constexpr int kChannelCount = 2;
inline int channelIndex(Channel channel) { return channel == Channel::T1 ? 0 : 1; }

// "T1", "T2" (read without regard to case); nullopt for any other text.
QString channelName(Channel channel);
std::optional<Channel> channelFromName(QStringView name);

enum class Unit { Celsius, Fahrenheit };

// "C", "F", the letters the meters and the tables show.
QString unitLetter(Unit unit);
std::optional<Unit> unitFromLetter(QStringView letter);

// A temperature in `from` expressed in `to`; a difference (hysteresis) is
// not a temperature and is never converted.
double convertTemperature(double value, Unit from, Unit to);

// A moment as the callers' clock gave it: the monotonic milliseconds that
// all waiting is measured in, and the wall time that events and file names
// carry (local time with its offset).  Nothing in this module reads a clock.
struct Instant {
    qint64 ms = 0;
    QDateTime wall;
};

// One channel's reading as a recorded row shows it.
struct ChannelReading {
    std::optional<double> value; // none: the sensor shows no number (OL, -OL, OPEN)
    QString text;                // the table's cell text: "23.45" (user's decimal separator), "OL", "OPEN"
    Unit unit = Unit::Celsius;
    int decimals = 2;            // of the table text, for numbers written with '.' elsewhere
};

// DK590: the shown value (what the real-time list records: the current
// value, or the maximum or minimum in MAX/MIN mode), with the list's text.
ChannelReading dk590ChannelReading(const logger::MeterReading& reading, QStringView decimalSeparator);

// Pellorvane: T1 always; T2 only when the current model has two channels
// (one-channel models show a timer there).  Texts as the tabular window's
// T1 and T3 columns.
QList<std::pair<Channel, ChannelReading>> pellorvaneChannelReadings(const thermo::MeterReading& reading,
                                                                    const thermo::ModelState& model,
                                                                    QStringView decimalSeparator);

} // namespace monitoring
