// The File commands of the main window: Open/Save/Print by the active child
// window, table files written and read back, a cancelled save, chart text and
// graph files, printing a list to PDF, and "Output Data to Graph".
#include "ui_fixture.h"

#include "dk590/windows/file_commands.h"
#include "dk590/windows/frm_datalogger.h"
#include "dk590/windows/frm_opensave.h"
#include "dk590/windows/frm_printoption.h"
#include "ui_common/chart.h"
#include "ui_common/progress_windows.h"
#include "ui_common/scope_dialog.h"

#include "tests/support/not_a_table.h"

#include <qcustomplot.h>

#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <functional>

using namespace dk590_ui_test;

namespace {

// The MDI area wraps each child in a QMdiSubWindow, which is its parent; activation goes through
// that frame.
QMdiSubWindow* subOf(QWidget* w)
{
    return qobject_cast<QMdiSubWindow*>(w->parentWidget());
}

// Runs action on the modal dialog of type D as soon as it is shown.
template <typename D, typename F>
void onDialog(F action)
{
    // A zero delay fires once an event loop runs, which here is the loop of the modal dialog the
    // next command opens, so the action finds that dialog as the active modal widget. If none is
    // shown, the test fails with "no dialog".
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        action(dialog);
    });
}

// Answers the next range dialog: "&All", or "&Select" from..to.
void answerRange(const QString& from = {}, const QString& to = {})
{
    // A null from means "&All". Otherwise the "&Select" radio button is checked and both bounds
    // are typed before OK is pressed.
    onDialog<ui::TfrmScope>([from, to](ui::TfrmScope* scope) {
        if (!from.isNull()) {
            scope->radNo->setChecked(true);
            scope->edtSelFrom->setText(from);
            scope->edtSelTo->setText(to);
        }
        scope->BitBtn1->click();
    });
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A missing file reads as "<missing>", so a comparison fails with a visible text instead of
    // matching empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

int countPdfPages(const QString& path)
{
    const QByteArray pdf = fileBytes(path);
    int pages = 0;
    const QByteArray key("/Type /Page");
    // Counts "/Type /Page" objects but skips "/Type /Pages" by checking the next byte. A key at
    // the very end of the file is not counted.
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1))
        if (at + key.size() < pdf.size() && pdf[at + key.size()] != 's')
            ++pages;
    return pages;
}

dk590::SampleRow sample(int n, const QString& time, const QString& value, const QString& unit = "C")
{
    // The row texts are number, date, time, value, unit and an empty last column.
    return {QString::number(n), QStringLiteral("12 Dec 2026"), time, value, unit, QString()};
}

struct FileCommandsTest : Dk590Ui {
    QStringList asked;   // the file dialogs shown: "save|<filter>" / "open|<filter>"
    QString answer;      // the name every file dialog returns
    QString pdf;         // where printing goes

    void start(const QLocale& locale = QLocale::c())
    {
        Dk590Ui::start(true, locale);
        dk590::FileCommands* files = main->fileCommands();
        // The file dialogs are replaced by stubs that record what was asked and return answer; an
        // empty answer acts as Cancel.
        files->dialogs.saveFile = [this](const QString&, const QString&, const QString& filter, const QString&) {
            asked << "save|" + filter;
            return answer;
        };
        files->dialogs.openFile = [this](const QString&, const QString&, const QString& filter, const QString&) {
            asked << "open|" + filter;
            return answer;
        };
        // Printing never shows a dialog: it sends a PDF to pdf and reports the dialog as accepted.
        files->dialogs.print = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
    }

    void activate(QWidget* w) { main->mdiArea()->setActiveSubWindow(subOf(w)); }

