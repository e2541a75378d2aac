#pragma once

// The virtual meter of a program's --demo: a simulated meter behind a
// pseudo-terminal, served on a thread of its own so that the program's waits
// never hold it up.  The program opens devicePath() like any serial port.

#include "simulator/options.h"

#include <QString>

#include <memory>

namespace sim {

class DemoMeter {
public:
    explicit DemoMeter(Options options);
    ~DemoMeter();   // stops the thread and closes the terminal

    DemoMeter(const DemoMeter&) = delete;
    DemoMeter& operator=(const DemoMeter&) = delete;

    // A well-behaved meter of that family and model, as metersim runs it without options.
    static Options optionsFor(Family family, int model);

    // False with a reason when no pseudo-terminal could be made.  The meter's
    // clock starts at the local time of day.
    bool start(QString* error);
    QString devicePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sim
