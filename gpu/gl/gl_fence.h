#pragma once
// A point in one context's command stream that other contexts can wait for.
//
// Objects shared between the threads' contexts (textures, samplers, programs, buffers) are
// fenced after they are written. On a thread that is not a worker the fence is placed and
// flushed at once, so a wait in another context never waits for commands that were not
// submitted.
//
// A worker's writes share one pending fence instead, placed at the worker's next hand-over
// (system/hand_over.h: before it blocks or posts, when it goes idle, or after a task when
// another thread has asked). Each placed fence is a flush, and a software rasteriser runs a
// flush as a whole pass of its threads: a fence per write made each small object of a
// frame cost as much as a frame. A context that meets another's pending fence asks for it
// and waits for its placement.
#include <epoxy/gl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Media {

class GlContext;

class GlFence {
 public:
  // The fence of the commands given so far on the calling thread's context: placed now, or,
  // on a worker thread, the context's pending fence.
  static std::shared_ptr<GlFence> insert();
  // Places the calling thread's pending fence, if it has one; with `always` false only when
  // another context asked for it. The hand-over hook of the graphics device.
  static void placePendingOfThisThread(bool always) noexcept;
  // Gives up the pending fence of a context whose commands are complete or whose device is
  // going: its waiters go on at once. Callable from any thread.
  static void settlePending(GlContext& context) noexcept;
  // The calling thread's mark of being given up: raised (from any thread) once the thread is
  // held in a call that nothing interrupts and its work goes on elsewhere. The pending fences
  // of a thread so marked are waited for no more: it would place them only once its call
  // returned, if ever, and readers go on with what its context has done so far.
  static const std::shared_ptr<std::atomic<bool>>& threadHeldMark();

  GlFence(const GlFence&) = delete;
  GlFence& operator=(const GlFence&) = delete;
  ~GlFence();

  uint64_t contextId() const { return contextId_; }
  // Makes the calling thread's context wait (on the GPU) for the fence, unless the fence
  // belongs to this context, whose commands run in order anyway. A pending fence of another
  // context is asked for and waited for on this thread first.
  void waitInCurrentContext() const;
  // Whether the commands before the fence have completed; never blocks. A pending fence has
  // not.
  bool isSignaled() const;
  // Whether another context waits for this pending fence.
  bool asked() const { return asked_.load(std::memory_order_acquire); }

 private:
  GlFence(uint64_t contextId, uint64_t deviceId) : contextId_(contextId), deviceId_(deviceId) {}
  // Places the fence in the current context (its own): a fence sync and a flush.
  void place();
  // Settles the fence without a sync: what it stands for is complete or moot.
  void settle();
  static std::shared_ptr<GlFence> placedNow(uint64_t contextId, uint64_t deviceId);

  mutable std::mutex mutex_;
  mutable std::condition_variable settledCondition_;
  GLsync sync_ = nullptr;   // set when placed
  bool settled_ = false;    // placed, or known to need no wait
  mutable std::atomic<bool> asked_{false};
  // The writing thread's held mark (threadHeldMark), for a pending fence.
  std::shared_ptr<const std::atomic<bool>> writerHeld_;
  uint64_t contextId_;
  uint64_t deviceId_;
};

}  // namespace Media
