#include "serial/clock.h"

#include "serial/pumping_delay.h"

#include <QCoreApplication>

namespace serial {

SystemClock::SystemClock()
{
    m_elapsed.start();
}

double SystemClock::now() const
{
    constexpr double kUnixEpochOle = 25569.0;   // 1970-01-01
    // Local wall-clock time; after 1899 the day count is linear.
    const QDateTime local = QDateTime::currentDateTime();
    const qint64 wallMs = local.toMSecsSinceEpoch() + static_cast<qint64>(local.offsetFromUtc()) * 1000;
    return kUnixEpochOle + static_cast<double>(wallMs) / kMillisecondsPerDay;
}

qint64 SystemClock::msecs() const
{
    return m_elapsed.elapsed();
}

FakeClock::FakeClock(double startOle)
    : m_startOle(startOle)
{
}

double FakeClock::now() const
{
    return m_startOle + static_cast<double>(m_msecs) / kMillisecondsPerDay;
}

void FakeClock::setNow(double oleDate)
{
    m_startOle = oleDate - static_cast<double>(m_msecs) / kMillisecondsPerDay;
}

int PumpingWait::wait(int ms)
{
    return serial::PumpingDelay(ms);
}

int FakeDelay::wait(int ms)
{
    ++m_waits;
    const int passed = ms < 0 ? 1 : ms + 1;
    m_clock.advance(passed);
    // Only posted events: a real QTimer must not fire in the middle of a test.
    QCoreApplication::sendPostedEvents();
    if (m_hook)
        m_hook(ms);
    return passed;
}

} // namespace serial
