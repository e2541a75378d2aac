#include "pellorvane/logic/link_controller.h"

#include "pellorvane/logic/recording.h"
#include "pellorvane/logic/settings.h"
#include "serial/clock.h"
#include "serial/serial_port.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>
#include <utility>
#include <span>

// Off by default; a user with a misbehaving meter switches them on with
// QT_LOGGING_RULES="meter.tc.*=true" and sends the trace.
Q_LOGGING_CATEGORY(lcTcFrames, "meter.tc.frames", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTcBytes, "meter.tc.bytes", QtWarningMsg)

namespace pellorvane {

namespace {

constexpr int kIdleWaitStepMs = 10;

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

QString textOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

int CorrectedInterval(qint64 elapsedMs, int currentInterval)
{
    const qint64 next = currentInterval - (elapsedMs - 1000);
    if (next <= kMinimumInterval)
        return kMinimumInterval;
    return static_cast<int>(std::min<qint64>(next, std::numeric_limits<int>::max()));
}

LinkController::LinkController(serial::SerialPort& port, serial::Clock& clock, serial::Delay& delay,
                               Settings& settings, Recording& recording, const QLocale& locale, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_clock(clock)
    , m_delay(delay)
    , m_settings(settings)
    , m_recording(recording)
    , m_meter(thermo::NumberFormat{locale.decimalPoint().toStdString()})
{
    m_thTimer1.setInterval(kFirstInterval);
    m_thTimer1.setTimerType(Qt::PreciseTimer);
    connect(&m_thTimer1, &QTimer::timeout, this, &LinkController::ThTimer1Timer);
    m_meter.setLinkRegainedHandler([this] { LinkRegained(); });
    m_meter.setFrameDecodedHandler([this](const thermo::MeterFrame& frame) {
        qCDebug(lcTcFrames) << "frame"
                            << QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()))
                                   .toHex(' ');
        showPanel();
        emit frameDecoded();
    });
    connect(&m_keeper, &serial::PortKeeper::deviceBack, this, [this] { reopenDevice(false); });
    connect(&m_keeper, &serial::PortKeeper::failureChanged, this, &LinkController::showPortAdvice);
}

LinkController::~LinkController()
{
    m_thTimer1.stop();
    m_port.detachReceiveHandler();
}

// ---------------------------------------------------------------- ports ---

void LinkController::setPorts(const QList<serial::PortEntry>& ports)
{
    m_allPorts = ports;
    m_searchList.clear();
    for (int i = 0; i < m_allPorts.size(); ++i)
        m_searchList.append(i);
    selectEntry(m_searchList.isEmpty() ? -1 : 0);
    m_port.setDevicePath(devicePath());
}

QStringList LinkController::portNames() const
{
    QStringList names;
    for (int full : m_searchList)
        names.append(m_allPorts[full].name);
    return names;
}

void LinkController::selectEntry(int listIndex)
{
    m_selected = listIndex >= 0 && listIndex < m_searchList.size() ? listIndex : -1;
}

QString LinkController::devicePath() const
{
    return m_selected >= 0 ? serial::devicePathOf(m_allPorts[m_searchList[m_selected]]) : QString();
}

QString LinkController::pathOfFull(int fullIndex) const
{
    return fullIndex >= 0 && fullIndex < m_allPorts.size() ? serial::devicePathOf(m_allPorts[fullIndex]) : QString();
}

// ---------------------------------------------------------------- search ---

void LinkController::FormActivate()
{
    // Runs in NotLinked and Linked.  One search at a time: an activation inside
    // one of the search's own waits is ignored.
    if (m_state == LinkState::Searching || m_state == LinkState::Stopped)
        return;
    setState(LinkState::Searching);
    ++m_searchGeneration;
    m_meter.link().MissedTicks = 0;
    if (m_linkTest)
        m_linkTest->clearResult();
    m_thTimer1.stop();
    m_keeper.keepOpen(false);
    m_clockWhenBack = false;
    m_skippedPorts.clear();
    if (!pause(kSearchSettleMs))
        return;
    m_port.close();
    if (m_linkTest)
        m_linkTest->searchStarted();
    auto abandon = [this] {
        if (m_linkTest)
            m_linkTest->searchEnded();
    };
    if (!pause(kSearchStartMs))
        return abandon();

    bool found = false;
    int i = 0;
    const auto attempts = m_searchList.size();
    for (qsizetype k = 0; k < attempts && i < m_searchList.size(); ++k) {
        selectEntry(i);
        m_port.detachReceiveHandler();
        m_port.setDevicePath(devicePath());
        if (!m_port.open()) {
            m_skippedPorts.append(serial::explainOpenFailure(m_port.devicePath(), m_port.openFailure(),
                                                             m_port.openFailureText()));
            // Gone from the list until the program ends; the next entry moves up.
            m_searchList.removeAt(i);
            m_selected = -1;
            continue;
        }
        found = identify();
        if (m_state == LinkState::Stopped)
            return abandon();
        if (found)
            break;
        m_port.close();
        ++i;
    }

    auto& values = m_settings.values();
    if (found) {
        const QString path = m_port.devicePath();
        if (m_linkTest)
            m_linkTest->setNoLinkShown(false);
        setStatus(QString::fromLatin1(kConnectedAt) + path);
        if (m_linkTest) {
            m_linkTest->addResultLine(QString::fromLatin1(kSerialPortLine) + path);
            m_linkTest->addResultLine(QString::fromLatin1(kModelLine) + textOf(m_meter.model().ModelDescription()));
        }
        // The position in the full list: the next start applies it to the full list.
        values.LastConnectedPort = m_searchList[i];
        values.LastModel = CurrentModel();
        m_port.close();
        attachHandler();
        if (!pause(kReopenWaitMs))
            return abandon();
        if (!m_port.open())
            m_keeper.noteOpenFailure();
        m_keeper.keepOpen(true);
    } else {
        applyRememberedModel();
        if (m_linkTest) {
            m_linkTest->setNoLinkShown(true);
            m_linkTest->addResultLine(QString::fromLatin1(kNoThermometer));
        }
        setStatus(QString::fromLatin1(kNoConnection));
        selectEntry(static_cast<int>(m_searchList.indexOf(values.LastConnectedPort)));
        const QString path = pathOfFull(values.LastConnectedPort);
        if (!path.isEmpty()) {
            m_port.setDevicePath(path);
            attachHandler();
            if (!pause(kReopenWaitMs))
                return abandon();
            if (!m_port.open())
                m_keeper.noteOpenFailure();
            m_keeper.keepOpen(true);
        }
    }
    showPortAdvice();
    if (m_linkTest) {
        QStringList details;
        for (const serial::PortEntry& entry : m_allPorts) {
            const QString known = serial::portDetails(entry);
            details.append(known.isEmpty() ? entry.name : entry.name + QLatin1Char('\n') + known);
        }
        m_linkTest->setPortDetails(details.join(QStringLiteral("\n\n")));
        m_linkTest->searchEnded();
    }
    setState(found ? LinkState::Linked : LinkState::NotLinked);
    emit searchFinished(found);
}

bool LinkController::identify()
{
    SendCommand(thermo::kCmdIdentify);
    if (!pause(kIdReplyWaitMs))
        return false;
    const qint64 waiting = m_port.bytesWaiting();
    const std::size_t n = thermo::IdReplyBytesToRead(static_cast<std::size_t>(std::max<qint64>(waiting, 0)));
    if (n == 0)
        return false;
    const QByteArray reply = m_port.read(static_cast<qint64>(n));
    qCDebug(lcTcBytes) << "rx" << reply.toHex(' ');
    const bool identified = m_meter.EvaluateIdentification(bytesOf(reply));
    if (identified)
        showPanel();
    return identified;
}

void LinkController::btnReLinkClick()
{
    // Runs in NotLinked and Linked; ignored while a search runs.
    if (m_state == LinkState::Searching || m_state == LinkState::Stopped)
        return;
    FormActivate();
}

bool LinkController::helpAllowed() const
{
    return m_state != LinkState::Searching && m_state != LinkState::Stopped;
}

void LinkController::VaziButton11Click()
{
    // Runs in every state but Stopped; while a search runs it only prepares the table.
    if (m_state == LinkState::Stopped)
        return;
    if (m_state != LinkState::Searching) {
        startClock();
        setNoLink(!Linked());
        m_recording.PrepareGraph(m_meter.model());
        m_recording.setRunning(true, true);
        if (m_linkTest)
            m_linkTest->closeLinkTest();
    }
    m_recording.PrepareGrid();
}

// ------------------------------------------------------------- start-up ---

void LinkController::startUpReconnect()
{
    // Runs once at start-up, in NotLinked.  A search started inside one of
    // its waits (the link test opened from the main window) takes over.
    if (m_state != LinkState::NotLinked)
        return;
    const int generation = m_searchGeneration;
    auto overtaken = [&] { return m_state != LinkState::NotLinked || generation != m_searchGeneration; };
    if (!pause(kSearchSettleMs) || overtaken())
        return;
    m_port.close();
    applyRememberedModel();
    setStatus(QString::fromLatin1(kNoConnection));
    // Not linked until the first frame; the panel says so meanwhile.
    setNoLink(true);
    m_recording.PrepareGraph(m_meter.model());
    m_recording.PrepareGrid();
    m_recording.setRunning(false, false);

    const int full = m_settings.values().LastConnectedPort;
    const QString path = pathOfFull(full);
    if (path.isEmpty())
        return;
    selectEntry(static_cast<int>(m_searchList.indexOf(full)));
    m_port.setDevicePath(path);
    attachHandler();
    if (!pause(kReopenWaitMs) || overtaken())
        return;
    const bool opened = m_port.open();
    if (!opened)
        m_keeper.noteOpenFailure();
    // Not there now: the clock starts when it is plugged in.
    m_keeper.keepOpen(true);
    m_clockWhenBack = !opened;
    if (!opened)
        return;
    startClock();
}

void LinkController::applyRememberedModel()
{
    m_meter.ApplyModel(thermo::ModelIdText(m_settings.values().LastModel));
    showPanel();
}

// ------------------------------------------------------------------ tick ---

void LinkController::ThTimer1Timer()
{
    // Runs in NotLinked and Linked.  The search stops the clock, but a timeout
    // already queued may still come; and a tick never runs inside a port transfer.
    if (m_state == LinkState::Searching || m_state == LinkState::Stopped || m_portBusy || m_receiving)
        return;
    // The watch tells at once when a device comes back; this catches what no
    // folder change announces (a device node whose permissions came late).
    if (m_keeper.canReopen())
        reopenDevice(true);
    const double now = m_clock.now();
    const qint64 nowMs = m_clock.msecs();

    m_portBusy = true;
    if (m_port.isOpen()) {
        qCDebug(lcTcBytes) << "tx 41";
        m_port.write(QByteArray(1, static_cast<char>(thermo::kCmdPoll)));
    }
    m_portBusy = false;

    if (m_state == LinkState::Linked) {
        thermo::LinkState& link = m_meter.link();
        if (!link.FrameSeen) {
            if (++link.MissedTicks > kMaxMissedTicks)
                loseLink();
        } else {
            m_recording.recordTick(now, m_meter.reading(), m_meter.model());
            link.FrameSeen = false;
        }
    }

    // Spacing measured on the monotonic counter: a clock set back or forward
    // must not stall or hurry the supervision.
    if (m_firstTick)
        m_firstTick = false;
    else
        m_thTimer1.setInterval(CorrectedInterval(nowMs - m_previousTickMs, m_thTimer1.interval()));
    m_previousTickMs = nowMs;
}

void LinkController::startClock()
{
    // A restarted clock starts afresh: its first tick has no predecessor to correct against.
    m_firstTick = true;
    m_thTimer1.start(kFirstInterval);
}

void LinkController::loseLink()
{
    setState(LinkState::NotLinked);
    m_meter.link().MissedTicks = 0;
    setStatus(QString::fromLatin1(kNoConnection));
    m_recording.showLinkLost();
    setNoLink(true);
}

void LinkController::LinkRegained()
{
    m_recording.showLinkRegained();
    setNoLink(false);
    setStatus(QString::fromLatin1(kConnectedAt) + m_port.devicePath());
    setState(LinkState::Linked);
}

// --------------------------------------------------------------- receive ---

void LinkController::OnBytesReceived()
{
    // Runs in NotLinked and Linked; the search detaches it and after exit
    // nothing is read.  A notification that comes while a pass or the tick
    // holds the port is taken up afterwards, never nested.
    if (m_state == LinkState::Searching || m_state == LinkState::Stopped)
        return;
    if (m_receiving) {
        m_receiveAgain = true;
        return;
    }
    if (m_portBusy) {
        queueReceive();
        return;
    }
    m_receiving = true;
    m_receiveAgain = false;
    m_portBusy = true;
    const qint64 waiting = m_port.bytesWaiting();
    const QByteArray bytes = waiting > 0
        ? m_port.read(static_cast<qint64>(thermo::MeterLink::BytesToRead(static_cast<std::size_t>(waiting))))
        : QByteArray();
    m_portBusy = false;
    if (!bytes.isEmpty()) {
        qCDebug(lcTcBytes) << "rx" << bytes.toHex(' ');
        m_meter.OnBytesReceived(bytesOf(bytes));
    }
    const bool more = m_port.isOpen() && m_port.bytesWaiting() > 0;
    m_receiving = false;
    // More than one event's worth waited, or bytes came during the pass: the
    // rest gets an event of its own, so the tick can run in between.
    if (more || m_receiveAgain)
        queueReceive();
}

void LinkController::queueReceive()
{
    if (m_receiveQueued)
        return;
    m_receiveQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_receiveQueued = false;
            OnBytesReceived();
        },
        Qt::QueuedConnection);
}

