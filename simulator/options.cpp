/*
 * Turns metersim's argument list into an Options value and builds the usage text, both from the
 * one table kOptions. Each row names an option, its family, how its argument shows in the usage
 * text, and where the argument goes: a pointer to an Options member, wrapped in one of the
 * Argument kinds. parseArguments finds a row by name, and std::visit picks the store overload for
 * that kind, which parses the text and writes the member. Limits tied to a model are checked only
 * after the whole line is read. loadMemoryImage separately reads the file that --memory names.
 */
#include "simulator/options.h"

#include "simulator/wire.h"
#include "tools_common/parse_integer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>
#include <variant>

namespace sim {

namespace {

// Accepts the text only when all of it is one finite number within [min, max]. The classic locale
// keeps '.' as the decimal point whatever the process locale is. On failure, value is left as it
// was. Example: "1.5x" stops reading at 'x', eof is not reached, and the parse fails.
bool parseDouble(const std::string& text, double min, double max, double& value)
{
    if (text.empty())
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    if (!in || !in.eof() || !std::isfinite(v) || v < min || v > max)
        return false;
    value = v;
    return true;
}

// Spaces, colons and hyphens are dropped first, so "35:39:30:31" and "35393031" both give four
// bytes. What remains must be an even count of 2 to 128 hex digits, read two at a time.
bool parseHex(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '-')
            continue;
        digits.push_back(c);
    }
    if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 2 * 64)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const auto byte = tools::parseInteger<std::uint8_t>(std::string_view(digits).substr(i, 2), 0, 0xFF,
                                                            tools::Sign::None, 16);
        if (!byte)
            return false;
        bytes.push_back(*byte);
    }
    return true;
}

