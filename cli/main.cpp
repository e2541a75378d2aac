// meterctl: the headless client of the two meter families.
#include "cli/command.h"

#include <QCoreApplication>

#include <clocale>
#include <iostream>

namespace {

// help2man takes the "Usage:" line for the manual page's synopsis.
void printHelp(std::ostream& out)
{
    out << "Usage: meterctl COMMAND [OPTIONS]\n\nCommands:\n";
    for (const auto& [name, command] : cli::commands())
        out << "  " << command.usage << "\n      " << command.summary << "\n";
    out << "\nOutput is CSV with a header line.  Exit codes: 0 success, 1 failure, 2 usage.\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // QCoreApplication took the user's locale for the C library too; the
    // output is CSV with '.' whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("meterctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(METER_VERSION));

    cli::Args args(argv + 1, argv + argc);
    if (args.empty()) {
        printHelp(std::cerr);
        return cli::ExitUsage;
    }
    const std::string name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(std::cout);
        return cli::ExitOk;
    }
    if (name == "--version") {
        std::cout << "meterctl " << METER_VERSION << "\n";
        return cli::ExitOk;
    }
    const auto it = cli::commands().find(name);
    if (it == cli::commands().end()) {
        std::cerr << "meterctl: unknown command '" << name << "'\n";
        printHelp(std::cerr);
        return cli::ExitUsage;
    }
    args.erase(args.begin());
    if (cli::takeFlag(args, "--help") || cli::takeFlag(args, "-h")) {
        std::cout << "usage: meterctl " << it->second.usage << "\n" << it->second.summary << "\n";
        return cli::ExitOk;
    }
    return it->second.run(args, std::cout, std::cerr);
}
