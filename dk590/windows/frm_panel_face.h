#pragma once

// The pictures of the virtual panel that are not glyphs: the meter's face
// (body, display window, keys, fixed legends) and the annunciator marks.
// Painted in code, once, for a device pixel ratio.

#include <QPixmap>
#include <QRect>
#include <QSize>

namespace dk590 {

// Every position on the face in client pixels (left, top, width, height).
namespace face {
inline constexpr QSize kClientSize{189, 528};

inline constexpr QRect kNoLink{36, 3, 109, 20};
inline constexpr QRect kLowBattery{31, 65, 21, 12};
inline constexpr QRect kMin{54, 66, 21, 11};
inline constexpr QRect kMax{78, 65, 26, 12};
inline constexpr QRect kHold{108, 64, 32, 13};
inline constexpr QRect kAutoOff{30, 81, 12, 12};
inline constexpr QRect kRec{45, 83, 23, 10};
inline constexpr QRect kRel{75, 83, 22, 10};
inline constexpr QRect kFahrenheit{102, 83, 14, 10};
inline constexpr QRect kCelsius{147, 83, 13, 10};
inline constexpr QRect kMainDigits[5] = {
    {29, 98, 24, 46}, {55, 98, 24, 46}, {81, 98, 24, 46}, {108, 99, 24, 45}, {136, 99, 24, 45},
};
inline constexpr QRect kPoint{103, 136, 6, 7};
inline constexpr QRect kPoint2{130, 136, 6, 7};
inline constexpr QRect kPt100{29, 150, 29, 8};
inline constexpr QRect kLabelH{113, 147, 11, 11};
inline constexpr QRect kLabelM{127, 149, 15, 9};
inline constexpr QRect kSubDigits[4] = {{72, 164, 19, 36}, {93, 164, 19, 36}, {119, 164, 19, 36}, {140, 164, 19, 36}};
inline constexpr QRect kSubColon{113, 170, 5, 25};
inline constexpr QRect kKeyClose{52, 245, 36, 28};
inline constexpr QRect kKeyMaxMin{94, 245, 37, 28};
inline constexpr QRect kKeyRel{51, 291, 40, 28};
inline constexpr QRect kKeyHold{97, 291, 34, 28};
inline constexpr QRect kKeyTT{51, 335, 40, 26};
inline constexpr QRect kKeyCF{97, 335, 34, 26};
// Not on the meter: the program's alarm mark, on the body between the
// legend and the connector.
inline constexpr QRect kAlarm{26, 420, 137, 28};
} // namespace face

enum class PanelMark { LowBattery, Min, Max, Hold, AutoOff, Rec, Rel, Fahrenheit, Celsius, Point };

// The whole face at kClientSize, fixed legends included.
QPixmap paintPanelFace(qreal devicePixelRatio = 1.0);

// One mark on a transparent ground, at the size of its element.
QPixmap paintPanelMark(PanelMark mark, qreal devicePixelRatio = 1.0);

} // namespace dk590
