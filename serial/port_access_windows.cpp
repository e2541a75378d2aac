// Windows side of the port diagnostics.  COM ports have no file modes or
// groups to explain; a port in use is all Windows reports.
#include "serial/port_access.h"

namespace serial::platform {

bool mayReadWrite(const QString&)
{
    // Windows refuses an open COM port with "access denied": that is "busy".
    return true;
}

DeviceGroup deviceGroup(const QString&)
{
    return {};
}

QString holderOf(const QString&)
{
    return {};
}

bool isPseudoTerminal(const QString&)
{
    return false;
}

quint64 linkIdentity(const QString&)
{
    return 0;
}

quint64 deviceIdentity(const QString&)
{
    return 0;
}

LineCondition probeLine(qintptr, const QString&)
{
    // A COM port that fails reports its own errors; only the spin guard applies.
    return LineCondition::Unknown;
}

} // namespace serial::platform
