// The tabular window's Save, Open, Print and "Output To Graph", the graph
// window they fill, and the help page the windows open.
#include "ui_fixture.h"

#include "files/ole_time.h"
#include "pellorvane/windows/frm_graph_list.h"
#include "pellorvane/windows/help.h"
#include "pellorvane/windows/tabular_files.h"
#include "ui_common/chart.h"
#include "ui_common/progress_windows.h"
#include "ui_common/scope_dialog.h"
#include "ui_common/setup_scale_dialog.h"

#include "tests/support/crashed_run.h"
#include "tests/support/not_a_table.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace pell_ui_test;
using namespace pellorvane;

namespace {

// Rows as a 521 (two channels) and a 520 (one channel, timer in T3) record them.
const SampleRow kTwo1{"1", "7/3/2024", "09:05:03", "25.0", "C", "31.5", "C", "K", ""};
// The "OL" cells here and in kTwo3 are over-range readings, which the graph tests expect to leave
// without a point. The last field carries the flags with their leading space, the form a saved
// line keeps.
const SampleRow kTwo2{"2", "7/3/2024", "09:05:05", "OL", "C", "-3.5", "C", "K", " MAX REL"};
const SampleRow kTwo3{"3", "7/3/2024", "09:05:07", "26.5", "C", "OL", "C", "J", " HOLD"};
// One-channel rows keep the timer in T3 with its own unit, "MM:SS" or "HH:MM". kOne2 falls on the
// next day, after midnight. The graph draws only T1 for these rows.
const SampleRow kOne1{"1", "8/3/2024", "23:59:58", "1370.0", "F", "05:30", "MM:SS", "K", " LBT"};
const SampleRow kOne2{"2", "9/3/2024", "00:00:01", "OL", "F", "01:02", "HH:MM", "K", ""};

// A file that cannot be opened yields "<missing>" rather than empty bytes. A startsWith check
// against it then fails and prints something readable.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE in a void helper returns only from the helper. A failed open marks the test failed,
// but the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Counts the page objects of a PDF by their "/Type /Page" key. A match followed by 's' is "/Type
// /Pages", the page tree node, so it is not counted. For example, one "/Pages" and three "/Page"
// entries give 3.
int countPdfPages(const QString& path)
{
    const QByteArray pdf = fileBytes(path);
    const QByteArray key = "/Type /Page";
    int pages = 0;
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1))
        if (at + key.size() < pdf.size() && pdf[at + key.size()] != 's')
            ++pages;
    return pages;
}

// Clicks a button at the first event loop turn after a window was shown.
class ClickWhenShown : public QObject {
public:
    // The filter is installed on the window itself. It only acts while this object lives: a
    // destroyed filter object is removed from the window by Qt.
    ClickWhenShown(QWidget* window, QPushButton* button)
        : m_window(window)
        , m_button(button)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The click is not made inside the Show event. It is queued with a zero timer, so it runs
        // at the next turn of whatever event loop is spinning, such as the one the save loop lets
        // events through. Returning false lets the window's own show handling go on.
        if (watched == m_window && event->type() == QEvent::Show)
            QTimer::singleShot(0, m_button, [button = m_button] { button->click(); });
        return false;
    }

private:
    QWidget* m_window;
    QPushButton* m_button;
};

// Replaces every dialog the tabular files code opens with a lambda that captures this. A test sets
// answer, confirmAnswer or pdf before a click and reads filterShown, questions or messages after
// it.
struct Tabular : PellUi {
    QTemporaryDir dir;
    QString answer;            // the file dialogs' choice
    QString filterShown;       // the filter the last file dialog got
    QString pdf;               // where printing goes
    bool confirmAnswer = true;
    QStringList questions;
    QStringList messages;

    TfrmList& list() { return *program->frmList; }
    TabularFiles& files() { return list().files(); }
    TfrmGraphList& graph() { return *program->frmGraphList; }
    ui::Chart& chart() { return *graph().PESGraph1; }
    QString path(const QString& name) const { return dir.filePath(name); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The 521 settings are stored before make(), so the program starts from them. The graph
        // tests rely on their -20..100 limits.
        storeSettings(521);
        make();
        // The dialogs can only be replaced after make(), since files() reaches the window through
        // program.
        TabularFiles::Dialogs& d = files().dialogs;
        d.openFile = [this](const QString& filter, const QString&) {
            filterShown = filter;
            return answer;
        };
        d.saveFile = [this](const QString& filter, const QString&) {
            filterShown = filter;
            return answer;
        };
        // Printing goes to a PDF at the current pdf path instead of a printer. Returning true
        // stands for the print dialog being accepted.
        d.print = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        d.confirm = [this](const QString& text) {
            questions << text;
            return confirmAnswer;
        };
        d.message = [this](const QString& text) { messages << text; };
        // The C locale with d/M/yyyy matches the sample rows: "7/3/2024" is read as 7 March and
        // "." is the decimal point. The comma test sets its own locale.
        files().setLocale(QLocale::c(), QStringLiteral("d/M/yyyy"));
    }

