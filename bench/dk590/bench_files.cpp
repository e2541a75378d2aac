// Tables of a million rows in DK590, side by side with the system tools:
//   open of a 1,000,000-row TXT into a list window  / `wc -l` of that file  (target <= 5)
//   save of the 1,000,000 rows                      / `cat` of a file that size (target <= 3)
//   resident memory with the list open                                     (target <= 200 MB)
//   scroll to the end, print a selected range, "Output Data to Graph"
// on the offscreen platform, through the same commands the menus run.
// Usage: bench_dk590_files [rows] [folder]

#include "bench/support/measure.h"
#include "dk590/file_commands.h"
#include "dk590/frm_graph.h"
#include "dk590/frm_list.h"
#include "dk590/settings_store.h"
#include "ui_common/chart.h"
#include "ui_common/platform_messages.h"
#include "ui_common/scope_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using bench_support::residentMb;
using bench_support::shellMs;
using bench_support::timeMs;

// Answers the next range dialog with "&Select" from..to, or "&All".
void answerRange(const QString& from = {}, const QString& to = {})
{
    QTimer::singleShot(0, [from, to] {
        auto* scope = qobject_cast<ui::TfrmScope*>(QApplication::activeModalWidget());
        if (!scope)
            return;
        if (!from.isEmpty()) {
            scope->radNo->setChecked(true);
            scope->edtSelFrom->setText(from);
            scope->edtSelTo->setText(to);
        }
        scope->BitBtn1->click();
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::quietPlatformNoise();
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1'000'000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();

    // A list as the real-time list writes it: 1 s rows, a wave with an OL now and then.
    const QString source = folder + QStringLiteral("/million.txt");
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return 1;
        }
        QByteArray chunk;
        for (int i = 0; i < rows; ++i) {
            const int s = i % 86400;
            char line[80];
            const int n = i % 5000 == 7
                              ? std::snprintf(line, sizeof line, "12 Dec 2026\t%02d:%02d:%02d\tOL\tC\t\r\n", s / 3600,
                                              s / 60 % 60, s % 60)
                              : std::snprintf(line, sizeof line, "12 Dec 2026\t%02d:%02d:%02d\t%.2f\tC\t\r\n",
                                              s / 3600, s / 60 % 60, s % 60, 23.45 + (i % 2000) * 0.01);
            chunk.append(line, n);
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    const qint64 bytes = QFileInfo(source).size();
    const double rssStart = residentMb();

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
    const QString pdf = folder + QStringLiteral("/range.pdf");
    files.dialogs.print = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };

    const double wcMs = shellMs(QStringLiteral("wc -l '%1' > /dev/null").arg(source));
    dk590::TfrmList* list = nullptr;
    answer = source;
    const double openMs = timeMs([&] {
        list = files.ReadTableText();
        QApplication::processEvents();
    });
    if (!list || list->model()->dataRowCount() != rows) {
        std::fprintf(stderr, "open read %d rows\n", list ? list->model()->dataRowCount() : -1);
        return 1;
    }
    const double rssOpen = residentMb();
    const double scrollMs = timeMs([&] {
        list->Grid1->scrollToBottom();
        list->Grid1->viewport()->repaint();
        list->Grid1->scrollTo(list->model()->index(rows / 2, 0));
        list->Grid1->viewport()->repaint();
    });

    const QString saved = folder + QStringLiteral("/saved.txt");
    answer = saved;
    const dk590::TableSnapshotSource snapshot = dk590::snapshotSource(list);
    answerRange();
    const double saveMs = timeMs([&] { files.WriteTableText(snapshot); });
    const bool same = QFileInfo(saved).size() == bytes;
    const double catMs = shellMs(QStringLiteral("cat '%1' > '%2/cat-copy.txt'").arg(saved, folder));

    answerRange(QString::number(rows / 2), QString::number(rows / 2 + 199));
    const double printMs = timeMs([&] { files.PrintTable(snapshot); });

    dk590::TfrmGraph* graph = nullptr;
    const double graphMs = timeMs([&] {
        graph = files.GraphFromList(*list);
        QApplication::processEvents();
    });
    const double rssGraph = residentMb();

    std::printf("rows                      %d (%.1f MB file)\n", rows, bytes / 1048576.0);
    std::printf("open                      %8.1f ms   wc -l %6.1f ms   ratio %5.1f  (target <= 5)\n", openMs, wcMs,
                openMs / wcMs);
    std::printf("save                      %8.1f ms   cat   %6.1f ms   ratio %5.1f  (target <= 3)%s\n", saveMs, catMs,
                saveMs / catMs, same ? "" : "  SIZE DIFFERS");
    std::printf("resident memory           start %.0f MB, list open %.0f MB (+%.0f), after graph %.0f MB  (target <= 200)\n",
                rssStart, rssOpen, rssOpen - rssStart, rssGraph);
    std::printf("scroll to end and middle  %8.1f ms\n", scrollMs);
    std::printf("print 200 selected rows   %8.1f ms\n", printMs);
    std::printf("Output Data to Graph      %8.1f ms   (%d points)\n", graphMs,
                graph ? graph->PESGraph1->pointCount() : -1);
    return 0;
}
