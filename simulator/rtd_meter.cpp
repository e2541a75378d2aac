/*
 * Simulates the RTD logger meter from the meter's side of the wire. onBytes passes every received
 * byte to feed, which assembles 02 code 00.. 03 command frames and hands complete ones to command.
 * command either changes display state (hold, relative, unit, MAX/MIN mode, elapsed timer), starts
 * or stops streaming, or sends a reply through the base class (identification, memory blocks).
 * While streaming, nextStreamFrame reports when the next reading frame is due, and takeStreamFrame
 * schedules the one after it and builds the frame with frameAt. rtdCommandFrame and
 * rtdLongIdRequest build exactly the frame shapes that feed accepts.
 */
#include "simulator/rtd_meter.h"

#include "simulator/logger_image.h"
#include "simulator/meter_helpers.h"
#include "simulator/wire.h"

#include <algorithm>
#include <cmath>

namespace sim {

using namespace std::chrono_literals;

namespace {

// After 'a', the first reading frame is due this long after the command, not at once.
constexpr Time kFirstFrameDelay = 100ms;

} // namespace

// The fault sets are copies, so sendBlock can erase a block number and fault that block only once.
// m_interval converts the seconds in frameInterval to Time, and duration_cast truncates toward
// zero.
RtdMeter::RtdMeter(const Options& o)
    : Meter(o)
    , m_memory(o.memory.empty() ? builtinLoggerImage() : o.memory)
    , m_badSum(o.badSumBlocks)
    , m_drop(o.dropBlocks)
    , m_interval(std::chrono::duration_cast<Time>(std::chrono::duration<double>(o.frameInterval)))
{
    // A shorter image is padded with 0xFF and a longer one is cut. Every block index below
    // kBlockCount then has its 64 bytes.
    m_memory.resize(wire::kMemorySize, 0xFF);
}

void RtdMeter::onBytes(Time now, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes)
        feed(now, b);
}

// A frame interval shorter than the line needs makes frames follow each
// other back to back; they never pile up behind the line.
std::optional<Time> RtdMeter::nextStreamFrame() const
{
    // Example: m_nextFrame is 1.00 s and lineFreeAt() is 1.03 s. The frame is due at 1.03 s, and
    // takeStreamFrame schedules the next one at 1.03 s plus the interval.
    return m_streaming ? std::optional<Time>(std::max(m_nextFrame, lineFreeAt())) : std::nullopt;
}

std::vector<std::uint8_t> RtdMeter::takeStreamFrame(Time at)
{
    // The next deadline counts from the actual send time, so a late frame pushes the whole
    // schedule back instead of bunching later frames.
    m_nextFrame = at + m_interval;
    return frameAt(at);
}

// Command frames arrive as 02 code 00.. 03; anything else resynchronises on the next 02.
void RtdMeter::feed(Time now, std::uint8_t b)
{
    // Outside a frame, every byte other than 02 is discarded.
    if (!m_inCommand) {
        if (b == wire::kStart) {
            m_inCommand = true;
            m_command.clear();
        }
        return;
    }
    m_command.push_back(b);
    // The code byte may be any value, even 02 or 03, so it is stored before the end check runs.
    if (m_command.size() == 1)
        return;
    if (b == wire::kEnd) {
        // The count leaves out the code byte and the 03. Example: 02 'P' 00 00 00 00 00 03 leaves
        // 7 bytes in m_command, which gives zeros = 5.
        const std::size_t zeros = m_command.size() - 2;
        const char code = static_cast<char>(m_command[0]);
        m_inCommand = false;
        // Seven zeros are accepted only for 'K'. Any other count drops the frame silently, and
        // m_inCommand is cleared either way.
        if (zeros == wire::kRtdCommandZeros || (zeros == wire::kRtdLongIdZeros && code == 'K'))
            command(now, code);
        return;
    }
    // size()-1 counts the zeros so far, including this one. An eighth zero, or any non-zero byte,
    // abandons the frame. If that byte is 02, it opens a new frame at once.
    if (b != 0x00 || m_command.size() - 1 > wire::kRtdLongIdZeros) {
        m_inCommand = b == wire::kStart;
        m_command.clear();
    }
}

