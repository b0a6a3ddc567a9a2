#include "system/worker_thread.h"

#include <pthread.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "system/crash_keep.h"
#include "system/event_service.h"
#include "system/format.h"
#include "system/hand_over.h"
#include "system/log.h"
#include "system/process.h"
#include "system/setting_keys.h"

namespace Worker {
namespace {

thread_local WorkerThread* currentWorker = nullptr;

// How deeply this thread's waits for tasks are nested (a sent command the UI thread runs
// while it waits may wait for another worker): each depth has a signal of its own.
thread_local std::size_t waitDepth = 0;

}  // namespace

// What one thread's waits for a worker's tasks at one depth are signalled through. A wait's
// marker signals only the wait it was posted for: one left by a wait that ran out of time
// finds its generation gone.
struct WorkerThread::TaskWaitSignal {
  std::mutex mutex;
  uint64_t generation = 0;
  Sync::Event event;
};

void WorkerThread::WaitMarker::signalWait() noexcept {
  if (flag) flag->store(true, std::memory_order_release);
  if (signal) {
    // A marker of an earlier wait that ran out of time signals nothing.
    std::lock_guard lock(signal->mutex);
    if (signal->generation == generation) signal->event.set();
  }
  flag.reset();
  signal.reset();
}

WorkerThread::WaitDepth::WaitDepth() : level(waitDepth++) {}
WorkerThread::WaitDepth::~WaitDepth() { --waitDepth; }

std::shared_ptr<WorkerThread::TaskWaitSignal> WorkerThread::taskWaitSignal(std::size_t level) {
  thread_local std::vector<std::shared_ptr<TaskWaitSignal>> signals;
  if (level < signals.size()) return signals[level];
  if (level > signals.size()) return {};
  try {
    signals.push_back(std::make_shared<TaskWaitSignal>());
    return signals.back();
  } catch (const std::exception&) {
    return {};  // no descriptor or no memory for it now; a later wait makes it
  }
}

WorkerThread::WorkerThread(std::string name) : name_(std::move(name)) {
  thread_ = std::thread(&WorkerThread::threadMain, this);
  threadId_ = thread_.get_id();
}

WorkerThread::~WorkerThread() { stop(); }

WorkerThread* WorkerThread::current() { return currentWorker; }

void WorkerThread::throwIfOwnThread(const char* place) const {
  if (std::this_thread::get_id() == threadId_)
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur), place);
}

void WorkerThread::addTask(int32_t key, TaskFunction work) {
  if (!work || !running_.load()) return;
  // The task may use what the posting thread made.
  System::handOver();
  bool holdsQueueUnit = false;
  if (bound_.exists()) {
    // Wait for room, but not past a stop: nobody would ever make room again. On the UI
    // thread, commands that this worker's running task sends are run meanwhile.
    const int descriptors[2] = {stopRequested_.descriptor(), bound_.descriptor()};
    for (;;) {
      if (stopRequested_.isSet()) return;
      if (bound_.tryWait()) break;
      Event::waitRunningSentCommands(descriptors, "Sync::Semaphore::acquire");
    }
    holdsQueueUnit = true;
  }
  {
    std::lock_guard lock(mutex_);
    if (running_.load()) {
      queue_.push_back({key, std::move(work), holdsQueueUnit});
      wake_.set();
      return;
    }
  }
  // Stopped while this post waited: the work goes unrun (after the lock is left).
}

WorkerThread::Task WorkerThread::popTask() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return {};
  Task task = std::move(queue_.front());
  queue_.pop_front();
  if (task.holdsQueueUnit) bound_.release(1);
  return task;
}

void WorkerThread::cancelTask(int32_t key) {
  std::deque<Task> removed;
  {
    std::lock_guard lock(mutex_);
    int32_t units = 0;
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->key == key) {
        if (it->holdsQueueUnit) ++units;
        removed.push_back(std::move(*it));
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
    if (units > 0) bound_.release(units);
  }
  // `removed` goes here, unrun and outside the lock.
}

void WorkerThread::moveQueuedTasksTo(WorkerThread& other) {
  std::deque<Task> moved;
  {
    std::lock_guard lock(mutex_);
    int32_t units = 0;
    for (const Task& task : queue_)
      if (task.holdsQueueUnit) ++units;
    moved.swap(queue_);
    if (units > 0) bound_.release(units);
  }
  // Posted outside this queue's lock; what `other` refuses (it stopped) is dropped unrun.
  for (Task& task : moved) other.addTask(task.key, std::move(task.work));
}

std::size_t WorkerThread::waitingTaskCount() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void WorkerThread::waitAllTasks() { waitForTasks(std::nullopt); }

bool WorkerThread::waitAllTasksFor(std::chrono::milliseconds limit) { return waitForTasks(limit); }