    void fill(const std::vector<SampleRow>& rows)
    {
        for (const SampleRow& r : rows)
            list().appendRow(r);
    }

    // Reads only recordedRows(), so the single empty row a fresh table shows is not returned as a
    // row.
    std::vector<SampleRow> rows()
    {
        std::vector<SampleRow> out;
        for (int i = 0; i < list().recordedRows(); ++i)
            out.push_back(list().model()->row(i));
        return out;
    }

    // Answers the next range dialog: "&All", or "&Select" from..to.
    void answerRange(const QString& from = {}, const QString& to = {})
    {
        // The answer is queued before the click with a zero timer. It fires at the first event
        // loop turn, which comes while the click waits on the range dialog.
        ui::TfrmScope* scope = &files().rangeDialog();
        QTimer::singleShot(0, scope, [scope, from, to] {
            // A default, null from chooses "&All". An empty but non-null string takes the
            // "&Select" branch with empty fields.
            if (from.isNull()) {
                scope->radAll->setChecked(true);
            } else {
                scope->radNo->setChecked(true);
                scope->edtSelFrom->setText(from);
                scope->edtSelTo->setText(to);
            }
            scope->BitBtn1->click();
        });
    }
};

// The tabular window with its crash journal, linked to a 521 and recording.
struct TabularJournal : Tabular {
    // The journal keeps one column fewer than the table, kTableColumns - 1.
    std::unique_ptr<files::RowJournal> own;
    QString journalPath() const { return dir.filePath("pellorvane.journal"); }

    // The journal is claimed and assigned to the fixture before Tabular::SetUp. That way make()
    // inside it already sees the journal.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        own = std::make_unique<files::RowJournal>("pellorvane", kTableColumns - 1);
        ASSERT_TRUE(own->claim(dir.path()));
        journal = own.get();
        Tabular::SetUp();
        program->Timer1Timer();   // the link, and the journal handed to the window
        tick();
    }
};

} // namespace

