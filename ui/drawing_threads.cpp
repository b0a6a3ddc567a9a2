#include "ui/drawing_threads.h"

#include <memory>

#include <QSemaphore>
#include <QThreadPool>

#include "system/log.h"

namespace Window {

void keepDrawingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  // An idle thread waits for work for good instead of ending after its idle time.
  pool->setExpiryTimeout(-1);
  const int count = pool->maxThreadCount();
  // Each task holds its thread until every thread has one, so that the pool starts as many
  // threads as it ever runs at once. The tasks own their gate: one that starts late (a thread
  // that could not be made, the pool busy with the toolkit's own work) passes it whenever it
  // runs, and the start waits for them a bounded while only.
  struct Gate {
    QSemaphore started;
    QSemaphore release;
  };
  const auto gate = std::make_shared<Gate>();
  for (int task = 0; task < count; ++task)
    pool->start([gate] {
      gate->started.release();
      gate->release.acquire();
    });
  constexpr int kStartWaitMs = 2000;
  const bool allStarted = gate->started.tryAcquire(count, kStartWaitMs);
  gate->release.release(count);
  if (!allStarted)
    System::Log::warn("Window::keepDrawingThreads",
                      "not every drawing thread started within %d ms: drawing may start one "
                      "later",
                      kStartWaitMs);
}

}  // namespace Window
