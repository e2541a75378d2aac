// The table reader's cost per row, from bytes in memory and from a file
// (the same line cutter), with each line end; and the cells of a table
// written under another locale read by the graph's parsers, against the
// cells of the reader's own locale.

#include "files/number_text.h"
#include "files/row_time.h"
#include "files/tabular.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100'000;

// A DK590 list as the German locale writes it, a new date every 10,000 rows.
QByteArray table(const char* lineEnd)
{
    QByteArray bytes;
    for (int i = 0; i < kRows; ++i)
        bytes += QByteArray::number(10 + i / 10'000) + ".12.26\t05:55:11\t" + QByteArray::number(i % 1000) + ",25\tC\t"
            + lineEnd;
    return bytes;
}

void readBytes(benchmark::State& state, const char* lineEnd)
{
    const QByteArray bytes = table(lineEnd);
    for (auto _ : state) {
        const auto result = files::ReadTableBytes(bytes, files::kTab, files::kDk590ListColumns,
                                                  [](qsizetype, const QStringView*, int) { return true; });
        benchmark::DoNotOptimize(result.rowsRead);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK_CAPTURE(readBytes, crlf, "\r\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readBytes, lf, "\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readBytes, cr, "\r")->Unit(benchmark::kMillisecond);

void readFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.txt"));
    const QByteArray bytes = table("\r\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the table");
        return;
    }
    file.close();
    for (auto _ : state) {
        const auto result = files::ReadTableTextViews(path, files::kTab, files::kDk590ListColumns,
                                                      [](qsizetype, const QStringView*, int) { return true; });
        benchmark::DoNotOptimize(result.rowsRead);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(readFile)->Unit(benchmark::kMillisecond);

// Date, time and value of every row, as "Output To Graph" reads them.
void graphCells(benchmark::State& state, const QLocale& reader)
{
    std::vector<QStringList> rows;
    files::ReadTableBytes(table("\r\n"), files::kTab, files::kDk590ListColumns,
                          [&](qsizetype, const QStringView* cells, int) {
                              rows.push_back({cells[0].toString(), cells[1].toString(), cells[2].toString()});
                              return true;
                          });
    QLocale values = reader;
    values.setNumberOptions(QLocale::RejectGroupSeparator);
    for (auto _ : state) {
        files::RowTimeParser parse(reader);
        qsizetype read = 0;
        for (const QStringList& row : rows)
            read += parse(row[0], row[1]).has_value() && files::parseCellNumber(row[2], values).has_value();
        if (read != kRows)
            state.SkipWithError("a row was not read");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK_CAPTURE(graphCells, writers_locale, QLocale(QLocale::German, QLocale::Germany))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(graphCells, another_locale, QLocale::c())->Unit(benchmark::kMillisecond);

} // namespace
