#pragma once
// Why a serial port could not be opened, in words a user can act on.  The
// port searches skip such ports silently; these texts are for the tooltips,
// the status bar and `meterctl ports --details`.

#include "serial/line_failure.h"

#include <QString>
#include <QStringList>

namespace serial {

enum class OpenFailure {
    None,
    NotFound,     // no device at that path (unplugged?)
    Permission,   // the user may not open the device
    Busy,         // another program holds it
    Other,
};

// Classifies a failed open of path from Qt's error, looking at the device
// where Qt's error does not tell (Qt reports "busy" as a permission error).
OpenFailure classifyOpenFailure(const QString& path, int qtSerialPortError);

// A sentence or two for the user: what is wrong and what to do about it.
// systemText: the system's own message, shown for Other.
QString explainOpenFailure(const QString& path, OpenFailure failure, const QString& systemText = {});

// The text of a port tooltip: why the link's port cannot be used now, then
// the ports a search had to skip and why.  Empty when all is well.
QString portAdvice(const QString& failure, const QStringList& skipped);

namespace platform {
struct DeviceGroup;
}
// The permission case, from what the platform says of the device's group.
QString explainPermission(const QString& path, const platform::DeviceGroup& group);

// Where Linux keeps its pseudo-terminals (virtual meters live there).
inline constexpr char kPseudoTerminalFolder[] = "/dev/pts/";

// The platform's part (one file per platform).
namespace platform {
// True when the current user may read and write path (the device exists).
bool mayReadWrite(const QString& path);
// The group that owns path and whether the user is in it now, or will be at
// the next login (added to the group after logging in).  Empty group: unknown.
struct DeviceGroup {
    QString name;
    bool memberNow = false;
    bool memberAfterLogin = false;
};
DeviceGroup deviceGroup(const QString& path);
// A program that holds path open, when this user may see it ("minicom (1234)").
QString holderOf(const QString& path);
// A pseudo-terminal's number goes to the next program that asks for one: the
// same name is not the same device again.
bool isPseudoTerminal(const QString& path);
// What tells one link at path from another made there later (its inode and
// change time); 0 when path is no link.
quint64 linkIdentity(const QString& path);
// What tells the device at path (a link followed) from another made there
// later: a pseudo-terminal's number, and so its name, is handed out again.
// 0 when nothing is there or the platform cannot tell.
quint64 deviceIdentity(const QString& path);
// What the system says of an open line whose read or write just failed;
// handle is the port's descriptor.
LineCondition probeLine(qintptr handle, const QString& path);
} // namespace platform

} // namespace serial