    // A few recorded rows: 23.45, OL, OPEN, -5.25.
    void record()
    {
        // Sampling rate 1 in the INI, then Run and four frames, gives four rows.
        writeIni("[RealTime]\nSampling Rate=1\n");
        start();
        QTest::mouseClick(main->btnRun, Qt::LeftButton);
        tick(frame("00", "000929"));
        tick(frame("00", "400000"));   // over range
        tick(frame("00", "100000"));   // open
        tick(frame("00", "80020d"));   // -5.25
        // This ASSERT returns only from record; the calling test goes on.
        ASSERT_EQ(main->listWindow()->sampleRowCount(), 4);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The real-time list holds rows 1..count, long enough to save that a
    // command can be stopped while it writes.
    void startWithRows(int count)
    {
        start();
        dk590::SampleRows rows;
        for (int i = 1; i <= count; ++i)
            rows.append(sample(i, "10:00:00", QString::number(i)));
        // Sets the list rows directly, with value i in row i, so any prefix of a written file can
        // be checked line by line.
        main->listWindow()->model()->setRows(rows);
    }
};

// Large enough that writing takes long, so a cancel or close can arrive while rows are still being
// written.
constexpr int kBigListRows = 400'000;

} // namespace

// ---- dispatch by the active window ------------------------------------------------------

TEST_F(FileCommandsTest, SaveAndPrintGoByTheActiveWindow)
{
    start();
    answer.clear();   // every file dialog is cancelled

    // The panel window is neither a graph nor a list: Save reports that, Print does nothing, and
    // no file dialog is asked.
    activate(main->panelWindow());
    main->Save1Click();
    EXPECT_EQ(messages(), QStringList{"Did not choose any graph or list window."});
    main->Print1Click();   // nothing for the panel
    EXPECT_TRUE(asked.isEmpty());

    activate(main->listWindow());
    main->Save1Click();
    activate(main->graphWindow());
    main->Save1Click();
    // The list save and the graph save each ask one save dialog, told apart by the start of their
    // filters.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith("save|TXT file(*.txt,data seperated by tab)|")) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].startsWith("save|Graph file(*.ghf)|*.GHF|")) << asked[1].toStdString();

    // The data logger window asks first; Cancel does nothing more.
    main->showDataLoggerWindow(false);
    // Stays -1 if the print option dialog never appears, becomes 0 if any text differs and 1 if
    // all match.
    int printChoice = -1;
    onDialog<dk590::TfrmPrintOption>([&](dk590::TfrmPrintOption* option) {
        printChoice = option->windowTitle() == "Print Option" && option->btnGraph->text() == "Print Graph"
                          && option->btnText->text() == "Print Text";
        option->btnCancel->click();
    });
    main->Print1Click();
    EXPECT_EQ(printChoice, 1);
    // Cancel in the print option ends the command before any file dialog.
    EXPECT_EQ(asked.size(), 2);
}

// The chooser drops the CSV forms while the decimal separator is a comma.
TEST_F(FileCommandsTest, ChooserTextsFollowTheDecimalSeparator)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // TearDown and then start again, so the main window is built with this locale.
        TearDown();
        start(locale);
        const bool comma = locale.decimalPoint() == ",";
        QStringList open;
        onDialog<dk590::TfrmOpenSave>([&](dk590::TfrmOpenSave* c) {
            open << c->windowTitle() << c->btnOpenSets->text() << c->btnOpenSingleSet->text() << c->btnOpenGraph->text();
            c->btnCancel->click();
        });
        main->Open1Click();
        EXPECT_EQ(open, (QStringList{"Open File", "Open a data set collection file(*.rec)",
                                     comma ? "Open a data set(*.TXT)" : "Open a data set(*.TXT,*.CSV)",
                                     "Open a Graph File(*.GHF)"}));

        // Makes the data logger the active window; its Save goes through the same chooser.
        main->showDataLoggerWindow(false);
        QStringList save;
        onDialog<dk590::TfrmOpenSave>([&](dk590::TfrmOpenSave* c) {
            save << c->windowTitle() << c->btnOpenSets->text() << c->btnOpenSingleSet->text() << c->btnOpenGraph->text();
            c->btnCancel->click();
        });
        main->Save1Click();
        EXPECT_EQ(save, (QStringList{"Save File", "Save all data sets to a data set collection file(*.REC)",
                                     comma ? "Save a single data set(*.TXT)" : "Save a single data set(*.TXT,*.CSV)",
                                     "Save Graph File(*.GHF)"}));
        // Cancel in the chooser led to no file dialog.
        EXPECT_TRUE(asked.isEmpty());
    }
}

// ---- table files ---------------------------------------------------------------------------

