#include "system/band_helpers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

#include "system/crash_keep.h"
#include "system/hand_over.h"
#include "system/log.h"

namespace System {
namespace {

// One call of runBands: the bands are handed out by `next`; `running` counts the threads
// inside a band, so that the caller knows when the last one has left.
struct BandJob {
  const std::function<void(uint32_t)>* work = nullptr;
  uint32_t bands = 0;
  std::atomic<uint32_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable idle;
  uint32_t running = 0;     // under mutex
  std::exception_ptr error; // under mutex, the first band's exception

  // Runs bands until none is left. The job stays alive while a helper holds it, but `work`
  // is read only for a band taken before the caller's wait ended, that is, while it lives.
  void takeBands() {
    {
      std::lock_guard lock(mutex);
      ++running;
    }
    for (;;) {
      const uint32_t band = next.fetch_add(1, std::memory_order_relaxed);
      if (band >= bands || failed.load(std::memory_order_relaxed)) break;
      try {
        (*work)(band);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!error) error = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
    std::lock_guard lock(mutex);
    if (--running == 0) idle.notify_all();
  }
};

class BandHelpers {
 public:
  static BandHelpers& instance() {
    static BandHelpers helpers;
    return helpers;
  }

  BandHelpers(const BandHelpers&) = delete;
  BandHelpers& operator=(const BandHelpers&) = delete;

  ~BandHelpers() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Offers the job to up to `helpers` helpers; returns at once.
  void offer(const std::shared_ptr<BandJob>& job, unsigned helpers) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_ || threads_.empty()) return;
      helpers = std::min<unsigned>(helpers, static_cast<unsigned>(threads_.size()));
      for (unsigned i = 0; i < helpers; ++i) queue_.push_back(Entry{job, nullptr});
    }
    if (helpers == 1)
      wake_.notify_one();
    else
      wake_.notify_all();
  }

  // Queues a task behind the jobs already offered; false when it is not run (see
  // runInBackground).
  bool post(UniqueFunction<void()>& task) {
    try {
      std::lock_guard lock(mutex_);
      if (stopped_ || threads_.empty() || background_ >= kMostBackground) return false;
      queue_.push_back(Entry{nullptr, std::move(task)});
      ++background_;
    } catch (...) {
      return false;  // no room to queue it
    }
    wake_.notify_one();
    return true;
  }

 private:
  BandHelpers() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::min(kMostHelpers, cores - 1);
    try {
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
    } catch (...) {
      // Fewer helpers, or none: callers do the rest of their bands themselves.
    }
  }

  void serve() {
    pthread_setname_np(pthread_self(), "BandHelper");
    System::CrashKeep::installThreadStack();
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (stopped_) return;
      Entry entry = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      if (entry.job) {
        entry.job->takeBands();
        lock.lock();
      } else {
        runBackground(entry.task);
        lock.lock();
        --background_;
      }
    }
  }

  // A background task may fail (no memory for what it prepares): its poster learns nothing
  // from it and goes on as if it had not been posted, so the failure is logged and dropped.
  static void runBackground(UniqueFunction<void()>& task) noexcept {
    try {
      task();
    } catch (const std::exception& error) {
      logBackgroundFailure(error.what());
    } catch (...) {
      logBackgroundFailure("unknown error");
    }
    task = nullptr;  // what the task owns goes before the count lets another one in
  }
  static void logBackgroundFailure(const char* what) noexcept {
    try {
      Log::error("System::runInBackground", "a background task failed: %s", what);
    } catch (...) {
    }
  }

  // A helper's share of a band job, or (without a job) a background task.
  struct Entry {
    std::shared_ptr<BandJob> job;
    UniqueFunction<void()> task;
  };

  static constexpr unsigned kMostHelpers = 7;
  // Background tasks waiting or running at most: each keeps a helper from the bands while
  // it runs, and what they prepare is only worth having soon.
  static constexpr unsigned kMostBackground = 4;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  unsigned background_ = 0;  // background tasks queued or running
  std::vector<std::thread> threads_;
  bool stopped_ = false;
};

}  // namespace

bool runInBackground(UniqueFunction<void()> task) {
  return BandHelpers::instance().post(task);
}

void runBands(uint32_t bands, unsigned threads, const std::function<void(uint32_t)>& work) {
  if (bands == 0) return;
  const unsigned helpers = std::min<uint32_t>(std::max(threads, 1u), bands) - 1;
  if (helpers == 0) {
    for (uint32_t band = 0; band < bands; ++band) work(band);
    return;
  }
  const auto job = std::make_shared<BandJob>();
  job->work = &work;
  job->bands = bands;
  BandHelpers::instance().offer(job, helpers);
  job->takeBands();
  std::unique_lock lock(job->mutex);
  // Every band is taken once the calling thread's loop ends (or the job failed); a helper
  // that takes the job from here on finds none left and leaves `work` alone.
  if (job->running != 0) {
    // A band still running may need what this thread drew last (a picture it reads).
    lock.unlock();
    handOver();
    lock.lock();
  }
  job->idle.wait(lock, [&] { return job->running == 0; });
  if (job->error) std::rethrow_exception(job->error);
}

}  // namespace System
