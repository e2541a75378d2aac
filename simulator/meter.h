#pragma once
// The virtual meters, without any device: fed the bytes that arrive from the
// line with the time they arrived, they answer with bytes and the time each
// piece is due.  Time is whatever clock the caller keeps, counted from the
// moment the meter was switched on; nothing here reads a clock of its own.

#include "simulator/options.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace sim {

using Time = std::chrono::microseconds;

// The --ramp triangle (degrees C) at t.
double rampAt(const Ramp& ramp, Time t);

struct Emission {
    Time due{};
    std::vector<std::uint8_t> bytes;
};

class Meter {
public:
    explicit Meter(const Options& options);
    virtual ~Meter();

    static std::unique_ptr<Meter> create(const Options& options);

    // Bytes that completed their way over the line at `now`.
    void receive(Time now, std::span<const std::uint8_t> bytes);
    // Everything due at or before `now`, earliest first.
    std::vector<Emission> poll(Time now);
    // When poll() next has something to give, if ever.
    std::optional<Time> nextDue() const;

    const Options& options() const { return m_options; }

protected:
    virtual void onBytes(Time now, std::span<const std::uint8_t> bytes) = 0;
    // The periodic reading stream, if the family has one: next frame time and content.
    virtual std::optional<Time> nextStreamFrame() const { return std::nullopt; }
    virtual std::vector<std::uint8_t> takeStreamFrame(Time at) { (void)at; return {}; }

    // A reading frame: subject to --garbage, --bad-end and --split.
    void sendFrame(Time at, std::vector<std::uint8_t> frame);
    // Any other reply, sent as it is.
    void sendRaw(Time at, std::vector<std::uint8_t> bytes);
    // The answer to an identification request: --id-reply, or the model's
    // digits and the family's suffix.
    void sendIdReply(Time now, std::uint8_t suffix);
    bool silentAt(Time t) const;
    // When the bytes sent so far have crossed the line (at the line rate).
    Time lineFreeAt() const { return m_lineFree; }

    // Slow deterministic wave for simulated readings.
    double wave(Time t, double centre, double amplitude, double periodSeconds, unsigned salt) const;

    Options m_options;
    std::mt19937 m_random;

private:
    std::multimap<Time, std::vector<std::uint8_t>> m_pending;
    Time m_lineFree{};
};

} // namespace sim
