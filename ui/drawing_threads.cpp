#include "drawing_threads.h"

#include <QSemaphore>
#include <QThreadPool>

namespace Window {

void keepDrawingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  // An idle thread waits for work for good instead of ending after its idle time.
  pool->setExpiryTimeout(-1);
  const int count = pool->maxThreadCount();
  // Each task holds its thread until every thread has one, so that the pool starts as many
  // threads as it ever runs at once.
  QSemaphore started;
  QSemaphore release;
  QSemaphore finished;
  for (int task = 0; task < count; ++task)
    pool->start([&] {
      started.release();
      release.acquire();
      finished.release();
    });
  started.acquire(count);
  release.release(count);
  // The tasks use this frame's semaphores until their end.
  finished.acquire(count);
}

}  // namespace Window
