#pragma once

// The virtual 590 meter of --demo: a simulated meter behind a pseudo-terminal,
// served on a thread of its own so that the program's waits never hold it up.
// The program opens devicePath() like any serial port.

#include <QString>

#include <memory>

namespace dk590 {

class DemoMeter {
public:
    DemoMeter();
    ~DemoMeter();   // stops the thread and closes the terminal

    DemoMeter(const DemoMeter&) = delete;
    DemoMeter& operator=(const DemoMeter&) = delete;

    // False with a reason when no pseudo-terminal could be made.
    bool start(QString* error);
    QString devicePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace dk590