void RtdMeter::command(Time now, char code)
{
    switch (code) {
    case 'K':
        // With noId set, the meter stays silent, as if it had no identification.
        if (m_options.noId)
            return;
        m_streaming = false;
        sendIdReply(now, wire::kRtdIdSuffix);
        return;
    case 'a':
        m_streaming = true;
        // A repeated 'a' restarts the schedule from now, even while already streaming.
        m_nextFrame = now + kFirstFrameDelay;
        return;
    case 'X':
        return;
    case 'c':
        m_streaming = false;
        return;
    case 'P':
        m_streaming = false;
        m_block = 0;
        sendBlock(now);
        return;
    case 'y':
        // The index stops at kBlockCount, one past the last block, so sendBlock sends nothing
        // there.
        if (m_block < static_cast<int>(wire::kBlockCount))
            ++m_block;
        sendBlock(now);
        return;
    case 'n':
        sendBlock(now);
        return;
    case 'H':
        // When hold turns on, it freezes the value as shown, with the relative offset already
        // subtracted.
        if (!m_hold)
            m_heldC = shownCurrentC(now);
        m_hold = !m_hold;
        return;
    case 'E':
        m_elapsed = !m_elapsed;
        m_elapsedStart = now;
        return;
    case 'C':
        m_fahrenheit = !m_fahrenheit;
        return;
    case 'M':
        // The mode cycles 1, 2, 3, 1. Only 'N' returns it to 0.
        m_mode = m_mode == 3 ? 1 : m_mode + 1;
        return;
    case 'N':
        m_mode = 0;
        return;
    default:
        break;
    }
    if (code == relKey()) {
        // Turning relative on stores the raw reading as the reference. Turning it off zeroes the
        // reference, so shownCurrentC gives the raw value again.
        m_relRefC = m_rel ? 0.0 : valueC(now);
        m_rel = !m_rel;
    }
}

void RtdMeter::sendBlock(Time now)
{
    if (m_block >= static_cast<int>(wire::kBlockCount))
        return;
    // A dropped block is not sent. Because it is erased, a later 'n' resend does send it.
    if (m_drop.erase(m_block) > 0)
        return;
    auto block = downloadBlock(m_memory, m_block);
    if (m_badSum.erase(m_block) > 0)
        block.back() = static_cast<std::uint8_t>(block.back() + 1);
    sendRaw(now, std::move(block));
}

double RtdMeter::valueC(Time t) const
{
    const double c = m_options.ramp ? rampAt(*m_options.ramp, t) : wave(t, 23.45, 0.6, 120.0, 1);
    // The result is rounded to the wire resolution of hundredths: 23.456 becomes 23.46.
    return std::round(c * 100.0) / 100.0;
}

double RtdMeter::shownCurrentC(Time t) const
{
    return m_hold ? m_heldC : valueC(t) - m_relRefC;
}

std::array<std::uint8_t, 3> RtdMeter::field(double degreesC, bool relative) const
{
    double v = degreesC;
    if (m_fahrenheit)
        v = relative ? v * 9.0 / 5.0 : toFahrenheit(v);
    long magnitude = std::lround(std::fabs(v) * 100.0);
    // The magnitude is in hundredths, clamped to 0x1FFFF, which is 1310.71 degrees.
    magnitude = std::min<long>(magnitude, static_cast<long>(wire::kValueMaxMagnitude));
    // A value that rounds to zero gets no sign, so -0.004 shows as 0.00.
    const bool negative = v < 0 && magnitude != 0;
    // Byte 0 carries the sign and magnitude bit 16. Example: 1234.56 gives 123456 = 0x1E240, which
    // encodes as 01 E2 40.
    return {static_cast<std::uint8_t>((negative ? wire::kValueNegative : 0) | ((magnitude >> 16) & 1)),
            static_cast<std::uint8_t>((magnitude >> 8) & 0xFF), static_cast<std::uint8_t>(magnitude & 0xFF)};
}

