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
    QString manufacturer;
    QStringList byIdNames;   // file names of its /dev/serial/by-id links
};

QList<PortEntry> systemPorts();
// One entry per path, in the given order; details filled in when the system knows the port.
QList<PortEntry> portsFromPaths(const QStringList& paths);
// The given paths when there are any, otherwise the system's ports.
QList<PortEntry> portList(const QStringList& overridePaths);
QString devicePathOf(const PortEntry& entry);

// Where udev names each USB serial adapter by maker, model and serial number.
inline constexpr char kByIdFolder[] = "/dev/serial/by-id";
// The links in folder that lead to the same device as path (path itself, when
// it is one of them, included), full paths in name order.
QStringList byIdLinks(const QString& path, const QString& folder = QString::fromLatin1(kByIdFolder));

// What a user wants to know about a port, one item a line: description,
// maker, serial number, USB ids, by-id names.  Empty when nothing is known.
QString portDetails(const PortEntry& entry);

} // namespace serial
