#include "dk590/clock.h"

#include "serial/pumping_delay.h"

#include <QCoreApplication>

#include <cmath>

namespace dk590 {

namespace {
const QDate kOleEpoch(1899, 12, 30);
}

double oleFromDateTime(const QDateTime& local)
{
    const qint64 days = kOleEpoch.daysTo(local.date());
    return static_cast<double>(days) + local.time().msecsSinceStartOfDay() / kMillisecondsPerDay;
}

QDateTime dateTimeFromOle(double oleDate)
{
    if (!std::isfinite(oleDate))
        return {};
    // OLE dates before the epoch keep the time of day as a positive fraction
    // below the (negative) day number.
    const double day = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - day);
    qint64 ms = std::llround(fraction * kMillisecondsPerDay);
    qint64 days = static_cast<qint64>(day);
    if (ms >= static_cast<qint64>(kMillisecondsPerDay)) {
        ms -= static_cast<qint64>(kMillisecondsPerDay);
        days += oleDate < 0 ? -1 : 1;
    }
    const QDate date = kOleEpoch.addDays(days);
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

SystemClock::SystemClock()
{
    m_elapsed.start();
}

double SystemClock::now() const
{
    return oleFromDateTime(QDateTime::currentDateTime());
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

} // namespace dk590