// The separator follows the extension, case-insensitively: ".csv" and ".CSV" get commas, ".txt"
// and ".dat" get tabs. The NO column is not written. Each of the other eight fields is followed by
// the separator, so an empty flags field shows as two separators before "\r\n".
TEST_F(Tabular, SavedRowsReadBackTheSameForBothModelsAndSeparators)
{
    const struct {
        const char* file;
        std::vector<SampleRow> rows;
        QByteArray firstLine;
    } cases[] = {
        {"two.txt", {kTwo1, kTwo2, kTwo3}, "7/3/2024\t09:05:03\t25.0\tC\t31.5\tC\tK\t\t\r\n"},
        {"two.CSV", {kTwo1, kTwo2, kTwo3}, "7/3/2024,09:05:03,25.0,C,31.5,C,K,,\r\n"},
        {"one.dat", {kOne1, kOne2}, "8/3/2024\t23:59:58\t1370.0\tF\t05:30\tMM:SS\tK\t LBT\t\r\n"},
        {"one.csv", {kOne1, kOne2}, "8/3/2024,23:59:58,1370.0,F,05:30,MM:SS,K, LBT,\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        list().clearRows();
        fill(c.rows);
        answer = path(c.file);
        answerRange();
        list().btnSaveClick();
        const QByteArray bytes = fileBytes(answer);
        EXPECT_TRUE(bytes.startsWith(c.firstLine)) << bytes.toStdString();
        EXPECT_EQ(bytes.count("\r\n"), static_cast<qsizetype>(c.rows.size()));
        EXPECT_FALSE(list().model()->unsaved());

        // Something else in the table, then the file again: the saved rows, renumbered.
        list().clearRows();
        // The table holds another, saved row so that the open asks no question; questions stays
        // empty at the end. The recording is started first, to see that the read pauses it.
        list().appendRow(kOne2);
        list().model()->markSaved();
        recording->listRun();
        list().btnOpenClick();
        // The file has no NO column, so the numbers come from the read, 1..n. These equal the
        // numbers of the saved rows.
        EXPECT_EQ(rows(), c.rows);
        EXPECT_FALSE(recording->ListRunning());   // reading pauses the recording
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(Tabular, SaveRangeSelectTakesAbsoluteValuesAndBadNumbersWriteNothing)
{
    fill({kTwo1, kTwo2, kTwo3});
    answer = path("range.txt");
    // -3 and 2 become 3 and 2 and are swapped to rows 2..3. So the file starts with kTwo2's date
    // and time and holds two lines.
    answerRange("-3", "2");
    list().btnSaveClick();
    const QByteArray bytes = fileBytes(answer);
    EXPECT_TRUE(bytes.startsWith("7/3/2024\t09:05:05\t")) << bytes.toStdString();
    EXPECT_EQ(bytes.count("\r\n"), 2);
    EXPECT_TRUE(list().model()->unsaved());   // only part of the table went to the file

    answer = path("bad.txt");
    // A range bound that is no integer writes no file at all and gives exactly one message.
    answerRange("one", "2");
    list().btnSaveClick();
    EXPECT_FALSE(QFile::exists(answer));
    EXPECT_EQ(messages, QStringList{"invalid integer"});
}

TEST_F(Tabular, CancelledSaveKeepsTheLinesWrittenSoFar)
{
    // A million identical rows keep the save running past the first event loop turn, where
    // ClickWhenShown presses Cancel.
    constexpr int kRows = 1'000'000;   // long enough to outlast the first look at events on any machine
    TabularRows rows;
    for (int i = 0; i < kRows; ++i)
        rows.append(kTwo1);
    list().model()->setRows(std::move(rows));
    answer = path("cancelled.txt");
    // Cancel is pressed the first time the loop lets events run after the window is up.
    ui::TfrmPrintProgress* progress = &files().printProgress();
    // cancel must outlive btnSaveClick, which it does as a local of the test. It clicks Cancel
    // once the progress window is shown.
    ClickWhenShown cancel(progress, progress->BitBtn1);
    answerRange();
    list().btnSaveClick();
    const QByteArray bytes = fileBytes(answer);
    const qsizetype lines = bytes.count("\r\n");
    EXPECT_GE(lines, 1);
    EXPECT_LT(lines, kRows);
    EXPECT_TRUE(bytes.endsWith("\t\r\n"));   // whole lines only
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(list().btnSave->isEnabled());
}

TEST_F(Tabular, AFileThatCannotBeWrittenOrReadIsNamedAndChangesNothing)
{
    fill({kTwo1, kTwo2});
    // A folder cannot be created below a file: the message names the file.
    writeFile(path("plain"), "not a folder");
    answer = path("plain/out.txt");
    answerRange();
    list().btnSaveClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("out.txt")) << messages[0].toStdString();
    EXPECT_TRUE(list().model()->unsaved());

    // Reading a file that is not there leaves the unsaved recording as it was.
    messages.clear();
    answer = path("missing.txt");
    list().btnOpenClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("missing.txt")) << messages[0].toStdString();
    EXPECT_EQ(rows(), (std::vector<SampleRow>{kTwo1, kTwo2}));
}

TEST_F(Tabular, OpenAsksBeforeReplacingUnsavedRows)
{
    answer = path("in.txt");
    writeFile(answer, "8/3/2024\t23:59:58\t1370.0\tF\t05:30\tMM:SS\tK\t LBT\t\r\n");
    fill({kTwo1, kTwo2});
    // With No as the answer, the unsaved rows stay as they were. With Yes, the file's single line
    // replaces them and is numbered 1, which is kOne1.
    confirmAnswer = false;
    list().btnOpenClick();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("in.txt")) << questions[0].toStdString();
    EXPECT_EQ(rows(), (std::vector<SampleRow>{kTwo1, kTwo2}));

    confirmAnswer = true;
    list().btnOpenClick();
    EXPECT_EQ(rows(), std::vector<SampleRow>{kOne1});
    // Rows read from a file are not "unsaved": the next open asks nothing.
    list().btnOpenClick();
    EXPECT_EQ(questions.size(), 2);
}

