#pragma once
// The logger memory download over a port, shared by DK590 and meterctl: the
// exchange from "c" to the last block around logger::DownloadSession, which
// decides every "y" and "n".  The caller has the port to itself for the
// whole transfer and sends "a" (session.finish()) when it has taken what it
// needs.

#include "meter_logger/download.h"

#include <functional>

namespace serial {

class Clock;
class Delay;
class SerialPort;

// Called after every block, accepted or not.
using DownloadProgress = std::function<void(const logger::DownloadSession& session)>;

// Runs session from begin() until it stops receiving.  The drain and the block
// waits hold the thread (no events); the 1 s pause after the drain lets
// events run.  Afterwards the line is read until it has been quiet for a
// moment: the meter answers the final "y" with one more block, and none of it
// may reach the frame assembler once the stream resumes.
void TransferLoggerMemory(SerialPort& port, Clock& clock, Delay& pause, logger::DownloadSession& session,
                          const DownloadProgress& progress = {});

// How long the line must stay quiet after a transfer, and the longest the
// quieting may take.
inline constexpr int kQuietAfterTransferMs = 200;
inline constexpr int kQuietLimitMs = 2000;

} // namespace serial
