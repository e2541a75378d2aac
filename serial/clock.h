#pragma once
// Time and waiting for the link logic of both programs, behind interfaces so that tests run the
// one-second supervision and its waits without real time passing.

#include <QDateTime>
#include <QElapsedTimer>

#include <functional>

namespace serial {

inline constexpr double kMillisecondsPerDay = 86400000.0;

class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time as an OLE day count.
    virtual double now() const = 0;
    // A monotonic millisecond counter (the system's tick counter).
    virtual qint64 msecs() const = 0;
};

class SystemClock : public Clock {
public:
    SystemClock();
    double now() const override;
    qint64 msecs() const override;

private:
    QElapsedTimer m_elapsed;
};

// Time stands still until a test (or FakeDelay) moves it.
class FakeClock : public Clock {
public:
    explicit FakeClock(double startOle = 46000.5);   // some midday in 2025
    double now() const override;
    qint64 msecs() const override { return m_msecs; }

    void advance(qint64 ms) { m_msecs += ms; }
    // Jumps both counters so that now() reads oleDate.
    void setNow(double oleDate);

private:
    double m_startOle;
    qint64 m_msecs = 0;
};

// A wait that keeps events flowing (PumpingDelay); handlers may run inside it.
class Delay {
public:
    virtual ~Delay() = default;
    // Returns the milliseconds that passed (more than ms).
    virtual int wait(int ms) = 0;
};

// serial::PumpingDelay.
class PumpingWait : public Delay {
public:
    int wait(int ms) override;
};

// Advances the FakeClock by ms + 1, delivers posted events (queued port
// notifications; timers do not fire), then runs the hook, where a test may
// inject bytes, press keys or call other handlers "during" the wait.
class FakeDelay : public Delay {
public:
    using Hook = std::function<void(int ms)>;

    explicit FakeDelay(FakeClock& clock) : m_clock(clock) {}
    int wait(int ms) override;

    void setHook(Hook hook) { m_hook = std::move(hook); }
    int waitCount() const { return m_waits; }

private:
    FakeClock& m_clock;
    Hook m_hook;
    int m_waits = 0;
};

} // namespace serial
