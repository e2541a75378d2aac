#pragma once

namespace ui {

// Drops the offscreen platform's warnings about what it does not support
// (size hints for every window with a minimum size, raise, the tray's native
// interface), which no user can act on; every other message goes where it
// went before.  Call once, early.
void quietPlatformNoise();

} // namespace ui
