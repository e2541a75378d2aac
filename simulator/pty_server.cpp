/*
 * Runs a virtual meter behind a pseudo-terminal. start creates the pty, keeps a slave descriptor
 * of its own open, makes the line raw at 9600 baud, watches the slave for client opens and closes,
 * and can add a symbolic link to it. run then loops until stopped. Each pass reads what clients
 * wrote to the master, stamps each byte with a time from the receive LinePacer, and hands bytes to
 * the Meter once due. It then polls the Meter for emissions, stamps their bytes with the transmit
 * pacer, and writes the bytes now due. Times are monotonic nanoseconds since run began.
 */
#include "simulator/pty_server.h"

#include "simulator/line_pacer.h"
#include "simulator/meter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

using Ns = std::chrono::nanoseconds;
using namespace std::chrono_literals;

// The monotonic clock keeps scheduled times steady when the wall clock is changed.
Ns monotonicNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + Ns(ts.tv_nsec);
}

// One JSON object a line: time in seconds since start, direction, bytes in hex.
class TrafficLog {
public:
    bool open(const std::string& path)
    {
        m_file = std::fopen(path.c_str(), "w");
        return m_file != nullptr;
    }
    ~TrafficLog()
    {
        if (m_file)
            std::fclose(m_file);
    }
    // Example line: {"t":1.250000,"dir":"rx","hex":"02ab"}. Each line is flushed, so the log can
    // be read while the meter runs.
    void bytes(Ns t, const char* dir, const std::uint8_t* p, std::size_t n)
    {
        if (!m_file || n == 0)
            return;
        std::fprintf(m_file, "{\"t\":%.6f,\"dir\":\"%s\",\"hex\":\"", seconds(t), dir);
        for (std::size_t i = 0; i < n; ++i)
            std::fprintf(m_file, "%02x", p[i]);
        std::fprintf(m_file, "\"}\n");
        std::fflush(m_file);
    }
    void event(Ns t, const char* what)
    {
        if (!m_file)
            return;
        std::fprintf(m_file, "{\"t\":%.6f,\"event\":\"%s\"}\n", seconds(t), what);
        std::fflush(m_file);
    }

private:
    static double seconds(Ns t) { return std::chrono::duration<double>(t).count(); }
    std::FILE* m_file = nullptr;
};

// A byte with the time the pacer gave it, on the same clock as run's now.
struct TimedByte {
    Ns at;
    std::uint8_t byte;
};

} // namespace

struct PtyServer::Impl {
    // Each direction gets its own LinePacer object, so received and sent bytes are stamped
    // separately.
    explicit Impl(const Options& options)
        : m_options(options)
        , m_meter(Meter::create(options))
        , m_rxLine(options.lineRate)
        , m_txLine(options.lineRate)
    {
    }

    ~Impl()
    {
        // The link is removed only when start created it.
        if (!m_options.linkPath.empty() && m_linked)
            unlink(m_options.linkPath.c_str());
        for (int fd : {m_inotify, m_slave, m_master})
            if (fd >= 0)
                close(fd);
    }

