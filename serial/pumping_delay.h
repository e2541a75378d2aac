#pragma once

namespace serial {

// Waits at least ms milliseconds while window, timer and port events keep being
// dispatched (a nested event loop; the thread sleeps between events).  Returns
// the milliseconds that actually passed; returns early once the application
// has been asked to quit.  Handlers may run inside the wait, so
// callers guard against re-entry themselves.
int PumpingDelay(int ms);

} // namespace serial
