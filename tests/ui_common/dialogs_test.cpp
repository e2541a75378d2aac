/*
 * Exercises each shared dialog and progress window through real input events. Modal dialogs are
 * answered by whenShown, which queues a zero-delay timer before askRange, askScale or askTitles
 * starts its modal loop, so the action runs inside that loop; clickRadio and retype act as a user
 * would instead of setting state directly. For each dialog the tests check its texts and design
 * state per DialogVariant and what its ask call returns on OK, Cancel or close. The progress
 * windows are checked for which parts show, how bar and labels follow the set calls, and that
 * Cancel only marks them cancelled.
 */
#include "ui_common/edit_title_dialog.h"
#include "ui_common/progress_windows.h"
#include "ui_common/resolu_dialog.h"
#include "ui_common/scope_dialog.h"
#include "ui_common/setup_scale_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using ui::DialogResult;
using ui::DialogVariant;

// Runs `act` once the modal loop of the dialog that is about to run has started.
void whenShown(QWidget* dialog, std::function<void()> act)
{
    // The dialog is the timer's context, so the action is dropped if the dialog is destroyed
    // first. ASSERT_TRUE here returns only from the lambda: a dialog that is not yet visible is
    // recorded as a failure and act is skipped, and the modal loop is left waiting.
    QTimer::singleShot(0, dialog, [dialog, act] {
        ASSERT_TRUE(dialog->isVisible());
        act();
    });
}

// A click on the indicator: the middle of a wide radio button is not part of it.
void clickRadio(QRadioButton* radio)
{
    // x = 6 lands on the indicator at the left edge; a click further right in a wide button can
    // miss the clickable part.
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
}

