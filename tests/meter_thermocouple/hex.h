/*
 * Turns space-separated hex text into bytes and back, so test vectors and results can be written
 * and compared as readable strings. hexFrame copies the parsed bytes into a fixed-size MeterFrame,
 * and the Container overload of hexText forwards any type that has data() and size().
 */
#pragma once
// Test vectors are written as hex text ("02 31 00 12 34 00 00 03").

#include "meter_thermocouple/decoder.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace thermo_test {

inline std::vector<std::uint8_t> hexBytes(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    // Each whitespace-separated token is read in base 16 and cut to its low 8 bits; a token that
    // is not hex makes std::stoul throw.
    while (in >> token)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

inline thermo::MeterFrame hexFrame(const std::string& text)
{
    const auto bytes = hexBytes(text);
    thermo::MeterFrame frame{};
    for (std::size_t i = 0; i < frame.size() && i < bytes.size(); ++i)
        frame[i] = bytes[i];
    return frame;
}

inline std::string hexText(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

template <typename Container>
std::string hexText(const Container& bytes)
{
    return hexText(bytes.data(), bytes.size());
}

} // namespace thermo_test
