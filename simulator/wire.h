#pragma once
// The meters' side of the two wire formats, written down independently of the
// programs' protocol code so that each checks the other.
//
// RTD logger meter (590, 589)
//   command in (8): 02 | code | 00 x5 | 03      long K (10): 02 'K' 00 x7 03
//   id reply (4):  model digits + '1'          (e.g. "5901")
//   frame out (16): 02 | A | B | cur(3) | max(3) | min(3) | time(2) | 00 | 03
//     A: bit0 recording, bit1-2 MAX/MIN mode, bit3 blink, bit4 REL, bit5 HOLD,
//        bit6 low battery, bit7 Fahrenheit        B: bit5 auto power-off
//     value field: b0 bit7 sign, bit6 OL, bit4 OPEN, bit0 magnitude bit 16;
//        b1 b2 magnitude bits 15..0, hundredths of a degree
//   download block (65): 64 memory bytes + their sum modulo 256
//
// Thermocouple meters (520..523)
//   command in: one ASCII byte      id reply (4): model digits + 0x13
//   frame out (8): 02 | S1 | S2 | main d1d2 | main d3d4 | sub d1d2 | sub d3d4 | 03
//     S1: bit0-2 statistics mode, bit3 type J, bit4 REL, bit5 HOLD, bit6 low
//         battery, bit7 Celsius
//     S2: bit0 T1 over range, bit1 main minus, bit2 main without point, bit3 T2
//         over range, bit4 sub minus / timer MM:SS, bit5 sub without point,
//         bit6-7 display selector
//     digit codes: 0-9, 10 dash, 11 blank

#include <cstddef>
#include <cstdint>

namespace sim::wire {

inline constexpr std::uint8_t kStart = 0x02;
inline constexpr std::uint8_t kEnd = 0x03;

// ---- RTD ----
inline constexpr std::size_t kRtdCommandZeros = 5;
inline constexpr std::size_t kRtdLongIdZeros = 7;
inline constexpr std::uint8_t kRtdIdSuffix = '1';
inline constexpr std::size_t kRtdFrameSize = 16;
inline constexpr std::size_t kRtdStatusA = 1;
inline constexpr std::size_t kRtdStatusB = 2;
inline constexpr std::size_t kRtdCurrent = 3;
inline constexpr std::size_t kRtdMaximum = 6;
inline constexpr std::size_t kRtdMinimum = 9;
inline constexpr std::size_t kRtdTime = 12;
inline constexpr std::uint8_t kRtdRecording = 0x01;
inline constexpr unsigned kRtdModeShift = 1;
inline constexpr std::uint8_t kRtdBlink = 0x08;
inline constexpr std::uint8_t kRtdRel = 0x10;
inline constexpr std::uint8_t kRtdHold = 0x20;
inline constexpr std::uint8_t kRtdLowBattery = 0x40;
inline constexpr std::uint8_t kRtdFahrenheit = 0x80;
inline constexpr std::uint8_t kRtdAutoOff = 0x20;
inline constexpr std::uint8_t kValueNegative = 0x80;
inline constexpr std::uint8_t kValueOverRange = 0x40;
inline constexpr std::uint8_t kValueOpen = 0x10;
inline constexpr std::uint32_t kValueMaxMagnitude = 0x1FFFF;

inline constexpr std::size_t kBlockData = 64;
inline constexpr std::size_t kMemorySize = 65536;
inline constexpr std::size_t kBlockCount = kMemorySize / kBlockData;

// ---- thermocouple ----
inline constexpr std::uint8_t kTcIdSuffix = 0x13;
inline constexpr std::size_t kTcFrameSize = 8;
inline constexpr std::uint8_t kTcTypeJ = 0x08;
inline constexpr std::uint8_t kTcRel = 0x10;
inline constexpr std::uint8_t kTcHold = 0x20;
inline constexpr std::uint8_t kTcCelsius = 0x80;
inline constexpr std::uint8_t kTcT1Over = 0x01;
inline constexpr std::uint8_t kTcMainMinus = 0x02;
inline constexpr std::uint8_t kTcMainNoPoint = 0x04;
inline constexpr std::uint8_t kTcT2Over = 0x08;
inline constexpr std::uint8_t kTcSubMinus = 0x10;   // also: one-channel timer shows MM:SS
inline constexpr std::uint8_t kTcSubNoPoint = 0x20;
inline constexpr unsigned kTcSelectorShift = 6;
inline constexpr std::uint8_t kDigitDash = 10;
inline constexpr std::uint8_t kDigitBlank = 11;

} // namespace sim::wire
