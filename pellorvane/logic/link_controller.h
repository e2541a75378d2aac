#pragma once
// The link to the thermocouple meter: the port list and the search of the
// link test, the received-characters handler with the frame assembler, the
// one-second sampling clock ThTimer1 (poll, supervision, recording tick), the
// panel keys, the start-up reconnection and the link's part of ExitProgram.
//
// Everything runs on the GUI thread.  Waits go through serial::Delay, which
// dispatches events, so other handlers may run inside them: each handler
// states at its top which link states it runs in, and the search and the
// reconnection look at the state again after every wait.

#include "meter_thermocouple/meter_link.h"
#include "pellorvane/logic/views.h"
#include "serial/port_keeper.h"
#include "serial/port_list.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QTimer>

#include <cstdint>

namespace serial {
class Clock;
class Delay;
class SerialPort;
}

namespace pellorvane {

class Recording;
class Settings;

enum class LinkState {
    NotLinked,   // no frames; the clock (when running) polls the open port
    Searching,   // the link test probes the ports: clock stopped, frame assembler detached
    Linked,      // frames arrive, or the search has just identified the meter
    Stopped,     // ExitProgram has run: the port stays closed, no handler acts any more
};

// Texts of the link.
inline constexpr char kNoConnection[] = "No Connection";
inline constexpr char kConnectedAt[] = "Thermometer is connected at ";
inline constexpr char kNoLink[] = "No Link";
inline constexpr char kNoThermometer[] = "Can not find any THERMOMETER";
inline constexpr char kSerialPortLine[] = "Serial Port :";
inline constexpr char kModelLine[] = "Model:";

inline constexpr int kFirstInterval = 700;
inline constexpr int kMinimumInterval = 500;
inline constexpr int kMaxMissedTicks = 4;       // the fifth tick in a row without a frame loses the link
inline constexpr int kSearchSettleMs = 400;
inline constexpr int kSearchStartMs = 3000;
inline constexpr int kIdReplyWaitMs = 500;
inline constexpr int kReopenWaitMs = 500;
inline constexpr int kPortBusyWaitMs = 2592;    // 0.00003 of a day

// The interval after a tick that came elapsedMs after the one before:
// current - (elapsed - 1000), truncated, never below 500.
int CorrectedInterval(qint64 elapsedMs, int currentInterval);

class LinkController : public QObject {
    Q_OBJECT
public:
    LinkController(serial::SerialPort& port, serial::Clock& clock, serial::Delay& delay, Settings& settings,
                   Recording& recording, const QLocale& locale, QObject* parent = nullptr);
    ~LinkController() override;

    void setMainView(MainView* view) { m_main = view; }
    void setPanelView(PanelView* view) { m_panel = view; }
    void setLinkTestView(LinkTestView* view) { m_linkTest = view; }

    // FormCreate: the port list in the system's order; the first entry is
    // selected and the port's device path set to it (the port stays closed).
    void setPorts(const QList<serial::PortEntry>& ports);

    // --- handlers ---
    void FormActivate();          // TfrmLinkTest shown: one search
    void btnReLinkClick();        // Retry
    void VaziButton11Click();     // OK
    bool helpAllowed() const;     // Help acts only when no search runs
    void startUpReconnect();      // the start-up step with stored settings
    void ThTimer1Timer();
    void OnBytesReceived();       // Comm1's received-characters handler
    void btnRELClick();
    void btnHOLDClick();
    void btnMMAClick();
    void btnMMADblClick();
    void btnTTClick();
    void btnCFClick();
    // Waits while PortBusy, at most about 2.6 s (before the link test opens).
    void waitWhilePortBusy();
    // The link's part of ExitProgram: PortBusy awaited, clock stopped,
    // settings written, port closed.  Returns why the settings could not be
    // written (empty on success).  Later calls do nothing.
    QString ExitProgram();

    // Writes one command byte when the port is open; a failure is ignored.
    void SendCommand(std::uint8_t code);

    // --- state ---
    LinkState state() const { return m_state; }
    bool Linked() const { return m_state == LinkState::Linked; }
    bool Searching() const { return m_state == LinkState::Searching; }
    bool PortBusy() const { return m_portBusy; }
    // A search or the reconnection is inside one of its waits.
    bool waiting() const { return m_waitDepth > 0; }
    bool FrameSeen() const { return m_meter.link().FrameSeen; }
    int MissedTicks() const { return m_meter.link().MissedTicks; }
    int CurrentModel() const { return m_meter.model().CurrentModel(); }
    const thermo::MeterLink& meter() const { return m_meter; }
    const QTimer& ThTimer1() const { return m_thTimer1; }
    const serial::PortKeeper& keeper() const { return m_keeper; }
    // The search list (ports that failed to open are gone) and its selected entry.
    QStringList portNames() const;
    int selectedPort() const { return m_selected; }
    QString devicePath() const;

signals:
    void linkedChanged(bool linked);
    // A search has ended; found: a meter answered.
    void searchFinished(bool found);
    // The last wait of a handler that ExitProgram interrupted has returned.
    void unwound();
    void frameDecoded();

private:
    void setState(LinkState state);
    bool pause(int ms);
    bool identify();
    void LinkRegained();
    void loseLink();
    void keyCommand(std::uint8_t code);
    void startClock();
    void applyRememberedModel();
    void attachHandler();
    void queueReceive();
    void selectEntry(int listIndex);
    QString pathOfFull(int fullIndex) const;
    void setStatus(const QString& text);
    void setNoLink(bool shown);
    void showPanel();
    // The device came back under the port the link wants open (an adapter
    // plugged in again): reopened, and polled (fromTick: the tick polls next).
    void reopenDevice(bool fromTick);
    void showPortAdvice();

    serial::SerialPort& m_port;
    serial::Clock& m_clock;
    serial::Delay& m_delay;
    Settings& m_settings;
    Recording& m_recording;
    MainView* m_main = nullptr;
    PanelView* m_panel = nullptr;
    LinkTestView* m_linkTest = nullptr;

    thermo::MeterLink m_meter;
    QTimer m_thTimer1;
    LinkState m_state = LinkState::NotLinked;
    bool m_portBusy = false;
    bool m_receiving = false;
    bool m_receiveAgain = false;
    bool m_firstTick = true;
    qint64 m_previousTickMs = 0;
    int m_waitDepth = 0;
    int m_searchGeneration = 0;
    bool m_receiveQueued = false;
    bool m_clockWhenBack = false;   // the start-up found the adapter out

    QList<serial::PortEntry> m_allPorts;   // as at start: LastConnectedPort counts here
    QList<int> m_searchList;               // positions in m_allPorts still offered
    int m_selected = -1;                   // in m_searchList
    serial::PortKeeper m_keeper{m_port};
    QStringList m_skippedPorts;            // why the last search could not open them
};

} // namespace pellorvane
