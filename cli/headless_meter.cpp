/*
 * Builds windowless meter drivers around one of two link controllers: dk590 for RTD meters and
 * pellorvane for thermocouple meters. Both get the caller's port, clock and delay. Each
 * constructor turns the controller's decoded-frame signal into a reading stamped by the supplied
 * wall clock, and forwards its connection signal as connectedChanged. start() gives the controller
 * a port list holding only the given port's path, then starts it. create() picks the class by
 * family.
 */
#include "cli/headless_meter.h"

#include "dk590/logic/link_controller.h"
#include "dk590/logic/sampling.h"
#include "dk590/logic/settings_store.h"
#include "files/pellorvane_settings.h"
#include "pellorvane/logic/link_controller.h"
#include "pellorvane/logic/recording.h"
#include "pellorvane/logic/settings.h"
#include "serial/port_list.h"
#include "serial/serial_port.h"

#include <QLocale>

#include <map>

namespace cli {

namespace {

// The '.' locale: the programs' tables are not written here, but their
// logic wants one.
const QLocale kCLocale = QLocale::c();

class RtdMeter : public HeadlessMeter {
public:
    // The initialiser order relies on the declaration order. m_settings exists before m_sampling
    // reads its samplingRate, and m_link is built last because it takes both.
    RtdMeter(int model, serial::SerialPort& port, serial::Clock& clock, serial::Delay& delay, WallClock wallClock)
        : m_port(port)
        , m_wallClock(std::move(wallClock))
        , m_settings(settingsFor(model))
        , m_sampling(m_settings.values().samplingRate, clock, kCLocale)
        , m_link(port, clock, delay, m_settings, m_sampling)
    {
        connect(&m_link, &dk590::LinkController::frameDecoded, this,
                [this] { emit reading(rtdLogReading(m_wallClock(), m_link.MeterModel(), m_link.reading())); });
        connect(&m_link, &dk590::LinkController::connectedChanged, this, &HeadlessMeter::connectedChanged);
    }

    void start() override
    {
        m_link.setPorts(serial::portsFromPaths({m_port.devicePath()}));
        m_link.startUp();
    }
    void stop() override { m_link.shutDown(); }
    bool connected() const override { return m_link.state() == dk590::LinkState::Connected; }
    int model() const override { return m_link.MeterModel(); }
    Family family() const override { return Family::Rtd; }

private:
    // A model of 0 keeps the default model held in the settings values.
    static files::Dk590Settings settingsFor(int model)
    {
        files::Dk590Settings values;
        if (model != 0)
            values.model = model;
        return values;
    }

    serial::SerialPort& m_port;
    WallClock m_wallClock;
    dk590::SettingsStore m_settings;
    dk590::Sampling m_sampling;
    dk590::LinkController m_link;
};

// Pellorvane keeps its settings in a store of integers.
class MemoryStore : public files::SettingsStore {
public:
    // Holds the values only in memory. A name never written reads as empty.
    std::optional<int> readInteger(const QString& name) override
    {
        const auto it = m_values.find(name);
        return it == m_values.end() ? std::nullopt : std::optional<int>(it->second);
    }
    bool writeInteger(const QString& name, int value) override
    {
        // Overwrites any earlier value and always reports success. flush has nothing to write and
        // returns an empty text.
        m_values[name] = value;
        return true;
    }
    QString flush() override { return {}; }

private:
    std::map<QString, int> m_values;
};

class TcMeter : public HeadlessMeter {
public:
    // m_store is declared before m_settings, so it is built before m_settings takes it.
    TcMeter(int model, serial::SerialPort& port, serial::Clock& clock, serial::Delay& delay, WallClock wallClock)
        : m_port(port)
        , m_wallClock(std::move(wallClock))
        , m_settings(m_store)
        , m_recording(pellorvane::RecordingSetup{}, clock, kCLocale, files::DateFormatText(kCLocale))
        , m_link(port, clock, delay, m_settings, m_recording, kCLocale)
    {
        // The start-up with stored settings: the meter on the first (only)
        // port, of the model the identification found.
        m_settings.values().LastConnectedPort = 0;
        // Port 0 is the first, and only, entry of the list that start() supplies.
        m_settings.values().LastModel = model;
        connect(&m_link, &pellorvane::LinkController::frameDecoded, this, [this] {
            // Frames decoded while the link is not yet linked produce no reading.
            if (m_link.Linked())
                emit reading(tcLogReading(m_wallClock(), m_link.meter().reading(), m_link.meter().model()));
        });
        connect(&m_link, &pellorvane::LinkController::linkedChanged, this, &HeadlessMeter::connectedChanged);
    }

    void start() override
    {
        m_link.setPorts(serial::portsFromPaths({m_port.devicePath()}));
        // Starts the way a program does when it reconnects with stored settings, using the port
        // and model set in the constructor.
        m_link.startUpReconnect();
    }
    void stop() override { m_link.ExitProgram(); }
    bool connected() const override { return m_link.Linked(); }
    int model() const override { return m_link.CurrentModel(); }
    Family family() const override { return Family::Tc; }

private:
    serial::SerialPort& m_port;
    WallClock m_wallClock;
    MemoryStore m_store;
    pellorvane::Settings m_settings;
    pellorvane::Recording m_recording;
    pellorvane::LinkController m_link;
};

} // namespace

std::unique_ptr<HeadlessMeter> HeadlessMeter::create(Family family, int model, serial::SerialPort& port,
                                                     serial::Clock& clock, serial::Delay& delay, WallClock wallClock)
{
    if (family == Family::Rtd)
        return std::make_unique<RtdMeter>(model, port, clock, delay, std::move(wallClock));
    // Any family other than Rtd gets the thermocouple driver.
    return std::make_unique<TcMeter>(model, port, clock, delay, std::move(wallClock));
}

} // namespace cli
