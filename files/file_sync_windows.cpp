// Windows: FlushFileBuffers on the handle behind the C runtime's descriptor.

#include "files/file_sync.h"

#include <QFile>

#include <io.h>
#include <windows.h>

namespace files {

bool syncFileData(QFile& file, QString* error)
{
    const int fd = file.handle();
    // A negative descriptor skips _get_osfhandle and is treated as an unopened file, just like a
    // descriptor that has no OS handle.
    const auto handle = fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        if (error)
            *error = QStringLiteral("the file is not open");
        return false;
    }
    if (!FlushFileBuffers(handle)) {
        if (error)
            *error = QStringLiteral("error %1").arg(GetLastError());
        return false;
    }
    return true;
}

} // namespace files
