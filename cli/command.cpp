/*
 * Holds the command and decoder registries, the argument helpers subcommands use, and a capped
 * whole-input reader. The registries are function-local statics, so registration objects in other
 * files can fill them during static initialisation in any order. A subcommand takes its options
 * and flags out of the argument list, then calls rejectLeftovers so that anything not consumed
 * becomes a usage error.
 */
#include "cli/command.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

namespace cli {

std::map<std::string, Command>& commands()
{
    static std::map<std::string, Command> table;
    return table;
}

std::map<std::string, Decoder>& decoders()
{
    static std::map<std::string, Decoder> table;
    return table;
}

bool takeOption(Args& args, const std::string& name, std::string& value, std::ostream& err)
{
    // Only the first match is taken, as "--name value" or "--name=value". For example,
    // {"--port","/dev/x"} gives "/dev/x" and leaves args empty. An absent option leaves value
    // untouched and returns true.
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == name) {
            // A name at the end of the list, with no value after it, is the only failing case.
            if (std::next(it) == args.end()) {
                err << "meterctl: " << name << " needs a value\n";
                return false;
            }
            value = *std::next(it);
            args.erase(it, std::next(it, 2));
            return true;
        }
        if (it->rfind(name + "=", 0) == 0) {
            value = it->substr(name.size() + 1);
            args.erase(it);
            return true;
        }
    }
    return true;
}

bool takeFlag(Args& args, const std::string& name)
{
    // Removes only the first occurrence, so a repeated flag stays behind for rejectLeftovers.
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == name) {
            args.erase(it);
            return true;
        }
    }
    return false;
}

bool rejectLeftovers(const Args& args, const std::string& usage, std::ostream& err)
{
    if (args.empty())
        return true;
    err << "meterctl: unexpected argument '" << args.front() << "'\nusage: meterctl " << usage << "\n";
    return false;
}

bool readAllBytes(const std::string& path, std::vector<unsigned char>& bytes, std::ostream& err, std::size_t cap)
{
    bytes.clear();
    // The path "-" reads standard input.
    std::istream* in = &std::cin;
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            err << "meterctl: cannot open " << path << "\n";
            return false;
        }
        in = &file;
    }
    char buffer[65536];
    // Reads 64 KiB blocks until end or error, counting each partial block through gcount(). The
    // cap is checked before inserting, so an input of exactly cap bytes is accepted.
    while (*in) {
        in->read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in->gcount());
        if (bytes.size() + got > cap) {
            err << "meterctl: " << path << " is larger than " << cap << " bytes\n";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // bad() separates a read error from the ordinary end of input, which also leaves the stream
    // false.
    if (in->bad()) {
        err << "meterctl: error reading " << path << "\n";
        return false;
    }
    return true;
}

} // namespace cli
