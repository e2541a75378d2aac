// The runner of both programs' long table commands, apart from either
// program: one command at a time with the conflicting controls off, the range
// dialog of each program's kind, rows written or printed under a progress
// window that a Cancel or the runner stops, and failures told.
#include "ui_common/progress_windows.h"
#include "ui_common/scope_dialog.h"
#include "ui_common/table_command.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ui::TableCommandRunner;

// Rows "r<n>" with the number in column 1 and "x" in column 2.
class NumberedRows : public ui::TableSnapshot {
public:
    explicit NumberedRows(qsizetype rows)
        : m_rows(rows)
    {
    }
    qsizetype dataRows() const override { return m_rows; }
    int columns() const override { return 3; }
    QString header(int column) const override { return QStringLiteral("H%1").arg(column); }
    QString cell(qsizetype row, int column) const override
    {
        if (row < 1 || row > m_rows)
            return {};
        return column == 1 ? QStringLiteral("r%1").arg(row) : column == 2 ? QStringLiteral("x") : QString();
    }

private:
    qsizetype m_rows;
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Answers the next range dialog: "&All" when from is null, else "&Select".
void answerRange(QStringList* seen, const QString& from = {}, const QString& to = {})
{
    QTimer::singleShot(0, [=] {
        auto* scope = qobject_cast<ui::TfrmScope*>(QApplication::activeModalWidget());
        if (!scope) {
            ADD_FAILURE() << "no range dialog";
            return;
        }
        *seen << scope->windowTitle() + "|" + (scope->radAll->isChecked() ? "all" : "select") + "|"
                     + scope->edtSelFrom->text() + "|" + scope->edtSelTo->text();
        if (!from.isNull()) {
            scope->radNo->setChecked(true);
            scope->edtSelFrom->setText(from);
            scope->edtSelTo->setText(to);
        }
        scope->BitBtn1->click();
    });
}

// What a progress window says each time it is shown.
class ShowSpy : public QObject {
public:
    explicit ShowSpy(ui::TfrmPrintProgress* window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            seen << m_window->windowTitle() + "|" + m_window->Label1->text() + "|"
                        + QString::number(m_window->ProgressBar1->maximum());
        return false;
    }
    QStringList seen;

private:
    ui::TfrmPrintProgress* m_window;
};

struct Runner : ::testing::Test {
    QTemporaryDir dir;
    QWidget owner;
    QStringList messages;
    QStringList ranges;

