// Tables of a million rows in Pellorvane's tabular window, side by side with
// the system tools:
//   Open of a 1,000,000-row TXT            / `wc -l` of that file      (target <= 5)
//   Save of the 1,000,000 rows             / `cat` of a file that size (target <= 3)
//   resident memory with the table open                                (target <= 200 MB)
//   scroll to the end, print a selected range, "Output To Graph"
// on the offscreen platform, through the same handlers the buttons run.
// Usage: bench_pellorvane_files [rows] [folder]

#include "bench/support/measure.h"
#include "files/pellorvane_settings.h"
#include "pellorvane/frm_graph_list.h"
#include "pellorvane/frm_list.h"
#include "pellorvane/recording.h"
#include "pellorvane/tabular_files.h"
#include "serial/clock.h"
#include "ui_common/chart.h"
#include "ui_common/platform_messages.h"
#include "ui_common/scope_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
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
void answerRange(ui::TfrmScope* scope, const QString& from = {}, const QString& to = {})
{
    QTimer::singleShot(0, scope, [scope, from, to] {
        if (from.isEmpty()) {
            scope->radAll->setChecked(true);
        } else {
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

    // A table as a two-channel meter records it: 1 s rows, T1 and T2, an OL and annunciators now and then.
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
            char t1[16];
            if (i % 5000 == 7)
                std::snprintf(t1, sizeof t1, "OL");
            else
                std::snprintf(t1, sizeof t1, "%.1f", 23.4 + (i % 2000) * 0.1);
            char line[120];
            const int n = std::snprintf(line, sizeof line, "12 Dec 2026\t%02d:%02d:%02d\t%s\tC\t%.1f\tC\tK\t%s\t\r\n",
                                        s / 3600, s / 60 % 60, s % 60, t1, 31.5 + (i % 700) * 0.1,
                                        i % 3000 < 20 ? " MAX REL" : "");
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
    const QString pdf = folder + QStringLiteral("/range.pdf");
    commands.dialogs.print = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    commands.dialogs.confirm = [](const QString&) { return true; };
    commands.dialogs.message = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    ui::TfrmScope* scope = &commands.rangeDialog();

    const double wcMs = shellMs(QStringLiteral("wc -l '%1' > /dev/null").arg(source));
    answer = source;
    const double openMs = timeMs([&] {
        list.btnOpenClick();
        QApplication::processEvents();
    });
    if (list.recordedRows() != rows) {
        std::fprintf(stderr, "open read %d rows\n", list.recordedRows());
        return 1;
    }
    const double rssOpen = residentMb();
    const double scrollMs = timeMs([&] {
        list.Grid1->scrollToBottom();
        list.Grid1->viewport()->repaint();
        list.Grid1->scrollTo(list.model()->index(rows / 2, 0));
        list.Grid1->viewport()->repaint();
    });

    const QString saved = folder + QStringLiteral("/saved.txt");
    answer = saved;
    answerRange(scope);
    const double saveMs = timeMs([&] { list.btnSaveClick(); });
    const bool same = QFileInfo(saved).size() == bytes;
    const double catMs = shellMs(QStringLiteral("cat '%1' > '%2/cat-copy.txt'").arg(saved, folder));

    answerRange(scope, QString::number(rows / 2), QString::number(rows / 2 + 199));
    const double printMs = timeMs([&] { list.btnPrintClick(); });

    const double graphMs = timeMs([&] {
        list.BitBtn7Click();
        QApplication::processEvents();
    });
    const double rssGraph = residentMb();

    std::printf("rows                      %d (%.1f MB file)\n", rows, bytes / 1048576.0);
    std::printf("open                      %8.1f ms   wc -l %6.1f ms   ratio %5.1f  (target <= 5)\n", openMs, wcMs,
                openMs / wcMs);
    std::printf("save                      %8.1f ms   cat   %6.1f ms   ratio %5.1f  (target <= 3)%s\n", saveMs, catMs,
                saveMs / catMs, same ? "" : "  SIZE DIFFERS");
    std::printf("resident memory           start %.0f MB, table open %.0f MB (+%.0f), after graph %.0f MB  (target <= 200)\n",
                rssStart, rssOpen, rssOpen - rssStart, rssGraph);
    std::printf("scroll to end and middle  %8.1f ms\n", scrollMs);
    std::printf("print 200 selected rows   %8.1f ms\n", printMs);
    std::printf("Output To Graph           %8.1f ms   (%d slots, %d channels)\n", graphMs,
                graph.PESGraph1->pointCount(), graph.PESGraph1->subsetCount());
    return 0;
}
