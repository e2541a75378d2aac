#pragma once
// The link to the RTD logger meter: port search at start-up, the receive
// handler with the frame assembler and the in-band identification, the
// one-second supervision tick (ThTimer1), the panel keys, the port box, and
// the orderly shut-down.
//
// Everything runs on the GUI thread.  The link is in exactly one LinkState and
// every handler says at its top which states it runs in.  Waits go through
// Delay, which dispatches events, so a handler could be called while another
// one waits: the receive handler is then held back and run when the other
// handler ends, a tick is skipped, and a port change or a download waits for
// the running tick (Ticking) through runWhenIdle.

#include "dk590/logic/sampling.h"
#include "dk590/logic/views.h"
#include "meter_logger/frames.h"
#include "meter_logger/reading.h"
#include "serial/port_keeper.h"
#include "serial/port_list.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

namespace serial {
class Clock;
class Delay;
class SerialPort;
}

namespace dk590 {

class Sampling;
class SettingsStore;

// Status texts of the link (status bar panel 1, panel label, message box).
inline constexpr char kOnConnection[] = "On Connection";
inline constexpr char kOnConnectionAgain[] = "ON Connection";
inline constexpr char kOffConnection[] = "Off Connection";
inline constexpr char kNoConnection[] = "No Connection";
inline constexpr char kInitialingPort[] = "Initialing COM Port ....";

inline constexpr int kStatusPanelPort = 0;
inline constexpr int kStatusPanelLink = 1;

inline constexpr int kMaxMissedTicks = 4;            // a fifth missed tick loses the link
inline constexpr int kExitWaitMs = 2592;             // 0.00003 of a day
inline constexpr float kLongPressDays = 2.3148148e-05f;   // 2 s, single precision

// Where the link stands.  Connected() of the rest of the program is state
// Connected (or a download that borrowed the port from it).
enum class LinkState {
    Starting,      // made, the start-up search has not run yet
    Searching,     // PortSearch at start-up
    Offline,       // not connected: each tick asks "K" (port open or not)
    Identifying,   // a frame came while offline: the in-band "K" exchange runs
    Connected,     // frames are decoded and acknowledged
    Lent,          // the port is lent to the memory download
    Stopped,       // shut down; nothing runs any more
};

const char* linkStateName(LinkState state);

class LinkController : public QObject {
    Q_OBJECT
public:
    LinkController(serial::SerialPort& port, serial::Clock& clock, serial::Delay& delay, SettingsStore& settings,
                   Sampling& sampling, QObject* parent = nullptr);
    ~LinkController() override;

    void setView(MainView* view) { m_view = view; }

    // FormCreate: fills the port box, selects the first entry and sets the
    // port's device path to it (the port stays closed).
    void setPorts(const QList<serial::PortEntry>& ports);

    // FormShow, the link's part of the start-up order: splash text, port
    // search, ThTimer1 started, splash closed, the stream started when the
    // meter was found.
    void startUp();
    // FormClose: settings written, a running tick awaited (about 2.6 s at
    // most), ThTimer1 stopped, the port closed.  Waits in progress give up.
    // Returns why the settings could not be written (empty on success); the
    // program does not report it.
    QString shutDown();

    // --- the handlers of the link ---
    void PortSearch();
    void ThTimer1Timer();
    void Comm2RxChar();
    void SendCommand(logger::CommandCode code);
    // The user picked another port.  Runs at once, or, when it comes in the
    // middle of a tick, as soon as that tick ends.
    void ComboBoxDeviceNameChange(int index);

    // --- panel keys ---
    void btnRELClick();
    void btnHOLDClick();
    void btnTTClick();
    void btnCFClick();
    void btnMMAMouseDown();
    void btnMMAMouseUp();
    // View > "&Control Panel" created a new panel.
    void panelCreated();

