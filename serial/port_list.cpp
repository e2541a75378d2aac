/*
 * Builds PortEntry records from QSerialPortInfo, either for every port the system lists or for
 * exactly the paths given. For given paths, details are copied in when the system knows the path
 * or its resolved target. byIdLinks finds the by-id links that resolve to the same canonical
 * device, and entries keep only their file names. portDetails turns one entry into
 * newline-separated lines for display.
 */
#include "serial/port_list.h"

#include <QDir>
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
    entry.manufacturer = info.manufacturer();
    // Only the link's file name is kept, not its full path.
    for (const QString& link : byIdLinks(entry.devicePath))
        entry.byIdNames.append(QFileInfo(link).fileName());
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
        // A link such as a by-id path resolves to its tty, so it matches the system's entry for
        // that tty.
        const QString target = QFileInfo(path).canonicalFilePath();
        for (const QSerialPortInfo& info : known) {
            if (info.systemLocation() == path || (!target.isEmpty() && info.systemLocation() == target)) {
                // The system's details are taken, but the name and path stay as given, so the path
                // the user gave is the one shown and opened. A path the system does not know keeps
                // only its name and path. A duplicate path gives a duplicate entry.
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

QStringList byIdLinks(const QString& path, const QString& folder)
{
    const QString device = QFileInfo(path).canonicalFilePath();
    // A path that does not exist has no canonical path, so the result is empty.
    if (device.isEmpty())
        return {};
    QStringList links;
    const QDir dir(folder);
    // System is needed because device nodes are not plain files. The isSymLink check then drops
    // anything that is not a link.
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString link = dir.filePath(name);
        if (QFileInfo(link).isSymLink() && QFileInfo(link).canonicalFilePath() == device)
            links.append(link);
    }
    return links;
}

QString portDetails(const PortEntry& entry)
{
    QStringList lines;
    if (!entry.description.isEmpty())
        lines.append(entry.description);
    if (!entry.manufacturer.isEmpty())
        lines.append(QStringLiteral("Maker: %1").arg(entry.manufacturer));
    if (!entry.serialNumber.isEmpty())
        lines.append(QStringLiteral("Serial number: %1").arg(entry.serialNumber));
    // Shown only when both ids are known, each as four zero-padded hex digits, for example vendor
    // 0x403 and product 0x6001 give "USB id: 0403:6001".
    if (entry.vendorId && entry.productId)
        lines.append(QStringLiteral("USB id: %1:%2")
                         .arg(*entry.vendorId, 4, 16, QLatin1Char('0'))
                         .arg(*entry.productId, 4, 16, QLatin1Char('0')));
    for (const QString& name : entry.byIdNames)
        lines.append(QStringLiteral("by-id: %1").arg(name));
    return lines.join(QLatin1Char('\n'));
}

} // namespace serial
