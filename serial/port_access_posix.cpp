// POSIX side of the port diagnostics: file modes, groups, and (on Linux) the
// process that holds a device open.
#include "serial/port_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace serial::platform {

bool mayReadWrite(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

DeviceGroup deviceGroup(const QString& path)
{
    DeviceGroup result;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return result;
    const gid_t gid = info.st_gid;
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return result;
    result.name = QString::fromLocal8Bit(found->gr_name);

    result.memberNow = ::getegid() == gid;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i)
            result.memberNow = result.memberNow || groups[static_cast<std::size_t>(i)] == gid;
    }

    // What the group database says now; the session only learns it at the next login.
    std::vector<char> userBuffer(16384);
    struct passwd user {};
    struct passwd* me = nullptr;
    if (::getpwuid_r(::getuid(), &user, userBuffer.data(), userBuffer.size(), &me) == 0 && me) {
        int n = 64;
        std::vector<gid_t> all(static_cast<std::size_t>(n));
        if (::getgrouplist(me->pw_name, me->pw_gid, all.data(), &n) < 0 && n > 64) {
            all.resize(static_cast<std::size_t>(n));
            ::getgrouplist(me->pw_name, me->pw_gid, all.data(), &n);
        }
        for (int i = 0; i < n && i < static_cast<int>(all.size()); ++i)
            result.memberAfterLogin = result.memberAfterLogin || all[static_cast<std::size_t>(i)] == gid;
    }
    return result;
}

namespace {

QString describeProcess(const QString& pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    QString name;
    if (comm.open(QIODevice::ReadOnly))
        name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid) : QStringLiteral("%1 (process %2)").arg(name, pid);
}

// The UUCP-style lock file that Qt and the terminal programs leave while they
// hold a port ("LCK..ttyUSB0"); its first line is the holder's process id.
QString lockHolder(const QString& path)
{
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* folder : {"/run/lock", "/var/lock", "/var/spool/lock", "/tmp"}) {
        QFile lock(QStringLiteral("%1/LCK..%2").arg(QLatin1String(folder), name));
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const QString pid = QString::fromLatin1(lock.readLine(32)).trimmed();
        bool numeric = false;
        pid.toUInt(&numeric);
        if (numeric && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            return describeProcess(pid);
    }
    return {};
}

} // namespace

QString holderOf(const QString& path)
{
#ifdef __linux__
    if (const QString holder = lockHolder(path); !holder.isEmpty())
        return holder;
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty())
        return {};
    const QString self = QString::number(::getpid());
    // Only this user's processes can be looked into; that is where a forgotten
    // terminal program usually is.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toUInt(&numeric);
        if (!numeric || pid == self)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : entries) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == device)
                return describeProcess(pid);
        }
    }
#else
    Q_UNUSED(path);
#endif
    return {};
}

bool isPseudoTerminal(const QString& path)
{
    const QString device = QFileInfo(path).canonicalFilePath();
    return device.startsWith(QLatin1String(kPseudoTerminalFolder));
}

quint64 linkIdentity(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return 0;
    // An inode may be handed out again at once; the change time is new too.
    const auto nanoseconds = static_cast<quint64>(info.st_ctim.tv_sec) * 1000000000u
        + static_cast<quint64>(info.st_ctim.tv_nsec);
    return (static_cast<quint64>(info.st_ino) * 0x9E3779B97F4A7C15ull) ^ nanoseconds ^ 1u;
}

quint64 deviceIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // A terminal made anew under the same number keeps the device number but
    // not the change time of its node.
    const auto nanoseconds = static_cast<quint64>(info.st_ctim.tv_sec) * 1000000000u
        + static_cast<quint64>(info.st_ctim.tv_nsec);
    const auto node = static_cast<quint64>(info.st_rdev) ^ (static_cast<quint64>(info.st_ino) << 32);
    return (node * 0x9E3779B97F4A7C15ull) ^ nanoseconds ^ 1u;
}

LineCondition probeLine(qintptr handle, const QString& path)
{
    if (handle < 0)
        return LineCondition::Unknown;
    struct pollfd line {};
    line.fd = static_cast<int>(handle);
    line.events = POLLIN;
    int ready = 0;
    do {
        ready = ::poll(&line, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return LineCondition::Unknown;
    if (line.revents & (POLLHUP | POLLERR | POLLNVAL))
        return LineCondition::HungUp;
    if (!QFileInfo::exists(path))
        return LineCondition::Gone;
    return LineCondition::Healthy;
}

} // namespace serial::platform
