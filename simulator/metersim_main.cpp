// metersim: a virtual meter behind a pseudo-terminal.  The first line on
// standard output is the device path to open; the meter answers until it is
// killed or --seconds have passed.

#include "simulator/line_pacer.h"
#include "simulator/meter.h"
#include "simulator/options.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Ns = std::chrono::nanoseconds;
using namespace std::chrono_literals;

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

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

struct TimedByte {
    Ns at;
    std::uint8_t byte;
};

class PtyMeter {
public:
    PtyMeter(const sim::Options& options, TrafficLog& log)
        : m_options(options)
        , m_log(log)
        , m_meter(sim::Meter::create(options))
        , m_rxLine(options.lineRate)
        , m_txLine(options.lineRate)
    {
    }

    ~PtyMeter()
    {
        if (!m_options.linkPath.empty() && m_linked)
            unlink(m_options.linkPath.c_str());
        for (int fd : {m_inotify, m_slave, m_master})
            if (fd >= 0)
                close(fd);
    }

    bool start(std::string& error)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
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
        m_slave = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_slave < 0) {
            error = "cannot open " + m_path + ": " + std::strerror(errno);
            return false;
        }
        makeRaw();
        // Clients' opens and closes: while nobody has the port open, what the
        // meter sends is lost, as on a real line.
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify >= 0
            && inotify_add_watch(m_inotify, m_path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
            close(m_inotify);
            m_inotify = -1;
        }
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

    void run()
    {
        const Ns start = monotonicNow();
        const Ns end = m_options.runSeconds
            ? std::chrono::duration_cast<Ns>(std::chrono::duration<double>(*m_options.runSeconds))
            : Ns::max();
        sigset_t waitMask;
        sigemptyset(&waitMask);
        while (!g_stop) {
            Ns now = monotonicNow() - start;
            if (now >= end)
                break;
            watchClients(now);
            const bool hungUp = readLine(now);
            now = monotonicNow() - start;
            deliverReceived(now);
            collectReplies(now);
            writeDue(now);

            Ns next = end;
            if (!m_rx.empty())
                next = std::min(next, m_rx.front().at);
            if (!m_tx.empty())
                next = std::min(next, m_blocked ? now + 10ms : m_tx.front().at);
            if (const auto due = m_meter->nextDue())
                next = std::min(next, Ns(*due));
            Ns wait = std::clamp(next - (monotonicNow() - start), Ns(0), Ns(1s));
            if (hungUp)
                wait = std::min(wait, Ns(20ms));
            pollfd fds[2] = {{m_master, static_cast<short>(hungUp ? 0 : POLLIN), 0}, {m_inotify, POLLIN, 0}};
            const timespec ts{static_cast<time_t>(wait.count() / 1'000'000'000),
                              static_cast<long>(wait.count() % 1'000'000'000)};
            ppoll(fds, m_inotify >= 0 ? 2 : 1, &ts, &waitMask);
        }
    }

private:
    bool clientPresent() const { return m_inotify < 0 || m_clients > 0; }

    void makeRaw()
    {
        termios t{};
        if (tcgetattr(m_slave, &t) == 0) {
            cfmakeraw(&t);
            cfsetispeed(&t, B9600);
            cfsetospeed(&t, B9600);
            tcsetattr(m_slave, TCSANOW, &t);
        }
    }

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
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }

    // Returns true while the master reports a hang-up (retried later).
    bool readLine(Ns now)
    {
        std::uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                m_log.bytes(now, "rx", buffer, static_cast<std::size_t>(n));
                for (ssize_t i = 0; i < n; ++i)
                    m_rx.push_back({m_rxLine.byteArrives(now), buffer[i]});
                continue;
            }
            return n < 0 && errno == EIO;
        }
    }

    void deliverReceived(Ns now)
    {
        while (!m_rx.empty() && m_rx.front().at <= now) {
            const TimedByte b = m_rx.front();
            m_rx.pop_front();
            m_meter->receive(std::chrono::duration_cast<sim::Time>(b.at), std::span<const std::uint8_t>(&b.byte, 1));
        }
    }

    void collectReplies(Ns now)
    {
        for (auto& e : m_meter->poll(std::chrono::duration_cast<sim::Time>(now))) {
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
        m_tx.erase(m_tx.begin(), m_tx.begin() + n);
    }

    sim::Options m_options;
    TrafficLog& m_log;
    std::unique_ptr<sim::Meter> m_meter;
    sim::LinePacer m_rxLine;
    sim::LinePacer m_txLine;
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

int clockNowSeconds()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    sim::ParseResult parsed = sim::parseArguments(args);
    if (parsed.help) {
        std::fputs(sim::usageText().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "metersim: %s\n%s", parsed.error.c_str(), sim::usageText().c_str());
        return 2;
    }
    sim::Options options = *parsed.options;
    options.clockStartSeconds = clockNowSeconds();
    std::string error;
    if (!options.memoryPath.empty() && !sim::loadMemoryImage(options.memoryPath, options.memory, error)) {
        std::fprintf(stderr, "metersim: %s\n", error.c_str());
        return 1;
    }
    TrafficLog log;
    if (!options.logPath.empty() && !log.open(options.logPath)) {
        std::fprintf(stderr, "metersim: cannot write the log %s\n", options.logPath.c_str());
        return 1;
    }

    // Signals are only taken inside ppoll, so a stop request is never missed between checks.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&blocked, s);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    PtyMeter meter(options, log);
    if (!meter.start(error)) {
        std::fprintf(stderr, "metersim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", meter.path().c_str());
    std::fflush(stdout);
    meter.run();
    return 0;
}