TEST_F(FileCommandsTest, ListSavedAsTxtAndCsvOpensWithTheSameRows)
{
    record();
    const dk590::SampleTableModel* live = main->listWindow()->model();
    for (const char* name : {"run.txt", "run.csv"}) {
        SCOPED_TRACE(name);
        // Each pass saves the list under a name whose extension chooses the separator, then opens
        // the file and compares it with the live rows.
        answer = path(name);
        activate(main->listWindow());
        answerRange();
        main->Save1Click();
        const QByteArray bytes = fileBytes(answer);
        const char sep = QByteArray(name).endsWith("csv") ? ',' : '\t';
        // Four rows give four line ends. Each row ends with a separator and then CR LF.
        EXPECT_EQ(bytes.count('\n'), 4);
        EXPECT_TRUE(bytes.startsWith(live->text(0, 1).toLatin1() + sep + live->text(0, 2).toLatin1() + sep + "23.45"
                                     + sep + "C" + sep + "\r\n"))
            << bytes.left(60).toStdString();

        // Chooses the single data set in the chooser; the file dialog stub returns the name just
        // saved.
        onDialog<dk590::TfrmOpenSave>([](dk590::TfrmOpenSave* c) { c->btnOpenSingleSet->click(); });
        main->Open1Click();
        auto* opened = qobject_cast<dk590::TfrmList*>(main->mdiArea()->currentSubWindow()->widget());
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened, main->listWindow());
        EXPECT_EQ(opened->windowTitle(), QDir::toNativeSeparators(answer));
        // All 4 data rows and all 5 columns must match the live list.
        ASSERT_EQ(opened->model()->dataRowCount(), 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(opened->model()->text(r, c), live->text(r, c)) << r << "," << c;
    }
}

// A file that holds no rows of a table opens no list window: its message
// names the file and why, and the real-time list keeps its rows.
TEST_F(FileCommandsTest, FileThatIsNoTableOpensNoWindowAndSaysWhy)
{
    record();
    const dk590::SampleTableModel* live = main->listWindow()->model();
    const qsizetype windows = main->mdiArea()->subWindowList().size();
    QStringList recorded;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            recorded << live->text(r, c);
    // notATableFiles takes one valid table line. Each case it returns carries a file name, its
    // bytes and the reason the message must contain.
    for (const test_support::NotATable& file : test_support::notATableFiles("12 Dec 2026\t10:00:00\t23.45\tC\t\r\n")) {
        SCOPED_TRACE(file.name.toStdString());
        answer = path(file.name.toLatin1().constData());
        QFile f(answer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.bytes);
        f.close();
        onDialog<dk590::TfrmOpenSave>([](dk590::TfrmOpenSave* c) { c->btnOpenSingleSet->click(); });
        main->Open1Click();
        // No subwindow is added.
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), windows);
        const QStringList shown = messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QDir::toNativeSeparators(answer))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(file.reason)) << shown[0].toStdString();
        // The recording goes on meanwhile (a slow read lets its timer add a
        // row): the rows recorded before are all still there.
        ASSERT_GE(live->dataRowCount(), 4);
        QStringList kept;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                kept << live->text(r, c);
        EXPECT_EQ(kept, recorded);
        // Deletes the message boxes, so the next case starts without them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
    }
}

// Cancel is seen while the rows are written; the list cleared meanwhile
// changes nothing in the file, which keeps whole lines of the first rows.
TEST_F(FileCommandsTest, CancelledSaveKeepsTheRowsWrittenSoFar)
{
    startWithRows(kBigListRows);
    answer = path("big.txt");
    activate(main->listWindow());
    // The outer lambda answers the range dialog. The inner single shot, queued before OK is
    // pressed, fires once the save lets events through; it then clears the list and presses Cancel
    // on the visible print progress window.
    onDialog<ui::TfrmScope>([this](ui::TfrmScope* scope) {
        // Runs once the writing lets events through.
        QTimer::singleShot(0, [this] {
            main->btnClearClick();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<ui::TfrmPrintProgress*>(w); p && p->isVisible())
                    p->BitBtn1->click();
        });
        scope->BitBtn1->click();
    });
    main->Save1Click();
    // The list is empty afterwards, while the file holds the rows written before the cancel.
    EXPECT_EQ(main->listWindow()->sampleRowCount(), 0);
    EXPECT_TRUE(main->SpeedButton2->isEnabled());
    const QList<QByteArray> lines = fileBytes(answer).split('\n');
    ASSERT_GT(lines.size(), 2);
    ASSERT_LT(lines.size(), kBigListRows);
    EXPECT_TRUE(lines.last().isEmpty());   // ends with a whole line
    // Every line except the empty tail holds row i + 1 in order, so clearing the list changed
    // nothing already written and no line was cut.
    for (int i = 0; i < lines.size() - 1; ++i)
        ASSERT_EQ(lines[i], "12 Dec 2026\t10:00:00\t" + QByteArray::number(i + 1) + "\tC\t\r") << i;
}

