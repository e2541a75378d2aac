#pragma once
// The byte-level side of the logger memory download, without any I/O.
//
// The caller drives the port:
//   send begin()           -> 'c', then drain the port for up to 2 s,
//                             pause 1 s and purge
//   send requestMemory()   -> 'P'
//   loop while receiving(): wait up to 2 s for 65 bytes, then hand what is
//                             waiting to blockArrived() and send its command;
//                             it says how many bytes it used (65, or all of
//                             them for a missing block)
//   send finish()          -> 'a', in every case
//   succeeded(): image() holds the memory up to `total`.
//   A header whose last used address lies beyond the memory ends the session
//   as Failed at once; error() says so.
//
// The header's last used address is read the same way for both models, so a
// 589 is downloaded like a 590.

#include "meter_logger/datasets.h"
#include "meter_logger/protocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace logger {

class DownloadSession {
public:
    enum class State { Idle, Draining, Receiving, Succeeded, Failed, Finished };

    struct BlockOutcome {
        CommandCode command;    // BlockGood or BlockBad
        std::size_t consumed;   // bytes of the waiting queue used or discarded
    };

    CommandCode begin();
    CommandCode requestMemory();
    // waiting: the bytes waiting on the port when the block wait ended.
    BlockOutcome blockArrived(std::span<const std::uint8_t> waiting);
    CommandCode finish();

    State state() const { return m_state; }
    bool receiving() const { return m_state == State::Receiving; }
    bool succeeded() const { return m_succeeded; }
    // The command that the last step asks to send.
    std::optional<CommandCode> nextCommand() const { return m_next; }

    std::size_t received() const { return m_image.size(); }
    // Unset until the header has arrived.
    std::optional<std::size_t> total() const { return m_total; }
    int failures() const { return m_failures; }
    // Why a session failed other than by refused or missing blocks; else empty.
    const std::string& error() const { return m_error; }
    const LoggerImage& image() const { return m_image; }
    LoggerImage takeImage() { return std::move(m_image); }

    // Block check: byte 64 is the sum of bytes 0..63 modulo 256.
    static bool blockSumMatches(std::span<const std::uint8_t> block);

private:
    void settle(bool good);
    void readTotalFromHeader();

    State m_state = State::Idle;
    LoggerImage m_image;
    std::optional<std::size_t> m_total;
    int m_failures = 0;
    bool m_succeeded = false;
    std::string m_error;
    std::optional<CommandCode> m_next;
};

} // namespace logger
