#include "serial/pumping_delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace serial {

int PumpingDelay(int ms)
{
    QElapsedTimer clock;
    clock.start();
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return static_cast<int>(clock.elapsed());
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A precise timer may still fire a fraction early; wait out the rest.
    while (clock.elapsed() < ms) {
        timer.start(static_cast<int>(ms - clock.elapsed()));
        loop.exec();
        // Only the timer ends this loop; anything else was the application
        // quitting, after which exec() returns at once and would spin.
        if (timer.isActive())
            break;
    }
    return static_cast<int>(clock.elapsed());
}

} // namespace serial
