// meterctl decode: cuts a raw capture into frames with the programs' assembler.
#include "cli/command.h"
#include "tools_common/parse_integer.h"

#include <optional>
#include <ostream>

namespace {

const char* const kUsage = "decode --family rtd|tc [--model N] [FILE|-]";

int runDecode(cli::Args args, std::ostream& out, std::ostream& err)
{
    std::string family;
    std::string modelText;
    // Both options are removed from args before the file argument is looked for, so they may come
    // in any order.
    if (!cli::takeOption(args, "--family", family, err) || !cli::takeOption(args, "--model", modelText, err))
        return cli::ExitUsage;
    const auto decoder = cli::decoders().find(family);
    // An unknown or missing family lists every registered decoder name in the message.
    if (decoder == cli::decoders().end()) {
        err << "meterctl: decode needs --family";
        for (const auto& [name, d] : cli::decoders())
            err << " " << name;
        err << "\n";
        return cli::ExitUsage;
    }
    // 0: no --model
    const auto model = modelText.empty() ? std::optional<int>(0)
                                         : tools::parseInteger<int>(modelText, 1, 9999, tools::Sign::None);
    // A --model outside 1 to 9999, or one with a sign, fails here; without --model the decoder
    // gets 0.
    if (!model) {
        err << "meterctl: --model needs a model number\n";
        return cli::ExitUsage;
    }
    std::string path = "-";
    // The first remaining argument is taken as the file when it is "-" or does not start with
    // "--"; otherwise input stays "-", and a leftover option is rejected below.
    if (!args.empty() && (args.front() == "-" || args.front().rfind("--", 0) != 0)) {
        path = args.front();
        args.erase(args.begin());
    }
    if (!cli::rejectLeftovers(args, kUsage, err))
        return cli::ExitUsage;
    std::vector<unsigned char> bytes;
    if (!cli::readAllBytes(path, bytes, err))
        return cli::ExitFailure;
    return decoder->second.run(bytes, *model, out, err);
}

const cli::RegisterCommand registration{cli::Command{
    "decode", kUsage, "print one CSV line per frame that the programs' frame assembler accepts in a raw byte capture",
    [](const cli::Args& args, std::ostream& out, std::ostream& err) { return runDecode(args, out, err); }}};

} // namespace