    // --- for the memory download ---
    // Runs action now when no tick is running, otherwise right after the
    // running tick ends (a tick in progress cannot end while a handler nested
    // inside it waits for it).
    void runWhenIdle(std::function<void()> action);
    // Stops ThTimer1, detaches the receive handler and lends the port (state
    // Lent).  False (and nothing done) unless Connected and no tick runs;
    // call it from runWhenIdle.
    bool lendPort();
    // Takes the port back: attaches the receive handler, purges, sends "a",
    // starts ThTimer1, back to Connected.  Only after lendPort().
    void returnPort();

    // --- state ---
    LinkState state() const { return m_state; }
    bool Connected() const { return m_state == LinkState::Connected || m_state == LinkState::Lent; }
    bool FrameSeen() const { return m_assembler.frameSeen(); }
    int MeterModel() const { return m_meterModel; }
    int ConfiguredModel() const { return m_configuredModel; }
    int MissedTicks() const { return m_missedTicks; }
    bool CommandSent() const { return m_commandSent; }
    bool Ticking() const { return m_ticking; }
    int RememberedPort() const { return m_rememberedPort; }
    int selectedPort() const { return m_selected; }
    const QList<serial::PortEntry>& ports() const { return m_ports; }
    const logger::MeterReading& reading() const { return m_reading; }
    const logger::FrameAssembler& ReceiveBuffer() const { return m_assembler; }
    const QTimer& ThTimer1() const { return m_thTimer1; }
    const serial::PortKeeper& keeper() const { return m_keeper; }
    bool stopping() const { return m_state == LinkState::Stopped; }

signals:
    // After each decoded frame (the panel has been told every step already).
    void frameDecoded();
    // Connected changed.
    void connectedChanged(bool connected);

private:
    bool inBandIdentification();
    void setState(LinkState state);
    bool in(std::initializer_list<LinkState> states) const;
    void keyCommand(logger::CommandCode code, bool silentWhenOffline);
    void selectPortEntry(int index);
    void applyPortChange(int index);
    // The one place that opens and closes the port.
    bool openPort();
    void closePort();
    void onPortError();
    // The device came back under the port the link wants open (an adapter
    // plugged in again): reopened, and asked who it is (or, still connected,
    // to stream again).  fromTick: the tick itself asks next.
    void reopenDevice(bool fromTick);
    void keepPortOpen(bool wanted);
    void showPortAdvice();
    void attachHandler();
    void receiveNow();
    void runPendingReceive();
    void waitWhileTicking(int maxMs);
    QString portName(int index) const;
    QString portPath(int index) const;
    void setStatus(int panel, const QString& text);
    void setNoConnection(bool shown);
    void setRunStop(bool runEnabled, bool stopEnabled);

    serial::SerialPort& m_port;
    serial::Clock& m_clock;
    serial::Delay& m_delay;
    SettingsStore& m_settings;
    Sampling& m_sampling;
    MainView* m_view = nullptr;

    QTimer m_thTimer1;
    logger::FrameAssembler m_assembler;
    logger::MeterReading m_reading;
    QList<serial::PortEntry> m_ports;
    int m_selected = -1;

    LinkState m_state = LinkState::Starting;
    int m_meterModel = 590;
    int m_configuredModel = 590;
    int m_missedTicks = 0;
    bool m_commandSent = false;
    bool m_ticking = false;        // the tick handler runs (it may be waiting)
    bool m_receiving = false;      // the receive handler runs (it may be waiting)
    bool m_receivePending = false; // bytes announced while a handler ran
    int m_rememberedPort = 0;
    int m_portGeneration = 0;   // bumped whenever the port is closed or changed
    int m_interval = kFirstInterval;   // ThTimer1's corrected interval
    double m_maxMinPressTime = 0;
    QList<std::function<void()>> m_afterTick;
    serial::PortKeeper m_keeper{m_port};
    QStringList m_skippedPorts;   // why the search could not open them
};

} // namespace dk590
