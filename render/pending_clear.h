#pragma once
// The clear that begins a frame, held back on the object thread until something touches the
// frame: when the first draw replaces every pixel of it opaquely (a movie as large as the
// frame, drawn pixel for pixel), the clear is dropped, which spares a full-frame write that a
// software rasteriser does on one thread.
//
// Only the object thread's tasks touch a frame, one task at a time; every task that does not
// offer the clear to its draw settles it before it runs (RenderVideoWorker::postObjectTask).
namespace Media {
class RenderBuffer;
}

namespace Render::PendingClear {

// Holds back the clear of `target` to transparent black; a clear held back for another
// target is done first.
void defer(Media::RenderBuffer& target);
// Does the clear held back, if any.
void settle();
// Called by a draw that is the first to touch `target` in its task: drops the held-back clear
// of `target` when `replacesEveryPixel`, else does it.
void takeFor(Media::RenderBuffer& target, bool replacesEveryPixel);
// Whether the clear of `target` is held back (for tests).
bool heldFor(const Media::RenderBuffer& target);

}  // namespace Render::PendingClear