void LinkController::attachHandler()
{
    m_port.attachReceiveHandler([this] { OnBytesReceived(); });
}

void LinkController::SendCommand(std::uint8_t code)
{
    if (!m_port.isOpen())
        return;
    qCDebug(lcTcBytes) << "tx" << QByteArray(1, static_cast<char>(code)).toHex();
    m_port.write(QByteArray(1, static_cast<char>(code)));
}

// ------------------------------------------------------------ panel keys ---

void LinkController::keyCommand(std::uint8_t code)
{
    // Runs in every state; only a linked meter is sent anything.
    if (m_state == LinkState::Stopped)
        return;
    if (m_state != LinkState::Linked) {
        if (m_main)
            m_main->showMessage(QString::fromLatin1(kNoLink));
        return;
    }
    SendCommand(code);
}

void LinkController::btnRELClick() { keyCommand(thermo::kCmdRel); }
void LinkController::btnHOLDClick() { keyCommand(thermo::kCmdHold); }
void LinkController::btnMMAClick() { keyCommand(thermo::kCmdStatStep); }
void LinkController::btnMMADblClick() { keyCommand(thermo::kCmdStatOff); }
void LinkController::btnTTClick() { keyCommand(thermo::kCmdTimerOrSelector); }
void LinkController::btnCFClick() { keyCommand(thermo::kCmdUnit); }

