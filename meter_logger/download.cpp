/*
 * Tracks one logger memory download and names the command to send after each step, leaving all
 * port I/O to the caller. begin resets the session, requestMemory starts receiving, and each
 * blockArrived checks a 65-byte block and passes the verdict to settle, which picks y or n and
 * decides when the session ends. Good blocks append their 64 data bytes; once the 256 header bytes
 * are in, the expected total is read from them.
 */
#include "meter_logger/download.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace logger {

using namespace protocol;

CommandCode DownloadSession::begin()
{
    m_state = State::Draining;
    m_image.clear();
    m_total.reset();
    m_failures = 0;
    m_succeeded = false;
    m_error.clear();
    m_next = CommandCode::StopStream;
    return *m_next;
}

CommandCode DownloadSession::requestMemory()
{
    m_state = State::Receiving;
    m_next = CommandCode::SendMemory;
    return *m_next;
}

bool DownloadSession::blockSumMatches(std::span<const std::uint8_t> block)
{
    if (block.size() < kBlockSize)
        return false;
    // Example: 64 bytes of 4 sum to 256, so the check byte must be 0.
    const unsigned sum = std::accumulate(block.begin(), block.begin() + kBlockDataSize, 0u);
    return (sum & 0xFFu) == block[kBlockDataSize];
}

DownloadSession::BlockOutcome DownloadSession::blockArrived(std::span<const std::uint8_t> waiting)
{
    if (m_state != State::Receiving)
        return {CommandCode::BlockBad, 0};
    // Counted as a failure, and every waiting byte is consumed so the next block starts on an
    // empty queue.
    if (waiting.size() < kBlockSize) {
        settle(false);   // missing block: what came is thrown away
        return {*m_next, waiting.size()};
    }
    const bool good = blockSumMatches(waiting);
    if (good)
        m_image.insert(m_image.end(), waiting.begin(), waiting.begin() + kBlockDataSize);
    settle(good);
    return {*m_next, kBlockSize};
}

// The one place that decides between y and n and whether the transfer ends.
void DownloadSession::settle(bool good)
{
    if (good) {
        m_next = CommandCode::BlockGood;
        // The header is read once: 256 is a multiple of 64, so the size equals it exactly after
        // the fourth good block.
        if (m_image.size() == kHeaderBytes)
            readTotalFromHeader();
    } else {
        ++m_failures;
        m_next = CommandCode::BlockBad;
    }
    // The error is checked first, so an impossible total ends the session before any further block
    // is requested.
    if (!m_error.empty()) {
        m_state = State::Failed;
    } else if (m_total && m_image.size() >= kHeaderBytes && m_image.size() >= *m_total) {
        m_succeeded = true;
        m_state = State::Succeeded;
    } else if (m_failures >= kMaxBlockFailures) {
        m_state = State::Failed;
    }
}

void DownloadSession::readTotalFromHeader()
{
    const std::size_t lastAddress = (std::size_t{m_image[kLastAddressHighOffset]} << 16)
                                    | (std::size_t{m_image[kLastAddressHighOffset + 1]} << 8)
                                    | m_image[kLastAddressHighOffset + 2];
    // Rounded up to whole blocks: a last address of 291 gives 292, then 320, which is five blocks.
    std::size_t total = lastAddress + 1;
    if (const std::size_t r = total % kBlockDataSize)
        total += kBlockDataSize - r;
    m_total = total;
    if (total > kLoggerMemorySize)
        m_error = "The meter reported an impossible memory size of " + std::to_string(total) + " bytes (its memory holds "
                  + std::to_string(kLoggerMemorySize)
                  + "); the download was stopped. Switch the meter off and on, and try again.";
}

CommandCode DownloadSession::finish()
{
    if (m_state != State::Succeeded)
        m_succeeded = false;
    m_state = State::Finished;
    m_next = CommandCode::StartStream;
    return *m_next;
}

} // namespace logger
