// Arbitrary bytes as a logger image: DecodeDataSets and every reading of every set.
#include "meter_logger/datasets.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The "now" time is fixed, so a set whose header date does not convert gets the same start
    // time on every run.
    const auto result = logger::DecodeDataSets(std::span<const std::uint8_t>(data, size), 40000.25);
    if (result.outcome != logger::DecodeOutcome::Ok)
        return 0;
    // Every decoded set must give exactly one list row.
    const auto rows = logger::DataSetListTexts(result.table, logger::IsoDateTimeFormat());
    if (rows.size() != result.table.sets().size())
        std::abort();
    for (int i = 0; i < result.table.count(); ++i) {
        const auto readings = result.table.readings(i, ".");
        // readings stops at the first reading the image cannot hold, so a shorter list means the
        // decode accepted a set that runs past the image.
        if (readings.size() != static_cast<std::size_t>(result.table.sets()[static_cast<std::size_t>(i)].pointCount))
            std::abort();
        for (const auto& r : readings)
            (void)logger::CivilFromOle(r.time);
    }
    return 0;
}