// Closing the frame while rows are written stops the writing after whole
// lines; the frame closes once the command has ended, not before.
TEST_F(FileCommandsTest, ClosingTheFrameStopsASaveAndClosesAfterIt)
{
    startWithRows(kBigListRows);
    answer = path("closing.txt");
    activate(main->listWindow());
    bool closed = false;
    // closed is set only when the frame emits closed.
    QObject::connect(main.get(), &dk590::TfrmMain::closed, [&closed] { closed = true; });
    onDialog<ui::TfrmScope>([this](ui::TfrmScope* scope) {
        // Queued with main as its context, the close request arrives while rows are being written.
        QTimer::singleShot(0, main.get(), [this] { main->close(); });
        scope->BitBtn1->click();
    });
    main->Save1Click();
    // When Save1Click returns, the frame has not closed yet; qWaitFor then waits up to 5 s for it
    // to close.
    EXPECT_FALSE(closed);
    const QList<QByteArray> lines = fileBytes(answer).split('\n');
    ASSERT_GT(lines.size(), 1);
    EXPECT_LT(lines.size(), kBigListRows);
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&closed] { return closed; }, 5000));
}

TEST_F(FileCommandsTest, BadRangeWritesNothing)
{
    record();
    answer = path("bad.txt");
    activate(main->listWindow());
    // "x" is not an integer, so the message is shown and the file is never created.
    answerRange("x", "3");
    main->Save1Click();
    EXPECT_EQ(messages(), QStringList{"invalid integer"});
    EXPECT_FALSE(QFile::exists(answer));
}

// ---- charts --------------------------------------------------------------------------------

TEST_F(FileCommandsTest, ChartTextWritesMissingSlotsAsMissingAndOnlyKnownExtensions)
{
    record();
    activate(main->graphWindow());

    // The ".Txt" name still writes tab-separated text.
    answer = path("chart.Txt");
    answerRange();
    main->Save1Click();
    // Over range and open hold no reading; only the samples so far are written.
    EXPECT_EQ(fileBytes(answer), "1\t23.45\tDegree\r\n2\t----\tDegree\r\n3\t----\tDegree\r\n4\t-5.25\tDegree\r\n");

    answer = path("chart.csv");
    // The written lines are numbered from 1 for this range, with commas between fields in a .csv
    // file.
    answerRange("-4", "3");
    main->Save1Click();
    EXPECT_EQ(fileBytes(answer), "1,----,Degree\r\n2,-5.25,Degree\r\n");

    // An unknown extension writes no file and shows no message.
    answer = path("chart.dat");
    main->Save1Click();
    EXPECT_FALSE(QFile::exists(answer));
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
}