bool WorkerThread::waitForTasks(std::optional<std::chrono::milliseconds> limit) {
  throwIfOwnThread("Worker::WorkerThread::waitAllTasks");
  {
    // A worker that has stopped and dropped what it held queued runs nothing more: nothing
    // to wait for, nor a signal to take (at the program's exit, a static object's wait comes
    // after the exiting thread's own objects, its signals among them, are gone).
    std::lock_guard lock(mutex_);
    if (!running_.load() && exited_.isSet() && queue_.empty()) return true;
  }
  // The wait is signalled through the waiting thread's own signal, made once and kept, so
  // that a wait needs no new descriptor: the scopes that end with a wait cannot fail it,
  // and a script that kept every descriptor it could would leave none for a new one. A
  // thread that cannot make one (no descriptor was left) looks at a flag instead.
  const WaitDepth depth;
  WaitMarker marker;
  marker.signal = taskWaitSignal(depth.level);
  if (marker.signal) {
    std::lock_guard lock(marker.signal->mutex);
    marker.generation = ++marker.signal->generation;
    marker.signal->event.reset();
  } else {
    marker.flag = std::make_shared<std::atomic<bool>>(false);
  }
  const std::shared_ptr<TaskWaitSignal> signal = marker.signal;
  const std::shared_ptr<std::atomic<bool>> flag = marker.flag;
  // Run behind every task posted before, the marker signals the wait; dropped unrun (a
  // stop, a stopped worker, a cancel of its key), it signals as it goes.
  addTask(kWaitMarkerKey, [marker = std::move(marker)]() mutable { marker.signalWait(); });
  if (signal) {
    const int descriptor = signal->event.descriptor();
    if (Event::waitRunningSentCommands({&descriptor, 1}, "Sync::Event::wait", limit) < 0)
      return false;
    (void)signal->event.isSet();  // pairs with the marker's set: the tasks' effects are visible
    return true;
  }
  // Looked at every millisecond, the UI thread's sent commands run between.
  const auto end = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  while (!flag->load(std::memory_order_acquire)) {
    if (limit && std::chrono::steady_clock::now() >= end) return false;
    Event::runSentCommandsOnUiThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void WorkerThread::stop() {
  throwIfOwnThread("Worker::WorkerThread::stop");
  running_.store(false);
  {
    std::lock_guard lock(mutex_);
    wake_.set();
  }
  stopRequested_.set();
  // A task that sends to the UI thread wakes on the stop request; should the send already be
  // queued, the UI thread may as well run it while it waits here. No lock is held meanwhile:
  // what runs here may itself stop this worker.
  const int descriptor = exited_.descriptor();
  Event::waitRunningSentCommands({&descriptor, 1}, "Worker::WorkerThread::stop");
  {
    // The thread has left its loop, so the join is immediate; one caller does it.
    std::lock_guard stopLock(stopMutex_);
    if (thread_.joinable()) thread_.join();
  }

  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
  }
}

void WorkerThread::threadMain() {
  currentWorker = this;
  // A fault of its stack run out still keeps the work.
  System::CrashKeep::installThreadStack();
  struct Exit {
    Sync::Event& exited;
    ~Exit() { exited.set(); }
  } exit{exited_};

  std::string threadName = name_;
  System::truncateUtf8(threadName, 15);
  pthread_setname_np(pthread_self(), threadName.c_str());
  System::Process::SetThreadPriority(Setting::Keys::Config::WorkerThreadPriority);

  try {
    while (running_.load()) {
      {
        std::unique_lock lock(mutex_);
        // The running flag is read again under the lock: a stop between the loop's test and
        // here has set the wake-up already, and resetting it would lose the stop for ever.
        if (queue_.empty() && running_.load()) {
          wake_.reset();
          lock.unlock();
          wake_.wait();
        }
      }
      while (running_.load() && processTask()) {
      }
    }
  } catch (const std::exception& failure) {
    // Only the wake wait can fail here (tasks keep their own exceptions). The worker cannot
    // go on: it refuses further posts, frees its queue (which releases flush waiters) and
    // lets the UI thread know.
    System::Log::error("Worker::WorkerThread::threadMain", "[%s] exception.\n%s", name_.c_str(),
                       failure.what());
    running_.store(false);
    stopRequested_.set();
    std::deque<Task> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(queue_);
    }
    Event::EventService::postCommand(Event::EventCommandType::RethrowException,
                                     std::current_exception());
  }
}

bool WorkerThread::processTask() {
  Task task = popTask();
  if (!task.work) return false;
  try {
    task.work();
    task.work = nullptr;
  } catch (const std::exception& failure) {
    System::Log::error("Worker::WorkerThread::processTask", "[%s] exception.\n%s", name_.c_str(),
                       failure.what());
    Event::EventService::postCommand(Event::EventCommandType::RethrowException,
                                     std::current_exception());
  }
  // Another thread waiting for this one's work is answered between tasks.
  System::handOver(false);
  return true;
}

}  // namespace Worker
