#pragma once
// The million-row table benchmark of both programs: a table file as the
// program records it, then open, scroll, save, print a range and graph it
// through the program's own commands on the offscreen platform, against
// `wc -l` and `cat` of the same file, with the resident memory.
// Usage of a bench built on it: NAME [rows] [folder]

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <functional>

class QPrinter;
class QTableView;

namespace bench_support {

class TableBench {
public:
    // What a program does at each step, through the handlers its menus run.
    struct Steps {
        const char* tableName = "table";      // as the resident memory line names the open table
        const char* graphCommand = "";        // the command that draws the rows
        std::function<int(const QString& path)> open;   // the rows the window then shows
        std::function<QTableView*()> grid;
        std::function<void(const QString& path)> save;  // all rows; the range dialog is answered
        std::function<void()> print;                      // 200 rows from the middle, answered
        std::function<void()> graph;
        std::function<QString()> graphFigures;          // what the chart holds, for the graph line
    };

    // Offscreen unless QT_QPA_PLATFORM says otherwise; [rows] [folder] from the command line.
    TableBench(int& argc, char** argv);

    int rows() const { return m_rows; }
    QString folder() const { return m_folder; }

    // The table to open, row i written by line(i, buffer, size), which returns its length.
    // False, after saying why, when it cannot be written.
    bool writeSource(const std::function<int(int i, char* buffer, std::size_t size)>& line);

    // In place of the print dialog: every print goes to range.pdf in the folder.
    std::function<bool(QPrinter&)> printToPdf() const;

    // Runs the steps and prints the figures; the process's exit code.
    int run(const Steps& steps);

private:
    QApplication m_app;
    QTemporaryDir m_temp;
    int m_rows = 0;
    QString m_folder;
    QString m_source;
    qint64 m_bytes = 0;
    double m_rssStart = 0;
};

} // namespace bench_support
