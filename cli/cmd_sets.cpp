// meterctl sets: the data sets of a collection file (.rec).
#include "cli/command.h"
#include "meter_logger/datasets.h"

#include <QDate>
#include <QDateTime>

#include <ostream>

namespace {

const char* const kUsage = "sets FILE.rec";
constexpr std::size_t kFileCap = 16u * 1024u * 1024u;

double nowOle()
{
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(now.date().toJulianDay() - QDate(1899, 12, 30).toJulianDay())
           + now.time().msecsSinceStartOfDay() / 86'400'000.0;
}

int runSets(cli::Args args, std::ostream& out, std::ostream& err)
{
    if (args.empty() || args.front().rfind("--", 0) == 0) {
        err << "usage: meterctl " << kUsage << "\n";
        return cli::ExitUsage;
    }
    const std::string path = args.front();
    args.erase(args.begin());
    if (!cli::rejectLeftovers(args, kUsage, err))
        return cli::ExitUsage;
    std::vector<unsigned char> bytes;
    if (!cli::readAllBytes(path, bytes, err, kFileCap))
        return cli::ExitFailure;
    const logger::DataSetDecodeResult result = logger::DecodeDataSets(std::span<const std::uint8_t>(bytes), nowOle());
    if (result.outcome != logger::DecodeOutcome::Ok) {
        err << "meterctl: " << path << " does not hold data sets: " << result.detail << "\n";
        return cli::ExitFailure;
    }
    out << "set,date,time,rate,count,unit\n";
    const auto rows = logger::DataSetListTexts(result.table, logger::IsoDateTimeFormat());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        out << row.number << ',' << row.date << ',' << row.time << ',' << row.rate << ',' << row.count << ','
            << result.table.sets()[i].unitLetter << '\n';
    }
    return out ? cli::ExitOk : cli::ExitFailure;
}

const cli::RegisterCommand registration{cli::Command{
    "sets", kUsage, "list the data sets of a data set collection file",
    [](const cli::Args& args, std::ostream& out, std::ostream& err) { return runSets(args, out, err); }}};

} // namespace
