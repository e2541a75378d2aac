#pragma once
// The RTD logger meter (590, 589): command frames in, a stream of 16-byte
// reading frames out after "a", the keys, and the logger memory download.

#include "simulator/meter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace sim {

class RtdMeter final : public Meter {
public:
    explicit RtdMeter(const Options& o);

protected:
    void onBytes(Time now, std::span<const std::uint8_t> bytes) override;
    std::optional<Time> nextStreamFrame() const override;
    std::vector<std::uint8_t> takeStreamFrame(Time at) override;

private:
    void feed(Time now, std::uint8_t b);
    void command(Time now, char code);
    char relKey() const { return m_options.model == 589 ? 'R' : 'T'; }
    void sendBlock(Time now);
    double valueC(Time t) const;
    double shownCurrentC(Time t) const;
    std::array<std::uint8_t, 3> field(double degreesC, bool relative) const;
    std::vector<std::uint8_t> frameAt(Time t);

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

// Command frames as the programs send them, for tests and the wrapper.
std::vector<std::uint8_t> rtdCommandFrame(char code);
std::vector<std::uint8_t> rtdLongIdRequest();

} // namespace sim
