#pragma once
// The link to the RTD logger meter: port search at start-up, the receive
// handler with the frame assembler and the in-band identification, the
// one-second supervision tick (ThTimer1), the panel keys, the port box, and
// the orderly shut-down.  Everything runs on the GUI thread; waits go through
// Delay so handlers may run inside them, and Ticking guards the tick.

#include "dk590/views.h"
#include "meter_logger/frames.h"
#include "meter_logger/reading.h"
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
    // Stops ThTimer1 and detaches the receive handler.  False (and nothing
    // done) while a tick runs; call it from runWhenIdle.
    bool suspendLink();
    // Attaches the receive handler again, purges, sends "a", starts ThTimer1.
    void resumeLink();

    // --- state ---
    bool Connected() const { return m_connected; }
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
    bool stopping() const { return m_stopping; }

signals:
    // After each decoded frame (the panel has been told every step already).
    void frameDecoded();
    // Connected changed.
    void connectedChanged(bool connected);

private:
    bool inBandIdentification();
    void setConnected(bool connected);
    void keyCommand(logger::CommandCode code, bool silentWhenOffline);
    void selectPortEntry(int index);
    void applyPortChange(int index);
    void attachHandler();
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

    bool m_connected = false;
    int m_meterModel = 590;
    int m_configuredModel = 590;
    int m_missedTicks = 0;
    bool m_commandSent = false;
    bool m_ticking = false;
    int m_rememberedPort = 0;
    bool m_stopping = false;
    bool m_receiving = false;
    bool m_receiveAgain = false;
    int m_portGeneration = 0;   // bumped whenever the port is closed or changed
    double m_maxMinPressTime = 0;
    QList<std::function<void()>> m_afterTick;
};

} // namespace dk590
