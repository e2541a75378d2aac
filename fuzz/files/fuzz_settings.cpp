// Pellorvane settings file: any content gives settings that obey the
// first-failure rule; DK590 settings from the same bytes stay in range.
#include "files/dk590_settings.h"
#include "files/pellorvane_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    files::FileSettingsStore store(path);
    const auto s = files::readPellorvaneSettings(store);
    if (s.SettingsMissing && (s.MaxScale != 1370 || s.MinScale != -200 || s.ShowReso != 1 || s.LastModel != 0))
        std::abort();

    const auto d = files::loadDk590Settings(path);
    if ((d.model != 589 && d.model != 590) || d.samplingRate < files::kMinSamplingRate
        || d.samplingRate > files::kMaxSamplingRate)
        std::abort();
    return 0;
}
