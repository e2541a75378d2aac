/*
 * Drives the table benchmark for a program. The constructor makes the application on the offscreen
 * platform and reads the row count and folder from the command line. writeSource writes the source
 * file in chunks and records its size and the starting resident memory. run then times each of the
 * program's steps against shell baselines, so writeSource must come first: run reads m_source,
 * m_bytes and m_rssStart. The range dialogs raised by save and print are answered from the event
 * loop by answerRange, tied to a QObject that lives only for that step.
 */
#include "bench/support/table_bench.h"

#include "bench/support/measure.h"
#include "ui_common/platform_messages.h"
#include "ui_common/scope_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench_support {

namespace {

// Before the application exists: the platform is chosen when it is made.
int& offscreenFirst(int& argc)
{
    // The variable is set before m_app is built, because the member initialiser passes argc
    // through this function; a QT_QPA_PLATFORM the user already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc comes back unchanged, so the function can sit in the QApplication initialiser.
    return argc;
}

// Answers the range dialog of the command that runs while `step` lives with
// "&Select" from..to, or "&All".
void answerRange(QObject* step, const QString& from = {}, const QString& to = {})
{
    // The lambda is posted with zero delay and step as its context, so when step is destroyed at
    // the end of its block, any retry still pending is dropped with it.
    QTimer::singleShot(0, step, [step, from, to] {
        // The dialog is found as the active modal widget; any other modal widget, or none, gives
        // null and another retry.
        auto* scope = qobject_cast<ui::TfrmScope*>(QApplication::activeModalWidget());
        if (!scope) {
            // Not up yet: the command is still getting there.
            answerRange(step, from, to);
            return;
        }
        // An empty from means the whole table: save passes no range, and print passes the middle
        // 200 rows.
        if (from.isEmpty()) {
            scope->radAll->setChecked(true);
        } else {
            scope->radNo->setChecked(true);
            scope->edtSelFrom->setText(from);
            scope->edtSelTo->setText(to);
        }
        // The click comes after the radio button and the range edits are set, so the dialog acts
        // on them.
        scope->BitBtn1->click();
    });
}

} // namespace

TableBench::TableBench(int& argc, char** argv)
    : m_app(offscreenFirst(argc), argv)
{
    ui::quietPlatformNoise();
    // atoi gives 0 for a non-numeric argument, so max turns that, zero or a negative count into 1;
    // without an argument the count is one million.
    m_rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1'000'000;
    // Without a folder argument the files go into m_temp's temporary directory, which
    // QTemporaryDir removes by default when the bench ends.
    m_folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : m_temp.path();
}

bool TableBench::writeSource(const std::function<int(int, char*, std::size_t)>& line)
{
    m_source = m_folder + QStringLiteral("/million.txt");
    QFile f(m_source);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(m_source));
        return false;
    }
    QByteArray chunk;
    char buffer[160];
    // The clamp keeps the append inside buffer: a negative length adds nothing, and an overlong
    // one is cut at 159 bytes.
    for (int i = 0; i < m_rows; ++i) {
        const int n = line(i, buffer, sizeof buffer);
        chunk.append(buffer, std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1));
        // The chunk is flushed once it passes 1 << 20 = 1,048,576 bytes, so memory stays near one
        // chunk whatever the row count.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    f.close();
    // The size is read back from disk; run compares the saved file with it.
    m_bytes = QFileInfo(m_source).size();
    // The baseline is taken after writing, before the program opens anything.
    m_rssStart = residentMb();
    return true;
}

std::function<bool(QPrinter&)> TableBench::printToPdf() const
{
    // The path is captured by value, so the handler stays valid after this call; it always returns
    // true.
    return [pdf = m_folder + QStringLiteral("/range.pdf")](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
}

int TableBench::run(const Steps& steps)
{
    // The baseline for open is wc -l counting the same file's lines, best of three runs.
    const double wcMs = shellMs(QStringLiteral("wc -l '%1' > /dev/null").arg(m_source));
    int read = -1;
    // processEvents runs inside the timed span, so work that the open posts to the event loop is
    // counted.
    const double openMs = timeMs([&] {
        read = steps.open(m_source);
        QApplication::processEvents();
    });
    // Any count other than m_rows ends the bench with exit code 1 before any figures print; this
    // includes -1, which stays when open never assigns.
    if (read != m_rows) {
        std::fprintf(stderr, "open read %d rows\n", read);
        return 1;
    }
    const double rssOpen = residentMb();
    QTableView* grid = steps.grid();
    // The repaints make the view actually draw at the last and middle rows, not only move the
    // scroll position.
    const double scrollMs = timeMs([&] {
        grid->scrollToBottom();
        grid->viewport()->repaint();
        grid->scrollTo(grid->model()->index(m_rows / 2, 0));
        grid->viewport()->repaint();
    });

    const QString saved = m_folder + QStringLiteral("/saved.txt");
    double saveMs = 0;
    {
        // step lives only for this block, so its pending answer cannot reach a dialog of a later
        // step.
        QObject step;
        answerRange(&step);
        saveMs = timeMs([&] { steps.save(saved); });
    }
    // Saving all rows should reproduce the source; a differing size is flagged on the save line.
    const bool same = QFileInfo(saved).size() == m_bytes;
    const double catMs = shellMs(QStringLiteral("cat '%1' > '%2/cat-copy.txt'").arg(saved, m_folder));

    double printMs = 0;
    {
        QObject step;
        // The range is rows m_rows/2 to m_rows/2+199, which is 200 rows; for one million rows that
        // is 500000 to 500199.
        answerRange(&step, QString::number(m_rows / 2), QString::number(m_rows / 2 + 199));
        printMs = timeMs(steps.print);
    }

    const double graphMs = timeMs([&] {
        steps.graph();
        QApplication::processEvents();
    });
    const double rssGraph = residentMb();

    std::printf("rows                      %d (%.1f MB file)\n", m_rows, m_bytes / 1048576.0);
    // Each ratio divides by its shell baseline: open 400 ms against wc 80 ms prints 5.0, just at
    // the target.
    std::printf("open                      %8.1f ms   wc -l %6.1f ms   ratio %5.1f  (target <= 5)\n", openMs, wcMs,
                openMs / wcMs);
    std::printf("save                      %8.1f ms   cat   %6.1f ms   ratio %5.1f  (target <= 3)%s\n", saveMs, catMs,
                saveMs / catMs, same ? "" : "  SIZE DIFFERS");
    std::printf("resident memory           start %.0f MB, %s open %.0f MB (+%.0f), after graph %.0f MB  (target <= 200)\n",
                m_rssStart, steps.tableName, rssOpen, rssOpen - m_rssStart, rssGraph);
    std::printf("scroll to end and middle  %8.1f ms\n", scrollMs);
    std::printf("print 200 selected rows   %8.1f ms\n", printMs);
    // %-26s pads the graph command's name to the width of the labels above.
    std::printf("%-26s%8.1f ms   (%s)\n", steps.graphCommand, graphMs, qPrintable(steps.graphFigures()));
    return 0;
}

} // namespace bench_support
