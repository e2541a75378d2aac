#pragma once

// The programs' icons, drawn in code: the window and tray icons and the PNG
// files installed for the desktop all come from this one drawing.

#include <QIcon>
#include <QPixmap>

#include <array>

namespace ui {

enum class ProgramIcon { Dk590, Pellorvane };

// The sizes installed under share/icons/hicolor/<n>x<n>/apps and held by programIcon().
inline constexpr std::array<int, 8> kProgramIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// A thermometer on a rounded tile: blue with a logged curve for DK590, amber
// with a probe's two wires for Pellorvane, so that they differ even at 16 px.
QPixmap paintProgramIcon(ProgramIcon which, int size, qreal devicePixelRatio = 1.0);

// Every size of kProgramIconSizes, so each place picks a sharp one.
QIcon programIcon(ProgramIcon which);

} // namespace ui
