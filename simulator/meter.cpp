#include "simulator/meter.h"

#include "simulator/line_pacer.h"
#include "simulator/logger_image.h"
#include "simulator/wire.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace sim {

using namespace std::chrono_literals;

namespace {

constexpr Time kIdReplyDelay = 20ms;
constexpr Time kFirstFrameDelay = 100ms;
constexpr Time kPollReplyDelay = 10ms;
constexpr Time kSplitGap = 5ms;
constexpr int kMaxGarbageBytes = 5;
constexpr std::uint8_t kBadEndMarker = 0x00;

double seconds(Time t)
{
    return std::chrono::duration<double>(t).count();
}

double toFahrenheit(double celsius)
{
    return celsius * 9.0 / 5.0 + 32.0;
}

} // namespace

// ===== common part =====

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
        if (stream && *stream <= now && (!havePending || *stream <= m_pending.begin()->first)) {
            sendFrame(*stream, takeStreamFrame(*stream));
            continue;
        }
        if (havePending && m_pending.begin()->first <= now) {
            auto node = m_pending.extract(m_pending.begin());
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
    if (m_options.lineRate && !silentAt(at))
        m_lineFree = std::max(at, m_lineFree)
            + std::chrono::ceil<Time>(LinePacer::kByteTime * static_cast<long>(bytes.size()));
    m_pending.emplace(at, std::move(bytes));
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

std::vector<std::uint8_t> rtdCommandFrame(char code)
{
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

namespace {

// ===== RTD logger meter =====

class RtdMeter final : public Meter {
public:
    explicit RtdMeter(const Options& o)
        : Meter(o)
        , m_memory(o.memory.empty() ? builtinLoggerImage() : o.memory)
        , m_badSum(o.badSumBlocks)
        , m_drop(o.dropBlocks)
        , m_interval(std::chrono::duration_cast<Time>(std::chrono::duration<double>(o.frameInterval)))
    {
        m_memory.resize(wire::kMemorySize, 0xFF);
    }

protected:
    void onBytes(Time now, std::span<const std::uint8_t> bytes) override
    {
        for (std::uint8_t b : bytes)
            feed(now, b);
    }

    // A frame interval shorter than the line needs makes frames follow each
    // other back to back; they never pile up behind the line.
    std::optional<Time> nextStreamFrame() const override
    {
        return m_streaming ? std::optional<Time>(std::max(m_nextFrame, lineFreeAt())) : std::nullopt;
    }

    std::vector<std::uint8_t> takeStreamFrame(Time at) override
    {
        m_nextFrame = at + m_interval;
        return frameAt(at);
    }

private:
    // Command frames arrive as 02 code 00.. 03; anything else resynchronises on the next 02.
    void feed(Time now, std::uint8_t b)
    {
        if (!m_inCommand) {
            if (b == wire::kStart) {
                m_inCommand = true;
                m_command.clear();
            }
            return;
        }
        m_command.push_back(b);
        if (m_command.size() == 1)
            return;
        if (b == wire::kEnd) {
            const std::size_t zeros = m_command.size() - 2;
            const char code = static_cast<char>(m_command[0]);
            m_inCommand = false;
            if (zeros == wire::kRtdCommandZeros || (zeros == wire::kRtdLongIdZeros && code == 'K'))
                command(now, code);
            return;
        }
        if (b != 0x00 || m_command.size() - 1 > wire::kRtdLongIdZeros) {
            m_inCommand = b == wire::kStart;
            m_command.clear();
        }
    }

    void command(Time now, char code)
    {
        switch (code) {
        case 'K':
            if (m_options.noId)
                return;
            m_streaming = false;
            sendRaw(now + kIdReplyDelay, idReply());
            return;
        case 'a':
            m_streaming = true;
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
            if (m_block < static_cast<int>(wire::kBlockCount))
                ++m_block;
            sendBlock(now);
            return;
        case 'n':
            sendBlock(now);
            return;
        case 'H':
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
            m_mode = m_mode == 3 ? 1 : m_mode + 1;
            return;
        case 'N':
            m_mode = 0;
            return;
        default:
            break;
        }
        if (code == relKey()) {
            m_relRefC = m_rel ? 0.0 : valueC(now);
            m_rel = !m_rel;
        }
    }

    char relKey() const { return m_options.model == 589 ? 'R' : 'T'; }

    std::vector<std::uint8_t> idReply() const
    {
        if (m_options.idReply)
            return *m_options.idReply;
        const std::string digits = std::to_string(m_options.model);
        std::vector<std::uint8_t> reply(digits.begin(), digits.end());
        reply.push_back(wire::kRtdIdSuffix);
        return reply;
    }

    void sendBlock(Time now)
    {
        if (m_block >= static_cast<int>(wire::kBlockCount))
            return;
        if (m_drop.erase(m_block) > 0)
            return;
        auto block = downloadBlock(m_memory, m_block);
        if (m_badSum.erase(m_block) > 0)
            block.back() = static_cast<std::uint8_t>(block.back() + 1);
        sendRaw(now, std::move(block));
    }

    double valueC(Time t) const
    {
        return std::round(wave(t, 23.45, 0.6, 120.0, 1) * 100.0) / 100.0;
    }

    double shownCurrentC(Time t) const
    {
        return m_hold ? m_heldC : valueC(t) - m_relRefC;
    }

    std::array<std::uint8_t, 3> field(double degreesC, bool relative) const
    {
        double v = degreesC;
        if (m_fahrenheit)
            v = relative ? v * 9.0 / 5.0 : toFahrenheit(v);
        long magnitude = std::lround(std::fabs(v) * 100.0);
        magnitude = std::min<long>(magnitude, static_cast<long>(wire::kValueMaxMagnitude));
        const bool negative = v < 0 && magnitude != 0;
        return {static_cast<std::uint8_t>((negative ? wire::kValueNegative : 0) | ((magnitude >> 16) & 1)),
                static_cast<std::uint8_t>((magnitude >> 8) & 0xFF), static_cast<std::uint8_t>(magnitude & 0xFF)};
    }

    std::vector<std::uint8_t> frameAt(Time t)
    {
        const double sample = valueC(t);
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
        if (m_elapsed) {
            const long e = static_cast<long>(seconds(t - m_elapsedStart));
            hi = static_cast<int>((e / 60) % 100);
            lo = static_cast<int>(e % 60);
        } else {
            const long s = m_options.clockStartSeconds + static_cast<long>(seconds(t));
            hi = static_cast<int>((s / 3600) % 24);
            lo = static_cast<int>((s / 60) % 60);
        }
        f[wire::kRtdTime] = static_cast<std::uint8_t>((hi / 10) << 4 | (hi % 10));
        f[wire::kRtdTime + 1] = static_cast<std::uint8_t>((lo / 10) << 4 | (lo % 10));
        f.back() = wire::kEnd;
        return f;
    }

    std::vector<std::uint8_t> m_memory;
    std::set<int> m_badSum;
    std::set<int> m_drop;
    Time m_interval;
    std::vector<std::uint8_t> m_command;
    bool m_inCommand = false;
    bool m_streaming = false;
    Time m_nextFrame{};
    int m_block = 0;
    bool m_rel = false;
    double m_relRefC = 0.0;
    bool m_hold = false;
    double m_heldC = 0.0;
    bool m_elapsed = false;
    Time m_elapsedStart{};
    bool m_fahrenheit = false;
    int m_mode = 0;
    bool m_tracked = false;
    double m_maxC = 0.0;
    double m_minC = 0.0;
};

// ===== thermocouple meters =====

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
    long n = std::lround(whole ? v : v * 10.0);
    d.negative = n < 0;
    n = std::labs(n);
    if (n > 9999) {
        d.overflow = true;
        d.digits = {wire::kDigitDash, wire::kDigitDash, wire::kDigitDash, wire::kDigitDash};
        return d;
    }
    d.digits = {static_cast<std::uint8_t>(n / 1000), static_cast<std::uint8_t>(n / 100 % 10),
                static_cast<std::uint8_t>(n / 10 % 10), static_cast<std::uint8_t>(n % 10)};
    const std::size_t firstShown = whole ? 3 : 2;
    for (std::size_t i = 0; i < firstShown && d.digits[i] == 0; ++i)
        d.digits[i] = wire::kDigitBlank;
    return d;
}

class TcMeter final : public Meter {
public:
    explicit TcMeter(const Options& o)
        : Meter(o)
    {
    }

protected:
    void onBytes(Time now, std::span<const std::uint8_t> bytes) override
    {
        for (std::uint8_t b : bytes)
            command(now, static_cast<char>(b));
    }

private:
    bool twoChannel() const { return m_options.model == 521 || m_options.model == 523; }

    void command(Time now, char code)
    {
        switch (code) {
        case 'K':
            if (!m_options.noId)
                sendRaw(now + kIdReplyDelay, idReply());
            break;
        case 'A':
            sendFrame(now + kPollReplyDelay, frameAt(now));
            break;
        case 'R':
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
            if (m_stat == 0)
                m_statCount = 0;
            m_stat = m_stat == 1 ? 2 : m_stat == 2 ? 4 : 1;
            break;
        case 'N':
            m_stat = 0;
            break;
        case 'T':
            if (twoChannel()) {
                m_selector = (m_selector + 1) % 4;
            } else {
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

    std::vector<std::uint8_t> idReply() const
    {
        if (m_options.idReply)
            return *m_options.idReply;
        const std::string digits = std::to_string(m_options.model);
        std::vector<std::uint8_t> reply(digits.begin(), digits.end());
        reply.push_back(wire::kTcIdSuffix);
        return reply;
    }

    double t1C(Time t) const { return wave(t, 25.0, 0.8, 90.0, 11); }
    double t2C(Time t) const { return wave(t, 30.0, 0.8, 75.0, 12); }

    double rawMainC(Time t) const
    {
        if (!twoChannel())
            return t1C(t);
        switch (m_selector) {
        case 0:
        case 1: return t1C(t) - t2C(t);
        case 2: return t1C(t);
        default: return t2C(t);
        }
    }

    double subC(Time t) const
    {
        if (m_hold)
            return m_heldSubC;
        return m_selector == 0 || m_selector == 3 ? t1C(t) : t2C(t);
    }

    double shownMainC(Time t) const
    {
        return m_hold ? m_heldMainC : rawMainC(t) - m_relRefC;
    }

    // Differences (REL, T1-T2) convert without the offset.
    double inUnit(double c, bool difference) const
    {
        if (!m_fahrenheit)
            return c;
        return difference ? c * 9.0 / 5.0 : toFahrenheit(c);
    }

    std::vector<std::uint8_t> frameAt(Time t)
    {
        const bool mainIsDifference = m_rel || (twoChannel() && m_selector < 2);
        double main = inUnit(shownMainC(t), mainIsDifference);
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
        if (!m_fahrenheit)
            s1 |= wire::kTcCelsius;

        std::uint8_t s2 = 0;
        const bool whole = m_options.wholeDegrees;
        Display m = encodeDisplay(main, whole);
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
            Time run = m_timerAccum + (m_timerRunning ? t - m_timerStart : Time{});
            const long e = static_cast<long>(seconds(run));
            int hi = 0, lo = 0;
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
        return {wire::kStart,
                s1,
                s2,
                static_cast<std::uint8_t>(m.digits[0] << 4 | m.digits[1]),
                static_cast<std::uint8_t>(m.digits[2] << 4 | m.digits[3]),
                static_cast<std::uint8_t>(sub[0] << 4 | sub[1]),
                static_cast<std::uint8_t>(sub[2] << 4 | sub[3]),
                wire::kEnd};
    }

    bool m_rel = false;
    double m_relRefC = 0.0;
    bool m_hold = false;
    double m_heldMainC = 0.0;
    double m_heldSubC = 0.0;
    int m_stat = 0;
    int m_statCount = 0;
    double m_statMax = 0.0;
    double m_statMin = 0.0;
    double m_statSum = 0.0;
    int m_selector = 2;
    bool m_fahrenheit = false;
    bool m_timerRunning = false;
    Time m_timerStart{};
    Time m_timerAccum{};
};

} // namespace

std::unique_ptr<Meter> Meter::create(const Options& options)
{
    if (options.family == Family::Rtd)
        return std::make_unique<RtdMeter>(options);
    return std::make_unique<TcMeter>(options);
}

} // namespace sim
