/*
 * Hex parses hand-written test vectors into bytes: each hex digit of either case becomes a nibble,
 * spaces are skipped anywhere, even between the two digits of a byte, and any other character or
 * an odd digit count throws std::invalid_argument. Cat joins byte vectors in the given order.
 */
#pragma once
// Test vectors are written as hex text, e.g. "02 4B 00 03".
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace logger_test {

inline std::vector<std::uint8_t> Hex(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    // high holds a pending first digit, or -1; "4B" gives 4, then 4 * 16 + 11 = 75.
    int high = -1;
    for (const char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ')
            continue;
        else
            throw std::invalid_argument("bad hex");
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd hex");
    return bytes;
}

inline std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace logger_test