    void tellTo(TableCommandRunner& runner)
    {
        runner.message = [this](const QString& text) { messages << text; };
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(Runner, OneCommandAtATimeWithTheConflictingControlsOff)
{
    TableCommandRunner runner(ui::DialogVariant::Dk590, TableCommandRunner::Windows::PerCommand, &owner);
    QAction open(QStringLiteral("Open"));
    auto* save = new QPushButton(QStringLiteral("Save"), &owner);
    auto* gone = new QPushButton(QStringLiteral("Gone"), &owner);
    runner.disableWhileRunning({&open}, {save, gone});
    delete gone;   // a control that went meanwhile is left alone
    std::vector<bool> changes;
    QObject::connect(&runner, &TableCommandRunner::busyChanged, [&changes](bool busy) { changes.push_back(busy); });

    runner.cancelRunning();   // left over from before: the next command starts afresh
    {
        const ui::TableCommand first = runner.begin();
        ASSERT_TRUE(first);
        EXPECT_TRUE(runner.busy());
        EXPECT_FALSE(runner.cancelRequested());
        EXPECT_FALSE(open.isEnabled());
        EXPECT_FALSE(save->isEnabled());
        const ui::TableCommand second = runner.begin();
        EXPECT_FALSE(second);
        EXPECT_TRUE(runner.busy());
    }
    EXPECT_FALSE(runner.busy());
    EXPECT_TRUE(open.isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// DK590 makes a range dialog for each command (it opens on "&All"); Pellorvane
// keeps one that remembers "&Select". Both read it by the range rule.
TEST_F(Runner, RangeDialogOfEachProgramAndTheRangeRule)
{
    const struct {
        TableCommandRunner::Windows windows;
        QStringList seen;
    } cases[] = {
        {TableCommandRunner::Windows::PerCommand, {"Save File|all|1|40", "Print Range|all|1|40"}},
        {TableCommandRunner::Windows::Kept, {"Save File|all|1|40", "Print Range|select|1|40"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen.join(' ').toStdString());
        TableCommandRunner runner(ui::DialogVariant::Dk590, c.windows, &owner);
        EXPECT_EQ(runner.rangeDialog() != nullptr, c.windows == TableCommandRunner::Windows::Kept);
        tellTo(runner);
        ranges.clear();
        const ui::TableCommand command = runner.begin();
        answerRange(&ranges, "-30", "7");
        const std::optional<ui::RowRange> saved = command.askRange(ui::RangeUse::Save, 40);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->from, 7);
        EXPECT_EQ(saved->to, 30);
        answerRange(&ranges, "-30", "7");
        const std::optional<ui::RowRange> printed = command.askRange(ui::RangeUse::Print, 40);
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->from, 1);   // printing takes no absolute values
        EXPECT_EQ(printed->to, 7);
        EXPECT_EQ(ranges, c.seen);
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(Runner, ARangeThatIsNoNumberOrWhoseSubjectWentGivesNothing)
{
    TableCommandRunner runner(ui::DialogVariant::Pellorvane, TableCommandRunner::Windows::Kept, &owner);
    tellTo(runner);
    const ui::TableCommand command = runner.begin();
    answerRange(&ranges, "one", "2");
    EXPECT_FALSE(command.askRange(ui::RangeUse::Save, 10));
    EXPECT_EQ(messages, QStringList{"invalid integer"});

    // The chart or list the range was for closed while the dialog was up: no word.
    messages.clear();
    auto* subject = new QObject;
    QTimer::singleShot(0, [subject] {
        delete subject;
        if (auto* scope = qobject_cast<ui::TfrmScope*>(QApplication::activeModalWidget()))
            scope->BitBtn1->click();
    });
    EXPECT_FALSE(command.askRange(ui::RangeUse::Save, 10, subject));
    EXPECT_TRUE(messages.isEmpty());

    // Cancel: nothing, and nothing said.
    QTimer::singleShot(0, [] {
        if (auto* scope = qobject_cast<ui::TfrmScope*>(QApplication::activeModalWidget()))
            scope->BitBtn2->click();
    });
    EXPECT_FALSE(command.askRange(ui::RangeUse::Print, 10));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Runner, RowsOfTheRangeAreWrittenUnderTheProgramsSavingProgress)
{
    for (const auto variant : {ui::DialogVariant::Dk590, ui::DialogVariant::Pellorvane}) {
        const bool dk590 = variant == ui::DialogVariant::Dk590;
        SCOPED_TRACE(dk590 ? "dk590" : "pellorvane");
        TableCommandRunner runner(variant, TableCommandRunner::Windows::Kept, &owner);
        tellTo(runner);
        ShowSpy shown(runner.progressWindow());
        const ui::TableCommand command = runner.begin();
        const ui::RowRange range{true, {}, 2, 3};
        const files::WriteResult result = command.writeRows(path("rows.txt"), NumberedRows(5), range, u',');
        EXPECT_TRUE(result.ok());
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(fileBytes(path("rows.txt")), "r2,x,\r\nr3,x,\r\n");
        EXPECT_EQ(shown.seen,
                  QStringList{QStringLiteral("Saving Progress|%1|2").arg(dk590 ? "saving....." : "savint.....")});
        EXPECT_FALSE(runner.progressWindow()->isVisible());
        EXPECT_TRUE(messages.isEmpty());
    }
}

// A stop asked of the runner (the main window closing) is seen between rows:
// the file keeps the whole lines written so far.
TEST_F(Runner, AStopEndsTheWritingAfterWholeLines)
{
    TableCommandRunner runner(ui::DialogVariant::Dk590, TableCommandRunner::Windows::PerCommand, &owner);
    tellTo(runner);
    const ui::TableCommand command = runner.begin();
    constexpr qsizetype kRows = 3'000'000;   // long enough to outlast the first look at events
    QTimer::singleShot(0, &runner, [&runner] { runner.cancelRunning(); });
    const files::WriteResult result =
        command.writeRows(path("stopped.txt"), NumberedRows(kRows), ui::RowRange{true, {}, 1, int(kRows)}, u'\t');
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.cancelled);
    const QByteArray bytes = fileBytes(path("stopped.txt"));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GT(lines.size(), 1);
    EXPECT_LT(lines.size(), kRows);
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[lines.size() - 2], "r" + QByteArray::number(lines.size() - 1) + "\tx\t\r");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<ui::TfrmPrintProgress*>(w)) {
            EXPECT_FALSE(p->isVisible());
        }
    }
}

// A progress child window that the user closes asks for Cancel, as its button does.
TEST_F(Runner, AClosedProgressChildCancels)
{
    TableCommandRunner runner(ui::DialogVariant::Dk590, TableCommandRunner::Windows::PerCommand, &owner);
    const ui::TableCommand command = runner.begin();
    auto* child = new ui::TfrmProgress;
    ui::TableProgress progress = command.progress(*child, ui::TableWork::Saving, 10);
    EXPECT_EQ(child->windowTitle(), "Saving Progress");
    EXPECT_EQ(child->SText1->text(), "saving.....");
    EXPECT_FALSE(progress.cancelled());
    child->btnCancel->click();
    EXPECT_TRUE(progress.cancelled());

    auto* closed = new ui::TfrmProgress;
    ui::TableProgress other = command.progress(*closed, ui::TableWork::Graphing, 10);
    EXPECT_EQ(closed->windowTitle(), "Graphing Progress");
    EXPECT_FALSE(other.cancelled());
    delete closed;
    EXPECT_TRUE(other.cancelled());
    delete child;
}

TEST_F(Runner, FailuresAreToldAndWriteNothing)
{
    TableCommandRunner runner(ui::DialogVariant::Pellorvane, TableCommandRunner::Windows::Kept, &owner);
    tellTo(runner);
    const ui::TableCommand command = runner.begin();
    {
        QFile plain(path("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const files::WriteResult written =
        command.writeRows(path("plain/out.txt"), NumberedRows(3), ui::RowRange{true, {}, 1, 3}, u'\t');
    EXPECT_FALSE(written.ok());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("out.txt")) << messages[0].toStdString();

    // A PDF that cannot be created: the printer does not start.
    messages.clear();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("plain/out.pdf"));
    const ui::PrintTableResult printed = command.printRows(printer, NumberedRows(3), ui::RowRange{true, {}, 1, 3},
                                                           ui::PrintTableLayout::pellorvane());
    EXPECT_FALSE(printed.ok);
    EXPECT_EQ(messages, QStringList{printed.error});
    EXPECT_FALSE(runner.progressWindow()->isVisible());
}

} // namespace
