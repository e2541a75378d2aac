#pragma once
// The thermocouple meters (520..523): one ASCII byte in, the identification or
// one 8-byte frame of the current state out.

#include "simulator/meter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

class TcMeter final : public Meter {
public:
    explicit TcMeter(const Options& o);

protected:
    void onBytes(Time now, std::span<const std::uint8_t> bytes) override;

private:
    bool twoChannel() const { return m_options.model == 521 || m_options.model == 523; }
    void command(Time now, char code);
    double t1C(Time t) const { return m_options.ramp ? rampAt(*m_options.ramp, t) : wave(t, 25.0, 0.8, 90.0, 11); }
    double t2C(Time t) const { return m_options.t2Ramp ? rampAt(*m_options.t2Ramp, t) : wave(t, 30.0, 0.8, 75.0, 12); }
    double rawMainC(Time t) const;
    double subC(Time t) const;
    double shownMainC(Time t) const;
    // Differences (REL, T1-T2) convert without the offset.
    double inUnit(double c, bool difference) const;
    std::vector<std::uint8_t> frameAt(Time t);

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

} // namespace sim
