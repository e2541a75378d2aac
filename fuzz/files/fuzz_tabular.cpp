// Table file reader: arbitrary bytes, both separators, both programs' widths,
// read from memory. Rows come numbered from 1 with exactly their cells, none
// longer than a line may be or holding a line end or a separator; a reading
// that stops on a line that is not text names that line.
#include "files/tabular.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QChar separator : {files::kTab, files::kComma}) {
        for (const int columns : {files::kDk590ListColumns, files::kPellorvaneTableColumns}) {
            qsizetype expected = 1;
            const auto result = files::ReadTableBytes(bytes, separator, columns,
                                                      [&](qsizetype r, const QStringView* cells, int count) {
                                                          if (r != expected++ || count != columns)
                                                              std::abort();
                                                          for (int j = 0; j < count; ++j) {
                                                              if (cells[j].size() > files::kMaxLineChars
                                                                  || cells[j].contains(separator)
                                                                  || cells[j].contains(u'\r')
                                                                  || cells[j].contains(u'\n')
                                                                  || cells[j].contains(QChar(0)))
                                                                  std::abort();
                                                          }
                                                          return true;
                                                      });
            if (result.rowsRead != expected - 1 || result.cancelled)
                std::abort();
            if (result.lineCut != (result.cutLine == result.rowsRead && result.cutLine > 0))
                std::abort();
            const bool notText = result.problem == files::ReadProblem::NotText;
            if (notText != !result.ok() || (notText && result.problemLine != result.rowsRead + 1))
                std::abort();
            if ((result.problem == files::ReadProblem::Empty) != bytes.isEmpty())
                std::abort();
            if ((result.problem == files::ReadProblem::NoRows) != (!bytes.isEmpty() && result.rowsRead == 0 && !notText))
                std::abort();
        }
    }
    return 0;
}