// Open of a file that holds no rows, while unsaved rows are being recorded:
// the file is named with the reason, nothing is asked, and the rows, their
// unsaved state and the journal stay; after Run the numbering goes on.
TEST_F(TabularJournal, AFileThatHoldsNoRowsLeavesTheRecordedRowsAndTheJournal)
{
    // After Run, three ticks give two recorded rows. The journal must hold the same two before any
    // file is tried.
    QTest::mouseClick(list().btnRun, Qt::LeftButton);
    tick();
    tick();
    tick();
    ASSERT_EQ(list().recordedRows(), 2);
    const std::vector<SampleRow> recorded = rows();
    ASSERT_EQ(test_support::journalRows(journalPath(), "pellorvane", kTableColumns - 1).size(), 2u);

    // Each file comes with a name, bytes and a reason. The message must name the path in native
    // separators and give the reason. No question is asked even though unsaved rows are in the
    // table.
    for (const test_support::NotATable& file :
         test_support::notATableFiles("7/3/2024\t09:05:03\t25.0\tC\t31.5\tC\tK\t\t\r\n")) {
        SCOPED_TRACE(file.name.toStdString());
        answer = path(file.name);
        writeFile(answer, file.bytes);
        messages.clear();
        // The recording is restarted before each open, so that every failed read is seen to pause
        // it again.
        recording->listRun();
        list().btnOpenClick();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(answer))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(file.reason)) << messages[0].toStdString();
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_EQ(rows(), recorded);
        EXPECT_TRUE(list().model()->unsaved());
        EXPECT_EQ(test_support::journalRows(journalPath(), "pellorvane", kTableColumns - 1).size(), 2u);
        EXPECT_FALSE(recording->ListRunning());   // paused, as by any file read
    }

    // Run resumes after the failed opens. Two ticks add one row numbered 3, so the numbering
    // continues from the recorded rows, and the journal grows to three.
    QTest::mouseClick(list().btnRun, Qt::LeftButton);
    tick();
    tick();
    ASSERT_EQ(list().recordedRows(), 3);
    EXPECT_EQ(list().model()->text(2, ColNo), "3");
    EXPECT_EQ(test_support::journalRows(journalPath(), "pellorvane", kTableColumns - 1).size(), 3u);

    // A table after all: now the question comes, and Yes replaces the rows and starts the journal over.
    answer = path("table.txt");
    writeFile(answer, "8/3/2024\t23:59:58\t1370.0\tF\t05:30\tMM:SS\tK\t LBT\t\r\n");
    messages.clear();
    list().btnOpenClick();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(rows(), std::vector<SampleRow>{kOne1});
    EXPECT_TRUE(test_support::journalRows(journalPath(), "pellorvane", kTableColumns - 1).empty());
}

TEST_F(Tabular, ReadingStopsAtAnEmptyLineAndDropsAFieldWithoutItsSeparator)
{
    answer = path("short.txt");
    // The second line ends "31.5\r\n" with no tab after 31.5. The empty third line ends the
    // reading, so the fourth line is never read and only two rows result.
    writeFile(answer, "7/3/2024\t09:05:03\t25.0\tC\t31.5\tC\tK\t\r\n"
                      "7/3/2024\t09:05:05\t26.0\tC\t31.5\r\n"
                      "\r\n"
                      "7/3/2024\t09:05:07\t27.0\tC\t31.5\tC\tK\t\r\n");
    list().btnOpenClick();
    ASSERT_EQ(list().recordedRows(), 2);
    EXPECT_EQ(list().model()->text(1, ColNo), "2");
    EXPECT_EQ(list().model()->text(1, ColUnit), "C");
    EXPECT_EQ(list().model()->text(1, ColSub), "");   // "31.5" had no separator after it
}

TEST_F(Tabular, CommaDecimalSeparatorOffersNoCsvAndGraphsItsNumbers)
{
    // With a comma as decimal separator, neither the save nor the open filter offers CSV. The
    // cells are written as they stand, "25,5" included.
    files().setLocale(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("dd.MM.yyyy"));
    fill({{"1", "07.03.2024", "09:05:03", "25,5", "C", "-3,5", "C", "K", ""},
          {"2", "07.03.2024", "09:05:05", "1.234", "C", "30,0", "C", "K", ""}});
    answer = path("comma.txt");
    answerRange();
    list().btnSaveClick();
    EXPECT_FALSE(filterShown.contains("CSV"));
    EXPECT_TRUE(fileBytes(answer).startsWith("07.03.2024\t09:05:03\t25,5\tC\t-3,5\t"));
    list().btnOpenClick();
    EXPECT_FALSE(filterShown.contains("CSV"));

    // Graphing reads the cells with the comma locale: "25,5" is 25.5 and "-3,5" is -3.5. "1.234"
    // gives no point in channel 1 of row 2, while "30,0" in channel 2 of the same row does.
    list().BitBtn7Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(chart().subsetCount(), 2);
    EXPECT_FLOAT_EQ(chart().pointY(0, 0), 25.5f);
    EXPECT_FLOAT_EQ(chart().pointY(1, 0), -3.5f);
    EXPECT_FALSE(chart().hasPoint(0, 1));   // "1.234" is no reading with a comma for decimals
    EXPECT_FLOAT_EQ(chart().pointY(1, 1), 30.0f);
}

