/*
 * Simulates the thermocouple meters, where every received byte is a one-letter command. 'K' gets
 * the identification reply, 'A' gets one 8-byte frame built from the state at that moment, and the
 * other letters toggle relative, hold, the statistics mode, the selector or stopwatch, and the
 * unit. rawMainC chooses what the main display shows from t1C and t2C according to m_selector on
 * two-channel models. shownMainC applies hold and the relative reference, and frameAt converts
 * units, applies statistics and encodes both displays with encodeDisplay. On one-channel models
 * the sub display shows the stopwatch instead of a channel.
 */
#include "simulator/tc_meter.h"

#include "simulator/meter_helpers.h"
#include "simulator/wire.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace sim {

using namespace std::chrono_literals;

namespace {

// The frame holds the state at the moment 'A' arrived, but it is sent this much later.
constexpr Time kPollReplyDelay = 10ms;

// The digits are display codes (0-9, dash, blank). overflow means the value needed more than four
// digits.
struct Display {
    bool overflow = false;
    bool negative = false;
    std::array<std::uint8_t, 4> digits{};
};

// Four digits with the point before the last (or none when whole), leading
// zeros blanked up to the digit before the point.
Display encodeDisplay(double v, bool whole)
{
    Display d;
    // Unless whole is set, the value is kept in tenths: 23.46 becomes 235.
    long n = std::lround(whole ? v : v * 10.0);
    d.negative = n < 0;
    n = std::labs(n);
    // Example: 1000.0 in tenths is 10000, which shows four dashes.
    if (n > 9999) {
        d.overflow = true;
        d.digits = {wire::kDigitDash, wire::kDigitDash, wire::kDigitDash, wire::kDigitDash};
        return d;
    }
    d.digits = {static_cast<std::uint8_t>(n / 1000), static_cast<std::uint8_t>(n / 100 % 10),
                static_cast<std::uint8_t>(n / 10 % 10), static_cast<std::uint8_t>(n % 10)};
    const std::size_t firstShown = whole ? 3 : 2;
    // Example: 5.3 gives 0 0 5 3, which shows as blank blank 5 3. 0.4 keeps the zero before the
    // point. A whole 7 shows as blank blank blank 7.
    for (std::size_t i = 0; i < firstShown && d.digits[i] == 0; ++i)
        d.digits[i] = wire::kDigitBlank;
    return d;
}

} // namespace

TcMeter::TcMeter(const Options& o)
    : Meter(o)
{
}

void TcMeter::onBytes(Time now, std::span<const std::uint8_t> bytes)
{
    // There is no framing, so every byte is a command and unknown bytes are ignored.
    for (std::uint8_t b : bytes)
        command(now, static_cast<char>(b));
}

void TcMeter::command(Time now, char code)
{
    switch (code) {
    case 'K':
        if (!m_options.noId)
            sendIdReply(now, wire::kTcIdSuffix);
        break;
    case 'A':
        sendFrame(now + kPollReplyDelay, frameAt(now));
        break;
    case 'R':
        // The reference is the raw main value, so hold and any earlier reference do not affect it.
        m_relRefC = m_rel ? 0.0 : rawMainC(now);
        m_rel = !m_rel;
        break;
    case 'H':
        if (!m_hold) {
            m_heldMainC = shownMainC(now);
            m_heldSubC = subC(now);
        }
        m_hold = !m_hold;
        break;
    case 'M':
        // Entering statistics from off zeroes the count, so the next frame seeds max, min and sum
        // afresh.
        if (m_stat == 0)
            m_statCount = 0;
        // The cycle is 1 (max), 2 (min), 4 (average), then back to 1. These values go straight
        // into S1 bits 0-2.
        m_stat = m_stat == 1 ? 2 : m_stat == 2 ? 4 : 1;
        break;
    case 'N':
        m_stat = 0;
        break;
    case 'T':
        if (twoChannel()) {
            m_selector = (m_selector + 1) % 4;
        } else {
            // One-channel models use T as a stopwatch that keeps the time from earlier runs across
            // stops.
            if (m_timerRunning)
                m_timerAccum += now - m_timerStart;
            else
                m_timerStart = now;
            m_timerRunning = !m_timerRunning;
        }
        break;
    case 'C':
        m_fahrenheit = !m_fahrenheit;
        break;
    default:
        break;
    }
}

double TcMeter::rawMainC(Time t) const
{
    if (!twoChannel())
        return t1C(t);
    switch (m_selector) {
    case 0:
    // Selectors 0 and 1 show T1-T2, 2 shows T1, and 3 shows T2. The initial selector 2 shows T1.
    case 1: return t1C(t) - t2C(t);
    case 2: return t1C(t);
    default: return t2C(t);
    }
}

