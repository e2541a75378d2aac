/*
 * Runs a PtyServer on a thread of its own. start() builds the server from the options, then makes
 * a non-blocking pipe whose read end the server's run loop receives for stopping. Destruction
 * writes a byte into the pipe, joins the thread and closes both pipe ends.
 */
#include "simulator/demo_meter.h"

#include "simulator/pty_server.h"

#include <QTime>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace sim {

struct DemoMeter::Impl {
    Options options;
    std::unique_ptr<PtyServer> server;
    int stopPipe[2] = {-1, -1};
    std::thread thread;

    ~Impl()
    {
        if (thread.joinable()) {
            const char byte = 1;
            if (write(stopPipe[1], &byte, 1) < 0) {
                // Closing the pipe below wakes the thread as well.
            }
            thread.join();
        }
        for (int fd : stopPipe)
            if (fd >= 0)
                close(fd);
    }
};

DemoMeter::DemoMeter(Options options)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->options = std::move(options);
}

DemoMeter::~DemoMeter() = default;

Options DemoMeter::optionsFor(Family family, int model)
{
    Options options;
    options.family = family;
    options.model = model;
    return options;
}

QString DemoMeter::devicePath() const
{
    return m_impl->server ? QString::fromStdString(m_impl->server->path()) : QString();
}

bool DemoMeter::start(QString* error)
{
    Impl& d = *m_impl;
    // Whole seconds since local midnight; 13:05:07.8 gives 47107.
    d.options.clockStartSeconds = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    d.server = std::make_unique<PtyServer>(d.options);
    std::string why;
    if (!d.server->start(why)) {
        if (error)
            *error = QStringLiteral("cannot start the demo meter: ") + QString::fromStdString(why);
        // Reset so that devicePath() returns empty after a failed start.
        d.server.reset();
        return false;
    }
    if (pipe2(d.stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = QStringLiteral("cannot start the demo meter: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The lambda holds d by reference; Impl outlives the thread because its destructor joins it.
    d.thread = std::thread([&d] { d.server->run(nullptr, d.stopPipe[0]); });
    return true;
}

} // namespace sim
