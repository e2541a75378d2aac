// The journal's cost per recorded row: building and writing the line (one
// write to the OS each), with the once-a-second sync as the programs run it,
// and, for comparison, with a sync after every row. The folder is
// METER_BENCH_DIR when set (to measure a particular disk), else the system's
// temporary folder.

#include "files/journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_journal";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

QString benchFolder()
{
    const QString dir = qEnvironmentVariable("METER_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

const QStringList kRow = {"12/12/2026", "22:56:12", "23.45", "C", "REL HOLD"};

enum class Sync { OnceASecond, Never, EveryRow };

void appendRows(benchmark::State& state, Sync sync)
{
    app();
    QTemporaryDir dir(benchFolder() + "/journal-bench-XXXXXX");
    files::RowJournal journal(QStringLiteral("dk590"), 5);
    qint64 fakeNow = 0;
    if (sync == Sync::Never)
        journal.setClock([] { return qint64(0); });
    else if (sync == Sync::EveryRow)
        journal.setClock([&fakeNow] { return fakeNow += files::kJournalSyncIntervalMs; });
    if (!journal.claim(dir.path()) || !journal.start()) {
        state.SkipWithError("cannot open the journal");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        journal.append(kRow);
        // A million rows is twelve days at one a second: start over there, so
        // the file stays the size a real journal reaches.
        if (++rows % 1000000 == 0) {
            state.PauseTiming();
            journal.reset();
            state.ResumeTiming();
        }
    }
    state.counters["syncs"] = journal.syncCount();
    state.SetItemsProcessed(state.iterations());
    journal.finish();
}

void BM_JournalAppendOnceASecondSync(benchmark::State& state)
{
    appendRows(state, Sync::OnceASecond);
}
void BM_JournalAppendWithoutSync(benchmark::State& state)
{
    appendRows(state, Sync::Never);
}
void BM_JournalAppendSyncEveryRow(benchmark::State& state)
{
    appendRows(state, Sync::EveryRow);
}

} // namespace

BENCHMARK(BM_JournalAppendOnceASecondSync)->MinTime(3.0);
BENCHMARK(BM_JournalAppendWithoutSync)->MinTime(1.0);
BENCHMARK(BM_JournalAppendSyncEveryRow)->MinTime(1.0);
