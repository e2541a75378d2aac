#pragma once
// Wire format of the RTD logger meter (models 590 and 589) and the layout of
// its logger memory.  Everything the protocol code reads or writes by position
// is named here.
//
// Command frame, program -> meter (8 bytes):
//   0: 0x02 | 1: ASCII command code | 2..6: 0x00 | 7: 0x03
// Long identification request (port search only, 10 bytes):
//   0: 0x02 | 1: 'K' | 2..8: 0x00 | 9: 0x03
// Identification reply: 4 characters, "590" somewhere in them for a 590.
//
// Meter frame, meter -> program (16 bytes, accepted on its two markers alone):
//   0: 0x02 | 1: status A | 2: status B | 3..5 current | 6..8 maximum
//   9..11 minimum | 12: time digits 1,2 (high, low nibble) | 13: time digits 3,4
//   14: ignored | 15: 0x03
// Status A: bit0 recording, bits1-2 MAX/MIN mode, bit3 blink, bit4 REL,
//           bit5 HOLD, bit6 low battery, bit7 Fahrenheit.
// Status B: bit5 auto power-off armed; the other bits are ignored.
// Value field (3 bytes; also the first 3 bytes of a logged reading):
//   b0 bit7 negative, bit6 OL, bit4 OPEN, bit0 magnitude bit 16; b1, b2 the
//   low 16 bits.  Magnitude in hundredths of a degree.
//
// Logger memory (big-endian):
//   0..8 unused | 9..10 data set count (1..4000) | 11..13 last used address
//   (24 bit; 12..13 alone bound the data sets) | 14..255 unused | 256.. sets
// Data set at h, n readings, 16 + 4n bytes:
//   h+0 0xA5 | h+1 unused | h+2..3 year BCD | h+4 month | h+5 day | h+6 hour
//   h+7 minute | h+8 second | h+9 rate minutes | h+10 rate seconds (all BCD)
//   h+11 bit0 Celsius | h+12..13 n | h+14 unused | h+15+4k reading k (4 bytes,
//   value field + 1 unused) | h+15+4n last byte, unused
//
// Download block (65 bytes): 64 memory bytes in address order, then their sum
// modulo 256.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace logger {