double TcMeter::subC(Time t) const
{
    if (m_hold)
        return m_heldSubC;
    // Selectors 0 and 3 put T1 on the sub display, and selectors 1 and 2 put T2 there.
    return m_selector == 0 || m_selector == 3 ? t1C(t) : t2C(t);
}

double TcMeter::shownMainC(Time t) const
{
    return m_hold ? m_heldMainC : rawMainC(t) - m_relRefC;
}

double TcMeter::inUnit(double c, bool difference) const
{
    if (!m_fahrenheit)
        return c;
    return difference ? c * 9.0 / 5.0 : toFahrenheit(c);
}

std::vector<std::uint8_t> TcMeter::frameAt(Time t)
{
    // A difference converts without the offset, as inUnit does for relative values.
    const bool mainIsDifference = m_rel || (twoChannel() && m_selector < 2);
    double main = inUnit(shownMainC(t), mainIsDifference);
    // With a zero count, the stats are seeded even in mode 0. Later frames in mode 0 leave them
    // alone.
    if (m_statCount == 0) {
        m_statMax = m_statMin = m_statSum = main;
        m_statCount = 1;
    } else if (m_stat != 0) {
        m_statMax = std::max(m_statMax, main);
        m_statMin = std::min(m_statMin, main);
        m_statSum += main;
        ++m_statCount;
    }
    if (m_stat == 1)
        main = m_statMax;
    else if (m_stat == 2)
        main = m_statMin;
    else if (m_stat == 4)
        main = m_statSum / m_statCount;

    std::uint8_t s1 = static_cast<std::uint8_t>(m_stat);
    if (m_options.typeJ)
        s1 |= wire::kTcTypeJ;
    if (m_rel)
        s1 |= wire::kTcRel;
    if (m_hold)
        s1 |= wire::kTcHold;
    // This bit marks Celsius, so it is set when Fahrenheit is off.
    if (!m_fahrenheit)
        s1 |= wire::kTcCelsius;

    std::uint8_t s2 = 0;
    const bool whole = m_options.wholeDegrees;
    Display m = encodeDisplay(main, whole);
    // The overload options force dashes even when the value fits. The minus flag still follows the
    // value.
    if (m.overflow || m_options.t1Overload) {
        s2 |= wire::kTcT1Over;
        m.digits = {wire::kDigitDash, wire::kDigitDash, wire::kDigitDash, wire::kDigitDash};
    }
    if (m.negative)
        s2 |= wire::kTcMainMinus;
    if (whole)
        s2 |= wire::kTcMainNoPoint;

    std::array<std::uint8_t, 4> sub{};
    if (twoChannel()) {
        s2 |= static_cast<std::uint8_t>(m_selector << wire::kTcSelectorShift);
        Display d = encodeDisplay(inUnit(subC(t), false), whole);
        if (d.overflow || m_options.t2Overload) {
            s2 |= wire::kTcT2Over;
            d.digits = {wire::kDigitDash, wire::kDigitDash, wire::kDigitDash, wire::kDigitDash};
        }
        if (d.negative)
            s2 |= wire::kTcSubMinus;
        if (whole)
            s2 |= wire::kTcSubNoPoint;
        sub = d.digits;
    } else {
        // The running stretch since the last start is added to the stored total.
        Time run = m_timerAccum + (m_timerRunning ? t - m_timerStart : Time{});
        const long e = static_cast<long>(seconds(run));
        int hi = 0, lo = 0;
        // Under an hour, the timer shows MM:SS and sets the sub-minus bit. From an hour on, it
        // shows HH:MM with hours wrapping at 100. Example: 3725 s shows 01:02.
        if (e < 3600) {
            s2 |= wire::kTcSubMinus;
            hi = static_cast<int>(e / 60);
            lo = static_cast<int>(e % 60);
        } else {
            hi = static_cast<int>((e / 3600) % 100);
            lo = static_cast<int>((e / 60) % 60);
        }
        sub = {static_cast<std::uint8_t>(hi / 10), static_cast<std::uint8_t>(hi % 10),
               static_cast<std::uint8_t>(lo / 10), static_cast<std::uint8_t>(lo % 10)};
    }
    // Each display packs two digit codes per byte, the first digit in the high nibble.
    return {wire::kStart,
            s1,
            s2,
            static_cast<std::uint8_t>(m.digits[0] << 4 | m.digits[1]),
            static_cast<std::uint8_t>(m.digits[2] << 4 | m.digits[3]),
            static_cast<std::uint8_t>(sub[0] << 4 | sub[1]),
            static_cast<std::uint8_t>(sub[2] << 4 | sub[3]),
            wire::kEnd};
}

} // namespace sim