TEST_F(FileCommandsTest, GraphFileSavedAndOpenedIntoANewWindow)
{
    record();
    ui::Chart& live = *main->graphWindow()->PESGraph1;
    // Titles set on the live chart must come back in the opened copy.
    live.setMainTitle("Oven");
    live.setSubTitle("run 3");
    activate(main->graphWindow());
    answer = path("oven.GHF");
    main->Save1Click();
    ASSERT_TRUE(QFile::exists(answer));

    onDialog<dk590::TfrmOpenSave>([](dk590::TfrmOpenSave* c) { c->btnOpenGraph->click(); });
    main->Open1Click();
    // The open filter lists both the upper and lower case extension.
    EXPECT_EQ(asked.last(), "open|Graph file(*.ghf)|*.GHF;*.ghf");
    auto* opened = qobject_cast<dk590::TfrmGraph*>(main->mdiArea()->currentSubWindow()->widget());
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, main->graphWindow());
    EXPECT_EQ(opened->windowTitle(), QDir::toNativeSeparators(answer));
    const ui::Chart& copy = *opened->PESGraph1;
    EXPECT_EQ(copy.mainTitle(), "Oven");
    EXPECT_EQ(copy.subTitle(), "run 3");
    // Slots 0, 2 and 3 are compared in full: presence, y and x.
    for (int slot : {0, 2, 3}) {
        EXPECT_EQ(copy.hasPoint(0, slot), live.hasPoint(0, slot)) << slot;
        EXPECT_EQ(copy.pointY(0, slot), live.pointY(0, slot)) << slot;
        EXPECT_EQ(copy.pointX(0, slot), live.pointX(0, slot)) << slot;
    }

    // Sampling goes on into the real-time graph only.
    tick(frame("00", "003000"));
    EXPECT_TRUE(live.hasPoint(0, 4));
    EXPECT_FALSE(copy.hasPoint(0, 4));

    // A file that is not ours: the message names it and the window stays empty.
    answer = path("junk.ghf");
    QFile junk(answer);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Four bytes that the program cannot read as a graph file.
    junk.write("\xff\xff\xff\x7f");
    junk.close();
    onDialog<dk590::TfrmOpenSave>([](dk590::TfrmOpenSave* c) { c->btnOpenGraph->click(); });
    main->Open1Click();
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("junk.ghf")) << shown[0].toStdString();
}

// ---- printing ------------------------------------------------------------------------------

TEST_F(FileCommandsTest, ListPrintsFiftyRowsAPageWithinTheRange)
{
    start();
    dk590::SampleRows rows;
    for (int i = 1; i <= 120; ++i)
        rows.append(sample(i, "10:00:00", "20.00"));
    main->listWindow()->model()->setRows(rows);
    activate(main->listWindow());

    struct Case {
        QString from, to;   // null: "&All"
        int pages;
    };
    // 120 rows at 50 a page. "&All" prints 3 pages; 60..51, given backwards, covers 10 rows on one
    // page; -5..10000 prints all 120 on 3 pages; 0..0 prints one page.
    const Case cases[] = {{{}, {}, 3}, {"60", "51", 1}, {"-5", "10000", 3}, {"0", "0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + ".." + c.to).toStdString());
        pdf = path("list.pdf");
        QFile::remove(pdf);
        QString caption;
        onDialog<ui::TfrmScope>([&](ui::TfrmScope* scope) {
            caption = scope->windowTitle() + "|" + scope->edtSelFrom->text() + "|" + scope->edtSelTo->text();
            if (!c.from.isNull()) {
                scope->radNo->setChecked(true);
                scope->edtSelFrom->setText(c.from);
                scope->edtSelTo->setText(c.to);
            }
            scope->BitBtn1->click();
        });
        main->Print1Click();
        // The range dialog is titled Print Range and opens filled with 1 and 120, the whole list.
        EXPECT_EQ(caption, "Print Range|1|120");
        EXPECT_EQ(countPdfPages(pdf), c.pages);
    }
}

// Cancel is seen between rows: the job ends with the pages printed so far.
TEST_F(FileCommandsTest, CancelledPrintEndsTheJobEarly)
{
    start();
    dk590::SampleRows rows;
    constexpr int kRows = 20'000;   // 400 pages when nothing stops it
    for (int i = 1; i <= kRows; ++i)
        rows.append(sample(i, "10:00:00", "20.00"));
    main->listWindow()->model()->setRows(rows);
    activate(main->listWindow());
    pdf = path("cancelled.pdf");
    // As in the cancelled save, the inner shot presses Cancel once printing lets events through.
    onDialog<ui::TfrmScope>([](ui::TfrmScope* scope) {
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<ui::TfrmPrintProgress*>(w); p && p->isVisible())
                    p->BitBtn1->click();
        });
        scope->BitBtn1->click();
    });
    main->Print1Click();
    const int pages = countPdfPages(pdf);
    EXPECT_GE(pages, 1);
    // At 50 rows a page, 20000 rows would fill 400 pages, so fewer pages means the job ended
    // early.
    EXPECT_LT(pages, kRows / 50);
}

