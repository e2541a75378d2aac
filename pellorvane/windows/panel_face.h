#pragma once

// The pictures of Pellorvane's virtual panel that are not glyphs: the meter
// (Image1), the annunciator marks, the key legend of each model and the two
// type legends.  Painted in code, once, for a device pixel ratio.

#include <QPixmap>
#include <QRect>
#include <QSize>

namespace pellorvane {

// Every element of the panel in client pixels (left, top, width, height).
namespace face {
inline constexpr QSize kClientSize{152, 422};

inline constexpr QRect kMainDigits[4] = {{47, 99, 14, 24}, {62, 99, 14, 24}, {77, 99, 14, 24}, {98, 99, 14, 24}};
inline constexpr QRect kPoint{91, 118, 6, 7};
inline constexpr QRect kMainMinus{40, 110, 5, 3};
inline constexpr QRect kSubDigits[6] = {{44, 125, 8, 14}, {54, 125, 8, 14}, {66, 125, 8, 14},
                                        {76, 125, 8, 14}, {86, 125, 8, 14}, {97, 125, 8, 14}};
inline constexpr QRect kColon{63, 125, 2, 14};
inline constexpr QRect kSubPoint{94, 136, 2, 2};
inline constexpr QRect kMin{35, 75, 18, 8};
inline constexpr QRect kAvg{56, 75, 20, 8};
inline constexpr QRect kMax{80, 75, 20, 8};
inline constexpr QRect kHold{103, 75, 24, 8};
inline constexpr QRect kT1{39, 85, 13, 8};
inline constexpr QRect kT2{55, 85, 13, 8};
inline constexpr QRect kT1T2{72, 85, 24, 8};
inline constexpr QRect kRel{101, 86, 18, 8};
inline constexpr QRect kLowBattery{26, 87, 11, 7};
inline constexpr QRect kTypeK{26, 99, 8, 9};
inline constexpr QRect kTypeJ{25, 112, 8, 9};
inline constexpr QRect kSubT1{25, 122, 13, 8};
inline constexpr QRect kSubT2{25, 131, 13, 8};
inline constexpr QRect kUnitC{117, 99, 14, 10};
inline constexpr QRect kUnitF{116, 110, 14, 10};
inline constexpr QRect kSubUnitC{112, 122, 12, 8};
inline constexpr QRect kSubUnitF{112, 130, 12, 8};
inline constexpr QRect kNoLink{48, 72, 60, 14};
inline constexpr QRect kLabelT1{96, 0, 20, 13};
inline constexpr QRect kLabelT2{40, 0, 20, 13};
inline constexpr QRect kSpec{14, 264, 124, 56};
inline constexpr QRect kTypeKLegend{168, 40, 113, 22};
inline constexpr QRect kTypeKJLegend{176, 76, 113, 22};
inline constexpr QRect kKeyClose{28, 176, 42, 28};
inline constexpr QRect kKeyRel{86, 176, 44, 28};
inline constexpr QRect kKeyHold{28, 227, 42, 28};
inline constexpr QRect kKeyMma{87, 226, 42, 28};
inline constexpr QRect kKeyTT{28, 273, 48, 31};
inline constexpr QRect kKeyCF{84, 270, 51, 34};
} // namespace face

enum class PanelMark {
    Min, Avg, Max, Hold, T1, T2, T1T2, Rel, LowBattery, TypeK, TypeJ, SubT1, SubT2,
    UnitC, UnitF, SubUnitC, SubUnitF, Point, MainMinus, Colon, SubPoint,
};

// The whole meter at kClientSize, without the key legend of the lowest keys.
QPixmap paintPanelFace(qreal devicePixelRatio = 1.0);

// One mark on a transparent ground, at the size of its element.
QPixmap paintPanelMark(PanelMark mark, qreal devicePixelRatio = 1.0);

// The lowest two keys as model 520..523 labels them, at face::kSpec's size.
QPixmap paintKeyLegend(int model, qreal devicePixelRatio = 1.0);

// "TYPE K" or "TYPE K J", at the type legends' size.
QPixmap paintTypeLegend(bool withJ, qreal devicePixelRatio = 1.0);

} // namespace pellorvane
