#pragma once
// What the virtual panel shows: the panel window paints exactly this and decides nothing.
// Element names are the panel's own, so a painter maps field to widget one to one.

#include "meter_thermocouple/protocol.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace thermo {

struct PanelState {
    // Digit positions hold glyph codes that always index their set:
    // MainD1..MainD4 in 0..kMainGlyphCount-1, SubD1..SubD6 in 0..kSubGlyphCount-1.
    std::array<std::uint8_t, kMainDigits> MainD{kCodeBlank, kCodeBlank, kCodeBlank, kCodeBlank};
    std::array<std::uint8_t, kSubPositions> SubD{kCodeBlank, kCodeBlank, kCodeBlank,
                                                  kCodeBlank, kCodeBlank, kCodeBlank};

    // Display punctuation.
    bool imgPoint = false;
    bool MainMinus = false;
    bool imgCOL = false;
    bool imgSubPoint = false;

    // Annunciators.
    bool imgMIN = false;
    bool imgAVG = false;
    bool imgMAX = false;
    bool imgHOLD = false;
    bool imgREL = false;
    bool imglbt = false;
    bool imgK = false;
    bool imgJ = false;
    bool imguC = false;
    bool imguF = false;
    bool imgdC = false;
    bool imgdF = false;

    // Channel marks: main display, then sub display.
    bool imgT1 = false;
    bool imgT2 = false;
    bool imgT1_T2 = false;
    bool imgdT1 = false;
    bool imgdT2 = false;

    // Set by the link supervision.
    bool lblnolink = false;

    // Model effects (ApplyModel): exactly one spec picture and one type legend once a model is applied.
    bool lblt1 = false;
    bool lblt2 = false;
    bool imgSpec520 = false;
    bool imgSpec521 = false;
    bool imgSpec522 = false;
    bool imgSpec523 = false;
    bool imgtk = false;
    bool imgtkj = false;
    std::string_view btnTTHint;

    bool operator==(const PanelState&) const = default;
};

} // namespace thermo
