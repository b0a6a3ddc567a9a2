/*
 * Keeps at most one postponed clear per thread as a plain pointer, so a target must stay alive
 * until settle or takeFor empties the slot.
 */
#include "render/pending_clear.h"

#include "gpu/render_buffer.h"

namespace Render::PendingClear {
namespace {

thread_local Media::RenderBuffer* held = nullptr;

}  // namespace

void defer(Media::RenderBuffer& target) {
  settle();
  held = &target;
}

void settle() {
  Media::RenderBuffer* target = held;
  // Emptied before clearing, so a clear that throws is not tried again.
  held = nullptr;
  static constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (target) target->clear(kTransparent);
}

void takeFor(Media::RenderBuffer& target, bool replacesEveryPixel) {
  if (held == &target && replacesEveryPixel && !target.isMultisampled())
    held = nullptr;
  else
    settle();
}

bool heldFor(const Media::RenderBuffer& target) { return held == &target; }

}  // namespace Render::PendingClear
