#pragma once
// The toolkit draws and converts large images on its global thread pool, and each thread it
// starts makes an event loop that needs descriptors of its own. When none is left (an
// installed script's C library took them all) the toolkit ends the program at the thread's
// start instead of failing the call. keepDrawingThreads starts every thread the pool may use
// once, at start-up, and keeps them for the program's life: drawing never starts one later.

namespace Window {

void keepDrawingThreads();

}  // namespace Window
