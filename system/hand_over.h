#pragma once
// The points where a thread hands its work to others: before it blocks, when it posts a task
// or an event, and after each task of a worker.
//
// A layer above may leave some of a thread's work unpublished between those points (the
// graphics device shares one fence among a worker's writes and places it only when someone
// may look), so the waits and posts of this layer call handOver first. Only one hook is
// installed at a time; without one, handOver does nothing.
namespace System {

// `always`: the thread is about to block or post, so everything must be published; false
// after a task of a worker, where publishing is needed only if another thread asked for it.
using HandOverHook = void (*)(bool always) noexcept;

void setHandOverHook(HandOverHook hook) noexcept;
// Clears the hook if it is still `hook`.
void clearHandOverHook(HandOverHook hook) noexcept;
void handOver(bool always = true) noexcept;

}  // namespace System
