#pragma once
// The identification probe of the RTD logger meter's port search, shared by
// DK590 and meterctl; which replies mean which meter is meter_logger's rule.

#include <QByteArray>

namespace serial {

class Delay;
class SerialPort;

// Writes the 10-byte identification request, waits 500 ms with events
// flowing, and returns every waiting byte up to 1024 (empty when the write
// failed or nothing came).
QByteArray ProbeRtdMeter(SerialPort& port, Delay& delay);

} // namespace serial
