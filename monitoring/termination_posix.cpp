// POSIX: a signal handler may only write to a pipe; a socket notifier on the
// other end brings the request to the event loop.

#include "monitoring/termination.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace monitoring {

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
}

} // namespace

bool onTerminationRequest(QObject* context, std::function<void()> onRequest, QString* error)
{
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onRequest = std::move(onRequest)] {
        char buffer[16];
        while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        onRequest();
    });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

} // namespace monitoring

#else

namespace monitoring {

bool onTerminationRequest(QObject*, std::function<void()>, QString* error)
{
    if (error)
        *error = QStringLiteral("not on this platform");
    return false;
}

} // namespace monitoring

#endif
