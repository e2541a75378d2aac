/*
 * Builds Pellorvane's settings, recording, link controller and program on a fake clock, delay and
 * serial port, so tests can drive the whole window stack. The usual order is storeSettings, then
 * make, then tick whenever time should pass. The port's responder reads meterId and frame only
 * when a write comes in, so a test can change them after make. TearDown closes leftover message
 * boxes and then frees the objects in the reverse of the order make built them.
 */
#pragma once
// Pellorvane's whole window stack over a fake port, clock and wait: the
// windows are real, the meter is a script, and time moves only when a test
// says so.

#include "files/journal.h"
#include "pellorvane/windows/form1.h"
#include "pellorvane/windows/frm_graph.h"
#include "pellorvane/windows/frm_link_test.h"
#include "pellorvane/windows/frm_list.h"
#include "pellorvane/windows/frm_main.h"
#include "pellorvane/windows/frm_panel.h"
#include "pellorvane/logic/link_controller.h"
#include "pellorvane/windows/program.h"
#include "pellorvane/logic/recording.h"
#include "pellorvane/logic/settings.h"
#include "serial/clock.h"
#include "serial/fake_serial_port.h"
#include "tests/pellorvane_logic/fake_views.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pell_ui_test {

using pell_test::hex;
using pell_test::kFrame520;
using pell_test::kFrame521;
using pell_test::kId520;
using pell_test::kId521;

struct PellUi : ::testing::Test {
    serial::FakeClock clock;
    serial::FakeDelay delay{clock};
    serial::FakeSerialPort port;
    pell_test::MemoryStore store;
    std::unique_ptr<pellorvane::Settings> settings;
    std::unique_ptr<pellorvane::Recording> recording;
    std::unique_ptr<pellorvane::LinkController> link;
    std::unique_ptr<pellorvane::Program> program;
    // Sent in reply to each "K" write; it can be changed at any time because the responder reads
    // it only when the write arrives.
    QByteArray meterId = kId521;
    QByteArray frame = kFrame521;
    files::RowJournal* journal = nullptr;   // handed to the program when set
    monitoring::Monitor* monitor = nullptr; // handed to the program when set
    monitoring::PublishingSession* publishing = nullptr; // handed to the program when set
    // Passed into ProgramSetup when make runs, so it must be set before make is called.
    bool armSchedule = false;

    // make builds Settings from store, so call this before make for the values to take effect.
    void storeSettings(int lastModel)
    {
        store.values = {{"GraphingRate", 2}, {"ListingRate", 2}, {"MaxScale", 100}, {"MinScale", -20},
                        {"ShowReso", 0},     {"LastConnectedPort", 0}, {"LastModel", lastModel}};
    }

    // The program on one port "/dev/S0" with the meter there; Timer1 is left to the test.
    void make(bool autoRun = false)
    {
        settings = std::make_unique<pellorvane::Settings>(store);
        const auto& v = settings->values();
        recording = std::make_unique<pellorvane::Recording>(
            pellorvane::RecordingSetup{v.GraphingRate, v.ListingRate, double(v.MaxScale), double(v.MinScale)}, clock,
            QLocale::c(), QStringLiteral("d/M/yyyy"));
        link = std::make_unique<pellorvane::LinkController>(port, clock, delay, *settings, *recording, QLocale::c());
        serial::PortEntry entry;
        entry.name = QStringLiteral("S0");
        entry.devicePath = QStringLiteral("/dev/S0");
        link->setPorts({entry});
        // The responder captures this, so it answers with the fixture's current fields; any write
        // other than "K" or "A" gets no bytes.
        port.setResponder([this](const QString&, const QByteArray& written) -> QByteArray {
            if (written == "K")
                return meterId;
            if (written == "A")
                return frame;
            return {};
        });
        program = std::make_unique<pellorvane::Program>(
            pellorvane::ProgramSetup{*link, *recording, *settings, false, autoRun, journal, {}, monitor, armSchedule,
                                     publishing});
        // Stopped so that nothing fires on its own and time passes only through tick.
        program->Form1->Timer1.stop();
    }

    void TearDown() override
    {
        // Deleting message boxes first means none is left open once the program is gone.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
        // Program holds references to link, recording and settings, and link holds references to
        // settings and recording, so they are freed in this order.
        program.reset();
        link.reset();
        recording.reset();
        settings.reset();
    }

    void tick()
    {
        // The clock moves by 1000 units before the link's timer handler runs; posted events are
        // then delivered so any queued window updates are done before the test checks them.
        clock.advance(1000);
        link->ThTimer1Timer();
        QCoreApplication::sendPostedEvents();
    }

    static bool shown(const QWidget* w) { return !w->isHidden(); }
};

} // namespace pell_ui_test
