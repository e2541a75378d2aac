// meterctl export: the readings of one data set of a collection file (.rec).
#include "cli/command.h"
#include "cli/collection_input.h"
#include "meter_logger/datasets.h"
#include "tools_common/parse_integer.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <iostream>
#include <sstream>

namespace {

const char* const kUsage = "export FILE.rec --set N [-o FILE]";
// Rows are numbered from 1; the date and time columns are empty when a reading's time has no civil
// date.
void writeReadings(const logger::DataSetTable& table, int index, std::ostream& out)
{
    // The ISO format's decimal separator is passed to readings, so the value text follows it.
    const logger::DateTimeFormat iso = logger::IsoDateTimeFormat();
    // index is 0-based and must lie within the table; runExport checks it against count first.
    const char unit = table.sets()[static_cast<std::size_t>(index)].unitLetter;
    out << "no,date,time,value,unit\n";
    int number = 0;
    for (const logger::LoggedReading& reading : table.readings(index, iso.decimalSeparator)) {
        const auto civil = logger::CivilFromOle(reading.time);
        out << ++number << ',' << (civil ? iso.shortDate(*civil) : std::string()) << ','
            << (civil ? iso.longTime(*civil) : std::string()) << ',' << reading.text << ',' << unit << '\n';
    }
}

// Written beside the target and renamed over it only once complete.
bool writeFile(const std::string& path, const std::string& text, std::ostream& err)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        err << "meterctl: cannot write " << path << ": " << file.errorString().toStdString() << "\n";
        return false;
    }
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.commit()) {
        err << "meterctl: cannot write " << path << ": " << file.errorString().toStdString() << "\n";
        return false;
    }
    return true;
}

int runExport(cli::Args args, std::ostream& out, std::ostream& err)
{
    std::string setText;
    std::string outPath;
    if (!cli::takeOption(args, "--set", setText, err) || !cli::takeOption(args, "-o", outPath, err))
        return cli::ExitUsage;
    // An empty or unparsable --set, or one outside 1 to 4000, fails with the usage.
    const auto setNumber = tools::parseInteger<int>(setText, 1, 4000, tools::Sign::None);
    if (!setNumber) {
        err << "meterctl: export needs --set N with N from 1 to 4000\nusage: meterctl " << kUsage << "\n";
        return cli::ExitUsage;
    }
    // The file must be the first remaining argument; one starting with "--" is an unknown option,
    // not a file.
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
    // A set number above the count is a failure, not a usage error: with 3 sets, --set 4 reports
    // "has 3 data sets, no set 4".
    if (*setNumber > table->count()) {
        err << "meterctl: " << path << " has " << table->count() << " data set"
            << (table->count() == 1 ? "" : "s") << ", no set " << *setNumber << "\n";
        return cli::ExitFailure;
    }
    const int index = *setNumber - 1;
    if (outPath.empty()) {
        writeReadings(*table, index, out);
        // The stream's state after writing tells whether standard output took every line.
        return out ? cli::ExitOk : cli::ExitFailure;
    }
    // With -o the CSV is built in memory first, so writeFile can write and commit it in one go.
    std::ostringstream text;
    writeReadings(*table, index, text);
    return writeFile(outPath, text.str(), err) ? cli::ExitOk : cli::ExitFailure;
}

const cli::RegisterCommand registration{cli::Command{
    "export", kUsage, "write the readings of one data set of a data set collection file as CSV",
    [](const cli::Args& args, std::ostream& out, std::ostream& err) { return runExport(args, out, err); }}};

} // namespace
