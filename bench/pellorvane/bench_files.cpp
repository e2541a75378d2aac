// Tables of a million rows in Pellorvane's tabular window, side by side with
// the system tools:
//   Open of a 1,000,000-row TXT            / `wc -l` of that file      (target <= 5)
//   Save of the 1,000,000 rows             / `cat` of a file that size (target <= 3)
//   resident memory with the table open                                (target <= 200 MB)
//   scroll to the end, print a selected range, "Output To Graph"
// on the offscreen platform, through the same handlers the buttons run.
// Usage: bench_pellorvane_files [rows] [folder]

#include "bench/support/table_bench.h"
#include "files/pellorvane_settings.h"
#include "pellorvane/windows/frm_graph_list.h"
#include "pellorvane/windows/frm_list.h"
#include "pellorvane/logic/recording.h"
#include "pellorvane/windows/tabular_files.h"
#include "serial/clock.h"
#include "ui_common/chart.h"

#include <QTableView>

#include <cstdio>

int main(int argc, char** argv)
{
    bench_support::TableBench bench(argc, argv);

    // A table as a two-channel meter records it: 1 s rows, T1 and T2, an OL and annunciators now and then.
    const bool written = bench.writeSource([](int i, char* line, std::size_t size) {
        const int s = i % 86400;
        char t1[16];
        if (i % 5000 == 7)
            std::snprintf(t1, sizeof t1, "OL");
        else
            std::snprintf(t1, sizeof t1, "%.1f", 23.4 + (i % 2000) * 0.1);
        return std::snprintf(line, size, "12 Dec 2026\t%02d:%02d:%02d\t%s\tC\t%.1f\tC\tK\t%s\t\r\n", s / 3600,
                             s / 60 % 60, s % 60, t1, 31.5 + (i % 700) * 0.1, i % 3000 < 20 ? " MAX REL" : "");
    });
    if (!written)
        return 1;

    serial::SystemClock clock;
    const QLocale locale = QLocale::c();
    pellorvane::Recording recording({2, 2, 1370, -200}, clock, locale, files::DateFormatText(locale));
    pellorvane::TfrmList list(recording);
    pellorvane::TfrmGraphList graph;
    list.setGraphList(&graph);
    list.resize(900, 600);
    list.show();
    pellorvane::TabularFiles& commands = list.files();
    commands.setLocale(locale, QStringLiteral("d MMM yyyy"));
    QString answer;
    commands.dialogs.openFile = [&answer](const QString&, const QString&) { return answer; };
    commands.dialogs.saveFile = commands.dialogs.openFile;
    commands.dialogs.print = bench.printToPdf();
    commands.dialogs.confirm = [](const QString&) { return true; };
    commands.dialogs.message = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };

    bench_support::TableBench::Steps steps;
    steps.tableName = "table";
    steps.graphCommand = "Output To Graph";
    steps.open = [&](const QString& path) {
        answer = path;
        list.btnOpenClick();
        return list.recordedRows();
    };
    steps.grid = [&] { return list.Grid1; };
    steps.save = [&](const QString& path) {
        answer = path;
        list.btnSaveClick();
    };
    steps.print = [&] { list.btnPrintClick(); };
    steps.graph = [&] { list.BitBtn7Click(); };
    steps.graphFigures = [&] {
        return QStringLiteral("%1 slots, %2 channels")
            .arg(graph.PESGraph1->pointCount())
            .arg(graph.PESGraph1->subsetCount());
    };
    return bench.run(steps);
}
