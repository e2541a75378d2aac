// metersim: a virtual meter behind a pseudo-terminal.  The first line on
// standard output is the device path to open; the meter answers until it is
// killed or --seconds have passed.

#include "simulator/options.h"
#include "simulator/pty_server.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <signal.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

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

    sim::PtyServer meter(options);
    if (!meter.start(error)) {
        std::fprintf(stderr, "metersim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", meter.path().c_str());
    std::fflush(stdout);
    meter.run(&g_stop);
    return 0;
}
