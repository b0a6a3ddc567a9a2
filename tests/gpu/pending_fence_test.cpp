#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "gpu/copy_pass.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_fence.h"
#include "gpu/gl/gl_object.h"
#include "gpu/gpu_test_support.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"
#include "system/log_capture.h"
#include "system/sync_event.h"
#include "system/worker_thread.h"

namespace {

using TestSupport::GpuTest;

constexpr int32_t kFormat = 28;  // 8-bit RGBA
constexpr int32_t kSide = 64;

std::unique_ptr<Media::ResourceBuffer> imageOf(uint8_t value) {
  Media::ImageBuffer image(kFormat, kSide, kSide);
  std::memset(image.data(), value, image.usedSize());
  auto buffer = Media::ResourceBuffer::createBuffer(0, 0, kFormat);
  buffer->create(image);
  return buffer;
}

int pixelsOtherThan(const Media::ImageBuffer& image, uint8_t value) {
  int wrong = 0;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width * 4; ++x)
      if (image.row(y)[x] != value) ++wrong;
  return wrong;
}

// A one-way gate between threads that is not a hand-over point (unlike the program's own
// waits), so that a worker can be held inside a task.
struct Gate {
  void open() {
    {
      std::lock_guard lock(mutex);
      opened = true;
    }
    condition.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return opened; });
  }
  std::mutex mutex;
  std::condition_variable condition;
  bool opened = false;
};

// Within one task a worker's writes share one fence, not yet placed; once another thread
// has waited for it, it is placed and the worker's next write has a new one.
TEST_F(GpuTest, AWorkersWritesShareOneFenceUntilItHandsOver) {
  service();
  Worker::WorkerThread worker("pending fence");
  const uint64_t deviceId = Media::GlDevice::live()->id();
  std::shared_ptr<Media::GlFence> first, second, later;
  bool firstSignaledInTask = true;
  worker.addTask(0, [&] {
    Media::GlDevice::live()->current();
    Media::Gl::Object a = Media::Gl::Object::create(Media::Gl::ObjectType::Buffer, deviceId);
    Media::Gl::Object b = Media::Gl::Object::create(Media::Gl::ObjectType::Buffer, deviceId);
    a.markWritten();
    b.markWritten();
    first = a.fence();
    second = b.fence();
    firstSignaledInTask = first->isSignaled();
  });
  worker.waitAllTasks();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second) << "writes of one task share a fence";
  EXPECT_FALSE(firstSignaledInTask) << "the shared fence is not placed within the task";

  first->waitInCurrentContext();
  worker.addTask(0, [&] {
    Media::Gl::Object c = Media::Gl::Object::create(Media::Gl::ObjectType::Buffer, deviceId);
    c.markWritten();
    later = c.fence();
  });
  worker.waitAllTasks();
  EXPECT_NE(later, first) << "a write after the hand-over has a fence of its own";
  worker.stop();
}

// Another thread reads what a worker drew while the worker has gone on to a task that waits
// (as workers do, on the program's own waits): the worker published its drawing before it
// blocked, and the reader sees all of it.
TEST_F(GpuTest, AThreadReadingAWorkersDrawingSeesItWhileTheWorkerWaits) {
  service();
  Worker::WorkerThread worker("pending fence");
  std::unique_ptr<Media::RenderBuffer> target;
  Gate drawn;
  Sync::Event release;
  worker.addTask(0, [&] {
    auto image = imageOf(0x5a);
    target = std::make_unique<Media::RenderBuffer>(kSide, kSide, kFormat);
    Media::drawCopy(Media::CopyKind::Plain, *image->createShaderResourceView(),
                    *target->createRenderTargetView());
    Media::Direct3DService::Get().unbindRenderTargets();
    drawn.open();
  });
  worker.addTask(0, [&] { release.wait(); });

  drawn.wait();
  const auto pixels = target->readBack();
  release.set();
  worker.waitAllTasks();
  EXPECT_EQ(pixelsOtherThan(*pixels, 0x5a), 0);
  worker.addTask(0, [&] { target.reset(); });
  worker.waitAllTasks();
  worker.stop();
}

// A worker held inside a task (a call that nothing interrupts) never publishes its drawing;
// once its held mark is raised, a reader no longer waits for it (the 10-second fallback, with
// its error line, is not reached) and goes on while the worker is still held.
TEST_F(GpuTest, AReaderDoesNotWaitForTheDrawingOfAWorkerMarkedHeld) {
  service();
  Worker::WorkerThread worker("pending fence");
  const uint64_t deviceId = Media::GlDevice::live()->id();
  std::shared_ptr<Media::GlFence> fence;
  std::shared_ptr<std::atomic<bool>> held;
  Gate written;
  Gate release;
  worker.addTask(0, [&] {
    Media::GlDevice::live()->current();
    Media::Gl::Object buffer = Media::Gl::Object::create(Media::Gl::ObjectType::Buffer, deviceId);
    buffer.markWritten();
    fence = buffer.fence();
    held = Media::GlFence::threadHeldMark();
    written.open();
    release.wait();
  });
  written.wait();
  TestSupport::LogCapture log;
  held->store(true);
  fence->waitInCurrentContext();
  EXPECT_FALSE(fence->isSignaled()) << "the worker is still held and placed nothing";
  EXPECT_TRUE(log.texts("ERROR").empty()) << "the reader waited for the held worker";
  release.open();
  worker.waitAllTasks();
  worker.stop();
}

// The target stays attached between draws; a new texture that took a released one's name
// (from the texture shelf) is still attached when bound, so draws reach the new texture.
TEST_F(GpuTest, ATargetMadeFromAReleasedTargetsNameGetsTheDraws) {
  auto blue = imageOf(0x30);
  auto first = std::make_unique<Media::RenderBuffer>(kSide, kSide, kFormat);
  Media::drawCopy(Media::CopyKind::Plain, *blue->createShaderResourceView(),
                  *first->createRenderTargetView());
  service().unbindRenderTargets();
  first.reset();

  auto red = imageOf(0xc0);
  Media::RenderBuffer second(kSide, kSide, kFormat);
  Media::drawCopy(Media::CopyKind::Plain, *red->createShaderResourceView(),
                  *second.createRenderTargetView());
  service().unbindRenderTargets();
  EXPECT_EQ(pixelsOtherThan(*second.readBack(), 0xc0), 0);
}

}  // namespace
