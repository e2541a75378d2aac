// POSIX: fdatasync where there is one (it skips the times a journal does not
// need), fsync on Apple systems, which have no fdatasync.

#include "files/file_sync.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace files {

bool syncFileData(QFile& file, QString* error)
{
    const int fd = file.handle();
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("the file is not open");
        return false;
    }
#if defined(Q_OS_DARWIN)
    const int rc = ::fsync(fd);
#else
    const int rc = ::fdatasync(fd);
#endif
    if (rc != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace files
