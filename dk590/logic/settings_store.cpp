/*
 * Loads and saves SettingsStore's values. The path constructor reads the file's bytes once, parses
 * DK590's own keys from them, and reads the alarm, schedule and publishing sections through
 * lookups on a document built from the same bytes. Problems from all three sections go into one
 * list. Each section save rewrites the whole file through writePairs, which keeps the other keys,
 * and the in-memory copy changes only when that write reported no error.
 */
#include "dk590/logic/settings_store.h"

#include "files/ini_document.h"
#include "monitoring/stored_settings.h"

namespace dk590 {

namespace {

// The lookup captures ini by reference, so it must not outlive the document; here it is used only
// during the constructor's reads.
monitoring::SettingLookup lookupIn(const files::IniDocument& ini, const QString& section)
{
    return [&ini, section](const QString& key) { return ini.value(section, key); };
}

QString writePairs(const QString& iniPath, const QString& section, const monitoring::SettingPairs& pairs)
{
    QString error;
    // The whole file is read first, so the other sections and DK590's own keys are written back
    // unchanged around this section's pairs.
    files::IniDocument ini = files::readIniFile(iniPath, &error);
    // A file that exists but cannot be read is not overwritten with only these keys.
    if (!error.isEmpty())
        return error;
    for (const auto& [key, value] : pairs)
        ini.setValue(section, key, value);
    return files::writeIniFile(iniPath, ini);
}

} // namespace

SettingsStore::SettingsStore(QString iniPath)
    : m_iniPath(std::move(iniPath))
{
    // The parsers run on whatever bytes came back, whether or not m_loadError was set.
    const QByteArray bytes = files::readIniBytes(m_iniPath, &m_loadError);
    m_values = files::parseDk590Settings(bytes);
    const files::IniDocument ini = files::IniDocument::fromBytes(bytes);
    m_alarms = monitoring::readAlarmSettings(lookupIn(ini, QString::fromLatin1(kAlarmSection)),
                                             &m_monitoringProblems);
    m_schedule = monitoring::readScheduleSettings(lookupIn(ini, QString::fromLatin1(kScheduleSection)),
                                                  &m_monitoringProblems);
    m_publish = monitoring::readPublishSettings(lookupIn(ini, QString::fromLatin1(kPublishSection)),
                                                &m_monitoringProblems);
}

SettingsStore::SettingsStore(const files::Dk590Settings& values)
    : m_values(values)
{
}

QString SettingsStore::save() const
{
    // A memory-only store has an empty path, so save writes nothing and reports success with an
    // empty string.
    if (m_iniPath.isEmpty())
        return {};
    return files::saveDk590Settings(m_iniPath, m_values);
}

QString SettingsStore::saveAlarms(const monitoring::AlarmSettings& alarms)
{
    // The three section saves share this pattern: write first, then adopt the new values only if
    // the write succeeded.
    const QString error =
        writePairs(m_iniPath, QString::fromLatin1(kAlarmSection), monitoring::alarmSettingPairs(alarms));
    if (error.isEmpty())
        m_alarms = alarms;
    return error;
}

QString SettingsStore::saveSchedule(const monitoring::ScheduleSettings& schedule)
{
    const QString error =
        writePairs(m_iniPath, QString::fromLatin1(kScheduleSection), monitoring::scheduleSettingPairs(schedule));
    if (error.isEmpty())
        m_schedule = schedule;
    return error;
}

QString SettingsStore::savePublish(const monitoring::PublishSettings& publish)
{
    const QString error =
        writePairs(m_iniPath, QString::fromLatin1(kPublishSection), monitoring::publishSettingPairs(publish));
    if (error.isEmpty())
        m_publish = publish;
    return error;
}

} // namespace dk590
