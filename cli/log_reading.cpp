/*
 * Turns either family's decoded reading into a LogReading through the monitoring module and
 * formats it as one UTF-8 CSV line whose seven columns follow logCsvHeader.
 */
#include "cli/log_reading.h"

#include "monitoring/value_text.h"

namespace cli {

namespace {

// RFC 4180: a field with a separator, a quote or a line end is quoted.
QString csvField(const QString& text)
{
    // Only a field holding a comma, quote, CR or LF is quoted, and its inner quotes are doubled,
    // so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

LogReading rtdLogReading(const QDateTime& time, int model, const logger::MeterReading& reading)
{
    return monitoring::dk590DecodedReading(time, model, reading);
}

LogReading tcLogReading(const QDateTime& time, const thermo::MeterReading& reading, const thermo::ModelState& model)
{
    return monitoring::pellorvaneDecodedReading(time, reading, model);
}

QByteArray logCsvHeader()
{
    return QByteArrayLiteral("time,meter,model,T1,T2,unit,status\n");
}

QByteArray logCsvLine(const LogReading& reading, const QString& meterId)
{
    // One slot per channel, left empty unless that channel carries a value, so a one-channel meter
    // leaves T2 empty.
    QString numbers[monitoring::kChannelCount];
    for (const auto& [channel, value] : reading.channels)
        if (value.value)
            numbers[monitoring::channelIndex(channel)] = value.text;
    // Only meterId goes through csvField; the status words are joined by spaces.
    const QString line = monitoring::isoTimeWithOffset(reading.time) + QLatin1Char(',') + csvField(meterId)
        + QLatin1Char(',') + QString::number(reading.model) + QLatin1Char(',') + numbers[0] + QLatin1Char(',')
        + numbers[1] + QLatin1Char(',') + monitoring::unitLetter(reading.unit) + QLatin1Char(',')
        + reading.status.join(QLatin1Char(' ')) + QLatin1Char('\n');
    return line.toUtf8();
}

} // namespace cli
