// Settings file contents: any bytes give Pellorvane settings that obey the
// first-failure rule, and DK590 settings from the same bytes stay in range.
// Parsed in memory; only loading from a path touches the disk.
#include "files/dk590_settings.h"
#include "files/pellorvane_settings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Never flushed, so the path is never written.
    files::FileSettingsStore store(QStringLiteral("fuzz.ini"), bytes);
    const auto s = files::readPellorvaneSettings(store);
    if (s.SettingsMissing && (s.MaxScale != 1370 || s.MinScale != -200 || s.ShowReso != 1 || s.LastModel != 0))
        std::abort();

    const auto d = files::parseDk590Settings(bytes);
    if ((d.model != 589 && d.model != 590) || d.samplingRate < files::kMinSamplingRate
        || d.samplingRate > files::kMaxSamplingRate)
        std::abort();
    return 0;
}
