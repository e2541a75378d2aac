#pragma once
// Wire format of the thermocouple meters (models 520..523).
//
// Line: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control.
//
// Program to meter: single ASCII bytes, no framing, no checksum.
//   'A' poll for one data frame      'K' identify
//   'R' REL   'H' HOLD   'M' step AVG/MAX/MIN   'N' leave AVG/MAX/MIN
//   'T' timer start/stop (one channel) or T1/T2/T1-T2 switch (two channels)
//   'C' degree C/F
//
// Meter to program:
//   identification: the model's IdText, three ASCII digits and 0x13 ("521\x13").
//   data frame, 8 bytes, no checksum, no length field:
//     0  0x02 start
//     1  status 1: b0-2 statistics mode, b3 type J, b4 REL, b5 HOLD, b6 low battery, b7 Celsius
//     2  status 2: b0 T1 over range, b1 main minus, b2 main without point, b3 T2 over range,
//                  b4 sub minus / timer MM:SS, b5 sub without point, b6-7 display selector
//     3  main digits 1 (high nibble) and 2 (low nibble), digit 1 leftmost
//     4  main digits 3 and 4
//     5  sub digits 1 and 2
//     6  sub digits 3 and 4
//     7  0x03 end
//   A digit nibble is 0-9, 10 for a dash, 11 for a blank position; 12-15 are not sent by a
//   healthy meter but can arrive on a noisy line.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace thermo {

// --- framing ---
inline constexpr std::uint8_t kStartMarker = 0x02;
inline constexpr std::uint8_t kEndMarker = 0x03;
inline constexpr std::size_t kMeterFrameSize = 8;        // every model's frame length
inline constexpr std::size_t kDefaultFrameLength = 8;    // before any model is applied
inline constexpr std::size_t kMaxBytesPerEvent = 256;    // taken from the port per receive event

inline constexpr std::size_t kOffsetStatus1 = 1;
inline constexpr std::size_t kOffsetStatus2 = 2;
inline constexpr std::size_t kOffsetMain12 = 3;
inline constexpr std::size_t kOffsetMain34 = 4;
inline constexpr std::size_t kOffsetSub12 = 5;
inline constexpr std::size_t kOffsetSub34 = 6;

// --- commands ---
inline constexpr std::uint8_t kCmdPoll = 'A';
inline constexpr std::uint8_t kCmdIdentify = 'K';
inline constexpr std::uint8_t kCmdRel = 'R';
inline constexpr std::uint8_t kCmdHold = 'H';
inline constexpr std::uint8_t kCmdStatStep = 'M';
inline constexpr std::uint8_t kCmdStatOff = 'N';
inline constexpr std::uint8_t kCmdTimerOrSelector = 'T';
inline constexpr std::uint8_t kCmdUnit = 'C';

// --- identification ---
inline constexpr std::size_t kIdTextSize = 4;
inline constexpr std::uint8_t kIdTextTerminator = 0x13;
// A reply longer than this can never match, so a reader may stop here (anything >= 5 would do).
inline constexpr std::size_t kIdReplyReadLimit = 8;
inline constexpr int kFirstModel = 520;
inline constexpr int kLastModel = 523;

// --- status byte 1 ---
inline constexpr std::uint8_t kStatModeMask = 0x07;
inline constexpr std::uint8_t kTypeJBit = 0x08;
inline constexpr std::uint8_t kRelBit = 0x10;
inline constexpr std::uint8_t kHoldBit = 0x20;
inline constexpr std::uint8_t kLowBatteryBit = 0x40;
inline constexpr std::uint8_t kCelsiusBit = 0x80;

// Statistics modes; 3, 5 and 6 leave the marks as they were.
inline constexpr int kStatNone = 0;
inline constexpr int kStatMax = 1;
inline constexpr int kStatMin = 2;
inline constexpr int kStatAvg = 4;
inline constexpr int kStatAll = 7;

// --- status byte 2 ---
inline constexpr std::uint8_t kT1OverloadBit = 0x01;
inline constexpr std::uint8_t kMainNegativeBit = 0x02;
inline constexpr std::uint8_t kMainNoPointBit = 0x04;
inline constexpr std::uint8_t kT2OverloadBit = 0x08;
inline constexpr std::uint8_t kSubNegativeBit = 0x10;   // also TimerMinSec on one-channel models
inline constexpr std::uint8_t kSubNoPointBit = 0x20;
inline constexpr unsigned kSelectorShift = 6;
inline constexpr std::uint8_t kSelectorMask = 0x03;     // after the shift

// --- digit codes and glyph sets ---
inline constexpr std::uint8_t kNibbleMask = 0x0F;
inline constexpr unsigned kHighNibbleShift = 4;
inline constexpr std::uint8_t kCodeDash = 10;
inline constexpr std::uint8_t kCodeBlank = 11;          // counts as 0 in the first three positions
inline constexpr std::uint8_t kSubGlyphH = 12;          // sub glyph set only
inline constexpr std::uint8_t kMainGlyphCount = 12;     // main glyphs 14x24: codes 0..11
inline constexpr std::uint8_t kSubGlyphCount = 13;      // sub glyphs 8x14: codes 0..12
inline constexpr int kMainDigits = 4;
inline constexpr int kSubPositions = 6;

// --- texts ---
inline constexpr std::string_view kTextMax = " MAX";
inline constexpr std::string_view kTextMin = " MIN";
inline constexpr std::string_view kTextAvg = " AVG";
inline constexpr std::string_view kTextHold = " HOLD";
inline constexpr std::string_view kTextRel = " REL";
inline constexpr std::string_view kTextLowBattery = " LBT";
inline constexpr std::string_view kUnitCelsius = "C";
inline constexpr std::string_view kUnitFahrenheit = "F";
inline constexpr std::string_view kTypeK = "K";
inline constexpr std::string_view kTypeJ = "J";
inline constexpr std::string_view kTimerMinSec = "MM:SS";
inline constexpr std::string_view kTimerHourMin = "HH:MM";
inline constexpr std::string_view kTimerColon = ":";
inline constexpr std::string_view kOverloadText = "OL";
inline constexpr std::string_view kNoLinkText = "No Link";
inline constexpr std::string_view kHintTimer = "START/STOP TIMER";
inline constexpr std::string_view kHintSelector = "T1/T2/T1-T2 switch";

} // namespace thermo
