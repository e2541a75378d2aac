#pragma once

// The product picture of the main window (Image1, 600 x 400) and where its
// hot areas lie on it.  Painted in code.

#include <QPixmap>
#include <QRect>

namespace pellorvane {

namespace picture {
inline constexpr QSize kSize{600, 400};
inline constexpr QRect kPanel{24, 64, 89, 241};      // Image2
inline constexpr QRect kGraph{140, 64, 193, 89};     // Image4
inline constexpr QRect kTabular{140, 168, 201, 81};  // Image5
inline constexpr QRect kLinkTest{362, 64, 121, 169}; // Image6
inline constexpr QRect kHelp{494, 64, 97, 121};      // Image7
inline constexpr QRect kExit{478, 322, 113, 57};     // Image8
inline constexpr QRect kArrange{140, 266, 89, 65};   // Image9
inline constexpr QRect kVersion{540, 10, 50, 18};    // Label1
} // namespace picture

QPixmap paintMainPicture(qreal devicePixelRatio = 1.0);

} // namespace pellorvane
