#include "simulator/logger_image.h"

#include "simulator/wire.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>
#include <stdexcept>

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

constexpr Reading kOverRange{wire::kValueOverRange, 0, 0};
constexpr Reading kNegativeOverRange{static_cast<std::uint8_t>(wire::kValueOverRange | wire::kValueNegative), 0, 0};
constexpr Reading kOpenSensor{wire::kValueOpen, 0, 0};
// The top of the meter's range (850.00 degrees Celsius), in hundredths.
constexpr int kRangeTop = 85000;

Reading hundredths(int v)
{
    const auto magnitude = static_cast<std::uint32_t>(std::abs(v));
    return Reading{static_cast<std::uint8_t>((v < 0 ? wire::kValueNegative : 0) | ((magnitude >> 16) & 1)),
                   static_cast<std::uint8_t>((magnitude >> 8) & 0xFF), static_cast<std::uint8_t>(magnitude & 0xFF)};
}

int toHundredths(double degrees)
{
    return static_cast<int>(std::lround(degrees * 100.0));
}

// A few hundredths of sensor noise, the same with every standard library
// (whose random distributions differ).
int noise(std::uint32_t k, std::uint32_t salt, int amplitude)
{
    std::uint32_t x = k * 2654435761u ^ (salt + 1) * 0x9E3779B9u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return static_cast<int>(x % static_cast<std::uint32_t>(2 * amplitude + 1)) - amplitude;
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
    if (h + kSetOverhead + kReadingSize * n > m.size())
        throw std::length_error("the built-in data sets do not fit the logger memory");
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

// ---- the data sets, oldest first ----

SetSpec newYearSet()
{
    SetSpec s{2009, 12, 31, 23, 59, 30, 0, 2, true, {}};
    for (int k = 0; k < 20; ++k)
        s.readings.push_back(hundredths(k == 5 ? -125 : k == 7 ? 0 : 2345 + 10 * k));
    return s;
}

SetSpec markersSet()
{
    SetSpec s{2010, 1, 5, 8, 15, 0, 1, 30, true, {}};
    s.readings = {hundredths(10000), kOverRange,         kNegativeOverRange, kOpenSensor,
                  hundredths(-1234), hundredths(65537), hundredths(5)};
    return s;
}

SetSpec fahrenheitWaveSet()
{
    SetSpec s{2010, 2, 14, 12, 0, 0, 0, 1, false, {}};
    for (int k = 0; k < 300; ++k)
        s.readings.push_back(
            hundredths(7421 + static_cast<int>(std::lround(150.0 * std::sin(2.0 * std::numbers::pi * k / 100.0)))));
    return s;
}

// 70 minutes at 1 s: a water bath heats from 18.6 to its 75.0 degrees set
// point, overshoots by about a degree and settles into the thermostat's
// ripple; after 50 minutes a cold sample goes in and the bath recovers.
SetSpec waterBathSet()
{
    SetSpec s{2010, 3, 2, 9, 30, 0, 0, 1, true, {}};
    constexpr double start = 18.6, setPoint = 75.0;
    constexpr double tau = 300.0;                                   // seconds
    constexpr double omega = 2.0 * std::numbers::pi / 2400.0;       // overshoot at 20 minutes
    constexpr int coldSample = 3000;
    for (int t = 0; t < 4200; ++t) {
        const double decay = std::exp(-t / tau);
        double v = setPoint - (setPoint - start) * decay * (std::cos(omega * t) + std::sin(omega * t) / (omega * tau));
        v += 0.08 * std::min(1.0, t / 1800.0) * std::sin(2.0 * std::numbers::pi * t / 180.0);
        if (t >= coldSample) {
            const double since = t - coldSample;
            v -= 3.5 * (1.0 - std::exp(-since / 10.0)) * std::exp(-since / 200.0);
        }
        s.readings.push_back(hundredths(toHundredths(v) + noise(t, 4, 1)));
    }
    return s;
}

// One hour at 10 s in Fahrenheit: a freezer cycling between about -2 and
// +3.5 degrees, the door left open for a minute at 16:58.
SetSpec freezerSet()
{
    SetSpec s{2010, 3, 4, 16, 45, 0, 0, 10, false, {}};
    constexpr int cycle = 150;          // readings: 25 minutes
    constexpr int coolingPart = 60;
    constexpr int doorOpen = 78;
    for (int k = 0; k < 360; ++k) {
        const int phase = k % cycle;
        double v = phase < coolingPart ? -2.0 + 5.5 * std::exp(-phase / 18.0)
                                       : -2.0 + 5.5 * (phase - coolingPart) / double(cycle - coolingPart);
        if (k >= doorOpen) {
            const double since = k - doorOpen;
            v += 14.0 * (1.0 - std::exp(-since / 2.0)) * std::exp(-since / 25.0);
        }
        s.readings.push_back(hundredths(toHundredths(v) + noise(k, 5, 3)));
    }
    return s;
}

// A day at 5 minutes outdoors in early March: -3 degrees in the small hours,
// 9 in the afternoon, a shower before noon.  At 12:30 the plug works loose
// (OPEN), then rain in the connector shorts the sensor (-OL) until it is dried.
SetSpec outdoorDaySet()
{
    SetSpec s{2010, 3, 6, 0, 0, 0, 5, 0, true, {}};
    for (int k = 0; k < 288; ++k) {
        const double hour = k / 12.0;
        const double v = 2.75 - 5.95 * std::cos(2.0 * std::numbers::pi * (hour - 2.5) / 24.0)
            - 1.2 * std::exp(-std::pow((hour - 11.0) / 0.7, 2.0));   // a passing shower
        if (k >= 150 && k < 154)
            s.readings.push_back(kOpenSensor);
        else if (k >= 154 && k < 157)
            s.readings.push_back(kNegativeOverRange);
        else
            s.readings.push_back(hundredths(toHundredths(v) + noise(k, 6, 4)));
    }
    return s;
}

// 75 minutes at 30 s: a furnace ramps at 20 degrees a minute to a 900 degree
// soak, past the top of the meter's range (OL), then cools with its door shut.
SetSpec furnaceSet()
{
    SetSpec s{2010, 3, 9, 13, 10, 0, 0, 30, true, {}};
    constexpr double room = 24.0, soak = 900.0;
    constexpr double rampEnd = (soak - room) / 20.0;   // minutes
    constexpr double coolFrom = rampEnd + 15.0;
    for (int k = 0; k < 150; ++k) {
        const double minute = k / 2.0;
        const double v = minute < rampEnd ? room + 20.0 * minute
            : minute < coolFrom     ? soak
                                    : room + (soak - room) * std::exp(-(minute - coolFrom) / 40.0);
        const int h = toHundredths(v) + noise(k, 7, 40);
        s.readings.push_back(h > kRangeTop ? kOverRange : hundredths(h));
    }
    return s;
}

std::vector<std::uint8_t> makeImage()
{
    std::vector<std::uint8_t> m(wire::kMemorySize, kUnused);
    const SetSpec sets[] = {newYearSet(), markersSet(),    fahrenheitWaveSet(), waterBathSet(),
                            freezerSet(), outdoorDaySet(), furnaceSet()};
    std::size_t h = kHeaderArea;
    std::size_t last = 0;
    for (const SetSpec& s : sets) {
        last = writeSet(m, h, s);
        h = last + 1;
    }
    const std::size_t count = std::size(sets);
    m[kCountOffset] = static_cast<std::uint8_t>(count >> 8);
    m[kCountOffset + 1] = static_cast<std::uint8_t>(count & 0xFF);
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