// Selecting everything first makes the typed keys replace the old text rather than append to it,
// and edit signals fire as for a real user.
void retype(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

// --- range dialog ---------------------------------------------------------------

TEST(ScopeDialog, OkReturnsTypedFieldsAndChoice)
{
    // The boxes show the from and to passed in, and the dialog returns the typed texts as they
    // are, even "7" above "3".
    ui::TfrmScope dialog(DialogVariant::Pellorvane);
    whenShown(&dialog, [&] {
        EXPECT_EQ(dialog.edtSelFrom->text(), "1");
        EXPECT_EQ(dialog.edtSelTo->text(), "99");
        clickRadio(dialog.radNo);
        retype(dialog.edtSelFrom, "7");
        retype(dialog.edtSelTo, "3");
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    const ui::ScopeValues v = dialog.askRange("Save File", "1", "99");
    EXPECT_EQ(v.result, DialogResult::Ok);
    EXPECT_FALSE(v.selectAll);
    EXPECT_EQ(v.from, "7");
    EXPECT_EQ(v.to, "3");
    EXPECT_EQ(dialog.windowTitle(), "Save File");
    // With 99 rows and RangeUse::Save the rule turns from "7" to "3" into rows 3 to 7, so the
    // reversed pair is ordered here and not in the dialog.
    const ui::RowRange r = ui::applyRangeRule(v.choice(), 99, ui::RangeUse::Save);
    EXPECT_EQ(r.from, 3);
    EXPECT_EQ(r.to, 7);
}

TEST(ScopeDialog, CancelAndCloseBoxGiveCancel)
{
    ui::TfrmScope dialog(DialogVariant::Pellorvane);
    whenShown(&dialog, [&] { QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton); });
    EXPECT_EQ(dialog.askRange("Print Range", "1", "5").result, DialogResult::Cancel);

    // Closing through the window's close box counts as Cancel too.
    whenShown(&dialog, [&] { dialog.close(); });
    EXPECT_EQ(dialog.askRange("Print Range", "1", "5").result, DialogResult::Cancel);
}

// The design defaults: All is chosen and the dialog stays on top of other windows.
TEST(ScopeDialog, TextsAndDesignState)
{
    ui::TfrmScope dialog(DialogVariant::Pellorvane);
    EXPECT_EQ(dialog.windowTitle(), "Print Range");
    EXPECT_EQ(dialog.radAll->text(), "&All");
    EXPECT_EQ(dialog.radNo->text(), "&Select");
    EXPECT_EQ(dialog.Label1->text(), "&from");
    EXPECT_EQ(dialog.Label2->text(), "&to");
    EXPECT_TRUE(dialog.radAll->isChecked());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
}

// The Select choice survives between calls in this variant: the second run, with no click, still
// returns selectAll false, while the to box takes the new "8" passed in.
TEST(ScopeDialog, PellorvaneKeepsSelectBetweenUses)
{
    ui::TfrmScope dialog(DialogVariant::Pellorvane);
    whenShown(&dialog, [&] {
        clickRadio(dialog.radNo);
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    dialog.askRange("Print Range", "1", "5");
    whenShown(&dialog, [&] { QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton); });
    const ui::ScopeValues v = dialog.askRange("Save File", "1", "8");
    EXPECT_FALSE(v.selectAll);
    EXPECT_EQ(v.to, "8");
}

// This variant has no window title and carries download parts. showDownloadProgress shows the
// dialog with only the bar and byte labels; the set calls write the bar maximum and value and the
// label texts directly.
TEST(ScopeDialog, Dk590ShowsEitherRangeOrDownloadProgress)
{
    ui::TfrmScope dialog(DialogVariant::Dk590);
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    ASSERT_NE(dialog.ProgressBar1, nullptr);
    EXPECT_EQ(dialog.lblReceivedText->text(), "bytes received");
    EXPECT_EQ(dialog.lblTotalText->text(), "total bytes");

    dialog.showDownloadProgress();
    EXPECT_FALSE(dialog.grpRange->isVisible());
    EXPECT_FALSE(dialog.BitBtn1->isVisible());
    EXPECT_TRUE(dialog.ProgressBar1->isVisible());
    EXPECT_TRUE(dialog.lblReceived->isVisible());
    dialog.setProgressRange(0, 320);
    dialog.setProgressPosition(256);
    dialog.setTotalBytes(320);
    dialog.setReceivedBytes(256);
    EXPECT_EQ(dialog.ProgressBar1->maximum(), 320);
    EXPECT_EQ(dialog.ProgressBar1->value(), 256);
    EXPECT_EQ(dialog.lblTotal->text(), "320");
    EXPECT_EQ(dialog.lblReceived->text(), "256");
    dialog.hide();

    // askRange switches back to the range layout by itself, hiding every download part; with no
    // radio click, All is still chosen, so selectAll comes back true.
    whenShown(&dialog, [&] {
        EXPECT_TRUE(dialog.grpRange->isVisible());
        EXPECT_TRUE(dialog.BitBtn1->isVisible());
        EXPECT_FALSE(dialog.ProgressBar1->isVisible());
        EXPECT_FALSE(dialog.lblTotalText->isVisible());
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    const ui::ScopeValues v = dialog.askRange("Print Range", "1", "42");
    EXPECT_EQ(v.result, DialogResult::Ok);
    EXPECT_TRUE(v.selectAll);
}

// --- scale dialog -----------------------------------------------------------------

TEST(SetupScaleDialog, VariantsAndValues)
{
    // The two variants differ in titles and on-top flag; the stays-on-top flag is set only for
    // Dk590.
    ui::TfrmSetupScale pellorvane(DialogVariant::Pellorvane);
    EXPECT_EQ(pellorvane.windowTitle(), "maximum and minimum scale setup");
    EXPECT_FALSE(pellorvane.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(pellorvane.GroupBox1->title(), "Vertical maximum and minimum scale setup");
    EXPECT_EQ(pellorvane.lblMaximum->text(), "maximum");
    EXPECT_EQ(pellorvane.lblMinimum->text(), "minimum");

    ui::TfrmSetupScale dk(DialogVariant::Dk590);
    EXPECT_EQ(dk.windowTitle(), "SETUP SCALE");
    EXPECT_TRUE(dk.windowFlags() & Qt::WindowStaysOnTopHint);

    whenShown(&dk, [&] {
        EXPECT_EQ(dk.edtMaxScale->text(), "1370");
        EXPECT_EQ(dk.edtMinScale->text(), "-200");
        retype(dk.edtMaxScale, "100");
        retype(dk.edtMinScale, "2000");
        QTest::mouseClick(dk.BitBtn1, Qt::LeftButton);
    });
    // askScale fills the boxes from the strings given and returns the typed strings unparsed and
    // unordered, "100" and "2000".
    const ui::ScaleValues v = dk.askScale("1370", "-200");
    EXPECT_EQ(v.result, DialogResult::Ok);
    EXPECT_EQ(v.maximum, "100");
    EXPECT_EQ(v.minimum, "2000");

    whenShown(&dk, [&] { QTest::mouseClick(dk.BitBtn2, Qt::LeftButton); });
    EXPECT_EQ(dk.askScale("1", "0").result, DialogResult::Cancel);
}

// --- title dialog -------------------------------------------------------------------

TEST(EditTitleDialog, TextsAndValues)
{
    ui::TfrmEditTitle dialog;
    EXPECT_EQ(dialog.windowTitle(), "Edit Graph Title");
    EXPECT_EQ(dialog.lblMainTitle->text(), "Main Title");
    EXPECT_EQ(dialog.lblSubTitle->text(), "Sub Title");
    EXPECT_EQ(dialog.Memo1->toPlainText(),
              "These two edit-boxes allow adding, editing, and deletion \nof main and sub titles.  \n");

    whenShown(&dialog, [&] {
        EXPECT_EQ(dialog.edtMainTitle->text(), "REAL TIME GRAPH");
        dialog.edtMainTitle->clear();
        retype(dialog.edtSubTitle, "Kiln 2");
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    // An emptied main-title box comes back as an empty string on OK, not as the old title.
    const ui::TitleValues v = dialog.askTitles("REAL TIME GRAPH", "521");
    EXPECT_EQ(v.result, DialogResult::Ok);
    EXPECT_TRUE(v.mainTitle.isEmpty());
    EXPECT_EQ(v.subTitle, "Kiln 2");

    whenShown(&dialog, [&] { QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton); });
    EXPECT_EQ(dialog.askTitles("a", "b").result, DialogResult::Cancel);
}

// --- progress windows -----------------------------------------------------------------

TEST(PrintProgress, CancelOnlySetsTheResult)
{
    // start shows the window non-modally and resets title, label, maximum, value and result.
    // Neither the Cancel button nor Escape closes it; they only set cancelled(). A later start
    // clears that, and finish hides the window.
    ui::TfrmPrintProgress progress;
    EXPECT_EQ(progress.windowTitle(), "Print Progress");
    EXPECT_EQ(progress.Label1->text(), "printing .....");

    progress.start("Saving Progress", "savint.....", 20);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "Saving Progress");
    EXPECT_EQ(progress.Label1->text(), "savint.....");
    EXPECT_EQ(progress.ProgressBar1->maximum(), 20);
    EXPECT_EQ(progress.ProgressBar1->value(), 0);
    EXPECT_EQ(progress.result(), DialogResult::None);

    progress.setPosition(5);
    QTest::mouseClick(progress.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(progress.cancelled());
    EXPECT_TRUE(progress.isVisible());
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_TRUE(progress.isVisible());

    progress.start("Print Progress", "printing", 3);
    EXPECT_FALSE(progress.cancelled());
    progress.finish();
    EXPECT_FALSE(progress.isVisible());
}

TEST(OpenProgress, ResetIsNeitherNoneNorCancel)
{
    // After start the result holds some value other than None that cancelled() still reports as
    // false; clicking the button makes it true.
    ui::TfrmOpenProgress progress;
    EXPECT_EQ(progress.windowTitle(), "File Open Progress");
    EXPECT_EQ(progress.Label1->text(), "listing ...");
    progress.start();
    EXPECT_NE(progress.result(), DialogResult::None);
    EXPECT_FALSE(progress.cancelled());
    progress.setCount(1234);
    EXPECT_EQ(progress.lblCount->text(), "1234");
    QTest::mouseClick(progress.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(progress.cancelled());
    progress.finish();
}

TEST(Dk590Progress, PartsHiddenUntilStarted)
{
    // Once shown, the bar, text and both buttons stay hidden until start, which shows the bar,
    // text and Cancel but keeps OK hidden.
    ui::TfrmProgress progress;
    progress.show();
    EXPECT_EQ(progress.windowTitle(), "frmProgress");
    EXPECT_EQ(progress.SText1->text(), "bytes received");
    EXPECT_FALSE(progress.Progress1->isVisible());
    EXPECT_FALSE(progress.SText1->isVisible());
    EXPECT_FALSE(progress.btnOK->isVisible());
    EXPECT_FALSE(progress.btnCancel->isVisible());

    progress.start("Saving Progress", "saving.....", 40);
    EXPECT_TRUE(progress.Progress1->isVisible());
    EXPECT_TRUE(progress.SText1->isVisible());
    EXPECT_TRUE(progress.btnCancel->isVisible());
    EXPECT_FALSE(progress.btnOK->isVisible());
    EXPECT_EQ(progress.SText1->text(), "saving.....");
    EXPECT_EQ(progress.Progress1->maximum(), 40);
    QTest::mouseClick(progress.btnCancel, Qt::LeftButton);
    EXPECT_TRUE(progress.cancelled());
}

// --- resolution notice ------------------------------------------------------------------

TEST(ResoluDialog, OkSetsShowResoFromTheBox)
{
    // The notice is non-modal and reports through the closedWith signal. With a current setting of
    // 1, OK with the box ticked gives 0 and OK unticked gives 1.
    ui::TfrmResolu dialog;
    EXPECT_EQ(dialog.windowTitle(), "PELLORVANE");
    EXPECT_EQ(dialog.cbk1->text(), "Don't show this dialog next time.");
    EXPECT_FALSE(dialog.cbk1->isChecked());
    EXPECT_TRUE(dialog.Memo1->text().startsWith("800 X 600 or above display resolution is recommended \n"));

    int closedWith = -1;
    QObject::connect(&dialog, &ui::TfrmResolu::closedWith,
                     [&](const ui::ResoluValues& v) { closedWith = ui::showResoAfter(v, 1); });
    dialog.show();
    QTest::mouseClick(dialog.cbk1, Qt::LeftButton);
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closedWith, 0);

    dialog.show();
    QTest::mouseClick(dialog.cbk1, Qt::LeftButton); // unticked again
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(closedWith, 1);

    // Closing without OK, even with the box ticked, leaves the setting as it was: 1 stays 1 and 0
    // stays 0.
    dialog.show();
    QTest::mouseClick(dialog.cbk1, Qt::LeftButton);
    dialog.close();
    EXPECT_EQ(ui::showResoAfter(dialog.values(), 1), 1);
    EXPECT_EQ(ui::showResoAfter(dialog.values(), 0), 0);
}

} // namespace