// Adds each comma-separated block number (0 to wire::kBlockCount - 1) to the set, so "3,17"
// inserts 3 and 17. A repeated number is kept once, and numbers already in the set stay.
bool parseBlockList(const std::string& text, std::set<int>& blocks)
{
    std::size_t start = 0;
    // The <= runs the loop once more when start has reached the end, as after a trailing comma, so
    // that empty last item is parsed too.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto block = tools::parseInteger<int>(item, 0, static_cast<int>(wire::kBlockCount) - 1, tools::Sign::None);
        if (!block)
            return false;
        blocks.insert(*block);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// ---- what an option's argument is and where it goes ----

// No argument: the field takes `value`.
struct Flag {
    bool Options::*to;
    bool value;
};
// An integer argument for a T member, accepted only within [min, max].
template <typename T>
struct Whole {
    T Options::*to;
    T min, max;
};
// T is double or std::optional<double>.
template <typename T>
struct Number {
    T Options::*to;
    double min, max;
};
// Any text but the empty one.
struct Text {
    std::string Options::*to;
};
struct HexBytes {
    std::optional<std::vector<std::uint8_t>> Options::*to;
};
// Added to what earlier uses of the option gave.
struct BlockList {
    std::set<int> Options::*to;
};
// "A:B", min <= A <= B <= max.
struct Span {
    std::optional<std::pair<double, double>> Options::*to;
    double min, max;
};

// "A:B:S", min <= A, B <= max, 0 < S.
struct RampArgument {
    std::optional<Ramp> Options::*to;
    double min, max;
};

using Argument = std::variant<Flag, Whole<int>, Whole<std::uint32_t>, Number<double>, Number<std::optional<double>>,
                              Text, HexBytes, BlockList, Span, RampArgument>;

// Where an option shows in the usage text.
enum class Place { Synopsis, SameLine, NextLine };

// The designated initializers in kOptions leave unused fields at their defaults. A row with an
// empty needsModel fits every model of its family, and an empty usage adds nothing after the name.
struct OptionRow {
    std::string_view name{};
    std::optional<Family> family{};   // empty: both families
    Argument argument{};
    std::string_view needs{};         // the argument it wants, for "NAME needs ..."
    std::string_view usage{};         // shown after the name in the usage text
    Place place = Place::SameLine;
    std::array<int, 2> models{};      // when needsModel is set: the only models it fits
    std::string_view needsModel{};
};

// Shared by the table row and by the check that --model was given, so both use the same spelling.
constexpr std::string_view kModel = "--model";
constexpr auto kRtd = Family::Rtd;
constexpr auto kTc = Family::Thermocouple;
constexpr std::string_view kSeconds = "a number of seconds";
constexpr std::string_view kFileName = "a file name";
constexpr std::string_view kProbability = "a probability from 0 to 1";
constexpr std::string_view kRamp = "A:B:S, degrees C from -200 to 1370 and seconds above 0";
constexpr std::string_view kBlocks = "block numbers 0..1023, comma separated";

// In the order of the usage text.
constexpr OptionRow kOptions[] = {
    {.name = kModel, .argument = Whole<int>{&Options::model, 0, 9999}, .needs = "a model number", .usage = "N",
     .place = Place::Synopsis},
    // both families
    {.name = "--seconds", .argument = Number<std::optional<double>>{&Options::runSeconds, 0.0, 1e7}, .needs = kSeconds,
     .usage = "S"},
    {.name = "--link", .argument = Text{&Options::linkPath}, .needs = "a path", .usage = "PATH"},
    {.name = "--log", .argument = Text{&Options::logPath}, .needs = kFileName, .usage = "FILE"},
    {.name = "--no-line-rate", .argument = Flag{&Options::lineRate, false}},
    {.name = "--seed", .argument = Whole<std::uint32_t>{&Options::seed, 0, 0xFFFFFFFF}, .needs = "a whole number",
     .usage = "N"},
    {.name = "--id-reply", .argument = HexBytes{&Options::idReply}, .needs = "1 to 64 bytes in hex (e.g. 35393031)",
     .usage = "HEX", .place = Place::NextLine},
    {.name = "--no-id", .argument = Flag{&Options::noId, true}},
    {.name = "--garbage", .argument = Number<double>{&Options::garbage, 0.0, 1.0}, .needs = kProbability, .usage = "P"},
    {.name = "--bad-end", .argument = Number<double>{&Options::badEnd, 0.0, 1.0}, .needs = kProbability, .usage = "P"},
    {.name = "--split", .argument = Flag{&Options::split, true}},
    {.name = "--silent-after", .argument = Number<std::optional<double>>{&Options::silentAfter, 0.0, 1e7},
     .needs = kSeconds, .usage = "S", .place = Place::NextLine},
    {.name = "--silent-for", .argument = Span{&Options::silentFor, 0.0, 1e7}, .needs = "a span A:B in seconds, A <= B",
     .usage = "A:B"},
    {.name = "--ramp", .argument = RampArgument{&Options::ramp, -200.0, 1370.0}, .needs = kRamp, .usage = "A:B:S",
     .place = Place::NextLine},
    // RTD
    {.name = "--frame-interval", .family = kRtd, .argument = Number<double>{&Options::frameInterval, 0.01, 3600.0},
     .needs = "a number of seconds from 0.01 to 3600", .usage = "S"},
    {.name = "--open", .family = kRtd, .argument = Flag{&Options::open, true}},
    {.name = "--overrange", .family = kRtd, .argument = Flag{&Options::overrange, true}},
    {.name = "--negative-overrange", .family = kRtd, .argument = Flag{&Options::negativeOverrange, true}},
    {.name = "--recording", .family = kRtd, .argument = Flag{&Options::recording, true}, .place = Place::NextLine},
    {.name = "--low-battery", .family = kRtd, .argument = Flag{&Options::lowBattery, true}},
    {.name = "--auto-off", .family = kRtd, .argument = Flag{&Options::autoOff, true}},
    {.name = "--memory", .family = kRtd, .argument = Text{&Options::memoryPath}, .needs = kFileName, .usage = "FILE"},
    {.name = "--bad-sum", .family = kRtd, .argument = BlockList{&Options::badSumBlocks}, .needs = kBlocks,
     .usage = "LIST", .place = Place::NextLine},
    {.name = "--drop", .family = kRtd, .argument = BlockList{&Options::dropBlocks}, .needs = kBlocks, .usage = "LIST"},
    // thermocouple
    {.name = "--t1-overload", .family = kTc, .argument = Flag{&Options::t1Overload, true}},
    {.name = "--t2-overload", .family = kTc, .argument = Flag{&Options::t2Overload, true}, .models = {521, 523},
     .needsModel = "a two-channel model (521 or 523)"},
    {.name = "--type-j", .family = kTc, .argument = Flag{&Options::typeJ, true}, .models = {522, 523},
     .needsModel = "a K/J model (522 or 523)"},
    {.name = "--whole-degrees", .family = kTc, .argument = Flag{&Options::wholeDegrees, true}},
    {.name = "--t2-ramp", .family = kTc, .argument = RampArgument{&Options::t2Ramp, -200.0, 1370.0}, .needs = kRamp,
     .usage = "A:B:S", .place = Place::NextLine, .models = {521, 523},
     .needsModel = "a two-channel model (521 or 523)"},
};

// The row with no family heads the usage line of the shared options. It is skipped when the first
// argument is matched, so only "rtd" and "tc" select a family.
struct FamilyRow {
    std::optional<Family> family{};   // empty: the options of both
    std::string_view name{};
    std::string_view usageHeading{};
    std::string_view usageNote{};     // after the family's last option
};

constexpr FamilyRow kFamilies[] = {
    {.usageHeading = "both:"},
    {.family = kRtd, .name = "rtd", .usageHeading = "rtd (590, 589):",
     .usageNote = "   (LIST: block numbers, comma separated)"},
    {.family = kTc, .name = "tc", .usageHeading = "tc (520..523):"},
};

// Searches in table order; all names in kOptions differ, so the first match is the only one.
// Returns nullptr for an unknown option.
const OptionRow* findOption(std::string_view name)
{
    for (const OptionRow& row : kOptions)
        if (row.name == name)
            return &row;
    return nullptr;
}

std::string familyName(Family family)
{
    for (const FamilyRow& row : kFamilies)
        if (row.family == family)
            return std::string(row.name);
    return {};
}

// Each puts the argument's value where the row says; false when the text does not fit.
bool store(const Flag& a, const std::string&, Options& o)
{
    // The text is ignored; parseArguments passes an empty string for flags.
    o.*a.to = a.value;
    return true;
}

template <typename T>
bool store(const Whole<T>& a, const std::string& text, Options& o)
{
    const auto v = tools::parseInteger<T>(text, a.min, a.max, tools::Sign::None);
    if (v)
        o.*a.to = *v;
    return v.has_value();
}

// Assigning the double engages the optional in the Number<std::optional<double>> rows, so a given
// --seconds or --silent-after differs from the empty default.
template <typename T>
bool store(const Number<T>& a, const std::string& text, Options& o)
{
    double v = 0;
    if (!parseDouble(text, a.min, a.max, v))
        return false;
    o.*a.to = v;
    return true;
}

// The text is stored before the emptiness check. An empty argument still makes parseArguments
// fail, and the Options it went into is then thrown away.
bool store(const Text& a, const std::string& text, Options& o)
{
    o.*a.to = text;
    return !text.empty();
}

bool store(const HexBytes& a, const std::string& text, Options& o)
{
    std::vector<std::uint8_t> bytes;
    if (!parseHex(text, bytes))
        return false;
    o.*a.to = std::move(bytes);
    return true;
}

// Writes straight into the member set, so --bad-sum 1,2 --bad-sum 7 gives {1, 2, 7}.
bool store(const BlockList& a, const std::string& text, Options& o)
{
    return parseBlockList(text, o.*a.to);
}

// Splits at the first two colons: "20:80:60" gives from 20, to 80 and 60 seconds. The two ends
// must lie in the row's [min, max], and the seconds in (0, 1e7]. Text after a third colon makes
// the last parse fail. Without a first colon, second is npos as well, and the argument is refused
// before any substr runs.
bool store(const RampArgument& a, const std::string& text, Options& o)
{
    const auto first = text.find(':');
    const auto second = first == std::string::npos ? first : text.find(':', first + 1);
    Ramp ramp;
    if (second == std::string::npos || !parseDouble(text.substr(0, first), a.min, a.max, ramp.from)
        || !parseDouble(text.substr(first + 1, second - first - 1), a.min, a.max, ramp.to)
        || !parseDouble(text.substr(second + 1), 0.0, 1e7, ramp.seconds) || ramp.seconds <= 0.0)
        return false;
    o.*a.to = ramp;
    return true;
}

// One colon splits A from B. Both must be within [min, max] with A <= B, so "5:10" passes and
// "10:5" fails. A second colon stays in B's text and makes that parse fail.
bool store(const Span& a, const std::string& text, Options& o)
{
    const auto colon = text.find(':');
    double from = 0, to = 0;
    if (colon == std::string::npos || !parseDouble(text.substr(0, colon), a.min, a.max, from)
        || !parseDouble(text.substr(colon + 1), a.min, a.max, to) || to < from)
        return false;
    o.*a.to = std::make_pair(from, to);
    return true;
}

// Example: "--model N"; a flag gives just its name.
std::string nameAndUsage(const OptionRow& row)
{
    std::string text(row.name);
    if (!row.usage.empty())
        text.append(" ").append(row.usage);
    return text;
}

} // namespace