// ---- Output Data to Graph ------------------------------------------------------------------

TEST_F(FileCommandsTest, GraphFromListLeavesGapsForOlAndOpenAndPadsTheRange)
{
    start();
    dk590::SampleRows rows;
    rows.append(sample(1, "10:00:00", "20.00"));
    rows.append(sample(2, "10:00:01", "OL"));
    rows.append(sample(3, "10:00:02", "OPEN"));
    rows.append(sample(4, "10:00:03", "-30.00"));
    main->listWindow()->model()->setRows(rows);
    activate(main->listWindow());
    // Plots the active list into a new graph window titled "Tabular".
    main->btnToGraphClick();

    auto* graph = qobject_cast<dk590::TfrmGraph*>(main->mdiArea()->currentSubWindow()->widget());
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph, main->graphWindow());
    EXPECT_EQ(graph->windowTitle(), "Tabular");
    ui::Chart& chart = *graph->PESGraph1;
    EXPECT_EQ(chart.pointCount(), 4);
    EXPECT_EQ(chart.pointY(0, 0), 20.0f);
    // OL and OPEN become kNullValue, which leaves gaps.
    EXPECT_EQ(chart.pointY(0, 1), ui::kNullValue);
    EXPECT_EQ(chart.pointY(0, 2), ui::kNullValue);
    // Point x values are day fractions; times 86400, rows 10:00:00 and 10:00:03 lie 3 s apart.
    EXPECT_NEAR((chart.pointX(0, 3) - chart.pointX(0, 0)) * 86400.0, 3.0, 1e-3);
    // The range is padded by 10 %: 20 * 1.1 = 22 and -30 * 1.1 = -33.
    EXPECT_DOUBLE_EQ(chart.manualMaxY(), 22.0);
    EXPECT_DOUBLE_EQ(chart.manualMinY(), -33.0);
    // In the plot data the null points are NaN, so only the two numeric readings count as drawn.
    int drawn = 0;
    for (const QCPGraphData& d : *chart.plot()->graph(0)->data())
        drawn += std::isnan(d.value) ? 0 : 1;
    EXPECT_EQ(drawn, 2);

    // Recording goes on into the real-time graph, never into this one.
    QTest::mouseClick(main->btnRun, Qt::LeftButton);
    tick(frame("00", "000929"));
    EXPECT_TRUE(main->graphWindow()->PESGraph1->hasPoint(0, 0));
    EXPECT_EQ(chart.pointY(0, 0), 20.0f);

    // Only readings that are not numbers: no line, the fixed range.
    dk590::SampleRows none;
    none.append(sample(1, "10:00:00", "OL"));
    none.append(sample(2, "10:00:01", "OPEN"));
    main->listWindow()->model()->setRows(none);
    activate(main->listWindow());
    main->btnToGraphClick();
    auto* empty = qobject_cast<dk590::TfrmGraph*>(main->mdiArea()->currentSubWindow()->widget());
    ASSERT_NE(empty, graph);
    // With no numeric reading, the y range takes the full -200..1370 span.
    EXPECT_DOUBLE_EQ(empty->PESGraph1->manualMaxY(), 1370.0);
    EXPECT_DOUBLE_EQ(empty->PESGraph1->manualMinY(), -200.0);
}

// ---- help --------------------------------------------------------------------------------------

// Beside the program first; otherwise the data folder, where an installed
// program's page may live.
TEST_F(FileCommandsTest, HelpPageIsFoundBesideTheProgramOrInTheDataFolder)
{
    start();
    // There must be no page beside the program, so the lookup falls back to the data folder.
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath("DK590Help.htm");
    ASSERT_FALSE(QFile::exists(besideProgram));
    QFile page(path("DK590Help.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    // The returned path is absolute.
    EXPECT_EQ(main->helpFilePath(), QFileInfo(page.fileName()).absoluteFilePath());
}
