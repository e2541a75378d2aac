#pragma once
// The programs' own link logic without their windows, for meterctl log: the
// DK590 link controller for RTD meters, the Pellorvane one for thermocouple
// meters, each with settings kept in memory and no view.  They search,
// supervise, notice a quiet line and reopen an adapter that comes back
// exactly as the programs do; this class only turns their decoded frames
// into LogReadings.

#include "cli/log_reading.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace serial {
class Clock;
class Delay;
class SerialPort;
}

namespace cli {

class HeadlessMeter : public QObject {
    Q_OBJECT
public:
    enum class Family { Rtd, Tc };
    using WallClock = std::function<QDateTime()>;

    // model: what the identification found (0: not known yet; a thermocouple
    // meter must be known, its frames depend on the model).
    static std::unique_ptr<HeadlessMeter> create(Family family, int model, serial::SerialPort& port,
                                                 serial::Clock& clock, serial::Delay& delay, WallClock wallClock);
    ~HeadlessMeter() override = default;

    // Opens the port at its device path and starts the readings as the
    // program does at start-up.
    virtual void start() = 0;
    // The program's orderly end: a running tick awaited, the port closed.
    virtual void stop() = 0;
    virtual bool connected() const = 0;
    virtual int model() const = 0;
    virtual Family family() const = 0;

signals:
    void reading(const cli::LogReading& reading);
    void connectedChanged(bool connected);

protected:
    HeadlessMeter() = default;
};

} // namespace cli
