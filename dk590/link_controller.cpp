/*
 * Runs the RTD meter link. PortSearch sends the long identification request to each listed port at
 * start-up. Comm2RxChar, the receive handler, feeds bytes to the frame assembler and decodes and
 * acknowledges each frame while connected. The ThTimer1Timer tick counts ticks without a frame and
 * drops the link past kMaxMissedTicks; while disconnected it sends Identify and reads the reply on
 * a later tick. m_ticking, m_receiving and m_stopping stop re-entry through waits that dispatch
 * events; port changes asked for during a tick wait in m_afterTick, and m_portGeneration lets an
 * in-band identification notice a port change.
 */
#include "dk590/link_controller.h"

#include "serial/clock.h"
#include "dk590/sampling.h"
#include "dk590/settings_store.h"
#include "meter_logger/identification.h"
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

// Waits in milliseconds: before opening a searched port, for its reply, the in-band settle and
// reply waits, before restarting the stream on reconnection, and the poll step of
// waitWhileTicking.
constexpr int kSearchOpenDelayMs = 300;
constexpr int kSearchReplyDelayMs = 500;
constexpr int kInBandSettleMs = 100;
constexpr int kInBandReplyMs = 1000;
constexpr int kReconnectDelayMs = 500;
constexpr int kIdleWaitStepMs = 10;

