#include "serial/port_list.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace serial {

namespace {

PortEntry entryFromInfo(const QSerialPortInfo& info)
{
    PortEntry entry;
    entry.name = info.portName();
    entry.devicePath = info.systemLocation();
    entry.description = info.description();
    if (info.hasVendorIdentifier())
        entry.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier())
        entry.productId = info.productIdentifier();
    entry.serialNumber = info.serialNumber();
    return entry;
}

} // namespace

QList<PortEntry> systemPorts()
{
    QList<PortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append(entryFromInfo(info));
    return ports;
}

QList<PortEntry> portsFromPaths(const QStringList& paths)
{
    const QList<QSerialPortInfo> known = QSerialPortInfo::availablePorts();
    QList<PortEntry> ports;
    for (const QString& path : paths) {
        PortEntry entry;
        entry.name = path;
        entry.devicePath = path;
        const QString target = QFileInfo(path).canonicalFilePath();
        for (const QSerialPortInfo& info : known) {
            if (info.systemLocation() == path || (!target.isEmpty() && info.systemLocation() == target)) {
                entry = entryFromInfo(info);
                entry.name = path;
                entry.devicePath = path;
                break;
            }
        }
        ports.append(entry);
    }
    return ports;
}

QList<PortEntry> portList(const QStringList& overridePaths)
{
    return overridePaths.isEmpty() ? systemPorts() : portsFromPaths(overridePaths);
}

QString devicePathOf(const PortEntry& entry)
{
    return entry.devicePath;
}

} // namespace serial