    bool start(std::string& error)
    {
        if (!m_options.logPath.empty() && !m_log.open(m_options.logPath)) {
            error = "cannot write the log " + m_options.logPath;
            return false;
        }
        // Non-blocking, so reads and writes in the loop return at once instead of stalling the
        // schedule.
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
            return false;
        }
        const char* name = ptsname(m_master);
        if (!name) {
            error = "cannot name the pseudo-terminal";
            return false;
        }
        m_path = name;
        // Our own slave descriptor keeps the line up while clients come and go,
        // so the master never sees a hang-up.
        m_slave = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_slave < 0) {
            error = "cannot open " + m_path + ": " + std::strerror(errno);
            return false;
        }
        makeRaw();
        // Clients' opens and closes: while nobody has the port open, what the
        // meter sends is lost, as on a real line.
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // If the watch cannot be set up, m_inotify stays -1 and clientPresent always reports a
        // client.
        if (m_inotify >= 0
            && inotify_add_watch(m_inotify, m_path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
            close(m_inotify);
            m_inotify = -1;
        }
        // An existing symbolic link is replaced; any other file at the path makes start fail.
        if (!m_options.linkPath.empty()) {
            struct stat st{};
            if (lstat(m_options.linkPath.c_str(), &st) == 0) {
                if (!S_ISLNK(st.st_mode)) {
                    error = m_options.linkPath + " exists and is not a symbolic link";
                    return false;
                }
                unlink(m_options.linkPath.c_str());
            }
            if (symlink(m_path.c_str(), m_options.linkPath.c_str()) != 0) {
                error = "cannot create the link " + m_options.linkPath + ": " + std::strerror(errno);
                return false;
            }
            m_linked = true;
        }
        return true;
    }

    const std::string& path() const { return m_path; }

    void run(const volatile std::sig_atomic_t* stopFlag, int stopFd)
    {
        const Ns start = monotonicNow();
        // Without --seconds, end is Ns::max(), and only the stop flag or stopFd ends the loop.
        const Ns end = m_options.runSeconds
            ? std::chrono::duration_cast<Ns>(std::chrono::duration<double>(*m_options.runSeconds))
            : Ns::max();
        // The empty mask unblocks every signal, but only while ppoll waits. Signals the caller
        // blocked (main blocks SIGINT, SIGTERM and SIGHUP) are handled there and cut the wait
        // short, so the loop checks stopFlag again.
        sigset_t waitMask;
        sigemptyset(&waitMask);
        while (!(stopFlag && *stopFlag)) {
            Ns now = monotonicNow() - start;
            if (now >= end)
                break;
            watchClients(now);
            const bool hungUp = readLine(now);
            now = monotonicNow() - start;
            deliverReceived(now);
            collectReplies(now);
            writeDue(now);

            // Wakes at the earliest of these: the next received byte, the next byte to send (or 10
            // ms on when the last write was refused), the meter's next emission, or end. Example:
            // bytes due in 3 ms and a frame due in 200 ms give a 3 ms wait, capped at 1 s.
            Ns next = end;
            if (!m_rx.empty())
                next = std::min(next, m_rx.front().at);
            if (!m_tx.empty())
                next = std::min(next, m_blocked ? now + 10ms : m_tx.front().at);
            if (const auto due = m_meter->nextDue())
                next = std::min(next, Ns(*due));
            Ns wait = std::clamp(next - (monotonicNow() - start), Ns(0), Ns(1s));
            // While the master reports a hang-up, it is not polled for input, and a read is tried
            // again at most 20 ms later.
            if (hungUp)
                wait = std::min(wait, Ns(20ms));
            // A negative descriptor is skipped by ppoll.
            pollfd fds[3] = {{m_master, static_cast<short>(hungUp ? 0 : POLLIN), 0},
                             {m_inotify, POLLIN, 0},
                             {stopFd, POLLIN, 0}};
            const timespec ts{static_cast<time_t>(wait.count() / 1'000'000'000),
                              static_cast<long>(wait.count() % 1'000'000'000)};
            // A stopFd that is readable, hung up or in error ends the loop; any other wakeup
            // starts the next pass.
            if (ppoll(fds, 3, &ts, &waitMask) > 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)))
                break;
        }
    }

    bool clientPresent() const { return m_inotify < 0 || m_clients > 0; }

    void makeRaw()
    {
        // Raw mode turns off echo and line editing, so bytes pass unchanged in both directions.
        // The speed is set to 9600 for clients that read it.
        termios t{};
        if (tcgetattr(m_slave, &t) == 0) {
            cfmakeraw(&t);
            cfsetispeed(&t, B9600);
            cfsetospeed(&t, B9600);
            tcsetattr(m_slave, TCSANOW, &t);
        }
    }

    // Counts opens minus closes of the slave, never going below zero. The server's own slave was
    // opened before the watch existed, so only clients' opens count. On the first open, stale
    // input queued on the slave is discarded. On the last close, unsent replies are dropped and
    // exclusive mode and raw settings are restored.
    void watchClients(Ns now)
    {
        if (m_inotify < 0)
            return;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(m_inotify, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                const int before = m_clients;
                if (ev->mask & IN_OPEN)
                    ++m_clients;
                if ((ev->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && m_clients > 0)
                    --m_clients;
                if (before == 0 && m_clients > 0) {
                    m_log.event(now, "port-opened");
                    tcflush(m_slave, TCIFLUSH);
                } else if (before > 0 && m_clients == 0) {
                    m_log.event(now, "port-closed");
                    m_tx.clear();
                    tcflush(m_slave, TCIFLUSH);
                    // A client that died holding the port exclusively or with
                    // its own line settings must not lock the next one out.
                    ioctl(m_slave, TIOCNXCL);
                    makeRaw();
                }
                // Each record is a fixed header followed by len bytes of name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }

    // Returns true while the master reports a hang-up (retried later).
    bool readLine(Ns now)
    {
        // Drains the master until a read returns nothing. Each byte gets its own time from the
        // receive pacer, so a burst read at once reaches the meter byte by byte.
        std::uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                m_log.bytes(now, "rx", buffer, static_cast<std::size_t>(n));
                for (ssize_t i = 0; i < n; ++i)
                    m_rx.push_back({m_rxLine.byteArrives(now), buffer[i]});
                continue;
            }
            // EIO is taken as the hang-up; EAGAIN gives false.
            return n < 0 && errno == EIO;
        }
    }

    void deliverReceived(Ns now)
    {
        // Each byte goes in with its own stamped time, not now.
        while (!m_rx.empty() && m_rx.front().at <= now) {
            const TimedByte b = m_rx.front();
            m_rx.pop_front();
            m_meter->receive(std::chrono::duration_cast<Time>(b.at), std::span<const std::uint8_t>(&b.byte, 1));
        }
    }

    void collectReplies(Ns now)
    {
        for (auto& e : m_meter->poll(std::chrono::duration_cast<Time>(now))) {
            // With nobody listening, the emission is logged as lost and dropped.
            if (!clientPresent()) {
                m_log.bytes(now, "lost", e.bytes.data(), e.bytes.size());
                continue;
            }
            for (std::uint8_t b : e.bytes)
                m_tx.push_back({m_txLine.byteArrives(Ns(e.due)), b});
        }
        // Nobody reads and the pty is full: forget the oldest rather than grow.
        constexpr std::size_t kCap = 65536;
        while (m_tx.size() > kCap)
            m_tx.pop_front();
    }

    void writeDue(Ns now)
    {
        std::vector<std::uint8_t> out;
        // m_tx is scanned from the front and the scan stops at the first byte not yet due, so only
        // a due prefix is written.
        for (const auto& b : m_tx) {
            if (b.at > now)
                break;
            out.push_back(b.byte);
        }
        m_blocked = false;
        if (out.empty())
            return;
        const ssize_t n = write(m_master, out.data(), out.size());
        if (n <= 0) {
            m_blocked = true;   // EAGAIN (pty full) or EIO: try again shortly
            return;
        }
        m_log.bytes(now, "tx", out.data(), static_cast<std::size_t>(n));
        // A partial write removes only the n bytes written; the rest wait for the next pass.
        m_tx.erase(m_tx.begin(), m_tx.begin() + n);
    }

    Options m_options;
    TrafficLog m_log;
    std::unique_ptr<Meter> m_meter;
    LinePacer m_rxLine;
    LinePacer m_txLine;
    std::deque<TimedByte> m_rx;
    std::deque<TimedByte> m_tx;
    std::string m_path;
    int m_master = -1;
    int m_slave = -1;
    int m_inotify = -1;
    int m_clients = 0;
    bool m_linked = false;
    bool m_blocked = false;
};

// The public methods only forward to the owned Impl.
PtyServer::PtyServer(const Options& options)
    : m_impl(std::make_unique<Impl>(options))
{
}

PtyServer::~PtyServer() = default;

bool PtyServer::start(std::string& error)
{
    return m_impl->start(error);
}

const std::string& PtyServer::path() const
{
    return m_impl->path();
}

void PtyServer::run(const volatile std::sig_atomic_t* stopFlag, int stopFd)
{
    m_impl->run(stopFlag, stopFd);
}

} // namespace sim
