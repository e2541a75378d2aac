#pragma once
// 9600 baud, 10 bits a byte: when each byte has crossed the line, given when it
// was handed over.  Bytes queue behind each other; a disabled pacer passes
// every byte at once.

#include <chrono>

namespace sim {

class LinePacer {
public:
    static constexpr long kBaud = 9600;
    static constexpr long kBitsPerByte = 10;
    static constexpr std::chrono::nanoseconds kByteTime{1'000'000'000LL * kBitsPerByte / kBaud};

    explicit LinePacer(bool enabled)
        : m_enabled(enabled)
    {
    }

    // One byte handed over at `at`; returns the time it has arrived at the far end.
    std::chrono::nanoseconds byteArrives(std::chrono::nanoseconds at)
    {
        if (!m_enabled)
            return at;
        m_free = (at > m_free ? at : m_free) + kByteTime;
        return m_free;
    }

    bool enabled() const { return m_enabled; }

private:
    bool m_enabled;
    std::chrono::nanoseconds m_free{0};
};

} // namespace sim