std::vector<std::uint8_t> RtdMeter::frameAt(Time t)
{
    const double sample = valueC(t);
    // The first frame seeds MAX and MIN. They track the raw reading, ignoring hold and relative,
    // and are never reset.
    if (!m_tracked) {
        m_maxC = m_minC = sample;
        m_tracked = true;
    }
    m_maxC = std::max(m_maxC, sample);
    m_minC = std::min(m_minC, sample);

    std::vector<std::uint8_t> f(wire::kRtdFrameSize, 0);
    f[0] = wire::kStart;
    std::uint8_t a = static_cast<std::uint8_t>(m_mode << wire::kRtdModeShift);
    if (m_options.recording)
        a |= wire::kRtdRecording | wire::kRtdBlink;
    if (m_rel)
        a |= wire::kRtdRel;
    if (m_hold)
        a |= wire::kRtdHold;
    if (m_options.lowBattery)
        a |= wire::kRtdLowBattery;
    if (m_fahrenheit)
        a |= wire::kRtdFahrenheit;
    f[wire::kRtdStatusA] = a;
    f[wire::kRtdStatusB] = m_options.autoOff ? wire::kRtdAutoOff : 0;

    auto current = field(shownCurrentC(t), m_rel);
    // The fault options replace the whole current field, and OPEN takes precedence over the
    // over-range options.
    if (m_options.open)
        current = {wire::kValueOpen, 0, 0};
    else if (m_options.negativeOverrange)
        current = {static_cast<std::uint8_t>(wire::kValueOverRange | wire::kValueNegative), 0, 0};
    else if (m_options.overrange)
        current = {wire::kValueOverRange, 0, 0};
    const auto maximum = field(m_maxC, false);
    const auto minimum = field(m_minC, false);
    std::copy(current.begin(), current.end(), f.begin() + wire::kRtdCurrent);
    std::copy(maximum.begin(), maximum.end(), f.begin() + wire::kRtdMaximum);
    std::copy(minimum.begin(), minimum.end(), f.begin() + wire::kRtdMinimum);

    int hi = 0, lo = 0;
    // Elapsed mode shows minutes (wrapping at 100) and seconds since 'E'. Otherwise it shows the
    // clock's hours (wrapping at 24) and minutes.
    if (m_elapsed) {
        const long e = static_cast<long>(seconds(t - m_elapsedStart));
        hi = static_cast<int>((e / 60) % 100);
        lo = static_cast<int>(e % 60);
    } else {
        const long s = m_options.clockStartSeconds + static_cast<long>(seconds(t));
        hi = static_cast<int>((s / 3600) % 24);
        lo = static_cast<int>((s / 60) % 60);
    }
    // Both fields are written as BCD. Example: 3725 s elapsed is 62 min 5 s, which gives the bytes
    // 62 05.
    f[wire::kRtdTime] = static_cast<std::uint8_t>((hi / 10) << 4 | (hi % 10));
    f[wire::kRtdTime + 1] = static_cast<std::uint8_t>((lo / 10) << 4 | (lo % 10));
    f.back() = wire::kEnd;
    return f;
}

std::vector<std::uint8_t> rtdCommandFrame(char code)
{
    // This gives 8 bytes, the short form that feed accepts for every code.
    std::vector<std::uint8_t> f(2 + wire::kRtdCommandZeros + 1, 0);
    f.front() = wire::kStart;
    f[1] = static_cast<std::uint8_t>(code);
    f.back() = wire::kEnd;
    return f;
}

std::vector<std::uint8_t> rtdLongIdRequest()
{
    std::vector<std::uint8_t> f(2 + wire::kRtdLongIdZeros + 1, 0);
    f.front() = wire::kStart;
    f[1] = 'K';
    f.back() = wire::kEnd;
    return f;
}

} // namespace sim
