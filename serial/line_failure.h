#pragma once
// Whether a failed read or write on an open line means the device is gone.
//
// A terminal in raw mode returns 0 bytes when a notification comes after the
// bytes were already taken (by a byte count query, a read, a thread-holding
// wait), and Qt then reports a read error, or a resource error when errno
// still holds an EAGAIN from elsewhere.  On a busy machine such notifications
// pile up, so their number says nothing.  What the system says of the
// descriptor does: a hung-up device (a pseudo-terminal whose other end
// closed, an unplugged adapter) shows POLLHUP or POLLERR, and a vanished one
// has no device node.

#include <QtGlobal>

namespace serial {

enum class LineCondition {
    Healthy,   // open, nothing wrong: the failure was an empty read
    HungUp,    // the descriptor reports a hang-up or an error
    Gone,      // the device node is no longer there
    Unknown,   // the platform cannot tell
};

class LineFailureJudge {
public:
    // A line that keeps failing this often with nothing read in between is
    // spinning the event loop whatever the platform says: no healthy 9600
    // baud line wakes its reader that often with nothing to read.
    static constexpr int kSpinFailures = 500;
    static constexpr qint64 kSpinWindowMs = 1000;

    // True when the port must be closed (the device is gone or spinning).
    bool closes(LineCondition condition, qint64 nowMs);
    // Bytes arrived: the failures so far were a busy line's.
    void bytesArrived() { m_failures = 0; }

private:
    qint64 m_windowStart = 0;
    int m_failures = 0;
};

} // namespace serial