namespace protocol {

inline constexpr std::uint8_t kStartMarker = 0x02;
inline constexpr std::uint8_t kEndMarker = 0x03;

// ---- command frames -------------------------------------------------------
inline constexpr std::size_t kCommandFrameSize = 8;
inline constexpr std::size_t kCommandCodeOffset = 1;
inline constexpr std::size_t kLongIdRequestSize = 10;

// ---- meter frames ---------------------------------------------------------
inline constexpr std::size_t kMeterFrameSize = 16;
inline constexpr std::size_t kEndMarkerOffset = kMeterFrameSize - 1;
inline constexpr std::size_t kStatusAOffset = 1;
inline constexpr std::size_t kStatusBOffset = 2;
inline constexpr std::size_t kCurrentOffset = 3;
inline constexpr std::size_t kMaximumOffset = 6;
inline constexpr std::size_t kMinimumOffset = 9;
inline constexpr std::size_t kTimeDigitsOffset = 12;
inline constexpr std::size_t kTimeDigitCount = 4;

inline constexpr std::uint8_t kStatusARecording = 0x01;
inline constexpr unsigned kStatusAModeShift = 1;
inline constexpr std::uint8_t kStatusAModeMask = 0x03;
inline constexpr std::uint8_t kStatusABlink = 0x08;
inline constexpr std::uint8_t kStatusARelative = 0x10;
inline constexpr std::uint8_t kStatusAHold = 0x20;
inline constexpr std::uint8_t kStatusALowBattery = 0x40;
inline constexpr std::uint8_t kStatusAFahrenheit = 0x80;
inline constexpr std::uint8_t kStatusBAutoOff = 0x20;

inline constexpr int kModeNormal = 0;
inline constexpr int kModeMax = 1;
inline constexpr int kModeMin = 2;
inline constexpr int kModeMaxMinRecording = 3;

// ---- value field ----------------------------------------------------------
inline constexpr std::size_t kValueFieldSize = 3;
inline constexpr std::uint8_t kValueNegative = 0x80;
inline constexpr std::uint8_t kValueOverRange = 0x40;
inline constexpr std::uint8_t kValueOpen = 0x10;
inline constexpr std::uint8_t kValueMagnitudeBit16 = 0x01;
inline constexpr double kHundredth = 0.01;
// Stands for a missing reading (OL or open sensor) everywhere in the program.
inline constexpr double kMissingDegrees = 600.0;

// ---- identification -------------------------------------------------------
inline constexpr std::size_t kIdReplySize = 4;
inline constexpr std::size_t kIdModelDigits = 3;
inline constexpr std::string_view kIdModelText = "590";
inline constexpr std::string_view kIdModel589Text = "589";
inline constexpr int kModel590 = 590;
inline constexpr int kModel589 = 589;

// ---- receiving ------------------------------------------------------------
inline constexpr std::size_t kReceiveChunk = 256;   // bytes taken per receive event
inline constexpr std::size_t kSearchReadLimit = 1024;

// ---- status and unit texts ------------------------------------------------
inline constexpr std::string_view kTextMax = " MAX";
inline constexpr std::string_view kTextMin = " MIN";
inline constexpr std::string_view kTextHold = " HOLD";
inline constexpr std::string_view kTextRel = " REL";
inline constexpr std::string_view kTextLowBattery = " LBT";
inline constexpr std::string_view kUnitCelsius = "C";
inline constexpr std::string_view kUnitFahrenheit = "F";
inline constexpr std::string_view kTextOverRange = "OL";
inline constexpr std::string_view kTextNegativeOverRange = "-OL";
inline constexpr std::string_view kTextOpen = "OPEN";

// ---- logger memory --------------------------------------------------------
inline constexpr std::size_t kHeaderAreaSize = 256;
inline constexpr std::size_t kSetCountOffset = 9;
inline constexpr std::size_t kLastAddressHighOffset = 11;
inline constexpr std::size_t kLastAddressOffset = 12;
inline constexpr std::size_t kMinimumImageSize = 14;   // enough for count and last address
inline constexpr int kMaxDataSets = 4000;

inline constexpr std::uint8_t kSetMarker = 0xA5;
inline constexpr std::size_t kSetYearOffset = 2;
inline constexpr std::size_t kSetMonthOffset = 4;
inline constexpr std::size_t kSetDayOffset = 5;
inline constexpr std::size_t kSetHourOffset = 6;
inline constexpr std::size_t kSetMinuteOffset = 7;
inline constexpr std::size_t kSetSecondOffset = 8;
inline constexpr std::size_t kSetRateMinutesOffset = 9;
inline constexpr std::size_t kSetRateSecondsOffset = 10;
inline constexpr std::size_t kSetUnitOffset = 11;
inline constexpr std::uint8_t kSetUnitCelsius = 0x01;
inline constexpr std::size_t kSetCountOfReadingsOffset = 12;
inline constexpr std::size_t kSetHeaderFieldsEnd = 14;   // header fields lie in h..h+13
inline constexpr std::size_t kSetFirstReadingOffset = 15;
inline constexpr std::size_t kReadingSize = 4;
inline constexpr std::size_t kSetOverhead = 16;          // header plus the trailing byte
inline constexpr int kSecondsPerMinute = 60;
inline constexpr double kSecondsPerDay = 86400.0;

inline constexpr std::string_view kReadErrorMessage =
    "There was error when reading data from meter, please \tmake sure meter is connected well "
    "and power of meter is on and  \tmeter is not recording, then try again.";

// ---- memory download ------------------------------------------------------
// The header's address has 24 bits, the memory only 16: a larger total is a
// meter (or line) gone wrong, not a reason to ask for 16 MiB.
inline constexpr std::size_t kLoggerMemorySize = 65536;
inline constexpr std::size_t kBlockDataSize = 64;
inline constexpr std::size_t kBlockSize = kBlockDataSize + 1;
inline constexpr std::size_t kHeaderBytes = kHeaderAreaSize;   // total is read once these arrived
inline constexpr int kMaxBlockFailures = 3;
inline constexpr int kDrainMilliseconds = 2000;
inline constexpr int kBlockWaitMilliseconds = 2000;
inline constexpr int kPauseAfterDrainMilliseconds = 1000;

} // namespace protocol

// Command codes, offset 1 of a command frame.
enum class CommandCode : std::uint8_t {
    Identify = 'K',
    StartStream = 'a',
    Acknowledge = 'X',
    RelKey590 = 'T',
    RelKey589 = 'R',
    HoldKey = 'H',
    TimeKey = 'E',
    UnitKey = 'C',
    MaxMinKey = 'M',
    MaxMinCancel = 'N',
    StopStream = 'c',       // download: first, before draining
    SendMemory = 'P',       // download: start sending block 0
    BlockGood = 'y',        // download: next block
    BlockBad = 'n',         // download: the same block again
};

} // namespace logger
