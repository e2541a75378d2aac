/*
 * Decodes a logger memory image into a table of data sets, each with a start time, unit, sample
 * rate and reading count, and later turns each set's three-byte readings into values and texts.
 * DecodeDataSets walks the set headers one after another from the end of the header area and
 * checks each one against the image size and the last used address. On success it hands the sets
 * and a copy of the image to DataSetTable. The table keeps that image so forEachReading and
 * readings can decode readings on demand through walkReadings. DataSetListTexts and RateText
 * format the table for a list.
 */
#include "meter_logger/datasets.h"

#include "meter_logger/protocol.h"
#include "meter_logger/reading.h"

#include <algorithm>
#include <cstdio>

namespace logger {

using namespace protocol;

namespace {

// Reads the image at given offsets; every read checks its own bounds. A read
// past the end gives 0 and leaves the cursor failed for good, so whatever the
// caller checked or forgot, a short or lying image cannot be overread.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    // Offset is checked first, so the remainder size minus offset cannot wrap and offset plus
    // length is never computed.
    bool has(std::size_t offset, std::size_t length) const
    {
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    bool failed() const { return m_failed; }
    std::uint8_t u8(std::size_t offset)
    {
        if (offset >= m_bytes.size()) {
            m_failed = true;
            return 0;
        }
        return m_bytes[offset];
    }
    // Big-endian, as the logger stores its numbers.
    unsigned u16(std::size_t offset)
    {
        if (!has(offset, 2)) {
            m_failed = true;
            return 0;
        }
        // The bytes 0x12 0x34 give 0x1234, which is 4660.
        return (unsigned{m_bytes[offset]} << 8) | m_bytes[offset + 1];
    }

private:
    std::span<const std::uint8_t> m_bytes;
    bool m_failed = false;
};

// Each nibble is one decimal digit, so 0x59 gives 59. Nibbles above 9 are not refused: 0x1A gives
// 1*10 + 10 = 20.
int bcd(std::uint8_t byte)
{
    return (byte >> 4) * 10 + (byte & 0x0F);
}

std::string hex(std::uint8_t byte)
{
    char text[8];
    // Two uppercase hex digits after 0x, so 10 becomes 0x0A, for the failure details.
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Builds a Failure result with the standard read error as its message and the specific cause as
// its detail. SilentFailure results are built inline in DecodeDataSets instead.
DataSetDecodeResult failed(std::string detail)
{
    DataSetDecodeResult result;
    result.outcome = DecodeOutcome::Failure;
    result.message = std::string(kReadErrorMessage);
    result.detail = std::move(detail);
    return result;
}

double startTimeOf(Cursor& in, std::size_t h, double nowOle)
{
    CivilDateTime c;
    // The year is two BCD bytes, century then year within it, so 0x20 0x24 gives 20*100 + 24 =
    // 2024.
    c.year = bcd(in.u8(h + kSetYearOffset)) * 100 + bcd(in.u8(h + kSetYearOffset + 1));
    c.month = bcd(in.u8(h + kSetMonthOffset));
    c.day = bcd(in.u8(h + kSetDayOffset));
    c.hour = bcd(in.u8(h + kSetHourOffset));
    c.minute = bcd(in.u8(h + kSetMinuteOffset));
    c.second = bcd(in.u8(h + kSetSecondOffset));
    // Any field read past the image comes back as 0 from the cursor. When OleFromCivil gives no
    // value for the fields, the set starts at nowOle.
    return OleFromCivil(c).value_or(nowOle);
}

// Calls each(time, b0, b1, b2) for the readings of set, in order, as far as
// the image holds them: the decode checked that it does, a table built by
// hand may not have.
template <typename Each>
void walkReadings(const DataSet& set, std::span<const std::uint8_t> image, Each each)
{
    // Also keeps the offsets below from wrapping round to the image's start.
    if (set.headerOffset > image.size())
        return;
    Cursor in(image);
    // The rate as a fraction of a day, which is the unit of an OLE time. Each reading's time is
    // the start plus k such steps, added one at a time.
    const double step = set.rateSeconds / kSecondsPerDay;
    double t = set.startTime;
    for (int k = 0; k < set.pointCount; ++k) {
        // Reading k starts k*kReadingSize bytes after the first reading's offset within the set.
        const std::size_t at = set.headerOffset + kSetFirstReadingOffset + kReadingSize * static_cast<std::size_t>(k);
        const std::uint8_t b0 = in.u8(at), b1 = in.u8(at + 1), b2 = in.u8(at + 2);
        // Stops at the first reading the image does not wholly hold, so the callback sees only a
        // prefix. A pointCount of zero or below runs the loop no times.
        if (in.failed())
            return;
        each(t, b0, b1, b2);
        t += step;
    }
}

std::string twoDigits(int value)
{
    std::string text = std::to_string(value);
    // Pads to at least two characters: 5 gives 05, while 123 stays 123.
    return text.size() < 2 ? "0" + text : text;
}

} // namespace

DataSetTable::DataSetTable(std::vector<DataSet> sets, LoggerImage image)
    : m_sets(std::move(sets)), m_image(std::move(image))
{
}

void DataSetTable::forEachReading(int index, const std::function<void(double, float, bool)>& sink) const
{
    // An index outside the table gives no calls at all.
    if (index < 0 || index >= count())
        return;
    walkReadings(m_sets[static_cast<std::size_t>(index)], m_image,
                 [&](double t, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
                     const ValueField<double> field = DecodeValueField(b0, b1, b2);
                     const bool valid = !field.OverRange && !field.Open;
                     // Over-range and open readings still reach the sink, with kMissingDegrees and
                     // valid false. The sink gets every time step, even where there is no value.
                     sink(t, valid ? static_cast<float>(field.Degrees) : static_cast<float>(kMissingDegrees), valid);
                 });
}

std::vector<LoggedReading> DataSetTable::readings(int index, std::string_view decimalSeparator) const
{
    std::vector<LoggedReading> list;
    // An index outside the table gives an empty list.
    if (index < 0 || index >= count())
        return list;
    const DataSet& set = m_sets[static_cast<std::size_t>(index)];
    // A count of a table built by hand is no reason for a huge reservation.
    list.reserve(std::min(static_cast<std::size_t>(std::max(set.pointCount, 0)), m_image.size() / kReadingSize));
    walkReadings(set, m_image, [&](double t, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
        list.push_back(DecodeLoggedReading(b0, b1, b2, t, decimalSeparator));
    });
    return list;
}

LoggedReading DecodeLoggedReading(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, double time,
                                  std::string_view decimalSeparator)
{
    const ValueField<double> field = DecodeValueField(b0, b1, b2);
    LoggedReading reading;
    reading.time = time;
    reading.valid = !field.OverRange && !field.Open;
    // value is filled from Degrees even for an over-range or open reading, so only valid tells
    // them apart.
    reading.value = static_cast<float>(field.Degrees);
    // When both flags are set, over-range wins over open. Its text depends on the sign.
    if (field.OverRange)
        reading.text = field.Negative ? kTextNegativeOverRange : kTextOverRange;
    else if (field.Open)
        reading.text = kTextOpen;
    else
        reading.text = FormatHundredths(field.Magnitude, field.Negative, decimalSeparator);
    return reading;
}

DataSetDecodeResult DecodeDataSets(std::span<const std::uint8_t> image, double nowOle)
{
    Cursor in(image);
    // Both header fields are read before the one failure test, which then covers an image too
    // short for either.
    const unsigned count = in.u16(kSetCountOffset);
    const std::size_t last = in.u16(kLastAddressOffset);
    if (in.failed())
        return failed("the image has " + std::to_string(image.size()) + " bytes, fewer than the "
                      + std::to_string(kMinimumImageSize) + " of the header fields");
    // A count of 0 or above kMaxDataSets is a SilentFailure. It carries a detail but no user
    // message.
    if (count < 1 || count > static_cast<unsigned>(kMaxDataSets)) {
        DataSetDecodeResult result;
        result.outcome = DecodeOutcome::SilentFailure;
        result.detail = "the data set count is " + std::to_string(count) + ", outside 1.."
                        + std::to_string(kMaxDataSets);
        return result;
    }
    std::vector<DataSet> sets;
    sets.reserve(count);
    // The first set header follows the fixed header area. Each later header starts at the byte
    // after the previous set's lastOffset.
    std::size_t h = kHeaderAreaSize;
    for (unsigned i = 0; i < count; ++i) {
        const std::string where = "data set " + std::to_string(i + 1) + " at offset " + std::to_string(h);
        // The marker and the reading count are the first and the last of the
        // header fields: when both are there, so is everything between.
        const std::uint8_t marker = in.u8(h);
        DataSet set;
        // The failure test below covers both the marker and the count reads.
        set.pointCount = static_cast<int>(in.u16(h + kSetCountOfReadingsOffset));
        if (in.failed())
            return failed(where + " lies beyond the end of the image (" + std::to_string(image.size()) + " bytes)");
        set.headerOffset = h;
        // With c readings, lastOffset is h + kSetFirstReadingOffset + c*kReadingSize. A count of 0
        // still leaves the header's own bytes.
        set.lastOffset = h + kSetFirstReadingOffset + kReadingSize * static_cast<std::size_t>(set.pointCount);
        if (marker != kSetMarker)
            return failed(where + ": marker " + hex(marker) + " instead of " + hex(kSetMarker));
        // The set is checked against the last used address the image itself records. The size
        // check follows separately.
        if (set.lastOffset > last)
            return failed(where + ": its last byte " + std::to_string(set.lastOffset)
                          + " lies beyond the last used address " + std::to_string(last));
        // lastOffset is never below h, so the length cannot wrap. has checks that every byte from
        // h up to but not including lastOffset lies in the image.
        if (!in.has(h, set.lastOffset - h))
            return failed(where + ": its " + std::to_string(set.pointCount)
                          + " readings run past the end of the image (" + std::to_string(image.size()) + " bytes)");
        set.startTime = startTimeOf(in, h, nowOle);
        // A set unit bit means Celsius; a clear bit means Fahrenheit.
        set.unitLetter = (in.u8(h + kSetUnitOffset) & kSetUnitCelsius) ? 'C' : 'F';
        // The rate is stored as two BCD bytes, minutes then seconds, so 0x01 0x30 gives 1*60 + 30
        // = 90 seconds.
        set.rateSeconds = bcd(in.u8(h + kSetRateMinutesOffset)) * kSecondsPerMinute + bcd(in.u8(h + kSetRateSecondsOffset));
        sets.push_back(set);
        h = set.lastOffset + 1;
    }
    DataSetDecodeResult result;
    result.outcome = DecodeOutcome::Ok;
    // The table gets its own copy of the image, so it does not depend on the caller's span
    // outliving it.
    result.table = DataSetTable(std::move(sets), LoggerImage(image.begin(), image.end()));
    return result;
}

DataSetDecodeResult DecodeDataSets(LoggerImage& image, DataSetTable& table, double nowOle)
{
    // On Ok the sets move into the caller's table and the result's table is left empty. The
    // caller's image is cleared on Ok and on Failure, but kept on SilentFailure.
    DataSetDecodeResult result = DecodeDataSets(std::span<const std::uint8_t>(image), nowOle);
    if (result.outcome == DecodeOutcome::Ok) {
        table = std::move(result.table);
        result.table = DataSetTable();
        image.clear();
    } else if (result.outcome == DecodeOutcome::Failure) {
        image.clear();
    }
    return result;
}

DateTimeFormat IsoDateTimeFormat()
{
    DateTimeFormat format;
    format.shortDate = [](const CivilDateTime& c) {
        char text[16];
        // Four-digit year, two-digit month and day, with a 24-hour time below. Both use a point as
        // the decimal separator.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
        return std::string(text);
    };
    format.longTime = [](const CivilDateTime& c) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", c.hour, c.minute, c.second);
        return std::string(text);
    };
    format.decimalSeparator = ".";
    return format;
}

std::string RateText(int rateSeconds)
{
    // Minutes and seconds, each padded to two digits: 90 seconds gives 01:30 and 605 gives 10:05.
    return twoDigits(rateSeconds / kSecondsPerMinute) + ":" + twoDigits(rateSeconds % kSecondsPerMinute);
}

std::vector<DataSetListRow> DataSetListTexts(const DataSetTable& table, const DateTimeFormat& format)
{
    std::vector<DataSetListRow> rows;
    rows.reserve(table.sets().size());
    // Rows are numbered from 1 in table order.
    int number = 0;
    for (const DataSet& set : table.sets()) {
        DataSetListRow row;
        row.number = std::to_string(++number);
        // A start time CivilFromOle cannot convert, or a missing formatter, leaves the date and
        // time texts empty. The rest of the row is still filled.
        if (const auto civil = CivilFromOle(set.startTime)) {
            row.date = format.shortDate ? format.shortDate(*civil) : std::string();
            row.time = format.longTime ? format.longTime(*civil) : std::string();
        }
        row.rate = RateText(set.rateSeconds);
        row.count = std::to_string(set.pointCount);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace logger
