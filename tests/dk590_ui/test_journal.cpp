// The real-time list and its journal: recorded rows go to it, Clear and a
// closed list window start it over, a clean close removes it, and the
// start-up offer restores a crashed run's rows into the list.
#include "ui_fixture.h"

#include "tests/support/crashed_run.h"

#include <QMdiSubWindow>

using namespace dk590_ui_test;

namespace {

std::vector<QStringList> journalRows(const QString& path)
{
    return test_support::journalRows(path, "dk590", files::kDk590ListColumns);
}

QStringList listRow(dk590::TfrmList* list, int index)
{
    QStringList row;
    for (int c = 1; c <= dk590::SampleTableModel::kStatusColumn; ++c)
        row << list->model()->text(index, c);
    return row;
}

struct JournalTest : Dk590Ui {
    files::RowJournal own{"dk590", files::kDk590ListColumns};
    QString journalPath() const { return dir.filePath("dk590.journal"); }
};

} // namespace

TEST_F(JournalTest, RecordedRowsGoToTheJournalUntilClearOrAClosedListStartsItOver)
{
    writeIni("[RealTime]\nSampling Rate=1\n");
    // The journal is claimed in the fixture's directory and set on the fixture before start(), so
    // the window records into it from the first reading on.
    ASSERT_TRUE(own.claim(dir.path()));
    journal = &own;
    start();
    main->btnRunClick();
    tick(frame("00", "000208"));   // 5.20
    tick(frame("30", "0007d0"));   // 20.00, HOLD and REL
    tick(frame("00", "100000"));   // OPEN
    dk590::TfrmList* list = main->listWindow();
    ASSERT_EQ(list->sampleRowCount(), 3);
    std::vector<QStringList> rows = journalRows(journalPath());
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[size_t(i)], listRow(list, i)) << "row " << i + 1;
    EXPECT_FALSE(rows[1].last().isEmpty());   // the hidden status is kept too

    // Clear empties the journal file as well as the list; the next reading adds exactly one row
    // again.
    main->btnClearClick();
    EXPECT_TRUE(journalRows(journalPath()).empty());
    tick(frame("00", "000208"));
    EXPECT_EQ(journalRows(journalPath()).size(), 1u);

    // The closed list takes its rows along; the new one counts from 1 again.
    qobject_cast<QMdiSubWindow*>(list->parentWidget())->close();
    // The sub-window goes away only once the event loop has run, so the test waits up to 2 s for
    // listWindow() to return null.
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->listWindow() == nullptr; }, 2000));
    EXPECT_TRUE(journalRows(journalPath()).empty());
    // The View menu action makes a new list window, which numbers its first row "1" and starts a
    // fresh journal.
    main->RealTimeList1->trigger();
    tick(frame("00", "000208"));
    EXPECT_EQ(main->listWindow()->model()->text(0, 0), "1");
    EXPECT_EQ(journalRows(journalPath()).size(), 1u);

    // After a clean close of the main window the journal file no longer exists.
    main->close();
    EXPECT_FALSE(QFile::exists(journalPath()));
}

TEST_F(JournalTest, TheOfferRestoresACrashedRunsRowsAndTheRecordingGoesOnAfterThem)
{
    writeIni("[RealTime]\nSampling Rate=1\n");
    const QStringList kept1{"12/12/2026", "10:00:00", "21.50", "C", ""};
    const QStringList kept2{"12/12/2026", "10:00:01", "OL", "C", "HOLD"};
    // Leaves two rows in a journal as a crashed run would, before this run claims it; the second
    // row has the value OL and the status HOLD.
    ASSERT_TRUE(test_support::leaveCrashedJournal(dir.path(), "dk590", files::kDk590ListColumns, {kept1, kept2}));
    ASSERT_TRUE(own.claim(dir.path()));
    journal = &own;
    // answer presses btnRestore on the start-up offer and keeps the offer's text for the checks
    // below.
    test_support::JournalOfferAnswer answer("btnRestore");
    start();
    const QString question = answer.question();
    EXPECT_TRUE(question.contains("2 rows were kept")) << question.toStdString();
    EXPECT_TRUE(question.contains("into the real-time list")) << question.toStdString();

    // The restored rows fill the list with the numbers 1 and 2, and every column matches the kept
    // rows, the status included.
    dk590::TfrmList* list = main->listWindow();
    ASSERT_EQ(list->sampleRowCount(), 2);
    EXPECT_EQ(list->model()->text(1, 0), "2");
    EXPECT_EQ(listRow(list, 0), kept1);
    EXPECT_EQ(listRow(list, 1), kept2);

    // The new recording goes on after the restored rows: it is numbered 3, and the journal holds
    // both kept rows followed by the new one.
    main->btnRunClick();
    tick(frame("00", "000208"));
    EXPECT_EQ(list->model()->text(2, 0), "3");
    const std::vector<QStringList> rows = journalRows(journalPath());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], kept1);
    EXPECT_EQ(rows[2], listRow(list, 2));
}
