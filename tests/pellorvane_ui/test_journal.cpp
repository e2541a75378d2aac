// The tabular window and its journal: the start-up offer restores a crashed
// run's rows (as rows never saved), recorded rows follow them into the
// journal, a table opened from a file or cleared starts it over, and the
// exit removes it.
#include "ui_fixture.h"

#include "pellorvane/windows/tabular_files.h"

#include "tests/support/crashed_run.h"

#include <QFile>
#include <QTemporaryDir>

using namespace pell_ui_test;
using namespace pellorvane;

namespace {

constexpr int kCells = kTableColumns - 1;

std::vector<QStringList> journalRows(const QString& path)
{
    return test_support::journalRows(path, "pellorvane", kCells);
}

QStringList tableRow(const TabularModel& model, int index)
{
    QStringList row;
    for (int c = ColDate; c < kTableColumns; ++c)
        row << model.text(index, c);
    return row;
}

} // namespace

TEST_F(PellUi, JournalRowsComeBackAndFollowTheTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pellorvane.journal");
    const QStringList kept1{"7/3/2024", "09:05:03", "25.0", "C", "31.5", "C", "K", ""};
    const QStringList kept2{"7/3/2024", "09:05:05", "OL", "C", "-3.5", "C", "K", " MAX REL"};
    ASSERT_TRUE(test_support::leaveCrashedJournal(dir.path(), "pellorvane", kCells, {kept1, kept2}));
    files::RowJournal own("pellorvane", kCells);
    ASSERT_TRUE(own.claim(dir.path()));
    journal = &own;
    storeSettings(521);
    make();

    test_support::JournalOfferAnswer answer("btnRestore");
    program->Timer1Timer();
    const QString question = answer.question();
    EXPECT_TRUE(question.contains("2 rows were kept")) << question.toStdString();
    EXPECT_TRUE(question.contains("into the Tabular window")) << question.toStdString();

    // Back where the user sees them, as rows that are in no file.
    TfrmList& list = *program->frmList;
    EXPECT_TRUE(list.isVisible());
    TabularModel& model = *list.model();
    ASSERT_EQ(model.recordedRows(), 2);
    EXPECT_EQ(model.text(1, ColNo), "2");
    EXPECT_EQ(tableRow(model, 0), kept1);
    EXPECT_EQ(tableRow(model, 1), kept2);
    EXPECT_TRUE(model.unsaved());

    // The recording goes on after them, in the table and in the journal (a row each 2 s).
    tick();
    QTest::mouseClick(list.btnRun, Qt::LeftButton);
    tick();
    tick();
    ASSERT_EQ(model.recordedRows(), 3);
    EXPECT_EQ(model.text(2, ColNo), "3");
    std::vector<QStringList> rows = journalRows(path);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], kept1);
    EXPECT_EQ(rows[2], tableRow(model, 2));

    // Rows opened from a file are in that file already: the journal starts over.
    const QString table = dir.filePath("table.txt");
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("8/3/2024\t10:00:00\t20.0\tC\t21.0\tC\tK\t\t\r\n");
    }
    QStringList confirmations;
    list.files().dialogs.openFile = [&](const QString&, const QString&) { return table; };
    list.files().dialogs.confirm = [&](const QString& text) {
        confirmations << text;
        return true;
    };
    list.btnOpenClick();
    EXPECT_EQ(confirmations.size(), 1);   // the restored rows were never saved
    EXPECT_EQ(model.recordedRows(), 1);
    EXPECT_TRUE(journalRows(path).empty());
    QTest::mouseClick(list.btnRun, Qt::LeftButton);
    tick();
    tick();
    ASSERT_GE(model.recordedRows(), 2);
    rows = journalRows(path);
    ASSERT_EQ(rows.size(), size_t(model.recordedRows() - 1));
    EXPECT_EQ(rows[0], tableRow(model, 1));

    QTest::mouseClick(list.btnClear, Qt::LeftButton);
    EXPECT_TRUE(journalRows(path).empty());

    program->ExitProgram();
    EXPECT_FALSE(QFile::exists(path));
}
