/*
 * Drives the link to the meter from one state field. Start-up tries each listed port with a probe
 * and keeps the first that answers. A single-shot supervision tick then counts ticks without
 * frames while connected, and while offline it reads the identify reply sent by the previous tick.
 * Received bytes go through Comm2RxChar into the frame assembler: when connected, each whole frame
 * is decoded to the panel and acknowledged; when offline, a frame at the head starts an in-band
 * identification exchange. All handlers share one thread but can nest inside Delay waits, so
 * m_ticking and m_receiving defer receives and queued actions until the outer handler ends, and
 * m_portGeneration lets an exchange notice that the port was closed or swapped under it.
 */
#include "dk590/logic/link_controller.h"

#include "dk590/logic/sampling.h"
#include "dk590/logic/settings_store.h"
#include "meter_logger/identification.h"
#include "serial/clock.h"
#include "serial/rtd_identification.h"
#include "serial/serial_port.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <string_view>

// Off by default; a user with a misbehaving meter switches them on with
// QT_LOGGING_RULES="meter.rtd.*=true" and sends the trace.
Q_LOGGING_CATEGORY(lcRtdFrames, "meter.rtd.frames", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRtdBytes, "meter.rtd.bytes", QtWarningMsg)

namespace dk590 {

namespace {

using logger::CommandCode;
namespace proto = logger::protocol;

// Millisecond waits. Each goes through Delay, so events, receive announcements and ticks can be
// dispatched while it runs.
constexpr int kSearchOpenDelayMs = 300;
constexpr int kInBandSettleMs = 100;
constexpr int kInBandReplyMs = 1000;
constexpr int kReconnectDelayMs = 500;
constexpr int kIdleWaitStepMs = 10;

// Copies any container with data() and size(), such as a command or meter frame, into a QByteArray
// for writing or hex tracing.
QByteArray toBytes(const auto& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

// A non-owning view of the array's bytes, valid only while the array lives, so callers pass it
// straight into the evaluation call.
std::string_view toView(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Reads up to n bytes and traces them in hex on the bytes category; an empty read leaves no trace.
QByteArray readPort(serial::SerialPort& port, qint64 n)
{
    const QByteArray bytes = port.read(n);
    if (!bytes.isEmpty())
        qCDebug(lcRtdBytes) << "rx" << bytes.toHex(' ');
    return bytes;
}

void writePort(serial::SerialPort& port, const QByteArray& bytes)
{
    qCDebug(lcRtdBytes) << "tx" << bytes.toHex(' ');
    port.write(bytes);
}

// Keeps only the fraction of an OLE date, the time of day as a part of a day: 45000.75 gives 0.75,
// that is 18:00.
double timeOfDay(double oleDate)
{
    return oleDate - std::floor(oleDate);
}

// Hands each decoding step of a frame to the panel.
class PanelForwarder : public logger::ReadingView {
public:
    // The panel may be null when there is no view or panel, and steps are then dropped. The model
    // is fixed per frame, so a frame is painted with the model in force when it arrived.
    PanelForwarder(PanelView* panel, int meterModel) : m_panel(panel), m_model(meterModel) {}
    void stepDecoded(logger::DecodeStep step, const logger::MeterReading& reading) override
    {
        if (m_panel)
            m_panel->readingStepDecoded(step, reading, m_model);
    }

private:
    PanelView* m_panel;
    int m_model;
};

} // namespace

LinkController::LinkController(serial::SerialPort& port, serial::Clock& clock, serial::Delay& delay,
                               SettingsStore& settings, Sampling& sampling, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_clock(clock)
    , m_delay(delay)
    , m_settings(settings)
    , m_sampling(sampling)
{
    // The meter model starts as 590 whatever the setting says; only identification or panelCreated
    // changes it.
    m_configuredModel = logger::ConfiguredModelFromSetting(settings.values().model);
    m_meterModel = proto::kModel590;
    m_rememberedPort = settings.values().connectedPort;
    m_thTimer1.setInterval(kFirstInterval);
    // Single shot: ThTimer1Timer restarts the timer at its own end, so a tick that waits pushes
    // the next one back instead of letting ticks pile up.
    m_thTimer1.setSingleShot(true);
    m_thTimer1.setTimerType(Qt::PreciseTimer);
    connect(&m_thTimer1, &QTimer::timeout, this, &LinkController::ThTimer1Timer);
    connect(&m_port, &serial::SerialPort::errorOccurred, this, &LinkController::onPortError);
    // A returning device is reopened only between ticks, because reopenDevice refuses to run
    // during a tick or a receive.
    connect(&m_keeper, &serial::PortKeeper::deviceBack, this, [this] {
        runWhenIdle([this] { reopenDevice(false); });
    });
    connect(&m_keeper, &serial::PortKeeper::failureChanged, this, &LinkController::showPortAdvice);
}

// Stops the tick and detaches the receive handler, whose lambda holds this, so neither calls into
// a destroyed object.
LinkController::~LinkController()
{
    m_thTimer1.stop();
    m_port.detachReceiveHandler();
}

// Names used only for the debug trace of state changes; "?" covers a value outside the enum.
const char* linkStateName(LinkState state)
{
    switch (state) {
    case LinkState::Starting: return "starting";
    case LinkState::Searching: return "searching";
    case LinkState::Offline: return "offline";
    case LinkState::Identifying: return "identifying";
    case LinkState::Connected: return "connected";
    case LinkState::Lent: return "lent";
    case LinkState::Stopped: return "stopped";
    }
    return "?";
}

// True when the current state is among states; each handler's first guard uses it.
bool LinkController::in(std::initializer_list<LinkState> states) const
{
    return std::find(states.begin(), states.end(), m_state) != states.end();
}

// Setting the current state again does nothing. connectedChanged fires only when Connected()
// differs before and after the change.
void LinkController::setState(LinkState state)
{
    if (state == m_state)
        return;
    const bool wasConnected = Connected();
    qCDebug(lcRtdFrames) << "link" << linkStateName(m_state) << "->" << linkStateName(state);
    m_state = state;
    if (Connected() != wasConnected)
        emit connectedChanged(Connected());
}

// --------------------------------------------------------- port, errors ---

bool LinkController::openPort()
{
    // Bumped before opening, so an in-band exchange begun on the earlier port sees the change and
    // gives up.
    ++m_portGeneration;
    return m_port.open();
}

void LinkController::closePort()
{
    ++m_portGeneration;
    m_port.close();
}

// Only a port left closed by the error bumps the generation; an error on a port that is still open
// lets a running exchange carry on.
void LinkController::onPortError()
{
    // A failed operation ends the running handler quietly; a device that went
    // away has closed the port, and the supervision then sees no frames (the
    // keeper watches for it to come back).
    if (!m_port.isOpen())
        ++m_portGeneration;
}

// Turned off around each deliberate close in this file (port change, lending, shut-down) and on
// again afterwards.
void LinkController::keepPortOpen(bool wanted)
{
    m_keeper.keepOpen(wanted);
}

void LinkController::reopenDevice(bool fromTick)
{
    // Runs while connected or offline, never inside a tick or a receive.
    if (!in({LinkState::Offline, LinkState::Connected}) || m_ticking || m_receiving || !m_keeper.canReopen())
        return;
    // Bumped before the reopen, so code holding the earlier generation treats the port as changed.
    ++m_portGeneration;
    if (!m_keeper.reopen())
        return;
    qCDebug(lcRtdFrames) << "port back at" << m_port.devicePath();
    setStatus(kStatusPanelPort, m_port.devicePath());
    // Bytes from before the drop are discarded, so they are neither assembled as a frame nor read
    // as a reply.
    m_port.purgeReceive();
    if (m_state == LinkState::Connected) {
        // Back before the supervision gave the meter up: it streams again.
        attachHandler();
        SendCommand(CommandCode::StartStream);
    } else if (!fromTick) {
        // As an offline tick does; the next tick reads the answer.
        m_port.detachReceiveHandler();
        SendCommand(CommandCode::Identify);
    }
}

void LinkController::showPortAdvice()
{
    // The advice combines the keeper's last failure with the ports the search skipped as
    // unopenable.
    if (m_view)
        m_view->setPortAdvice(serial::portAdvice(m_keeper.lastFailure(), m_skippedPorts));
}

// ---------------------------------------------------------------- ports ---

void LinkController::setPorts(const QList<serial::PortEntry>& ports)
{
    m_ports = ports;
    QStringList names;
    for (const auto& entry : m_ports)
        names.append(entry.name);
    if (m_view) {
        m_view->setPortEntries(names);
        QStringList details;
        for (const auto& entry : m_ports)
            details.append(serial::portDetails(entry));
        m_view->setPortDetails(details);
    }
    // With an empty list nothing is selected, and portPath(-1) then sets an empty device path.
    selectPortEntry(m_ports.isEmpty() ? -1 : 0);
    m_port.setDevicePath(portPath(m_selected));
}

QString LinkController::portName(int index) const
{
    // Any index outside the list, -1 included, gives an empty name; portPath below does the same.
    return index >= 0 && index < m_ports.size() ? m_ports[index].name : QString();
}

QString LinkController::portPath(int index) const
{
    return index >= 0 && index < m_ports.size() ? serial::devicePathOf(m_ports[index]) : QString();
}

void LinkController::selectPortEntry(int index)
{
    // An out-of-range index is stored and shown as -1.
    m_selected = index >= 0 && index < m_ports.size() ? index : -1;
    if (m_view)
        m_view->selectPort(m_selected);
}

void LinkController::ComboBoxDeviceNameChange(int index)
{
    runWhenIdle([this, index] { applyPortChange(index); });
}

void LinkController::applyPortChange(int index)
{
    // Not while the port is lent or the search owns it; Connected is left to
    // the supervision, which notices the missing frames.
    if (!in({LinkState::Offline, LinkState::Connected}) || index < 0 || index >= m_ports.size())
        return;
    keepPortOpen(false);
    closePort();
    m_selected = index;
    m_port.setDevicePath(portPath(index));
    // A failed open is recorded with the keeper, and the new index is still selected and
    // remembered.
    if (!openPort())
        m_keeper.noteOpenFailure();
    keepPortOpen(true);
    // The remembered port is saved by shutDown and is the fallback when the next start-up search
    // finds nothing.
    m_rememberedPort = index;
}

// ------------------------------------------------------------ start, end ---

void LinkController::startUp()
{
    // Runs once: PortSearch moves the state out of Starting.
    if (!in({LinkState::Starting}))
        return;
    if (m_view)
        m_view->setSplashText(QString::fromLatin1(kInitialingPort));
    // Detached so the probe reads its own replies during the search instead of Comm2RxChar taking
    // them.
    m_port.detachReceiveHandler();
    PortSearch();
    // A shutDown during one of the search's waits sets Stopped; start-up then ends without
    // starting the tick.
    if (stopping())
        return;
    m_thTimer1.start(kFirstInterval);
    if (m_view)
        m_view->closeSplash();
    if (Connected()) {
        attachHandler();
        // Purged before the stream starts, so leftover probe bytes do not reach the frame
        // assembler.
        m_port.purgeReceive();
        SendCommand(CommandCode::StartStream);
        setNoConnection(false);
        setRunStop(true, false);
    } else {
        setNoConnection(true);
    }
}

QString LinkController::shutDown()
{
    // A second call returns empty without saving again.
    if (stopping())
        return {};
    // Waits in progress see Stopped when they return and give up.
    setState(LinkState::Stopped);
    auto& values = m_settings.values();
    values.model = m_meterModel;
    values.connectedPort = m_rememberedPort;
    values.samplingRate = m_sampling.Rate();
    const QString error = m_settings.save();

    if (m_view)
        m_view->setBusyCursor(true);
    // Bounded by kExitWaitMs, 2592 ms; a tick still running after that is left to end on its own.
    waitWhileTicking(kExitWaitMs);
    m_thTimer1.stop();
    m_port.detachReceiveHandler();
    keepPortOpen(false);
    closePort();
    if (m_view)
        m_view->setBusyCursor(false);
    return error;
}

void LinkController::waitWhileTicking(int maxMs)
{
    const qint64 start = m_clock.msecs();
    // Polls in 10 ms Delay steps, since the tick can only finish while Delay dispatches events;
    // 2592 ms allows about 260 steps.
    while (m_ticking && m_clock.msecs() - start <= maxMs)
        m_delay.wait(kIdleWaitStepMs);
}

// ----------------------------------------------------------- port search ---

void LinkController::PortSearch()
{
    // Only from Starting, so the search runs at most once.
    if (!in({LinkState::Starting}))
        return;
    if (m_view)
        m_view->setBusyCursor(true);
    setState(LinkState::Searching);
    bool found = false;
    int position = -1;
    // Fixed at the original list length while failed ports are removed. Example: with three ports
    // where the first will not open, the attempts try positions 0 (the old second), 0 again and 1
    // (the old third); the check below skips positions past a shortened end.
    const int attempts = static_cast<int>(m_ports.size());
    for (int attempt = 0; attempt < attempts && !stopping(); ++attempt) {
        ++position;
        // Past the end of a list shortened by removed ports: nothing to try.
        if (position >= m_ports.size())
            continue;
        selectPortEntry(position);
        m_port.setDevicePath(portPath(position));
        m_delay.wait(kSearchOpenDelayMs);
        if (stopping())
            break;
        if (!openPort()) {
            m_skippedPorts.append(serial::explainOpenFailure(m_port.devicePath(), m_port.openFailure(),
                                                             m_port.openFailureText()));
            m_ports.removeAt(position);
            if (m_view)
                m_view->removePort(position);
            m_selected = -1;
            // Steps back so the next attempt tries the entry that moved into this position.
            --position;
            continue;
        }
        const QByteArray reply = serial::ProbeRtdMeter(m_port, m_delay);
        if (stopping())
            break;
        if (!reply.isEmpty())
            qCDebug(lcRtdBytes) << "rx" << reply.toHex(' ');
        const auto* data = reinterpret_cast<const std::uint8_t*>(reply.constData());
        // The model is evaluated from the first kIdReplySize bytes of an accepted reply.
        if (logger::SearchReplyAccepted({data, static_cast<std::size_t>(reply.size())})) {
            setRunStop(true, false);
            m_meterModel = proto::kModel590;
            m_meterModel = logger::EvaluateIdentification(toView(reply.left(proto::kIdReplySize)),
                                                          m_meterModel, m_configuredModel)
                               .meterModel;
            found = true;
            m_rememberedPort = attempt;
            break;
        }
        // A port that opened but gave no accepted reply is closed and stays in the list.
        closePort();
    }
    if (stopping()) {
        if (m_view)
            m_view->setBusyCursor(false);
        return;
    }

    if (found) {
        setState(LinkState::Connected);
        setStatus(kStatusPanelPort, portPath(m_selected));
        setStatus(kStatusPanelLink, QString::fromLatin1(kOnConnection));
    } else {
        setState(LinkState::Offline);
        m_meterModel = proto::kModel590;
        // Clamped to 0; with an empty list, selectPortEntry(0) then yields -1 and an empty path.
        if (m_rememberedPort < 0 || m_rememberedPort >= m_ports.size())
            m_rememberedPort = 0;
        selectPortEntry(m_rememberedPort);
        m_port.setDevicePath(portPath(m_selected));
        setStatus(kStatusPanelPort, portPath(m_selected));
        setStatus(kStatusPanelLink, QString::fromLatin1(kOffConnection));
    }
    // When found, the meter's port is already open. Otherwise the fallback port is opened so the
    // offline tick can send the identify command.
    if (!m_port.isOpen() && m_selected >= 0 && !openPort())
        m_keeper.noteOpenFailure();
    // The keeper watches only when some port is selected.
    keepPortOpen(m_selected >= 0);
    showPortAdvice();
    m_port.purgeReceive();
    if (m_view) {
        m_view->closeSplash();
        m_view->setBusyCursor(false);
    }
}

// ------------------------------------------------------------------ tick ---

void LinkController::ThTimer1Timer()
{
    // Runs while connected or offline.  A wait inside the tick dispatches
    // events, ThTimer1's own included: that second tick is skipped.
    if (!in({LinkState::Connected, LinkState::Offline}) || m_ticking)
        return;
    // The watch tells at once when a device comes back; this catches what no
    // folder change announces (a device node whose permissions came late).
    if (m_keeper.canReopen())
        reopenDevice(true);
    // Set after reopenDevice, which refuses to run while m_ticking is true.
    m_ticking = true;
    const double now = m_clock.now();

    if (m_state == LinkState::Connected) {
        if (!m_assembler.frameSeen()) {
            // Counts ticks without a frame. The fifth in a row (above kMaxMissedTicks, 4) takes
            // the link offline and resets the count.
            ++m_missedTicks;
            if (m_missedTicks > kMaxMissedTicks) {
                setState(LinkState::Offline);
                m_missedTicks = 0;
                setStatus(kStatusPanelLink, QString::fromLatin1(kNoConnection));
                setRunStop(true, false);
                setNoConnection(true);
            }
        }
        if (m_commandSent) {
            m_commandSent = false;
            // A key command sent since the last tick takes one missed tick back. With a frame
            // seen, 0 becomes -1.
            --m_missedTicks;
        }
        // Sampling steps on every connected tick with the last decoded reading, fresh or not.
        m_sampling.step(now, m_reading);
        // Cleared so the next tick judges only frames that arrive after this one.
        m_assembler.clearFrameSeen();
    } else {
        // Reads the identify reply sent by the previous offline tick or by reopenDevice, only once
        // the whole reply is waiting.
        if (m_port.isOpen() && m_port.bytesWaiting() >= static_cast<qint64>(proto::kIdReplySize)) {
            const QByteArray reply = readPort(m_port, proto::kIdReplySize);
            if (reply.size() == static_cast<qsizetype>(proto::kIdReplySize)) {
                const auto result = logger::EvaluateIdentification(toView(reply), m_meterModel,
                                                                   m_configuredModel);
                m_meterModel = result.meterModel;
                if (result.accepted)
                    setState(LinkState::Connected);
            }
        }
        if (m_state == LinkState::Connected) {
            attachHandler();
            // A receive announced during this wait is deferred by m_ticking and handled after the
            // tick through runPendingReceive.
            m_delay.wait(kReconnectDelayMs);
            if (!stopping()) {
                m_port.purgeReceive();
                SendCommand(CommandCode::StartStream);
                setStatus(kStatusPanelLink, QString::fromLatin1(kOnConnectionAgain));
                setNoConnection(false);
                const bool running = m_sampling.Running();
                setRunStop(!running, running);
            }
        } else if (m_state == LinkState::Offline) {
            if (m_port.isOpen()) {
                m_port.purgeReceive();
                // Detached so the identify reply stays in the port buffer for the next tick's read
                // instead of going to the frame assembler.
                m_port.detachReceiveHandler();
                SendCommand(CommandCode::Identify);
            }
            setStatus(kStatusPanelLink, QString::fromLatin1(kNoConnection));
            setNoConnection(true);
        }
    }

    if (!stopping()) {
        // Not restarted once stopping, so shutDown's stop is final. The next interval comes from
        // sampling.
        m_interval = m_sampling.intervalAfterTick(now, m_interval);
        m_thTimer1.start(m_interval);
    }
    // Cleared before the deferred receive and queued actions run, so they run unnested and see no
    // tick.
    m_ticking = false;

    runPendingReceive();
    // The queue is taken out first, and m_ticking is already false, so an action that calls
    // runWhenIdle runs at once rather than adding to this list.
    const auto pending = std::exchange(m_afterTick, {});
    for (const auto& action : pending)
        action();
}

void LinkController::runWhenIdle(std::function<void()> action)
{
    // Only a running tick defers; queued actions run at the end of ThTimer1Timer in the order they
    // were queued.
    if (m_ticking)
        m_afterTick.append(std::move(action));
    else
        action();
}

bool LinkController::lendPort()
{
    // Refused inside a tick or a receive, or when not Connected. Lent makes the guards of the
    // tick, receive and reopen return, so the download owns the port alone.
    if (m_ticking || m_receiving || m_state != LinkState::Connected)
        return false;
    m_thTimer1.stop();
    m_port.detachReceiveHandler();
    keepPortOpen(false);
    setState(LinkState::Lent);
    return true;
}

void LinkController::returnPort()
{
    // Ignored unless Lent. The stream and the tick restart with the last interval.
    if (m_state != LinkState::Lent)
        return;
    setState(LinkState::Connected);
    keepPortOpen(true);
    attachHandler();
    m_port.purgeReceive();
    SendCommand(CommandCode::StartStream);
    m_thTimer1.start(m_interval);
}

// --------------------------------------------------------------- receive ---

void LinkController::Comm2RxChar()
{
    if (!in({LinkState::Connected, LinkState::Offline}))
        return;
    // Announced while another handler of the link runs (inside one of its
    // waits): read when that handler ends instead of nesting in it.
    if (m_ticking || m_receiving) {
        m_receivePending = true;
        return;
    }
    m_receiving = true;
    // Repeats while another announcement arrived during receiveNow's waits (an in-band exchange),
    // unless the state has left Connected or Offline.
    do {
        m_receivePending = false;
        receiveNow();
    } while (m_receivePending && in({LinkState::Connected, LinkState::Offline}));
    m_receiving = false;
}

void LinkController::receiveNow()
{
    // At most kReceiveChunk bytes per pass; the rest wait for the next announcement.
    const qint64 waiting = std::min<qint64>(m_port.bytesWaiting(), proto::kReceiveChunk);
    if (waiting > 0) {
        const QByteArray bytes = readPort(m_port, waiting);
        m_assembler.append({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            static_cast<std::size_t>(bytes.size())});
    }
    while (in({LinkState::Connected, LinkState::Offline})
           && m_assembler.next() == logger::FrameAssembler::Step::FrameAtHead) {
        if (m_state == LinkState::Connected) {
            const logger::MeterFrame frame = m_assembler.takeFrame();
            // Built per frame, so it always holds the model in force when the frame arrived.
            PanelForwarder forwarder(m_view ? m_view->panel() : nullptr, m_meterModel);
            qCDebug(lcRtdFrames) << "frame" << toBytes(frame).toHex(' ');
            logger::DecodeFrame(frame, m_reading, &forwarder);
            // Each decoded frame is acknowledged before the next one is taken.
            SendCommand(CommandCode::Acknowledge);
            emit frameDecoded();
            continue;
        }
        // One attempt per receive event: the frame stays at the head for the
        // next event, and ThTimer1 gets its turn in between.
        if (!inBandIdentification())
            break;
    }
}

void LinkController::runPendingReceive()
{
    // Runs only while the handler is attached; otherwise the flag stays set for a later call.
    if (m_receivePending && m_port.hasReceiveHandler()) {
        m_receivePending = false;
        Comm2RxChar();
    }
}

bool LinkController::inBandIdentification()
{
    if (m_state != LinkState::Offline)
        return false;
    // Identifying makes the tick, receive and reopen guards skip while the exchange waits.
    setState(LinkState::Identifying);
    const int generation = m_portGeneration;
    // The supervision keeps its rhythm: an exchange repeated on every frame
    // must not push the next tick away each time.
    const bool timerWasActive = m_thTimer1.isActive();
    // The absolute time the next tick was due. Example: at 10,000 ms with 700 ms left, it is due
    // at 10,700; an exchange ending at 11,100 restarts the timer with max(0, -400) = 0, so the
    // tick fires at once.
    const qint64 tickDueAt = m_clock.msecs() + (timerWasActive ? m_thTimer1.remainingTime() : m_interval);
    auto restartTimer = [&] {
        m_thTimer1.start(static_cast<int>(std::max<qint64>(0, tickDueAt - m_clock.msecs())));
    };
    // The exchange gives up when the program ends or the port is closed or
    // changed under it.
    auto abandoned = [&] {
        return stopping() || generation != m_portGeneration || !m_port.isOpen();
    };
    // When stopping, nothing is restored: the state stays Stopped, the timer stopped and the
    // handler detached.
    auto giveUp = [&] {
        if (!stopping()) {
            setState(LinkState::Offline);
            attachHandler();
            restartTimer();
        }
        return false;
    };

    m_thTimer1.stop();
    m_port.detachReceiveHandler();
    // Purges the port buffer only; the frame already at the assembler's head stays there for the
    // caller's loop.
    m_port.purgeReceive();
    m_delay.wait(kInBandSettleMs);
    if (abandoned())
        return giveUp();
    SendCommand(CommandCode::Identify);
    m_delay.wait(kInBandReplyMs);
    if (abandoned())
        return giveUp();

    QByteArray reply;
    if (m_port.bytesWaiting() >= static_cast<qint64>(proto::kIdReplySize))
        reply = readPort(m_port, proto::kIdReplySize);
    // A short or missing reply is cleared before evaluation.
    if (reply.size() != static_cast<qsizetype>(proto::kIdReplySize))
        reply.clear();
    const std::optional<int> model = logger::ReplyModel(toView(reply));
    if (model)
        m_meterModel = *model;
    setState(model ? LinkState::Connected : LinkState::Offline);

    // The handler and the stream restart whichever way the identification went.
    attachHandler();
    m_port.purgeReceive();
    SendCommand(CommandCode::StartStream);
    restartTimer();
    if (model) {
        setStatus(kStatusPanelPort, portName(m_selected));
        setStatus(kStatusPanelLink, QString::fromLatin1(kOnConnection));
        // The tick's reconnection does the same; without it the panel would
        // keep "No Connection" over live readings.
        setNoConnection(false);
        const bool running = m_sampling.Running();
        setRunStop(!running, running);
    }
    return model.has_value();
}

void LinkController::SendCommand(CommandCode code)
{
    // Writes with a hex trace and no check of the port's state.
    writePort(m_port, toBytes(logger::MakeCommandFrame(code)));
}

// ------------------------------------------------------------ panel keys ---

void LinkController::keyCommand(CommandCode code, bool silentWhenOffline)
{
    // Off the link a key shows "No Connection", unless the key is silent when offline (REL is).
    if (m_state != LinkState::Connected) {
        if (!silentWhenOffline && m_view)
            m_view->showMessage(QString::fromLatin1(kNoConnection));
        return;
    }
    // Read by the next tick, which takes one missed tick back.
    m_commandSent = true;
    SendCommand(code);
}

void LinkController::btnRELClick()
{
    // The REL code depends on the model identified last.
    keyCommand(m_meterModel == proto::kModel589 ? CommandCode::RelKey589 : CommandCode::RelKey590, true);
}

void LinkController::btnHOLDClick()
{
    keyCommand(CommandCode::HoldKey, false);
}

void LinkController::btnTTClick()
{
    keyCommand(CommandCode::TimeKey, false);
}

void LinkController::btnCFClick()
{
    keyCommand(CommandCode::UnitKey, false);
}

void LinkController::btnMMAMouseDown()
{
    m_maxMinPressTime = timeOfDay(m_clock.now());
}

void LinkController::btnMMAMouseUp()
{
    // Time of day only: a press held across midnight counts as short.
    const float held = static_cast<float>(timeOfDay(m_clock.now()) - m_maxMinPressTime);
    // kLongPressDays is 2 s as a part of a day. A 3 s hold gives about 3.47e-5, above 2.31e-5, so
    // it sends MaxMinCancel.
    keyCommand(held > kLongPressDays ? CommandCode::MaxMinCancel : CommandCode::MaxMinKey, false);
}

void LinkController::panelCreated()
{
    // A new panel starts from the configured model until identification replaces it.
    m_meterModel = m_configuredModel;
}

// ---------------------------------------------------------------- helpers ---

void LinkController::attachHandler()
{
    // The lambda holds this; the destructor, lendPort and shutDown detach it.
    m_port.attachReceiveHandler([this] { Comm2RxChar(); });
}

void LinkController::setStatus(int panel, const QString& text)
{
    if (m_view)
        m_view->setStatusText(panel, text);
}

void LinkController::setNoConnection(bool shown)
{
    if (!m_view)
        return;
    // The view may have no panel; the flag is then dropped.
    if (PanelView* panel = m_view->panel())
        panel->SetNoConnection(shown);
}

void LinkController::setRunStop(bool runEnabled, bool stopEnabled)
{
    if (m_view)
        m_view->setRunStopEnabled(runEnabled, stopEnabled);
}

} // namespace dk590
