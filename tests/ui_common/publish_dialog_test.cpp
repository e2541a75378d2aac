/*
 * Tests the MQTT publishing dialog through its public boxes. setSettings fills the boxes from a
 * PublishSettings, readBoxes validates them and converts them back, and settings() returns the
 * last accepted result. The fixture makes a temporary folder holding readable password and CA
 * files, and a sample with every field away from its default. The cases edit one box each and
 * expect either new settings or an error starting with that box's label, with the earlier settings
 * kept. The last test drives a modal exec with timers to see a bad box keep the dialog open.
 */
#include "ui_common/publish_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using monitoring::PublishSettings;

class PublishDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below lies in this folder, so SetUp stops here if it could not be made rather
        // than letting each write fail on its own.
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {"pw", "ca.crt"}) {
            // Both files exist with contents so that readBoxes finds readable files at these
            // paths; the "missing password file" and "missing CA file" cases show unreadable paths
            // are refused.
            QFile f(m_dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("secret\n");
        }
    }
    QString path(const char* name) const { return m_dir.filePath(name); }

    // Every field away from its default.
    PublishSettings sample() const
    {
        PublishSettings s;
        s.url = "mqtts://broker.lab:8884";
        s.prefix = "lab/meters";
        s.clientId = "desk-1";
        s.user = "lab";
        s.passwordFile = path("pw");
        s.caFile = path("ca.crt");
        s.discoveryPrefix = "hub";
        // This folder is never created, yet the round trip in the first test accepts it; only an
        // existing file at the path is refused.
        s.queueDir = path("queue");
        // Kept away from the 100000 shown as placeholder, so a box read back as its default would
        // be noticed.
        s.queueMax = 5000;
        s.meterId = "kitchen";
        return s;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PublishDialogTest, ShowsAndReadsBackEveryFieldWithTheDefaultsAsPlaceholders)
{
    // The two constructor arguments become the placeholders of the meter id and queue folder
    // boxes, as the checks below show.
    ui::PublishDialog dialog("590-ttyUSB0", "/data/mqtt-queue/590-ttyUSB0");
    EXPECT_EQ(dialog.windowTitle(), "Publish");
    EXPECT_EQ(dialog.publish->text(), "Publish readings to an MQTT broker");
    // Publishing starts unchecked, and while it is off the URL box is disabled; setSettings with a
    // URL turns both on.
    EXPECT_FALSE(dialog.publish->isChecked());
    EXPECT_FALSE(dialog.url->isEnabled());
    EXPECT_EQ(dialog.meterId->placeholderText(), "590-ttyUSB0");
    EXPECT_EQ(dialog.queueFolder->placeholderText(), "/data/mqtt-queue/590-ttyUSB0");
    EXPECT_EQ(dialog.prefix->placeholderText(), "thermometers");
    EXPECT_EQ(dialog.queueMax->placeholderText(), "100000");
    EXPECT_EQ(dialog.browsePasswordFile->text(), "Browse…");
    EXPECT_TRUE(dialog.passwordHint->text().contains("never typed here"));

    dialog.setSettings(sample());
    EXPECT_TRUE(dialog.url->isEnabled());
    EXPECT_EQ(dialog.discoveryPrefix->text(), "hub");
    QString error;
    ASSERT_TRUE(dialog.readBoxes(&error)) << error.toStdString();
    EXPECT_EQ(dialog.settings(), sample());

    // Defaults stay defaults: their boxes are empty and read back as such.
    PublishSettings plain;
    // Only url and discoveryPrefix are set; the fields left at their PublishSettings defaults show
    // as empty boxes with placeholders, and "homeassistant" counts as the discovery default.
    plain.url = "mqtt://localhost";
    plain.discoveryPrefix = "homeassistant";
    dialog.setSettings(plain);
    EXPECT_EQ(dialog.prefix->text(), "");
    EXPECT_EQ(dialog.discoveryPrefix->text(), "");
    EXPECT_EQ(dialog.queueMax->text(), "");
    ASSERT_TRUE(dialog.readBoxes(&error)) << error.toStdString();
    EXPECT_EQ(dialog.settings(), plain);
}

