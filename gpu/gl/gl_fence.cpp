/*
 * Orders GPU work between the contexts of one device: a writer inserts a fence after its commands
 * and a reader in another context waits for it. On a worker thread the fence is first only
 * pending, shared by successive inserts, and gets its GL sync at a hand-over or once a reader has
 * asked; other threads place it at once. Readers sleep until settled_ is set under mutex_; settled
 * without a sync means there is nothing to wait for.
 */
#include "gpu/gl/gl_fence.h"

#include <chrono>
#include <utility>

#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_error.h"
#include "system/hand_over.h"
#include "system/log.h"
#include "system/worker_thread.h"

namespace Media {
namespace {

constexpr const char* kWaitPlace = "Media::GlFence::waitInCurrentContext";
// A pending fence is placed at its thread's next hand-over, which comes within a task's
// time. Past this, a thread that will not hand over (a fault) is not waited for any more:
// the reader goes on with what is there rather than hang.
constexpr std::chrono::seconds kLongestWait{10};

}  // namespace

std::shared_ptr<GlFence> GlFence::placedNow(uint64_t contextId, uint64_t deviceId) {
  std::shared_ptr<GlFence> fence(new GlFence(contextId, deviceId));
  fence->place();
  return fence;
}

std::shared_ptr<GlFence> GlFence::insert() {
  GlDevice& device = GlDevice::require("Media::GlFence::insert");
  GlContext& context = device.current();
  if (!Worker::WorkerThread::current()) return placedNow(context.id(), device.id());
  // A reference to the context's own slot: three inserts before a placement return the same fence,
  // whose later sync covers the commands of all three.
  std::shared_ptr<GlFence>& pending = context.pendingFence();
  if (!pending) {
    pending.reset(new GlFence(context.id(), device.id()));
    pending->writerHeld_ = threadHeldMark();
  }
  return pending;
}

void GlFence::placePendingOfThisThread(bool always) noexcept {
  GlContext* context = GlDevice::currentIfAny();
  if (!context) return;
  std::shared_ptr<GlFence>& pending = context->pendingFence();
  if (!pending || (!always && !pending->asked())) return;
  // Emptied before placing, so that the next insert starts a new fence instead of reusing one that
  // misses its commands.
  const std::shared_ptr<GlFence> fence = std::exchange(pending, nullptr);
  try {
    fence->place();
  } catch (const std::exception& failure) {
    // Nothing can be waited for: the commands are finished instead, so that no reader waits
    // for a fence that never comes.
    System::Log::error("Media::GlFence::placePendingOfThisThread", "%s", failure.what());
    glFinish();
    fence->settle();
  }
}

const std::shared_ptr<std::atomic<bool>>& GlFence::threadHeldMark() {
  thread_local const std::shared_ptr<std::atomic<bool>> mark =
      std::make_shared<std::atomic<bool>>(false);
  return mark;
}

// GlDevice calls this after glFinish, so the commands are complete and no sync is needed.
void GlFence::settlePending(GlContext& context) noexcept {
  if (const std::shared_ptr<GlFence> pending = std::exchange(context.pendingFence(), nullptr))
    pending->settle();
}

void GlFence::place() {
  GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!sync) throw Gl::makeGlException("glFenceSync", "Media::GlFence::insert", glGetError());
  // Without the flush the sync could stay in this context's queue, and a wait in another context
  // might never end.
  glFlush();
  {
    std::lock_guard lock(mutex_);
    sync_ = sync;
    settled_ = true;
  }
  settledCondition_.notify_all();
}

void GlFence::settle() {
  {
    std::lock_guard lock(mutex_);
    settled_ = true;
  }
  settledCondition_.notify_all();
}

GlFence::~GlFence() {
  if (sync_ && GlDevice::bindLive(deviceId_)) glDeleteSync(sync_);
}

void GlFence::waitInCurrentContext() const {
  GlDevice* device = GlDevice::live();
  if (!device || device->id() != deviceId_) return;
  // One context runs its commands in order, and waiting here for its own pending fence would block
  // the thread that must place it.
  if (device->current().id() == contextId_) return;
  GLsync sync = nullptr;
  {
    std::unique_lock lock(mutex_);
    if (!settled_) {
      asked_.store(true, std::memory_order_release);
      // Released so that the writer can settle this fence during the hand-over.
      lock.unlock();
      // The writer may itself be waiting for what this thread made.
      System::handOver();
      lock.lock();
      const auto start = std::chrono::steady_clock::now();
      bool warned = false;
      const auto writerHeld = [this] {
        return writerHeld_ && writerHeld_->load(std::memory_order_acquire);
      };
      while (!settled_) {
        if (writerHeld()) {
          System::Log::verbose(kWaitPlace,
                               "the drawing of a thread held in a call is not waited for.");
          return;
        }
        // Sleeps at most a second at a time, so that the writer's mark and the time limit are
        // checked again without a notification.
        settledCondition_.wait_for(lock, std::chrono::seconds(1));
        if (settled_) break;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= kLongestWait) {
          System::Log::error(kWaitPlace, "another thread's drawing was not published in %d s; "
                             "going on without it.", static_cast<int>(kLongestWait.count()));
          return;
        }
        if (!warned) {
          System::Log::warn(kWaitPlace, "waiting for another thread's drawing.");
          warned = true;
        }
      }
    }
    sync = sync_;
  }
  // Holds back the GPU's later commands of this context, not the calling thread.
  if (sync) glWaitSync(sync, 0, GL_TIMEOUT_IGNORED);
}

// Never blocks: a pending fence gives false, and one settled without a sync, or whose device
// cannot be bound, gives true.
bool GlFence::isSignaled() const {
  GLsync sync = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!settled_) return false;
    sync = sync_;
  }
  if (!sync) return true;
  if (!GlDevice::bindLive(deviceId_)) return true;
  GLint status = GL_UNSIGNALED;
  glGetSynciv(sync, GL_SYNC_STATUS, 1, nullptr, &status);
  return status == GL_SIGNALED;
}

}  // namespace Media