TEST_F(Tabular, Printing120RowsGivesThreePages)
{
    TabularRows rows;
    for (int i = 0; i < 120; ++i)
        rows.append(kTwo1);
    list().model()->setRows(std::move(rows));
    pdf = path("rows.pdf");
    answerRange();
    // 120 identical rows fill three pages.
    list().btnPrintClick();
    EXPECT_EQ(countPdfPages(pdf), 3);
    EXPECT_TRUE(messages.isEmpty());

    // Select 7..2 prints rows 2..7: one page.
    pdf = path("range.pdf");
    // 7 and 2 are swapped to rows 2..7: six rows, one page.
    answerRange("7", "2");
    list().btnPrintClick();
    EXPECT_EQ(countPdfPages(pdf), 1);
}

// The point count always equals the row count. A slot is kept for a row even when an OL cell
// leaves it without a point.
TEST_F(Tabular, OutputToGraphDrawsOneOrTwoChannelsAndSkipsOlCells)
{
    const struct {
        const char* name;
        std::vector<SampleRow> rows;
        int channels;
        // Per row: does channel 1 / channel 2 hold a point.
        std::vector<std::pair<bool, bool>> points;
    } cases[] = {
        {"two channels", {kTwo1, kTwo2, kTwo3}, 2, {{true, true}, {false, true}, {true, false}}},
        {"one channel, timer not drawn", {kOne1, kOne2}, 1, {{true, false}, {false, false}}},
        // Row 1 decides: later rows of a two-channel model add no second channel.
        {"row 1 decides", {kOne1, kTwo1}, 1, {{true, false}, {true, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list().clearRows();
        fill(c.rows);
        list().BitBtn7Click();
        EXPECT_TRUE(graph().isVisible());
        EXPECT_EQ(chart().mainTitle(), "Data Graph");
        ASSERT_EQ(chart().subsetCount(), c.channels);
        EXPECT_EQ(chart().pointCount(), static_cast<int>(c.rows.size()));
        if (c.channels == 2) {
            EXPECT_EQ(chart().subsetLabel(0), "Main");
            EXPECT_EQ(chart().subsetLabel(1), "Second");
            EXPECT_EQ(chart().subsetColor(1), QColor(255, 0, 0));
        }
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const int slot = static_cast<int>(i);
            EXPECT_EQ(chart().hasPoint(0, slot), c.points[i].first) << "row " << i + 1;
            if (c.channels == 2) {
                EXPECT_EQ(chart().hasPoint(1, slot), c.points[i].second) << "row " << i + 1;
            }
        }
    }
    // Values and times as the cells hold them.
    list().clearRows();
    fill({kTwo1, kTwo2, kTwo3});
    list().BitBtn7Click();
    EXPECT_FLOAT_EQ(chart().pointY(1, 1), -3.5f);
    // X values are OLE date numbers. The cell "7/3/2024" with "09:05:03" reads back as 7 March
    // 2024, 09:05:03.
    EXPECT_EQ(::files::oleToDateTime(chart().pointX(0, 0)), QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)));
    // Rows 1 and 2 lie 2 seconds apart: 09:05:05 minus 09:05:03 is 2/86400 of a day in OLE days.
    EXPECT_NEAR(chart().pointX(1, 1) - chart().pointX(0, 0), 2.0 / 86400.0, 1e-9);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The limits -20 and 100 come from the stored 521 settings, not from the data.
    EXPECT_EQ(chart().manualMinY(), -20);   // the limits the settings held at start
    EXPECT_EQ(chart().manualMaxY(), 100);
}

