#include "cli/log_reading.h"

#include "meter_logger/protocol.h"
#include "meter_logger/reading.h"
#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/model.h"
#include "meter_thermocouple/reading_text.h"
#include "monitoring/value_text.h"

namespace cli {

namespace {

const QString kDot = QStringLiteral(".");

QStringList words(const std::string& text)
{
    return QString::fromStdString(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// RFC 4180: a field with a separator, a quote or a line end is quoted.
QString csvField(const QString& text)
{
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
    LogReading r;
    r.time = time;
    r.model = model;
    const monitoring::ChannelReading t1 = monitoring::dk590ChannelReading(reading, kDot);
    r.unit = t1.unit;
    r.channels.append({monitoring::Channel::T1, t1});
    if (reading.ShownOverRange)
        r.status.append(QString::fromLatin1(reading.ShownNegative ? logger::protocol::kTextNegativeOverRange.data()
                                                                  : logger::protocol::kTextOverRange.data()));
    else if (reading.ShownOpen)
        r.status.append(QString::fromLatin1(logger::protocol::kTextOpen.data()));
    r.status += words(logger::StatusWords(reading));
    return r;
}

LogReading tcLogReading(const QDateTime& time, const thermo::MeterReading& reading, const thermo::ModelState& model)
{
    LogReading r;
    r.time = time;
    r.model = model.CurrentModel();
    r.channels = monitoring::pellorvaneChannelReadings(reading, model, kDot);
    r.unit = r.channels.front().second.unit;
    const QString overload = QString::fromLatin1(thermo::kOverloadText.data(), thermo::kOverloadText.size());
    if (reading.T1Overload)
        r.status.append(overload);
    if (r.channels.size() > 1 && reading.T2Overload)
        r.status.append(QStringLiteral("T2-") + overload);
    r.status += words(thermo::StatusWords(reading));
    return r;
}

QByteArray logCsvHeader()
{
    return QByteArrayLiteral("time,meter,model,T1,T2,unit,status\n");
}

QByteArray logCsvLine(const LogReading& reading, const QString& meterId)
{
    QString numbers[monitoring::kChannelCount];
    for (const auto& [channel, value] : reading.channels)
        if (value.value)
            numbers[monitoring::channelIndex(channel)] = value.text;
    const QString line = monitoring::isoTimeWithOffset(reading.time) + QLatin1Char(',') + csvField(meterId)
        + QLatin1Char(',') + QString::number(reading.model) + QLatin1Char(',') + numbers[0] + QLatin1Char(',')
        + numbers[1] + QLatin1Char(',') + monitoring::unitLetter(reading.unit) + QLatin1Char(',')
        + reading.status.join(QLatin1Char(' ')) + QLatin1Char('\n');
    return line.toUtf8();
}

} // namespace cli