// Builds the synopsis from the Synopsis rows, then one line for each kFamilies row listing that
// family's options in table order. Rows with no family match the first, family-less row, because
// two empty optionals compare equal. Options are joined by two spaces, and a NextLine option
// starts a new line indented by eight spaces.
std::string usageText()
{
    std::string text = "usage: metersim rtd|tc";
    for (const OptionRow& row : kOptions)
        if (row.place == Place::Synopsis)
            text += " " + nameAndUsage(row);
    text += " [options]\n";
    for (const FamilyRow& family : kFamilies) {
        text.append("  ").append(family.usageHeading).append(" ");
        bool first = true;
        for (const OptionRow& row : kOptions) {
            if (row.place == Place::Synopsis || row.family != family.family)
                continue;
            if (!first)
                text += row.place == Place::NextLine ? "\n        " : "  ";
            text += nameAndUsage(row);
            first = false;
        }
        text.append(family.usageNote).append("\n");
    }
    return text;
}

// The first argument must be a family. Each later word is an option name, followed by one argument
// unless the row is a Flag; the next word is taken as that argument even if it looks like an
// option. A later use of an option overwrites an earlier one, except for BlockList, which adds to
// it.
ParseResult parseArguments(const std::vector<std::string>& args)
{
    ParseResult result;
    // Every error path clears options and returns a copy of result with the message, so a failed
    // parse never carries options.
    auto fail = [&result](const std::string& message) {
        result.options.reset();
        result.error = message;
        return result;
    };
    if (args.empty())
        return fail("metersim needs a family, rtd or tc");
    // Checked before the family, so "metersim bogus --help" still prints the usage; only an empty
    // list fails first.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        }
    }
    const auto family = std::find_if(std::begin(kFamilies), std::end(kFamilies),
                                     [&](const FamilyRow& row) { return row.family && row.name == args[0]; });
    if (family == std::end(kFamilies))
        return fail("unknown family '" + args[0] + "' (rtd or tc)");
    Options o;
    o.family = *family->family;

    // The string_views point into kOptions, which lives as long as the program.
    std::set<std::string_view> given;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionRow* row = findOption(a);
        if (!row)
            return fail("unknown option '" + a + "'");
        // Refused before its argument is looked at.
        if (row->family && *row->family != o.family)
            return fail(a + " is an option of the " + familyName(*row->family) + " family");
        given.insert(row->name);
        std::string value;
        if (!std::holds_alternative<Flag>(row->argument)) {
            if (i + 1 >= args.size())
                return fail(a + " needs " + std::string(row->needs));
            value = args[++i];
        }
        if (!std::visit([&](const auto& argument) { return store(argument, value, o); }, row->argument))
            return fail(a + " needs " + std::string(row->needs));
    }
    // Checked through given rather than the default 0, so the message asks for --model instead of
    // listing the family's models.
    if (!given.contains(kModel))
        return fail("metersim needs --model N");
    const bool rtd = o.family == kRtd;
    if (rtd && o.model != 590 && o.model != 589)
        return fail("the rtd family has the models 590 and 589");
    if (!rtd && (o.model < 520 || o.model > 523))
        return fail("the tc family has the models 520 to 523");
    // Checked after the loop, so such an option may come before --model. Example: "tc --model 520
    // --t2-ramp 0:100:10" fails, because 520 is not in {521, 523}.
    for (const OptionRow& row : kOptions) {
        if (!row.needsModel.empty() && given.contains(row.name)
            && std::find(row.models.begin(), row.models.end(), o.model) == row.models.end())
            return fail(std::string(row.name) + " needs " + std::string(row.needsModel));
    }
    result.options = o;
    return result;
}

// Reads the file in 4096-byte chunks and refuses it as soon as the total would pass
// wire::kMemorySize. It then pads the bytes with 0xFF up to exactly kMemorySize; image is written
// only on success.
bool loadMemoryImage(const std::string& path, std::vector<std::uint8_t>& image, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open memory image " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(wire::kMemorySize);
    char buffer[4096];
    // The last, short read sets eof but leaves its bytes counted in gcount, so they are still
    // appended. bad() afterwards tells a read error apart from the normal end of file.
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (bytes.size() + got > wire::kMemorySize) {
            error = "memory image " + path + " is larger than 65536 bytes";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (in.bad()) {
        error = "cannot read memory image " + path;
        return false;
    }
    bytes.resize(wire::kMemorySize, 0xFF);
    image = std::move(bytes);
    return true;
}

} // namespace sim
