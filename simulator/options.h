#pragma once
// metersim's command line, parsed into plain settings the virtual meters take.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sim {

enum class Family { Rtd, Thermocouple };

// A reading that goes in a straight line from `from` to `to` (in °C) in
// `seconds`, back to `from` in as many, and so on: it crosses every value
// between them at known times.
struct Ramp {
    double from = 0.0;
    double to = 0.0;
    double seconds = 1.0;
};

struct Options {
    Family family = Family::Rtd;
    int model = 0;

    // both families
    std::uint32_t seed = 1;
    std::optional<std::vector<std::uint8_t>> idReply;   // --id-reply HEX
    bool noId = false;
    double garbage = 0.0;     // probability per frame
    double badEnd = 0.0;      // probability per frame
    bool split = false;
    std::optional<double> silentAfter;                      // seconds
    std::optional<std::pair<double, double>> silentFor;     // [from, to) seconds
    std::optional<Ramp> ramp;                               // the (main) reading instead of the wave
    bool lineRate = true;
    std::optional<double> runSeconds;                       // --seconds
    std::string linkPath;
    std::string logPath;

    // RTD
    double frameInterval = 1.0;   // seconds
    bool open = false;
    bool overrange = false;
    bool negativeOverrange = false;
    bool recording = false;
    bool lowBattery = false;
    bool autoOff = false;
    std::string memoryPath;                 // empty: the built-in image
    std::vector<std::uint8_t> memory;       // filled by the caller from memoryPath
    std::set<int> badSumBlocks;
    std::set<int> dropBlocks;

    // thermocouple
    bool t1Overload = false;
    bool t2Overload = false;
    bool typeJ = false;
    bool wholeDegrees = false;
    std::optional<Ramp> t2Ramp;                             // the sub reading of 521 and 523

    // Time of day shown by the RTD clock digits at switch-on, seconds after midnight.
    int clockStartSeconds = 12 * 3600;
};

struct ParseResult {
    std::optional<Options> options;   // empty on an error or --help
    std::string error;                // usage error text
    bool help = false;
};

// args excludes the program name.
ParseResult parseArguments(const std::vector<std::string>& args);
std::string usageText();

// Reads a --memory file: at most 65,536 bytes, padded with 0xFF.
bool loadMemoryImage(const std::string& path, std::vector<std::uint8_t>& image, std::string& error);

} // namespace sim
