/*
 * Builds the status words and the DecodedReading of one reading for each program, on top of the
 * channel readings from readings.cpp. The words start with why a channel has no number, then the
 * meter's marks split from the library's space-separated text.
 */
#include "monitoring/status_words.h"

#include "meter_logger/protocol.h"
#include "meter_logger/reading.h"
#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/model.h"
#include "meter_thermocouple/reading_text.h"

namespace monitoring {

namespace {

QStringList words(const std::string& text)
{
    // Runs of spaces and leading or trailing ones give no empty words.
    return QString::fromStdString(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QStringList dk590StatusWords(const logger::MeterReading& reading)
{
    QStringList status;
    // Over range gives OL or -OL by the shown sign; OPEN is added only when not over range, so at
    // most one of the three comes first.
    if (reading.ShownOverRange)
        status.append(QString::fromLatin1(reading.ShownNegative ? logger::protocol::kTextNegativeOverRange.data()
                                                                : logger::protocol::kTextOverRange.data()));
    else if (reading.ShownOpen)
        status.append(QString::fromLatin1(logger::protocol::kTextOpen.data()));
    status += words(logger::StatusWords(reading));
    return status;
}

QStringList pellorvaneStatusWords(const thermo::MeterReading& reading, const thermo::ModelState& model)
{
    QStringList status;
    const QString overload = QString::fromLatin1(thermo::kOverloadText.data(), thermo::kOverloadText.size());
    if (reading.T1Overload)
        status.append(overload);
    // One-channel models show a timer on the sub display: its flag is no T2.
    if (model.Channels() == 2 && reading.T2Overload)
        status.append(QStringLiteral("T2-") + overload);
    status += words(thermo::StatusWords(reading));
    return status;
}

DecodedReading dk590DecodedReading(const QDateTime& time, int model, const logger::MeterReading& reading,
                                   QStringView decimalSeparator)
{
    DecodedReading r;
    r.time = time;
    // The DK590 model comes from the caller, while Pellorvane's is taken from its ModelState.
    r.model = model;
    const ChannelReading t1 = dk590ChannelReading(reading, decimalSeparator);
    r.unit = t1.unit;
    r.channels.append({Channel::T1, t1});
    r.status = dk590StatusWords(reading);
    return r;
}

DecodedReading pellorvaneDecodedReading(const QDateTime& time, const thermo::MeterReading& reading,
                                        const thermo::ModelState& model, QStringView decimalSeparator)
{
    DecodedReading r;
    r.time = time;
    r.model = model.CurrentModel();
    r.channels = pellorvaneChannelReadings(reading, model, decimalSeparator);
    // T1 is always the first channel, so front() has an entry and its unit stands for the whole
    // reading.
    r.unit = r.channels.front().second.unit;
    r.status = pellorvaneStatusWords(reading, model);
    return r;
}

} // namespace monitoring
