// The chart state block of a graph file: any bytes must decode or be refused,
// and what decodes must encode back to bytes that decode the same way.
#include "ui_common/chart_model.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ui::ChartModel model;
    QString error;
    if (!ui::decodeChartState(bytes, model, &error))
        return 0;
    const QByteArray again = ui::encodeChartState(model);
    ui::ChartModel second;
    if (!ui::decodeChartState(again, second, &error) || ui::encodeChartState(second) != again)
        std::abort();
    return 0;
}
