// Tables of a million rows in DK590, side by side with the system tools:
//   open of a 1,000,000-row TXT into a list window  / `wc -l` of that file  (target <= 5)
//   save of the 1,000,000 rows                      / `cat` of a file that size (target <= 3)
//   resident memory with the list open                                     (target <= 200 MB)
//   scroll to the end, print a selected range, "Output Data to Graph"
// on the offscreen platform, through the same commands the menus run.
// Usage: bench_dk590_files [rows] [folder]

#include "bench/support/table_bench.h"
#include "dk590/windows/file_commands.h"
#include "dk590/windows/frm_graph.h"
#include "dk590/windows/frm_list.h"
#include "dk590/logic/settings_store.h"
#include "ui_common/chart.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

#include <cstdio>

int main(int argc, char** argv)
{
    bench_support::TableBench bench(argc, argv);
    const QString folder = bench.folder();

    // A list as the real-time list writes it: 1 s rows, a wave with an OL now and then.
    const bool written = bench.writeSource([](int i, char* line, std::size_t size) {
        const int s = i % 86400;
        if (i % 5000 == 7)
            return std::snprintf(line, size, "12 Dec 2026\t%02d:%02d:%02d\tOL\tC\t\r\n", s / 3600, s / 60 % 60,
                                 s % 60);
        return std::snprintf(line, size, "12 Dec 2026\t%02d:%02d:%02d\t%.2f\tC\t\r\n", s / 3600, s / 60 % 60,
                             s % 60, 23.45 + (i % 2000) * 0.01);
    });
    if (!written)
        return 1;

    QMdiArea mdi;
    mdi.resize(1200, 800);
    mdi.show();
    dk590::SettingsStore settings(folder + QStringLiteral("/DK590.INI"));
    dk590::FileCommands::Windows windows;
    windows.newList = [&mdi](const QString& caption) {
        auto* list = new dk590::TfrmList;
        list->setWindowTitle(caption);
        mdi.addSubWindow(list)->show();
        return list;
    };
    windows.newGraph = [&mdi, &folder](const QString& caption) {
        auto* graph = new dk590::TfrmGraph(folder);
        graph->setWindowTitle(caption);
        mdi.addSubWindow(graph)->show();
        return graph;
    };
    windows.message = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    dk590::FileCommands files(&mdi, &mdi, settings, folder, windows);
    files.setLocale(QLocale::c());
    QString answer;
    files.dialogs.openFile = [&answer](const QString&, const QString&, const QString&, const QString&) { return answer; };
    files.dialogs.saveFile = files.dialogs.openFile;
    files.dialogs.print = bench.printToPdf();

    dk590::TfrmList* list = nullptr;
    dk590::TfrmGraph* graph = nullptr;
    bench_support::TableBench::Steps steps;
    steps.tableName = "list";
    steps.graphCommand = "Output Data to Graph";
    steps.open = [&](const QString& path) {
        answer = path;
        list = files.ReadTableText();
        return list ? list->model()->dataRowCount() : -1;
    };
    steps.grid = [&] { return list->Grid1; };
    steps.save = [&](const QString& path) {
        answer = path;
        files.WriteTableText(dk590::snapshotSource(list));
    };
    steps.print = [&] { files.PrintTable(dk590::snapshotSource(list)); };
    steps.graph = [&] { graph = files.GraphFromList(*list); };
    steps.graphFigures = [&] { return QStringLiteral("%1 points").arg(graph ? graph->PESGraph1->pointCount() : -1); };
    return bench.run(steps);
}
