/*
 * Turns a failed open into a category and then into text a user can act on. classifyOpenFailure
 * reads Qt's error code and falls back to the filesystem and platform::mayReadWrite where that
 * code is ambiguous. explainOpenFailure builds the sentence for each category, asking the platform
 * for the device's group or the program holding it. portAdvice puts that sentence above a list of
 * skipped ports.
 */
#include "serial/port_access.h"

#include <QFileInfo>
#include <QSerialPort>

namespace serial {

OpenFailure classifyOpenFailure(const QString& path, int qtSerialPortError)
{
    switch (static_cast<QSerialPort::SerialPortError>(qtSerialPortError)) {
    case QSerialPort::NoError:
        return OpenFailure::None;
    case QSerialPort::DeviceNotFoundError:
        return OpenFailure::NotFound;
    // Qt reports a held port as a permission error, so the device is checked: if it is missing,
    // the result is NotFound; if the user may read and write it, it is Busy; otherwise it is
    // Permission.
    case QSerialPort::PermissionError:
        if (!QFileInfo::exists(path))
            return OpenFailure::NotFound;
        return platform::mayReadWrite(path) ? OpenFailure::Busy : OpenFailure::Permission;
    default:
        // Any other Qt error becomes NotFound when the path has vanished, so an adapter pulled
        // mid-open reads as unplugged rather than as Other.
        return QFileInfo::exists(path) ? OpenFailure::Other : OpenFailure::NotFound;
    }
}

QString portAdvice(const QString& failure, const QStringList& skipped)
{
    // If failure is "X" and skipped is {"a","b"}, the result is "X\nThe search skipped:\na\nb",
    // with no trailing newline; both inputs empty give an empty string.
    QStringList lines;
    if (!failure.isEmpty())
        lines.append(failure);
    if (!skipped.isEmpty()) {
        lines.append(QStringLiteral("The search skipped:"));
        lines.append(skipped);
    }
    return lines.join(QLatin1Char('\n'));
}

QString explainPermission(const QString& path, const platform::DeviceGroup& group)
{
    // A group the user is in already, or root's, cannot be the way in.
    if (group.name.isEmpty() || group.name == QLatin1String("root") || group.memberNow)
        return QStringLiteral("You may not open %1: ask the administrator for read and write access to it.").arg(path);
    if (group.memberAfterLogin)
        return QStringLiteral("You may not open %1 yet: you were added to the group \"%2\", which takes effect "
                              "when you log out and in again.")
            .arg(path, group.name);
    // The group name appears twice as %2, and arg fills both places.
    return QStringLiteral("You may not open %1: only members of the group \"%2\" may. Join it "
                          "(sudo usermod -aG %2 $USER), then log out and in again.")
        .arg(path, group.name);
}

QString explainOpenFailure(const QString& path, OpenFailure failure, const QString& systemText)
{
    switch (failure) {
    case OpenFailure::None:
        return {};
    case OpenFailure::NotFound:
        return QStringLiteral("%1 is not there: the adapter may be unplugged.").arg(path);
    case OpenFailure::Permission:
        return explainPermission(path, platform::deviceGroup(path));
    case OpenFailure::Busy: {
        const QString holder = platform::holderOf(path);
        if (!holder.isEmpty())
            return QStringLiteral("%1 is in use by another program: %2. Close it and try again.").arg(path, holder);
        return QStringLiteral("%1 is in use by another program. Close that program and try again.").arg(path);
    }
    // Other falls out of the switch and uses the system's text, or a generic sentence when that
    // text is empty.
    case OpenFailure::Other:
        break;
    }
    if (systemText.isEmpty())
        return QStringLiteral("%1 could not be opened.").arg(path);
    return QStringLiteral("%1 could not be opened: %2.").arg(path, systemText);
}

} // namespace serial
