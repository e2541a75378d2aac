/*
 * These tests check the dialog filter strings. Each filter is a chain of description|patterns
 * pairs, and the true argument adds an EXCEL/CSV pair. csvOffered decides from a locale's decimal
 * separator whether that pair is offered at all. qtNameFilters turns a chain into the entries a Qt
 * file dialog takes. The expected strings are compared character for character.
 */
#include "files/filters.h"

#include "tests/files/test_util.h"

using namespace files;

// The expected texts are typed out, blanks and tabs included.
TEST(Filters, ExactTexts)
{
    // The name is passed to SCOPED_TRACE, so a failure shows which call produced the wrong text.
    const struct {
        const char* name;
        QString actual;
        const char* expected;
    } cases[] = {
        {"dk590TableSaveFilter(false)", dk590TableSaveFilter(false), "TXT file(*.txt,data seperated by tab) |*.txt;*.TXT                              |All files (*.*)|*.*"},
        {"dk590TableSaveFilter(true)", dk590TableSaveFilter(true), "TXT file(*.txt,data seperated by tab)|*.TXT;*.txt                            |EXCEL file format(*.CSV,seperated by comma) |*.CSV;*.csv                            |All files (*.*)|*.*"},
        {"dk590TableOpenFilter(false)", dk590TableOpenFilter(false), "TXT file(*.txt,data seperated by tab) |*.txt;*.TXT  \t\t\t\t\t\t\t|All files (*.*)|*.*"},
        {"dk590TableOpenFilter(true)", dk590TableOpenFilter(true), "TXT file(*.txt,data seperated by tab)|*.TXT;*.txt \t\t\t\t\t\t   |EXCEL file format(*.CSV,seperated by comma) |*.CSV;*.csv \t\t\t\t\t\t   |All files (*.*)|*.*"},
        {"dk590ChartSaveFilter(false)", dk590ChartSaveFilter(false), "Graph file(*.ghf)|*.GHF|TXT file(*.txt,data seperated by tab)|*.TXT"},
        {"dk590ChartSaveFilter(true)", dk590ChartSaveFilter(true), "Graph file(*.ghf)|*.GHF|TXT file(*.txt,data seperated by tab)|*.TXT|EXCEL file format(*.CSV,seperated by comma)|*.CSV"},
        {"pellorvaneSaveFilter(false)", pellorvaneSaveFilter(false), "TXT file(*.txt,data seperated by tab) |*.TXT|All files (*.*)|*.*"},
        {"pellorvaneSaveFilter(true)", pellorvaneSaveFilter(true), "TXT file(*.txt,data seperated by tab)|*.TXT|EXCEL file format(*.CSV,seperated by comma)|*.CSV|All files (*.*)|*.*"},
        {"pellorvaneOpenFilter(false)", pellorvaneOpenFilter(false), "TXT file(*.txt,data seperated by tab)|*.TXT|All files(*.*)|*.*"},
        {"pellorvaneOpenFilter(true)", pellorvaneOpenFilter(true), "TXT file(*.txt,data seperated by tab)|*.TXT|EXCEL file format(*.CSV,seperated by comma)|*.CSV|All files (*.*)|*.*"},
        {"collectionFilter()", collectionFilter(), "Data Sets Collection (*.REC)|*.REC"},
    };
    // The expected literals are decoded as UTF-8 into QString before the comparison, so a single
    // differing blank or tab fails the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    }
}

TEST(Filters, CsvOfferedUnlessDecimalSeparatorIsComma)
{
    // The C and UK English locales use '.' as the decimal separator and get CSV; German and French
    // use ',', the same character that separates CSV fields, and get no CSV.
    EXPECT_TRUE(csvOffered(QLocale::c()));
    EXPECT_TRUE(csvOffered(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    EXPECT_FALSE(csvOffered(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_FALSE(csvOffered(QLocale(QLocale::French, QLocale::France)));
}

TEST(Filters, QtNameFiltersDropTheBlankRuns)
{
    // Each description|patterns pair becomes "description (patterns)". Semicolons become spaces,
    // the blanks and tabs after the patterns are dropped, *.* becomes *, and pattern order is kept
    // as written.
    EXPECT_EQ(qtNameFilters(dk590TableOpenFilter(true)),
              (QStringList{"TXT file(*.txt,data seperated by tab) (*.TXT *.txt)",
                           "EXCEL file format(*.CSV,seperated by comma) (*.CSV *.csv)", "All files (*.*) (*)"}));
    EXPECT_EQ(qtNameFilters(dk590TableSaveFilter(false)),
              (QStringList{"TXT file(*.txt,data seperated by tab) (*.txt *.TXT)", "All files (*.*) (*)"}));
    // The description already holds "(*.REC)"; the patterns are still appended.
    EXPECT_EQ(qtNameFilters(collectionFilter()), QStringList{"Data Sets Collection (*.REC) (*.REC)"});
}
