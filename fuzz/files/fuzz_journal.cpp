// Journal reader: arbitrary bytes as either program's journal, read from
// memory. Rows come numbered from 1 with exactly their cells, none holding a
// line break or a tab, and the complete part of the input reads back to the
// same rows.
#include "files/journal.h"

#include <cstdint>
#include <cstdlib>

namespace {

qsizetype readRows(QByteArrayView bytes, const QString& program, int cells, files::JournalReadResult& result)
{
    qsizetype expected = 1;
    result = files::ReadJournalBytes(bytes, program, cells, [&](qsizetype number, const QStringView* c, int count) {
        if (number != expected++ || count != cells)
            std::abort();
        for (int j = 0; j < count; ++j)
            for (const QChar ch : c[j])
                if (ch.unicode() < 0x20)
                    std::abort();
        return true;
    });
    if (result.rowsRead != expected - 1)
        std::abort();
    return result.rowsRead;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& [program, cells] : {std::pair{QStringLiteral("dk590"), 5}, std::pair{QStringLiteral("pellorvane"), 8}}) {
        files::JournalReadResult whole;
        const qsizetype rows = readRows(bytes, program, cells, whole);
        if (whole.completeBytes < 0 || whole.completeBytes > bytes.size())
            std::abort();
        if (!whole.ok())
            continue;
        files::JournalReadResult prefix;
        if (readRows(bytes.first(whole.completeBytes), program, cells, prefix) != rows || prefix.partialDropped
            || prefix.completeBytes != whole.completeBytes)
            std::abort();
    }
    return 0;
}
