#pragma once

namespace ui {

// Drops the offscreen platform's warning about size hints, which it prints for
// every window that sets a minimum or fixed size and which no user can act
// on; every other message goes where it went before.  Call once, early.
void quietPlatformNoise();

} // namespace ui
