// Table file reader: arbitrary bytes, both separators, both programs' widths.
#include "files/tabular.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QChar separator : {files::kTab, files::kComma}) {
        for (const int columns : {files::kDk590ListColumns, files::kPellorvaneTableColumns}) {
            QByteArray copy = bytes;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            qsizetype expected = 1;
            const auto result = files::ReadTableText(buffer, separator, columns,
                                                     [&](qsizetype r, const QStringList& cells) {
                                                         if (r != expected++ || cells.size() != columns + 1
                                                             || cells.at(0) != QString::number(r))
                                                             std::abort();
                                                         for (const QString& cell : cells)
                                                             if (cell.size() > files::kMaxLineChars)
                                                                 std::abort();
                                                         return true;
                                                     });
            if (result.rowsRead != expected - 1)
                std::abort();
        }
    }
    return 0;
}
