#pragma once
// Small helpers that the base meter and both families share.

#include "simulator/meter.h"

#include <chrono>

namespace sim {

inline double seconds(Time t)
{
    return std::chrono::duration<double>(t).count();
}

inline double toFahrenheit(double celsius)
{
    return celsius * 9.0 / 5.0 + 32.0;
}

} // namespace sim
