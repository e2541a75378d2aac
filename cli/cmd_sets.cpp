// meterctl sets: the data sets of a collection file (.rec).
#include "cli/command.h"
#include "cli/collection_input.h"
#include "meter_logger/datasets.h"

#include <ostream>

namespace {

const char* const kUsage = "sets FILE.rec";

int runSets(cli::Args args, std::ostream& out, std::ostream& err)
{
    // The file path must come first. An argument starting with "--" is refused so an option is not
    // read as the file name.
    if (args.empty() || args.front().rfind("--", 0) == 0) {
        err << "usage: meterctl " << kUsage << "\n";
        return cli::ExitUsage;
    }
    const std::string path = args.front();
    args.erase(args.begin());
    if (!cli::rejectLeftovers(args, kUsage, err))
        return cli::ExitUsage;
    const auto table = cli::readCollection(path, err);
    if (!table)
        return cli::ExitFailure;
    out << "set,date,time,rate,count,unit\n";
    // The unit column is taken from table->sets() at the same index as each text row, so the two
    // lists are walked in step.
    const auto rows = logger::DataSetListTexts(*table, logger::IsoDateTimeFormat());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        out << row.number << ',' << row.date << ',' << row.time << ',' << row.rate << ',' << row.count << ','
            << table->sets()[i].unitLetter << '\n';
    }
    // Failure is reported only when writing to out failed.
    return out ? cli::ExitOk : cli::ExitFailure;
}

const cli::RegisterCommand registration{cli::Command{
    "sets", kUsage, "list the data sets of a data set collection file",
    [](const cli::Args& args, std::ostream& out, std::ostream& err) { return runSets(args, out, err); }}};

} // namespace
