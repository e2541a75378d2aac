#include "cli/collection_input.h"

#include "cli/command.h"
#include "meter_logger/oledate.h"

#include <QDateTime>

#include <ostream>
#include <vector>

namespace cli {
namespace {

// A logger holds 64 KiB; anything far larger is not a collection file.
constexpr std::size_t kFileCap = 16u * 1024u * 1024u;

// Sets with an impossible stored date start "now", as in the program.
double nowOle()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return logger::OleFromCivil({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()})
        .value_or(0.0);
}

} // namespace

std::optional<logger::DataSetTable> readCollection(const std::string& path, std::ostream& err)
{
    std::vector<unsigned char> bytes;
    if (!readAllBytes(path, bytes, err, kFileCap))
        return std::nullopt;
    logger::DataSetDecodeResult result = logger::DecodeDataSets(std::span<const std::uint8_t>(bytes), nowOle());
    if (result.outcome != logger::DecodeOutcome::Ok) {
        err << "meterctl: " << path << " does not hold data sets: " << result.detail << "\n";
        return std::nullopt;
    }
    return std::move(result.table);
}

} // namespace cli
