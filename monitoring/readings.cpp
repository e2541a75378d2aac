/*
 * Converts between the monitoring enums and their texts, converts temperatures, and turns either
 * program's decoded MeterReading into ChannelReading values. The name parsers accept either letter
 * case and return nullopt for anything else, so stored or typed text never yields a wrong channel
 * or unit. Each ChannelReading keeps a number only when the meter shows one, while its text comes
 * from the program's own cell text functions, so tables and published values agree.
 */
#include "monitoring/readings.h"

#include "meter_logger/reading.h"
#include "meter_thermocouple/reading_text.h"

namespace monitoring {

namespace {

constexpr int kDk590Decimals = 2;
constexpr int kPellorvaneDecimals = 1;

} // namespace

QString programName(Program program)
{
    return program == Program::Dk590 ? QStringLiteral("dk590") : QStringLiteral("pellorvane");
}

QString channelName(Channel channel)
{
    return channel == Channel::T1 ? QStringLiteral("T1") : QStringLiteral("T2");
}

std::optional<Channel> channelFromName(QStringView name)
{
    if (name.compare(u"T1", Qt::CaseInsensitive) == 0)
        return Channel::T1;
    if (name.compare(u"T2", Qt::CaseInsensitive) == 0)
        return Channel::T2;
    return std::nullopt;
}

QString unitLetter(Unit unit)
{
    return unit == Unit::Celsius ? QStringLiteral("C") : QStringLiteral("F");
}

std::optional<Unit> unitFromLetter(QStringView letter)
{
    if (letter.compare(u"C", Qt::CaseInsensitive) == 0)
        return Unit::Celsius;
    if (letter.compare(u"F", Qt::CaseInsensitive) == 0)
        return Unit::Fahrenheit;
    return std::nullopt;
}

double convertTemperature(double value, Unit from, Unit to)
{
    if (from == to)
        return value;
    // Celsius to Fahrenheit and back: 100 C gives 100 * 9 / 5 + 32 = 212 F, and 212 F gives (212 -
    // 32) * 5 / 9 = 100 C.
    return from == Unit::Celsius ? value * 9.0 / 5.0 + 32.0 : (value - 32.0) * 5.0 / 9.0;
}

ChannelReading dk590ChannelReading(const logger::MeterReading& reading, QStringView decimalSeparator)
{
    ChannelReading channel;
    // An over-range or open sensor leaves value empty; the text still carries what the meter
    // shows.
    if (!reading.ShownOverRange && !reading.ShownOpen)
        channel.value = reading.Value;
    const std::string separator = decimalSeparator.toString().toStdString();
    channel.text = QString::fromStdString(logger::ShownValueText(reading, separator));
    channel.unit = reading.Celsius ? Unit::Celsius : Unit::Fahrenheit;
    channel.decimals = kDk590Decimals;
    return channel;
}

QList<std::pair<Channel, ChannelReading>> pellorvaneChannelReadings(const thermo::MeterReading& reading,
                                                                    const thermo::ModelState& model,
                                                                    QStringView decimalSeparator)
{
    // The separator is converted once and shared by both channels' texts.
    const std::string separator = decimalSeparator.toString().toStdString();
    // Both channels are in the one unit the meter shows.
    const Unit unit = reading.Celsius ? Unit::Celsius : Unit::Fahrenheit;
    QList<std::pair<Channel, ChannelReading>> channels;

    ChannelReading t1;
    if (!reading.T1Overload)
        t1.value = reading.T1Value;
    t1.text = QString::fromStdString(thermo::T1Cell(reading, separator));
    t1.unit = unit;
    t1.decimals = kPellorvaneDecimals;
    channels.append({Channel::T1, t1});

    // One-channel models leave the list with T1 only, so callers must not expect a second entry.
    if (model.Channels() == 2) {
        ChannelReading t2;
        if (!reading.T2Overload)
            t2.value = reading.T2Value;
        t2.text = QString::fromStdString(thermo::SubCell(reading, model, separator));
        t2.unit = unit;
        t2.decimals = kPellorvaneDecimals;
        channels.append({Channel::T2, t2});
    }
    return channels;
}

} // namespace monitoring