TEST_F(Tabular, AnEmptyTableGraphsOneSlotAndSaysTheDateCannotBeRead)
{
    list().BitBtn7Click();
    // An empty table still has its one empty row. Its missing date gives this single message and
    // one slot without a point.
    EXPECT_EQ(messages, QStringList{"' ' is not a valid date and time"});
    EXPECT_EQ(chart().pointCount(), 1);
    EXPECT_FALSE(chart().hasPoint(0, 0));
    EXPECT_TRUE(graph().isVisible());
}

TEST_F(Tabular, AnOpenedFileIsGraphed)
{
    answer = path("day.csv");
    // The second line's time "bad time" cannot be read, so it gets no point in either channel. The
    // third line's OL only removes channel 1's point.
    writeFile(answer, "7/3/2024,09:05:03,25.0,C,31.5,C,K,,\r\n"
                      "7/3/2024,bad time,26.0,C,32.0,C,K,,\r\n"
                      "7/3/2024,09:05:07,OL,C,33.5,C,K, HOLD,\r\n");
    list().btnOpenClick();
    list().BitBtn7Click();
    ASSERT_EQ(chart().subsetCount(), 2);
    EXPECT_FLOAT_EQ(chart().pointY(0, 0), 25.0f);
    EXPECT_FALSE(chart().hasPoint(0, 1));   // its time cannot be read: no point in any channel
    EXPECT_FALSE(chart().hasPoint(1, 1));
    EXPECT_FALSE(chart().hasPoint(0, 2));
    EXPECT_FLOAT_EQ(chart().pointY(1, 2), 33.5f);
}

TEST_F(Tabular, GraphRangeSwapsAndRejectsFractionsAndZoomEnablesUndo)
{
    fill({kTwo1, kTwo3});
    list().BitBtn7Click();
    QSignalSpy shown(&graph(), &TfrmGraphList::message);
    ui::TfrmSetupScale& dialog = *program->frmSetupScale;
    // Queued before mnuRangeClick, so it runs inside the modal scale dialog. It records what the
    // dialog was filled with, then enters the new values and presses OK.
    const auto answerScale = [&](const QString& maximum, const QString& minimum, QString* filled) {
        QTimer::singleShot(0, &dialog, [&dialog, maximum, minimum, filled] {
            *filled = dialog.edtMaxScale->text() + "|" + dialog.edtMinScale->text();
            dialog.edtMaxScale->setText(maximum);
            dialog.edtMinScale->setText(minimum);
            QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        });
    };
    QString filled;
    // A maximum of 100 below a minimum of 500 is swapped: the limits become 100..500. The dialog
    // first showed 100 and -20.
    answerScale("100", "500", &filled);
    graph().mnuRangeClick();
    EXPECT_EQ(filled, "100|-20");
    EXPECT_EQ(chart().manualMinY(), 100);
    EXPECT_EQ(chart().manualMaxY(), 500);

    // The dialog now shows the current 500 and 100. "12.5" is rejected with one message naming it,
    // and the maximum stays 500.
    answerScale("12.5", "0", &filled);
    graph().mnuRangeClick();
    EXPECT_EQ(filled, "500|100");
    ASSERT_EQ(shown.count(), 1);
    EXPECT_TRUE(shown[0][0].toString().contains("12.5"));
    EXPECT_EQ(chart().manualMaxY(), 500);

    EXPECT_FALSE(graph().btnClear->isEnabled());
    // The widgets are sized first, so the 200 by 100 pixel rectangle lies inside the chart and the
    // zoom takes effect.
    graph().resize(640, 400);
    chart().resize(600, 300);
    chart().zoomToPixelRect(QRect(100, 50, 200, 100));
    EXPECT_TRUE(graph().btnClear->isEnabled());
    graph().btnClearClick();
    EXPECT_FALSE(chart().isZoomed());
    EXPECT_FALSE(graph().btnClear->isEnabled());
}

TEST(PellorvaneHelp, EveryTopicIsAnAnchorOfThePage)
{
    QFile page(QStringLiteral(PELLORVANE_HELP_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    // For each topic the page must hold id="topic", and helpUrl must point to PellorVane.htm with
    // the topic as its fragment.
    for (const char* topic : {kTopicLinkTest, kTopicGraph, kTopicTabular, kTopicGraphList}) {
        EXPECT_TRUE(html.contains(QByteArray("id=\"") + topic + '"')) << topic;
        EXPECT_EQ(helpUrl(QString::fromLatin1(topic)).fragment(), QString::fromLatin1(topic));
        EXPECT_TRUE(helpUrl(QString::fromLatin1(topic)).path().endsWith("PellorVane.htm"));
    }
}
