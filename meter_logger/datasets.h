#pragma once
// The data sets in a copy of the logger memory, and their readings.

#include "meter_logger/oledate.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace logger {

using LoggerImage = std::vector<std::uint8_t>;

struct DataSet {
    double startTime = 0;        // OLE day count of reading 0
    int rateSeconds = 0;
    int pointCount = 0;
    char unitLetter = 'C';
    std::size_t headerOffset = 0;
    std::size_t lastOffset = 0;  // the set's last byte
};

// One reading of a data set.
struct LoggedReading {
    double time = 0;             // OLE day count
    float value = 0;             // 600.0 when not valid
    std::string text;            // two decimals, "OL", "-OL" or "OPEN"
    bool valid = false;          // neither OL nor OPEN
};

// The data sets of one image, together with the image they were read from.
class DataSetTable {
public:
    DataSetTable() = default;
    DataSetTable(std::vector<DataSet> sets, LoggerImage image);

    int count() const { return static_cast<int>(m_sets.size()); }
    const std::vector<DataSet>& sets() const { return m_sets; }
    const LoggerImage& image() const { return m_image; }

    // The readings of set `index` (0-based) in order; empty for a bad index.
    std::vector<LoggedReading> readings(int index, std::string_view decimalSeparator) const;
    // Calls sink for each reading without building a list (value text not made).
    void forEachReading(int index, const std::function<void(double time, float value, bool valid)>& sink) const;

private:
    std::vector<DataSet> m_sets;
    LoggerImage m_image;
};

enum class DecodeOutcome {
    Ok,
    SilentFailure,   // set count outside 1..4000, e.g. an empty logger
    Failure,         // message holds the text to show
};

struct DataSetDecodeResult {
    DecodeOutcome outcome = DecodeOutcome::SilentFailure;
    std::string message;   // the user-facing text for Failure, else empty
    std::string detail;    // what exactly was wrong, for logs and meterctl
    DataSetTable table;    // filled only for Ok
};

// Reads the data sets of image.  nowOle stands in for a start date that is
// not a real date.  Never reads past the image.
DataSetDecodeResult DecodeDataSets(std::span<const std::uint8_t> image, double nowOle);

// The program's step: on Ok the table is replaced and the image emptied; on
// Failure the image is emptied and the table kept; on SilentFailure nothing
// changes.
DataSetDecodeResult DecodeDataSets(LoggerImage& image, DataSetTable& table, double nowOle);

// One reading record (first three bytes of it).
LoggedReading DecodeLoggedReading(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, double time,
                                  std::string_view decimalSeparator);

// The locale's formats, supplied by the caller.
struct DateTimeFormat {
    std::function<std::string(const CivilDateTime&)> shortDate;
    std::function<std::string(const CivilDateTime&)> longTime;
    std::string decimalSeparator = ".";
};

// ISO date, 24-hour time, "." separator.
DateTimeFormat IsoDateTimeFormat();

// The texts of one row of the data set list.
struct DataSetListRow {
    std::string number;   // 1-based
    std::string date;
    std::string time;
    std::string rate;     // "MM:SS"
    std::string count;
};

std::vector<DataSetListRow> DataSetListTexts(const DataSetTable& table, const DateTimeFormat& format);
std::string RateText(int rateSeconds);

} // namespace logger
