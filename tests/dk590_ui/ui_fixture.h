#pragma once
// The whole DK590 window stack over a fake port, clock and wait: the windows
// are real, the meter is a script, and time moves only when a test says so.

#include "serial/clock.h"
#include "dk590/logic/data_logger.h"
#include "dk590/windows/frm_graph.h"
#include "dk590/windows/frm_list.h"
#include "dk590/windows/frm_main.h"
#include "dk590/windows/frm_panel.h"
#include "dk590/logic/link_controller.h"
#include "dk590/logic/sampling.h"
#include "dk590/logic/settings_store.h"
#include "files/journal.h"
#include "monitoring/monitor.h"
#include "serial/fake_serial_port.h"
#include "tests/support/hex.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace dk590_ui_test {

inline QByteArray hex(const char* text)
{
    return test_support::hexBytes<QByteArray>(text);
}

// 02 <A> <B> <current> <maximum 000000> <minimum 000000> <t12> <t34> 00 03
inline QByteArray frame(const char* statusA, const char* current, const char* timeDigits = "0b30",
                        const char* statusB = "00")
{
    return hex("02") + hex(statusA) + hex(statusB) + hex(current) + hex("000000000000") + hex(timeDigits)
        + hex("0003");
}

inline QByteArray command(char code)
{
    return hex("02") + QByteArray(1, code) + hex("0000000000") + hex("03");
}

inline const QByteArray kLongIdRequest = hex("024b0000000000000003");

struct Dk590Ui : ::testing::Test {
    QTemporaryDir dir;
    serial::FakeClock clock;
    serial::FakeDelay delay{clock};
    serial::FakeSerialPort port;
    std::unique_ptr<dk590::SettingsStore> settings;
    std::unique_ptr<dk590::Sampling> sampling;
    std::unique_ptr<dk590::LinkController> link;
    std::unique_ptr<dk590::DataLogger> dataLogger;
    std::unique_ptr<dk590::TfrmMain> main;
    files::RowJournal* journal = nullptr;   // handed to the main window when set
    monitoring::Monitor* monitor = nullptr; // handed to the main window when set
    monitoring::PublishingSession* publishing = nullptr; // handed to the main window when set
    bool armSchedule = false;

    QString iniPath() const { return dir.filePath(QStringLiteral("DK590.INI")); }

    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Builds and shows the main window; the start-up runs to its end.
    void start(bool meterPresent = true, const QLocale& locale = QLocale::c())
    {
        if (meterPresent)
            port.addReply(kLongIdRequest, "5901");
        settings = std::make_unique<dk590::SettingsStore>(iniPath());
        sampling = std::make_unique<dk590::Sampling>(settings->values().samplingRate, clock, locale);
        link = std::make_unique<dk590::LinkController>(port, clock, delay, *settings, *sampling);
        dataLogger = std::make_unique<dk590::DataLogger>(port, clock, delay, *link, dir.path());
        serial::PortEntry entry;
        entry.name = QStringLiteral("ttyS9");
        entry.devicePath = QStringLiteral("/dev/ttyS9");
        main = std::make_unique<dk590::TfrmMain>(
            dk590::TfrmMain::Setup{*settings, *sampling, *link, *dataLogger, dir.path(), {entry}, false, false, false,
                                   journal, std::nullopt, monitor, armSchedule, publishing});
        main->resize(1200, 900);
        main->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->listWindow() != nullptr; }, 5000));
        ASSERT_EQ(link->Connected(), meterPresent);
        port.clearWrites();
    }

    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
        if (main)
            main->close();
        main.reset();
    }

    dk590::TfrmPanel* panel() const { return main->panelWindow(); }

    // One supervision tick, a second after the last one, with a fresh frame before it.
    void tick(const QByteArray& frameBytes = {})
    {
        if (!frameBytes.isEmpty())
            port.inject(frameBytes);
        clock.advance(1000);
        link->ThTimer1Timer();
    }

    // The open message boxes' texts.
    static QStringList messages()
    {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                out << box->text();
        return out;
    }
};

} // namespace dk590_ui_test
