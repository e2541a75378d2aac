#pragma once
// meterctl's subcommands register themselves here, so the dispatcher and
// --help list exactly the commands that are linked in.

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace cli {

// Exit codes shared by every subcommand.
enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

using Args = std::vector<std::string>;

struct Command {
    std::string name;
    std::string usage;    // e.g. "sets FILE.rec"
    std::string summary;  // one line for --help
    // args excludes the subcommand's name.  Returns an ExitCode.
    std::function<int(const Args& args, std::ostream& out, std::ostream& err)> run;
};

// A byte-capture decoder for `meterctl decode --family F`.
struct Decoder {
    std::string family;   // "rtd" or "tc"
    // model is 0 when --model was not given.
    std::function<int(const std::vector<unsigned char>& bytes, int model, std::ostream& out, std::ostream& err)> run;
};

std::map<std::string, Command>& commands();
std::map<std::string, Decoder>& decoders();

struct RegisterCommand {
    explicit RegisterCommand(Command c) { auto n = c.name; commands().emplace(std::move(n), std::move(c)); }
};
struct RegisterDecoder {
    explicit RegisterDecoder(Decoder d) { auto f = d.family; decoders().emplace(std::move(f), std::move(d)); }
};

// Small argument helpers for subcommands.
// Takes "--name VALUE" out of args; returns false (and reports on err) when the value is missing.
bool takeOption(Args& args, const std::string& name, std::string& value, std::ostream& err);
// Takes a bare "--name" flag out of args.
bool takeFlag(Args& args, const std::string& name);
// Reports options that no subcommand took, as a usage error.
bool rejectLeftovers(const Args& args, const std::string& usage, std::ostream& err);
// Reads a whole file (or standard input for "-") into bytes, with a size cap.
bool readAllBytes(const std::string& path, std::vector<unsigned char>& bytes, std::ostream& err,
                  std::size_t cap = 64u * 1024u * 1024u);

} // namespace cli
