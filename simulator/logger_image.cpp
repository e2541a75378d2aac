#include "simulator/logger_image.h"

#include "simulator/wire.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace sim {

namespace {

constexpr std::uint8_t kUnused = 0xFF;
constexpr std::size_t kHeaderArea = 256;
constexpr std::size_t kCountOffset = 9;
constexpr std::size_t kLastAddressOffset = 11;   // 24 bit, big-endian
constexpr std::uint8_t kSetMarker = 0xA5;
constexpr std::size_t kSetOverhead = 16;
constexpr std::size_t kReadingSize = 4;

struct Reading {
    std::uint8_t b0, b1, b2;
};

Reading hundredths(int v)
{
    const auto magnitude = static_cast<std::uint32_t>(std::abs(v));
    return Reading{static_cast<std::uint8_t>((v < 0 ? wire::kValueNegative : 0) | ((magnitude >> 16) & 1)),
                   static_cast<std::uint8_t>((magnitude >> 8) & 0xFF), static_cast<std::uint8_t>(magnitude & 0xFF)};
}

std::uint8_t bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10));
}

struct SetSpec {
    int year, month, day, hour, minute, second;
    int rateMinutes, rateSeconds;
    bool celsius;
    std::vector<Reading> readings;
};

// Writes one set at h and returns the offset of its last byte.
std::size_t writeSet(std::vector<std::uint8_t>& m, std::size_t h, const SetSpec& s)
{
    const std::size_t n = s.readings.size();
    m[h] = kSetMarker;
    m[h + 2] = bcd(s.year / 100);
    m[h + 3] = bcd(s.year % 100);
    m[h + 4] = bcd(s.month);
    m[h + 5] = bcd(s.day);
    m[h + 6] = bcd(s.hour);
    m[h + 7] = bcd(s.minute);
    m[h + 8] = bcd(s.second);
    m[h + 9] = bcd(s.rateMinutes);
    m[h + 10] = bcd(s.rateSeconds);
    m[h + 11] = s.celsius ? 0x01 : 0x00;
    m[h + 12] = static_cast<std::uint8_t>(n >> 8);
    m[h + 13] = static_cast<std::uint8_t>(n & 0xFF);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = h + 15 + kReadingSize * k;
        m[at] = s.readings[k].b0;
        m[at + 1] = s.readings[k].b1;
        m[at + 2] = s.readings[k].b2;
    }
    return h + kSetOverhead + kReadingSize * n - 1;
}

std::vector<std::uint8_t> makeImage()
{
    std::vector<std::uint8_t> m(wire::kMemorySize, kUnused);

    SetSpec first{2009, 12, 31, 23, 59, 30, 0, 2, true, {}};
    for (int k = 0; k < 20; ++k)
        first.readings.push_back(hundredths(k == 5 ? -125 : k == 7 ? 0 : 2345 + 10 * k));

    SetSpec second{2010, 1, 5, 8, 15, 0, 1, 30, true, {}};
    second.readings = {hundredths(10000),
                       Reading{wire::kValueOverRange, 0, 0},
                       Reading{static_cast<std::uint8_t>(wire::kValueOverRange | wire::kValueNegative), 0, 0},
                       Reading{wire::kValueOpen, 0, 0},
                       hundredths(-1234),
                       hundredths(65537),
                       hundredths(5)};

    SetSpec third{2010, 2, 14, 12, 0, 0, 0, 1, false, {}};
    for (int k = 0; k < 300; ++k)
        third.readings.push_back(
            hundredths(7421 + static_cast<int>(std::lround(150.0 * std::sin(2.0 * std::numbers::pi * k / 100.0)))));

    std::size_t h = kHeaderArea;
    std::size_t last = 0;
    for (const SetSpec* s : {&first, &second, &third}) {
        last = writeSet(m, h, *s);
        h = last + 1;
    }
    m[kCountOffset] = 0;
    m[kCountOffset + 1] = 3;
    m[kLastAddressOffset] = static_cast<std::uint8_t>(last >> 16);
    m[kLastAddressOffset + 1] = static_cast<std::uint8_t>((last >> 8) & 0xFF);
    m[kLastAddressOffset + 2] = static_cast<std::uint8_t>(last & 0xFF);
    return m;
}

} // namespace

const std::vector<std::uint8_t>& builtinLoggerImage()
{
    static const std::vector<std::uint8_t> image = makeImage();
    return image;
}

std::vector<std::uint8_t> downloadBlock(const std::vector<std::uint8_t>& memory, int block)
{
    if (block < 0 || (static_cast<std::size_t>(block) + 1) * wire::kBlockData > memory.size())
        return {};
    const auto first = memory.begin() + static_cast<std::ptrdiff_t>(block * wire::kBlockData);
    std::vector<std::uint8_t> out(first, first + wire::kBlockData);
    unsigned sum = 0;
    for (auto b : out)
        sum += b;
    out.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return out;
}

} // namespace sim