// ------------------------------------------------------------------- end ---

void LinkController::waitWhilePortBusy()
{
    const qint64 start = m_clock.msecs();
    while (m_portBusy && m_clock.msecs() - start <= kPortBusyWaitMs)
        m_delay.wait(kIdleWaitStepMs);
}

QString LinkController::ExitProgram()
{
    // Runs once, from any state.  A search or reconnection whose wait it
    // interrupted gives up when that wait returns.
    if (m_state == LinkState::Stopped)
        return {};
    setState(LinkState::Stopped);
    waitWhilePortBusy();
    m_thTimer1.stop();

    auto& values = m_settings.values();
    values.GraphingRate = m_recording.GraphingRate();
    values.ListingRate = m_recording.ListingRate();
    values.MaxScale = m_recording.MaxScale();
    values.MinScale = m_recording.MinScale();
    values.LastModel = CurrentModel();
    const QString error = m_settings.SaveSettings();

    m_port.detachReceiveHandler();
    m_keeper.keepOpen(false);
    m_port.close();
    return error;
}

void LinkController::reopenDevice(bool fromTick)
{
    // Runs in NotLinked and Linked, never inside a port transfer or a wait of
    // the search or the start-up reconnection.
    if ((m_state != LinkState::NotLinked && m_state != LinkState::Linked) || m_portBusy || m_receiving || waiting()
        || !m_keeper.canReopen())
        return;
    if (!m_keeper.reopen())
        return;
    qCDebug(lcTcFrames) << "port back at" << m_port.devicePath();
    attachHandler();
    // The clock's poll brings the frames; after a start-up with the adapter
    // out, the clock the reconnection would have started starts now.
    if (std::exchange(m_clockWhenBack, false) && !m_thTimer1.isActive())
        startClock();
    // One poll now rather than at the next tick: the meter is linked again as
    // soon as it answers.
    if (!fromTick && m_thTimer1.isActive())
        SendCommand(thermo::kCmdPoll);
}

void LinkController::showPortAdvice()
{
    if (m_main)
        m_main->setPortAdvice(serial::portAdvice(m_keeper.lastFailure(), m_skippedPorts));
}

// ---------------------------------------------------------------- helpers ---

void LinkController::setState(LinkState state)
{
    const bool wasLinked = Linked();
    m_state = state;
    m_meter.link().Linked = state == LinkState::Linked;
    if (wasLinked != Linked())
        emit linkedChanged(Linked());
}

bool LinkController::pause(int ms)
{
    ++m_waitDepth;
    m_delay.wait(ms);
    --m_waitDepth;
    if (m_state != LinkState::Stopped)
        return true;
    if (m_waitDepth == 0)
        emit unwound();
    return false;
}

void LinkController::setStatus(const QString& text)
{
    if (m_main)
        m_main->setStatusText(text);
}

void LinkController::setNoLink(bool shown)
{
    if (m_meter.panel().lblnolink == shown)
        return;
    m_meter.panel().lblnolink = shown;
    showPanel();
}

void LinkController::showPanel()
{
    if (m_panel)
        m_panel->showPanelState(m_meter.panel());
}

} // namespace pellorvane
