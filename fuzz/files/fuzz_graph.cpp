// Graph file reader: never reads past the bytes given, never allocates past the cap.
#include "files/graph_file.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto result = files::ReadGraphFile(buffer, QStringLiteral("fuzz.ghf"));
    if (result.ok()) {
        if (bytes.size() < 4 + result.state.size() || result.state != bytes.mid(4, result.state.size()))
            std::abort();
    } else if (!result.state.isEmpty() || result.error.isEmpty()) {
        std::abort();
    }
    return 0;
}
