#pragma once
// The exchanges meterctl's port commands share: opening a port, the
// identification the programs' port searches make, and RTD command frames.

#include "meter_logger/protocol.h"
#include "serial/serial_port.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace thermo {
class MeterLink;
}

namespace cli {

// An open QtSerialPort on path, or nullptr after reporting why on err.
std::unique_ptr<serial::SerialPort> openPort(const std::string& path, std::ostream& err);

// The RTD port-search probe: the long K request, 500 ms, up to 1024 bytes.
// Returns the model (589 or 590) of an accepted reply.
std::optional<int> identifyRtd(serial::SerialPort& port);

// The thermocouple probe: "K", 500 ms, the reply must be exactly one IdText.
// On success the model is applied to link.
bool identifyTc(serial::SerialPort& port, thermo::MeterLink& link);

bool sendRtdCommand(serial::SerialPort& port, logger::CommandCode code);

} // namespace cli
