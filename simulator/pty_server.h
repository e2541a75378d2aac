#pragma once
// A virtual meter behind a pseudo-terminal: what metersim runs, and what the
// programs' --demo runs on a thread of their own.  Bytes are paced at the line
// rate (unless the options say otherwise), clients may open and close the
// terminal at will, and what the meter sends while nobody has it open is lost,
// as on a real line.

#include "simulator/options.h"

#include <csignal>
#include <memory>
#include <string>

namespace sim {

class PtyServer {
public:
    explicit PtyServer(const Options& options);
    ~PtyServer();   // removes the --link symlink, closes the terminal

    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the terminal, the traffic log and the --link symlink; false with a
    // reason in error.
    bool start(std::string& error);
    // The slave device that clients open.
    const std::string& path() const;

    // Serves until --seconds have passed, *stopFlag becomes non-zero (checked
    // whenever a signal interrupts the wait) or stopFd becomes readable.
    // Signals blocked by the caller are taken only inside the wait.
    void run(const volatile std::sig_atomic_t* stopFlag = nullptr, int stopFd = -1);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sim
