#pragma once
// The virtual panel's display state: which glyph each digit position shows
// and which marks are visible.  A panel window only paints this.

#include "meter_logger/reading.h"

#include <array>

namespace logger {

// Glyph sets by their resource prefix.
enum class GlyphSet {
    Main,           // "LCDM0".."LCDM15", 24 x 45
    Secondary590,   // "LCDSS0".."LCDSS11", 15 x 25
    Secondary589,   // "LCDS0".."LCDS12", 8 x 14
};

namespace glyph {
inline constexpr int kNone = -1;        // position left empty: no picture at all
inline constexpr int kMinus = 10;       // main and 589 sets
inline constexpr int kBlank = 11;       // every set
inline constexpr int kLetterP = 12;     // main set
inline constexpr int kLetterE = 13;
inline constexpr int kLettern = 14;
inline constexpr int kLetterL = 15;
inline constexpr int kMainCount = 16;
inline constexpr int kSecondary590Count = 12;
inline constexpr int kSecondary589Count = 13;
inline constexpr int kEight = 8;
inline constexpr int kCode590Eight = 10;   // drawn like an 8 on the 590
} // namespace glyph

struct PanelDisplay {
    // Indexes into GlyphSet::Main, digit 1 (left) to 5.
    std::array<int, 5> mainDigits{glyph::kBlank, glyph::kBlank, glyph::kBlank, glyph::kBlank, glyph::kBlank};
    bool point = false;    // imgPoint, between digits 3 and 4
    bool point2 = false;   // imgPoint2, between digits 4 and 5
    GlyphSet secondarySet = GlyphSet::Secondary590;
    // Indexes into secondarySet, or glyph::kNone.
    std::array<int, 4> secondaryDigits{glyph::kBlank, glyph::kBlank, glyph::kBlank, glyph::kBlank};
    bool rec = false;
    bool max = false;
    bool min = false;
    bool hold = false;
    bool rel = false;
    bool lowBattery = false;
    bool autoOff = false;
    bool celsius = false;
    bool fahrenheit = false;
    bool flashTimerRunning = false;
    bool maxMinTimerRunning = false;
    bool maxMinPhase = false;   // MaxMinTimer's phase flag

    bool operator==(const PanelDisplay&) const = default;
};

// One rendering step, run after the decoding step of the same name.
void RenderStep(DecodeStep step, const MeterReading& reading, int meterModel, PanelDisplay& display);

// All four steps in frame order.
PanelDisplay RenderPanel(const MeterReading& reading, int meterModel, const PanelDisplay& previous);

// Timer ticks (500 ms each).
void FlashTimerTick(const MeterReading& reading, PanelDisplay& display);
void MaxMinTimerTick(PanelDisplay& display);

GlyphSet SecondaryGlyphSet(int meterModel);
// The glyph of a time digit code in the model's set, glyph::kNone when the
// set has none for it.
int SecondaryGlyph(int code, GlyphSet set);

} // namespace logger
