// What the programs' widget tests cannot reach through a whole file: bytes
// the reader's encoding cannot decode, a cancelled reading and a reader's
// own error.
#include "ui_common/table_file_check.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TableFileCheck, BytesThatAreNotTextStopTheReadingAndAreNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Latin-1 degree signs, as an old program may have written them: no UTF-8.
    const QString latin = dir.filePath("latin.txt");
    {
        QFile f(latin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("7/3/2024\t09:05:03\t25.0\t\xb0" "C\t\r\n");
    }
    const QString message = ui::TableFileCheck(latin, u'\t').checkStart();
    EXPECT_TRUE(message.contains("latin.txt")) << message.toStdString();
    EXPECT_TRUE(message.contains("not text")) << message.toStdString();

    // The same found in a row read later: the reading stops there.
    ui::TableFileCheck check(dir.filePath("late.txt"), u'\t');
    const QString good[] = {QStringLiteral("7/3/2024"), QStringLiteral("25.0")};
    const QStringView goodCells[] = {good[0], good[1]};
    EXPECT_TRUE(check.acceptCells(goodCells, 2));
    const QString replaced = QStringLiteral("25.0") + QChar(QChar::ReplacementCharacter);
    const QStringView badCells[] = {good[0], replaced};
    EXPECT_FALSE(check.acceptCells(badCells, 2));
    files::ReadResult result;
    result.rowsRead = 1;
    result.cancelled = true;
    EXPECT_TRUE(check.problem(result).contains("not text"));
}

TEST(TableFileCheck, ACancelledReadingOrTheReadersErrorSpeakForThemselves)
{
    ui::TableFileCheck check(QStringLiteral("/nowhere/table.csv"), u',');
    EXPECT_EQ(check.checkStart(), QString());   // the reader says why it cannot open it

    files::ReadResult cancelled;
    cancelled.cancelled = true;
    EXPECT_EQ(check.problem(cancelled), QString());

    files::ReadResult failed;
    failed.error = QStringLiteral("Cannot open the file \"/nowhere/table.csv\": No such file.");
    EXPECT_EQ(check.problem(failed), failed.error);

    EXPECT_TRUE(check.problem(files::ReadResult{}).contains("its first line has no comma"));
}

} // namespace