TEST_F(PublishDialogTest, GoodAndBadInputs)
{
    // When error is null, readBoxes must succeed and check must hold on the result; otherwise
    // check is never called and may stay empty.
    struct Case {
        const char* name;
        std::function<void(ui::PublishDialog&)> edit;
        const char* error; // the start of the message; null: accepted
        std::function<bool(const PublishSettings&)> check = {};
    };
    // A regular file, given where a folder is expected.
    const QString notAFolder = path("pw");
    const std::vector<Case> cases = {
        {"plain broker", [](auto& d) {
             d.url->setText(" mqtt://127.0.0.1:1884 ");
             d.caFile->clear();
         }, nullptr, [](const PublishSettings& s) { return s.url == "mqtt://127.0.0.1:1884" && s.caFile.isEmpty(); }},
        {"empty boxes take the defaults", [](auto& d) {
             // Cleared boxes read back as defaults: prefix, queue bound and discovery prefix take
             // default values, the others become empty.
             for (QLineEdit* box : {d.prefix, d.meterId, d.clientId, d.queueFolder, d.queueMax, d.discoveryPrefix})
                 box->clear();
         }, nullptr, [](const PublishSettings& s) {
             return s.prefix == "thermometers" && s.meterId.isEmpty() && s.clientId.isEmpty()
                 && s.queueDir.isEmpty() && s.queueMax == 100000 && s.discoveryPrefix == "homeassistant";
         }},
        {"discovery off", [](auto& d) { d.discovery->setChecked(false); }, nullptr,
         [](const PublishSettings& s) { return !s.discoveryPrefix; }},
        {"publishing off keeps the rest", [](auto& d) {
             // While publishing is off the other boxes are not validated, so the junk bound is
             // ignored and the sample's 5000 stays.
             d.publish->setChecked(false);
             d.queueMax->setText("junk"); // not read while off
         }, nullptr, [](const PublishSettings& s) { return !s.enabled() && s.queueMax == 5000 && s.user == "lab"; }},
        {"no URL", [](auto& d) { d.url->clear(); }, "Broker URL: the broker's address is needed"},
        {"other scheme", [](auto& d) { d.url->setText("http://broker"); }, "Broker URL: \"http://broker\" is not"},
        {"password in the URL", [](auto& d) { d.url->setText("mqtt://u:pw@broker"); }, "Broker URL: "},
        {"empty topic level", [](auto& d) { d.prefix->setText("lab//meters"); }, "Topic prefix: \"lab//meters\""},
        {"missing password file", [](auto& d) { d.passwordFile->setText("/nonexistent/pw"); },
         "Password file: cannot read \"/nonexistent/pw\""},
        {"password without user", [](auto& d) { d.user->clear(); }, "Password file: needs User"},
        {"CA for a plain address", [](auto& d) { d.url->setText("mqtt://broker"); },
         "CA file: only for an mqtts:// address"},
        {"missing CA file", [](auto& d) { d.caFile->setText("/nonexistent/ca"); }, "CA file: \"/nonexistent/ca\""},
        {"discovery prefix", [](auto& d) { d.discoveryPrefix->setText("/hub"); }, "Discovery prefix: \"/hub\""},
        {"queue folder is a file", [notAFolder](auto& d) { d.queueFolder->setText(notAFolder); },
         "Queue folder: \""},
        {"queue bound zero", [](auto& d) { d.queueMax->setText("0"); }, "Queue bound: \"0\" is not a number"},
        {"queue bound words", [](auto& d) { d.queueMax->setText("lots"); }, "Queue bound: \"lots\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog per case, so one case's edits cannot carry into the next.
        ui::PublishDialog dialog("590-ttyUSB0", "/data/q");
        dialog.setSettings(sample());
        c.edit(dialog);
        QString error;
        const bool ok = dialog.readBoxes(&error);
        if (!c.error) {
            EXPECT_TRUE(ok) << error.toStdString();
            EXPECT_TRUE(c.check(dialog.settings()));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
            EXPECT_FALSE(error.contains("--")) << error.toStdString();
            // A refused read leaves settings() at the values last set, so a failed OK applies
            // nothing.
            EXPECT_EQ(dialog.settings(), sample()); // the old settings stay
        }
    }
}

TEST_F(PublishDialogTest, OkWithABadBoxStaysOpenAfterTheMessage)
{
    ui::PublishDialog dialog("590-ttyUSB0", "/data/q");
    dialog.setSettings(sample());
    QString shown;
    // exec() below blocks in its own event loop, so the edits and clicks are queued on a zero
    // timer that runs once that loop starts.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.queueMax->setText("-5");
        // Queued before the click because the message box is modal and the click does not return
        // until it closes; this timer answers the box from inside its loop.
        QTimer::singleShot(0, &dialog, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            EXPECT_TRUE(dialog.isVisible());
            box->accept();
        });
        // The first OK, with "-5", shows the message and leaves the dialog open; the second, with
        // "70", is accepted and ends exec.
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        dialog.queueMax->setText("70");
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(shown.startsWith("Queue bound: \"-5\"")) << shown.toStdString();
    EXPECT_EQ(dialog.settings().queueMax, 70);
}
