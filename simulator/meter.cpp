/*
 * Shared behaviour of the simulated meters: bytes are scheduled as timed chunks in m_pending, and
 * poll() releases every chunk and stream frame due by a given time, earliest first. sendFrame()
 * can add random garbage, spoil a frame's last byte and cut the frame into pieces, all drawn from
 * a generator seeded from the options, so a run repeats. Silent windows drop output when it is
 * released, and create() builds an RtdMeter for Family::Rtd and a TcMeter otherwise.
 */
#include "simulator/meter.h"

#include "simulator/line_pacer.h"
#include "simulator/meter_helpers.h"
#include "simulator/rtd_meter.h"
#include "simulator/tc_meter.h"
#include "simulator/wire.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace sim {

using namespace std::chrono_literals;

namespace {

constexpr Time kIdReplyDelay = 20ms;
constexpr Time kSplitGap = 5ms;
constexpr int kMaxGarbageBytes = 5;
constexpr std::uint8_t kBadEndMarker = 0x00;

} // namespace

Meter::Meter(const Options& options)
    : m_options(options)
    , m_random(options.seed)
{
}

Meter::~Meter() = default;

void Meter::receive(Time now, std::span<const std::uint8_t> bytes)
{
    onBytes(now, bytes);
}

std::vector<Emission> Meter::poll(Time now)
{
    std::vector<Emission> out;
    for (;;) {
        const auto stream = nextStreamFrame();
        const bool havePending = !m_pending.empty();
        // Sending a due stream frame only schedules its bytes at that time, at or before now, so
        // the next round releases them.
        if (stream && *stream <= now && (!havePending || *stream <= m_pending.begin()->first)) {
            sendFrame(*stream, takeStreamFrame(*stream));
            continue;
        }
        if (havePending && m_pending.begin()->first <= now) {
            auto node = m_pending.extract(m_pending.begin());
            // Silent chunks still leave the queue: they are dropped, not delayed.
            if (!silentAt(node.key()))
                out.push_back(Emission{node.key(), std::move(node.mapped())});
            continue;
        }
        break;
    }
    return out;
}

std::optional<Time> Meter::nextDue() const
{
    std::optional<Time> next = nextStreamFrame();
    if (!m_pending.empty() && (!next || m_pending.begin()->first < *next))
        next = m_pending.begin()->first;
    return next;
}

void Meter::sendRaw(Time at, std::vector<std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    // The line's busy time is counted only for bytes that will be heard, each chunk rounded up to
    // Time's unit; 10 bytes take about 10.4 ms.
    if (m_options.lineRate && !silentAt(at))
        m_lineFree = std::max(at, m_lineFree)
            + std::chrono::ceil<Time>(LinePacer::kByteTime * static_cast<long>(bytes.size()));
    m_pending.emplace(at, std::move(bytes));
}

void Meter::sendIdReply(Time now, std::uint8_t suffix)
{
    if (m_options.idReply) {
        sendRaw(now + kIdReplyDelay, *m_options.idReply);
        return;
    }
    // The model number in decimal digits plus the suffix byte; model 42 with suffix 'R' gives '4',
    // '2', 'R'.
    const std::string digits = std::to_string(m_options.model);
    std::vector<std::uint8_t> reply(digits.begin(), digits.end());
    reply.push_back(suffix);
    sendRaw(now + kIdReplyDelay, std::move(reply));
}

void Meter::sendFrame(Time at, std::vector<std::uint8_t> frame)
{
    if (frame.empty())
        return;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::size_t garbageBytes = 0;
    if (m_options.garbage > 0 && chance(m_random) < m_options.garbage) {
        std::uniform_int_distribution<int> count(1, kMaxGarbageBytes);
        std::uniform_int_distribution<int> value(0, 255);
        std::vector<std::uint8_t> garbage(static_cast<std::size_t>(count(m_random)));
        // Each garbage byte is redrawn until it differs from wire::kStart.
        for (auto& b : garbage) {
            do
                b = static_cast<std::uint8_t>(value(m_random));
            while (b == wire::kStart);
        }
        garbageBytes = garbage.size();
        sendRaw(at, std::move(garbage));
    }
    if (m_options.badEnd > 0 && chance(m_random) < m_options.badEnd)
        frame.back() = kBadEndMarker;
    if (!m_options.split) {
        sendRaw(at, std::move(frame));
        return;
    }
    std::uniform_int_distribution<int> pieces(2, 3);
    const int count = pieces(m_random);
    std::vector<std::size_t> cuts;
    // Cuts lie strictly inside the frame and duplicates are redrawn, so each piece holds at least
    // one byte.
    std::uniform_int_distribution<std::size_t> cut(1, frame.size() - 1);
    while (cuts.size() < static_cast<std::size_t>(count - 1)) {
        const std::size_t c = cut(m_random);
        if (std::find(cuts.begin(), cuts.end(), c) == cuts.end())
            cuts.push_back(c);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(frame.size());
    std::size_t from = 0;
    std::size_t onLine = garbageBytes;
    Time t = at;
    for (std::size_t to : cuts) {
        sendRaw(t, std::vector<std::uint8_t>(frame.begin() + static_cast<std::ptrdiff_t>(from),
                                             frame.begin() + static_cast<std::ptrdiff_t>(to)));
        // The gap is silence on the line: at 9600 baud a piece takes longer
        // than 5 ms to cross, so the next one waits for it first.
        onLine += to - from;
        // With lineRate, a 12-byte first piece after 3 garbage bytes waits 15 × kByteTime, about
        // 15.6 ms, plus the 5 ms gap.
        if (m_options.lineRate)
            t += std::chrono::ceil<Time>(LinePacer::kByteTime * static_cast<long>(onLine));
        t += kSplitGap;
        onLine = 0;
        from = to;
    }
}

bool Meter::silentAt(Time t) const
{
    const double s = seconds(t);
    // silentAfter mutes every second from it on; silentFor mutes the half-open span from first to
    // second.
    if (m_options.silentAfter && s >= *m_options.silentAfter)
        return true;
    return m_options.silentFor && s >= m_options.silentFor->first && s < m_options.silentFor->second;
}

double Meter::wave(Time t, double centre, double amplitude, double periodSeconds, unsigned salt) const
{
    // Phases from the seed: different seeds give different but repeatable curves.
    const double phase = std::fmod((m_options.seed * 2654435761u + salt * 40503u) % 100000u / 100000.0, 1.0);
    const double s = seconds(t);
    return centre + amplitude * std::sin(2.0 * std::numbers::pi * (s / periodSeconds + phase))
        + amplitude * 0.15 * std::sin(2.0 * std::numbers::pi * (s / (periodSeconds / 7.3) + phase * 3.0));
}

double rampAt(const Ramp& ramp, Time t)
{
    // A triangle wave: phase runs from 0 to 2 and is folded back. With seconds 10, t = 15 s gives
    // phase 1.5, part 0.5, the midpoint on the way back down.
    const double phase = std::fmod(seconds(t) / ramp.seconds, 2.0);
    const double part = phase <= 1.0 ? phase : 2.0 - phase;
    return ramp.from + (ramp.to - ramp.from) * part;
}

std::unique_ptr<Meter> Meter::create(const Options& options)
{
    if (options.family == Family::Rtd)
        return std::make_unique<RtdMeter>(options);
    return std::make_unique<TcMeter>(options);
}

} // namespace sim
