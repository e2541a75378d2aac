// What the programs' widget tests cannot reach through a whole file: a
// cancelled reading and a reader's own error.
#include "ui_common/table_file_check.h"

#include <gtest/gtest.h>

namespace {

TEST(TableFileCheck, ACancelledReadingOrTheReadersErrorSpeakForThemselves)
{
    ui::TableFileCheck check(QStringLiteral("/nowhere/table.csv"), u',');

    files::ReadResult cancelled;
    cancelled.cancelled = true;
    EXPECT_EQ(check.problem(cancelled), QString());

    files::ReadResult failed;
    failed.problem = files::ReadProblem::CannotOpen;
    failed.error = QStringLiteral("Cannot open the file \"/nowhere/table.csv\": No such file.");
    EXPECT_EQ(check.problem(failed), failed.error);

    files::ReadResult noRows;
    noRows.problem = files::ReadProblem::NoRows;
    noRows.error = QStringLiteral("no rows");
    EXPECT_TRUE(check.problem(noRows).contains("its first line has no comma"));
}

} // namespace
