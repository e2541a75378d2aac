#pragma once
// The logger memory the virtual RTD meter serves when no --memory file is given:
// 65,536 bytes, unused bytes 0xFF, seven data sets (21,668 bytes used):
//   1. 2009-12-31 23:59:30, rate 00:02, 20 readings, Celsius (the day changes within the set)
//   2. 2010-01-05 08:15:00, rate 01:30, 7 readings, Celsius, including OL, -OL and OPEN
//   3. 2010-02-14 12:00:00, rate 00:01, 300 readings, Fahrenheit
//   4. 2010-03-02 09:30:00, rate 00:01, 4200 readings, Celsius: a water bath heating to 75 degrees
//   5. 2010-03-04 16:45:00, rate 00:10, 360 readings, Fahrenheit: a freezer, below zero, its door opened
//   6. 2010-03-06 00:00:00, rate 05:00, 288 readings, Celsius: a day outdoors, with OPEN and -OL
//   7. 2010-03-09 13:10:00, rate 00:30, 150 readings, Celsius: a furnace past 850 degrees (OL)
// Downloaded at the line rate, the used part takes about 26 seconds.

#include <cstdint>
#include <vector>

namespace sim {

const std::vector<std::uint8_t>& builtinLoggerImage();

// One download block as the meter sends it: 64 bytes of memory from block*64
// and their sum modulo 256.  Empty past the end of memory.
std::vector<std::uint8_t> downloadBlock(const std::vector<std::uint8_t>& memory, int block);

} // namespace sim
