#pragma once
// The serial ports a program offers: the system's, in the system's order, or
// exactly the device paths given on the command line (--port).

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace serial {

struct PortEntry {
    QString name;          // as shown in a port box ("ttyUSB0", or the path given)
    QString devicePath;    // what is opened ("/dev/ttyUSB0")
    QString description;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    QString serialNumber;
};

QList<PortEntry> systemPorts();
// One entry per path, in the given order; details filled in when the system knows the port.
QList<PortEntry> portsFromPaths(const QStringList& paths);
// The given paths when there are any, otherwise the system's ports.
QList<PortEntry> portList(const QStringList& overridePaths);
QString devicePathOf(const PortEntry& entry);

} // namespace serial