// Copies any byte frame with data() and size() into a QByteArray for writing or tracing.
QByteArray toBytes(const auto& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

// A view over the array's bytes; it is valid only while the array lives.
std::string_view toView(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Every read and write goes through these two, so the bytes category traces all traffic in hex.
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

double timeOfDay(double oleDate)
{
    // The fractional part of an OLE date is the time of day as a fraction of a day.
    return oleDate - std::floor(oleDate);
}

// Hands each decoding step of a frame to the panel.
class PanelForwarder : public logger::ReadingView {
public:
    PanelForwarder(PanelView* panel, int meterModel) : m_panel(panel), m_model(meterModel) {}
    void stepDecoded(logger::DecodeStep step, const logger::MeterReading& reading) override
    {
        // With no panel the forwarder does nothing, so decoding also runs without a view.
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
    // The live model starts as 590 until an identification sets it.
    m_configuredModel = logger::ConfiguredModelFromSetting(settings.values().model);
    m_meterModel = proto::kModel590;
    m_rememberedPort = settings.values().connectedPort;
    // PreciseTimer keeps the interval that sampling sets from being coarsened.
    m_thTimer1.setInterval(kFirstInterval);
    m_thTimer1.setTimerType(Qt::PreciseTimer);
    connect(&m_thTimer1, &QTimer::timeout, this, &LinkController::ThTimer1Timer);
}

LinkController::~LinkController()
{
    // Stopped and detached first, so neither a tick nor a receive callback runs during
    // destruction.
    m_thTimer1.stop();
    m_port.detachReceiveHandler();
}

// ---------------------------------------------------------------- ports ---

void LinkController::setPorts(const QList<serial::PortEntry>& ports)
{
    m_ports = ports;
    QStringList names;
    for (const auto& entry : m_ports)
        names.append(entry.name);
    if (m_view)
        m_view->setPortEntries(names);
    // An empty list selects -1, a non-empty one its first entry, and the port's path follows the
    // selection.
    selectPortEntry(m_ports.isEmpty() ? -1 : 0);
    m_port.setDevicePath(portPath(m_selected));
}

QString LinkController::portName(int index) const
{
    // An index outside the list gives an empty name.
    return index >= 0 && index < m_ports.size() ? m_ports[index].name : QString();
}

QString LinkController::portPath(int index) const
{
    return index >= 0 && index < m_ports.size() ? serial::devicePathOf(m_ports[index]) : QString();
}

void LinkController::selectPortEntry(int index)
{
    // Any index outside the list, -1 included, becomes -1: no selection.
    m_selected = index >= 0 && index < m_ports.size() ? index : -1;
    if (m_view)
        m_view->selectPort(m_selected);
}

void LinkController::ComboBoxDeviceNameChange(int index)
{
    // Deferred while a tick runs, so the port is not closed and reopened inside that tick's waits.
    runWhenIdle([this, index] { applyPortChange(index); });
}

void LinkController::applyPortChange(int index)
{
    if (m_stopping || index < 0 || index >= m_ports.size())
        return;
    // Bumping the generation makes a running in-band identification give up.
    ++m_portGeneration;
    m_port.close();
    m_selected = index;
    m_port.setDevicePath(portPath(index));
    m_port.open();
    m_rememberedPort = index;
}

// ------------------------------------------------------------ start, end ---

void LinkController::startUp()
{
    if (m_view)
        m_view->setSplashText(QString::fromLatin1(kInitialingPort));
    // Detached during the search, so PortSearch reads the probe replies itself instead of the
    // frame assembler.
    m_port.detachReceiveHandler();
    PortSearch();
    // A stop asked for during the search's waits ends start-up here, before the tick timer starts.
    if (m_stopping)
        return;
    m_thTimer1.start(kFirstInterval);
    if (m_view)
        m_view->closeSplash();
    if (m_connected) {
        attachHandler();
        // Drops the identification's leftovers before the stream starts.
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
    // Set first, so ticks, receive passes and the search return early from here on.
    m_stopping = true;
    auto& values = m_settings.values();
    values.model = m_meterModel;
    values.connectedPort = m_rememberedPort;
    values.samplingRate = m_sampling.Rate();
    // The save error is returned, but the shutdown goes on regardless.
    const QString error = m_settings.save();

    if (m_view)
        m_view->setBusyCursor(true);
    // Lets a running tick end, for up to kExitWaitMs, before the timer and port go.
    waitWhileTicking(kExitWaitMs);
    m_thTimer1.stop();
    m_port.detachReceiveHandler();
    m_port.close();
    ++m_portGeneration;
    if (m_view)
        m_view->setBusyCursor(false);
    return error;
}

void LinkController::waitWhileTicking(int maxMs)
{
    const qint64 start = m_clock.msecs();
    // Polls in kIdleWaitStepMs steps until m_ticking clears or maxMs have passed.
    while (m_ticking && m_clock.msecs() - start <= maxMs)
        m_delay.wait(kIdleWaitStepMs);
}

// ----------------------------------------------------------- port search ---

void LinkController::PortSearch()
{
    if (m_view)
        m_view->setBusyCursor(true);
    setConnected(false);
    int position = -1;
    // attempt counts the original list length, while position indexes the current list and steps
    // back when a port is removed. With three ports and the second one failing to open, position
    // returns to 0, the next attempt tries the former third port at index 1, and no port is tried
    // twice.
    const int attempts = static_cast<int>(m_ports.size());
    for (int attempt = 0; attempt < attempts && !m_stopping; ++attempt) {
        ++position;
        // Past the end of a list shortened by removed ports: nothing to try.
        if (position >= m_ports.size())
            continue;
        selectPortEntry(position);
        m_port.setDevicePath(portPath(position));
        m_delay.wait(kSearchOpenDelayMs);
        if (m_stopping)
            break;
        // A port that cannot be opened is dropped from the list and the view.
        if (!m_port.open()) {
            m_ports.removeAt(position);
            if (m_view)
                m_view->removePort(position);
            m_selected = -1;
            --position;
            continue;
        }
        writePort(m_port, toBytes(logger::MakeLongIdRequest()));
        m_delay.wait(kSearchReplyDelayMs);
        if (m_stopping)
            break;
        // No more than kSearchReadLimit bytes of the reply are read.
        const qint64 waiting = std::min<qint64>(m_port.bytesWaiting(), proto::kSearchReadLimit);
        const QByteArray reply = waiting > 0 ? readPort(m_port, waiting) : QByteArray();
        const auto* data = reinterpret_cast<const std::uint8_t*>(reply.constData());
        if (logger::SearchReplyAccepted({data, static_cast<std::size_t>(reply.size())})) {
            setRunStop(true, false);
            m_meterModel = proto::kModel590;
            // Starting from 590, the evaluation weighs the configured model against only the first
            // kIdReplySize bytes of the reply.
            m_meterModel = logger::EvaluateIdentification(toView(reply.left(proto::kIdReplySize)),
                                                          m_meterModel, m_configuredModel)
                               .meterModel;
            setConnected(true);
            m_rememberedPort = attempt;
            break;
        }
        m_port.close();
    }

    if (m_connected) {
        setStatus(kStatusPanelPort, portPath(m_selected));
        setStatus(kStatusPanelLink, QString::fromLatin1(kOnConnection));
    } else {
        // With no meter found, the remembered port is selected again, or the first when that index
        // is out of range, so the tick can keep asking it to identify.
        m_meterModel = proto::kModel590;
        if (m_rememberedPort < 0 || m_rememberedPort >= m_ports.size())
            m_rememberedPort = 0;
        selectPortEntry(m_rememberedPort);
        m_port.setDevicePath(portPath(m_selected));
        setStatus(kStatusPanelPort, portPath(m_selected));
        setStatus(kStatusPanelLink, QString::fromLatin1(kOffConnection));
    }
    if (!m_stopping) {
        // Opens the selected port even without a meter, so the tick's Identify requests have a
        // line to go out on.
        if (!m_port.isOpen() && m_selected >= 0)
            m_port.open();
        m_port.purgeReceive();
    }
    if (m_view) {
        m_view->closeSplash();
        m_view->setBusyCursor(false);
    }
}

// ------------------------------------------------------------------ tick ---

void LinkController::ThTimer1Timer()
{
    // A wait inside the tick dispatches events, ThTimer1's own included.
    if (m_ticking || m_stopping)
        return;
    m_ticking = true;
    // Read once and used both for the sampling step and for the next interval.
    const double now = m_clock.now();

    if (m_connected) {
        // A tick with no frame since the last one counts as missed; once the count passes
        // kMaxMissedTicks the link is dropped and the count restarts.
        if (!m_assembler.frameSeen()) {
            ++m_missedTicks;
            if (m_missedTicks > kMaxMissedTicks) {
                setConnected(false);
                m_missedTicks = 0;
                setStatus(kStatusPanelLink, QString::fromLatin1(kNoConnection));
                setRunStop(true, false);
                setNoConnection(true);
            }
        }
        // A key command sent since the last tick takes one off the miss count.
        if (m_commandSent) {
            m_commandSent = false;
            --m_missedTicks;
        }
        // Sampling steps on every connected tick, with the last decoded reading.
        m_sampling.step(now, m_reading);
        // Cleared, so the next tick sees only frames that arrive after this point.
        m_assembler.clearFrameSeen();
    } else {
        // While disconnected, the tick looks for a whole reply to an Identify sent on an earlier
        // tick.
        if (m_port.isOpen() && m_port.bytesWaiting() >= static_cast<qint64>(proto::kIdReplySize)) {
            const QByteArray reply = readPort(m_port, proto::kIdReplySize);
            if (reply.size() == static_cast<qsizetype>(proto::kIdReplySize)) {
                const auto result = logger::EvaluateIdentification(toView(reply), m_meterModel,
                                                                   m_configuredModel);
                m_meterModel = result.meterModel;
                setConnected(result.accepted);
            }
        }
        if (m_connected) {
            attachHandler();
            m_delay.wait(kReconnectDelayMs);
            if (!m_stopping) {
                // The purge after the wait drops whatever arrived during it, so the assembler
                // starts on the stream that StartStream begins.
                m_port.purgeReceive();
                SendCommand(CommandCode::StartStream);
                setStatus(kStatusPanelLink, QString::fromLatin1(kOnConnectionAgain));
                setNoConnection(false);
                const bool running = m_sampling.Running();
                // Run is enabled when sampling is stopped, Stop when it runs.
                setRunStop(!running, running);
            }
        } else {
            if (m_port.isOpen()) {
                m_port.purgeReceive();
                // The handler is detached so the Identify reply stays in the port for the next
                // tick to read whole.
                m_port.detachReceiveHandler();
                SendCommand(CommandCode::Identify);
            }
            setStatus(kStatusPanelLink, QString::fromLatin1(kNoConnection));
            setNoConnection(true);
        }
    }

    if (!m_stopping)
        m_thTimer1.setInterval(m_sampling.intervalAfterTick(now, m_thTimer1.interval()));
    // Cleared before the queued actions run, so runWhenIdle runs a port change at once instead of
    // queuing it again.
    m_ticking = false;

    // exchange empties the queue before it runs, so the actions run from a list nothing else
    // changes.
    const auto pending = std::exchange(m_afterTick, {});
    for (const auto& action : pending)
        action();
}

void LinkController::runWhenIdle(std::function<void()> action)
{
    if (m_ticking)
        m_afterTick.append(std::move(action));
    else
        action();
}

bool LinkController::suspendLink()
{
    // Refused while a tick runs; the caller gets false and the link stays as it was.
    if (m_ticking)
        return false;
    m_thTimer1.stop();
    m_port.detachReceiveHandler();
    return true;
}

void LinkController::resumeLink()
{
    // Does nothing once stopping; otherwise it restarts the stream and the timer at its last
    // interval.
    if (m_stopping)
        return;
    attachHandler();
    m_port.purgeReceive();
    SendCommand(CommandCode::StartStream);
    m_thTimer1.start();
}

// --------------------------------------------------------------- receive ---

void LinkController::Comm2RxChar()
{
    // Something inside the pass dispatched events and the port spoke again:
    // the running pass reads once more instead of nesting.
    if (m_receiving) {
        m_receiveAgain = true;
        return;
    }
    m_receiving = true;
    do {
        m_receiveAgain = false;
        // At most kReceiveChunk bytes per pass.
        const qint64 waiting = std::min<qint64>(m_port.bytesWaiting(), proto::kReceiveChunk);
        if (waiting > 0) {
            const QByteArray bytes = readPort(m_port, waiting);
            m_assembler.append({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size())});
        }
        while (!m_stopping && m_assembler.next() == logger::FrameAssembler::Step::FrameAtHead) {
            if (m_connected) {
                const logger::MeterFrame frame = m_assembler.takeFrame();
                // Built per frame, so the panel sees the model current at that frame.
                PanelForwarder forwarder(m_view ? m_view->panel() : nullptr, m_meterModel);
                qCDebug(lcRtdFrames) << "frame" << toBytes(frame).toHex(' ');
                logger::DecodeFrame(frame, m_reading, &forwarder);
                // Each decoded frame is acknowledged before frameDecoded is emitted.
                SendCommand(CommandCode::Acknowledge);
                emit frameDecoded();
                continue;
            }
            // One attempt per receive event: the frame stays at the head for
            // the next event, and ThTimer1 gets its turn in between.
            if (!inBandIdentification())
                break;
        }
    } while (m_receiveAgain && !m_stopping);
    m_receiving = false;
}

bool LinkController::inBandIdentification()
{
    // A snapshot compared after each wait to notice a port change.
    const int generation = m_portGeneration;
    // The exchange gives up when the program ends or the port is closed or
    // changed under it.
    auto abandoned = [&] {
        return m_stopping || generation != m_portGeneration || !m_port.isOpen();
    };
    auto giveUp = [&] {
        if (!m_stopping) {
            attachHandler();
            m_thTimer1.start();
        }
        return false;
    };

    // Timer and handler stop, so neither a tick nor a nested receive event touches the port during
    // the exchange's waits.
    m_thTimer1.stop();
    m_port.detachReceiveHandler();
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
    // A short reply becomes empty and is still handed to the acceptance check.
    if (reply.size() != static_cast<qsizetype>(proto::kIdReplySize))
        reply.clear();
    if (logger::InBandReplyAccepted(toView(reply))) {
        // An accepted in-band reply sets 590 whatever the configured model.
        m_meterModel = proto::kModel590;
        setConnected(true);
    }

    // Whatever the outcome, handler, stream and timer are restored; a false return ends the
    // caller's loop and leaves the frame at the head.
    attachHandler();
    m_port.purgeReceive();
    SendCommand(CommandCode::StartStream);
    m_thTimer1.start();
    if (m_connected) {
        setStatus(kStatusPanelPort, portName(m_selected));
        setStatus(kStatusPanelLink, QString::fromLatin1(kOnConnection));
        // The tick's reconnection does the same; without it the panel would
        // keep "No Connection" over live readings.
        setNoConnection(false);
        const bool running = m_sampling.Running();
        setRunStop(!running, running);
    }
    return m_connected;
}

void LinkController::SendCommand(CommandCode code)
{
    writePort(m_port, toBytes(logger::MakeCommandFrame(code)));
}

// ------------------------------------------------------------ panel keys ---

void LinkController::keyCommand(CommandCode code, bool silentWhenOffline)
{
    // Offline, the key shows "No Connection" unless it is silent; REL is the silent one.
    if (!m_connected) {
        if (!silentWhenOffline && m_view)
            m_view->showMessage(QString::fromLatin1(kNoConnection));
        return;
    }
    // The next tick reads this flag to take one off the miss count.
    m_commandSent = true;
    SendCommand(code);
}

void LinkController::btnRELClick()
{
    // Model 589 has its own REL code.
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
    // The press time is kept as a time of day only.
    m_maxMinPressTime = timeOfDay(m_clock.now());
}

void LinkController::btnMMAMouseUp()
{
    // Time of day only: a press held across midnight counts as short.
    const float held = static_cast<float>(timeOfDay(m_clock.now()) - m_maxMinPressTime);
    // Held longer than kLongPressDays, a fraction of a day, the key cancels Max/Min; a shorter
    // press sends the plain Max/Min key.
    keyCommand(held > kLongPressDays ? CommandCode::MaxMinCancel : CommandCode::MaxMinKey, false);
}

void LinkController::panelCreated()
{
    // A newly created panel resets the live model to the configured one.
    m_meterModel = m_configuredModel;
}

// ---------------------------------------------------------------- helpers ---

void LinkController::setConnected(bool connected)
{
    // Emits only on a real change.
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit connectedChanged(connected);
}

void LinkController::attachHandler()
{
    // Each receive event runs Comm2RxChar.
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
    // The flag reaches the panel only when the view has one.
    if (PanelView* panel = m_view->panel())
        panel->SetNoConnection(shown);
}

void LinkController::setRunStop(bool runEnabled, bool stopEnabled)
{
    if (m_view)
        m_view->setRunStopEnabled(runEnabled, stopEnabled);
}

} // namespace dk590
