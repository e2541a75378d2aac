#include "simulator/options.h"

#include "simulator/wire.h"
#include "tools_common/parse_integer.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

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

bool parseBlockList(const std::string& text, std::set<int>& blocks)
{
    std::size_t start = 0;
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

} // namespace

std::string usageText()
{
    return "usage: metersim rtd|tc --model N [options]\n"
           "  both: --seconds S  --link PATH  --log FILE  --no-line-rate  --seed N\n"
           "        --id-reply HEX  --no-id  --garbage P  --bad-end P  --split\n"
           "        --silent-after S  --silent-for A:B\n"
           "  rtd (590, 589): --frame-interval S  --open  --overrange  --negative-overrange\n"
           "        --recording  --low-battery  --auto-off  --memory FILE\n"
           "        --bad-sum LIST  --drop LIST   (LIST: block numbers, comma separated)\n"
           "  tc (520..523): --t1-overload  --t2-overload  --type-j  --whole-degrees\n";
}

ParseResult parseArguments(const std::vector<std::string>& args)
{
    ParseResult result;
    auto fail = [&result](const std::string& message) {
        result.options.reset();
        result.error = message;
        return result;
    };
    if (args.empty())
        return fail("metersim needs a family, rtd or tc");
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        }
    }
    Options o;
    if (args[0] == "rtd")
        o.family = Family::Rtd;
    else if (args[0] == "tc")
        o.family = Family::Thermocouple;
    else
        return fail("unknown family '" + args[0] + "' (rtd or tc)");
    const bool rtd = o.family == Family::Rtd;

    bool haveModel = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        auto needs = [&](const std::string& what) { return fail(a + " needs " + what); };
        auto rtdOnly = [&] { return fail(a + " is an option of the rtd family"); };
        auto tcOnly = [&] { return fail(a + " is an option of the tc family"); };

        if (a == "--model") {
            std::optional<int> model;
            if (!value(v) || !(model = tools::parseInteger<int>(v, 0, 9999, tools::Sign::None)))
                return needs("a model number");
            o.model = *model;
            haveModel = true;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !parseDouble(v, 0.0, 1e7, s))
                return needs("a number of seconds");
            o.runSeconds = s;
        } else if (a == "--link") {
            if (!value(o.linkPath) || o.linkPath.empty())
                return needs("a path");
        } else if (a == "--log") {
            if (!value(o.logPath) || o.logPath.empty())
                return needs("a file name");
        } else if (a == "--no-line-rate") {
            o.lineRate = false;
        } else if (a == "--seed") {
            std::optional<std::uint32_t> seed;
            if (!value(v) || !(seed = tools::parseInteger<std::uint32_t>(v, 0, 0xFFFFFFFF, tools::Sign::None)))
                return needs("a whole number");
            o.seed = *seed;
        } else if (a == "--id-reply") {
            std::vector<std::uint8_t> bytes;
            if (!value(v) || !parseHex(v, bytes))
                return needs("1 to 64 bytes in hex (e.g. 35393031)");
            o.idReply = bytes;
        } else if (a == "--no-id") {
            o.noId = true;
        } else if (a == "--garbage" || a == "--bad-end") {
            double p = 0;
            if (!value(v) || !parseDouble(v, 0.0, 1.0, p))
                return needs("a probability from 0 to 1");
            (a == "--garbage" ? o.garbage : o.badEnd) = p;
        } else if (a == "--split") {
            o.split = true;
        } else if (a == "--silent-after") {
            double s = 0;
            if (!value(v) || !parseDouble(v, 0.0, 1e7, s))
                return needs("a number of seconds");
            o.silentAfter = s;
        } else if (a == "--silent-for") {
            const auto colon = value(v) ? v.find(':') : std::string::npos;
            double from = 0, to = 0;
            if (colon == std::string::npos || !parseDouble(v.substr(0, colon), 0.0, 1e7, from)
                || !parseDouble(v.substr(colon + 1), 0.0, 1e7, to) || to < from)
                return needs("a span A:B in seconds, A <= B");
            o.silentFor = std::make_pair(from, to);
        } else if (a == "--frame-interval") {
            if (!rtd)
                return rtdOnly();
            double s = 0;
            if (!value(v) || !parseDouble(v, 0.01, 3600.0, s))
                return needs("a number of seconds from 0.01 to 3600");
            o.frameInterval = s;
        } else if (a == "--open" || a == "--overrange" || a == "--negative-overrange" || a == "--recording"
                   || a == "--low-battery" || a == "--auto-off") {
            if (!rtd)
                return rtdOnly();
            if (a == "--open")
                o.open = true;
            else if (a == "--overrange")
                o.overrange = true;
            else if (a == "--negative-overrange")
                o.negativeOverrange = true;
            else if (a == "--recording")
                o.recording = true;
            else if (a == "--low-battery")
                o.lowBattery = true;
            else
                o.autoOff = true;
        } else if (a == "--memory") {
            if (!rtd)
                return rtdOnly();
            if (!value(o.memoryPath) || o.memoryPath.empty())
                return needs("a file name");
        } else if (a == "--bad-sum" || a == "--drop") {
            if (!rtd)
                return rtdOnly();
            if (!value(v) || !parseBlockList(v, a == "--bad-sum" ? o.badSumBlocks : o.dropBlocks))
                return needs("block numbers 0..1023, comma separated");
        } else if (a == "--t1-overload" || a == "--t2-overload" || a == "--type-j" || a == "--whole-degrees") {
            if (rtd)
                return tcOnly();
            if (a == "--t1-overload")
                o.t1Overload = true;
            else if (a == "--t2-overload")
                o.t2Overload = true;
            else if (a == "--type-j")
                o.typeJ = true;
            else
                o.wholeDegrees = true;
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    if (!haveModel)
        return fail("metersim needs --model N");
    if (rtd && o.model != 590 && o.model != 589)
        return fail("the rtd family has the models 590 and 589");
    if (!rtd && (o.model < 520 || o.model > 523))
        return fail("the tc family has the models 520 to 523");
    if (o.typeJ && o.model != 522 && o.model != 523)
        return fail("--type-j needs a K/J model (522 or 523)");
    if (o.t2Overload && o.model != 521 && o.model != 523)
        return fail("--t2-overload needs a two-channel model (521 or 523)");
    result.options = o;
    return result;
}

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
