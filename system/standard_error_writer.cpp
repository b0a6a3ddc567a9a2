#include "system/standard_error_writer.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "system/format.h"
#include "system/log.h"

namespace System {
namespace {

// How long standard error may stay full before its reader counts as taking nothing: a reader
// that takes lines slowly (a terminal far away, a slow pipe) makes room within it. (A pipe has
// room again only once a page of it, some 4 KB, has been read.) Lines are left out only once
// it has passed; the end's flush gives up then too.
constexpr int kStalledReaderMs = 200;
// How long a line that finds the queue full waits for the writer while standard error takes
// lines (a disk that stalls, a slow reader): longer than the above, so that a line waits
// either for room or for the reader found stalled.
constexpr auto kMostWaitForRoom = std::chrono::milliseconds(kStalledReaderMs + 100);
// How long a write from a signal handler waits for room, and whether one found none.
constexpr int kWriteNowWaitMs = 100;
std::atomic<bool> gWriteNowFoundNoRoom{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read inside a signal handler");

struct Queue {
  std::mutex mutex;
  std::condition_variable changed;  // a line was handed over or written, or the reader stalled
  std::deque<std::string> lines;
  std::size_t bytes = 0;        // of the lines waiting
  uint64_t leftOut = 0;         // since the last count put in the stream
  uint64_t leftOutTotal = 0;    // in the whole process
  bool inFlight = false;        // a line is being written
  bool writing = false;         // the writing thread runs
  bool stalled = false;         // standard error has had no room for a while: its reader
                                // takes nothing
};

// Made once; the writing thread keeps it too, and may still wait on standard error when the
// program's statics are destroyed.
const std::shared_ptr<Queue>& instance() {
  static const std::shared_ptr<Queue> queue = std::make_shared<Queue>();
  return queue;
}

std::string leftOutNotice(uint64_t count) {
  return Log::formatLine(Log::WARN.name, "System::Logger",
                         formatString("%llu lines were left out of standard error here: its "
                                      "reader did not take them (the log file keeps them)",
                                      static_cast<unsigned long long>(count)));
}

void setStalled(Queue& queue, bool stalled) {
  std::lock_guard lock(queue.mutex);
  if (queue.stalled == stalled) return;
  queue.stalled = stalled;
  queue.changed.notify_all();
}

// Writes the whole line to standard error's descriptor. Before each write it asks whether
// there is room, and where there is none waits a moment for the reader to make some. Only a
// reader that made none within it stalls: the queue is told (lines that find it full are then
// left out) and the thread waits on for the reader. False when the descriptor failed or its
// reader went away.
bool writeWhole(Queue& queue, std::string_view line) {
  while (!line.empty()) {
    pollfd room{STDERR_FILENO, POLLOUT, 0};
    int ready = ::poll(&room, 1, 0);
    if (ready == 0) ready = ::poll(&room, 1, kStalledReaderMs);
    if (ready == 0) {
      setStalled(queue, true);
      ready = ::poll(&room, 1, -1);
    }
    if (ready < 0 && errno == EINTR) continue;
    setStalled(queue, false);
    if (ready < 0 || (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return false;
    line.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void writeLines(Queue& queue) {
  // A reader that went away ends the write with an error, not the program with SIGPIPE.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  std::unique_lock lock(queue.mutex);
  for (;;) {
    queue.changed.wait(lock, [&] { return !queue.lines.empty() || queue.leftOut > 0; });
    std::string line;
    bool counted = false;
    if (!queue.lines.empty()) {
      line = std::move(queue.lines.front());
      queue.lines.pop_front();
      queue.bytes -= std::min(queue.bytes, line.size());
    } else {
      // The lines before them written, the count of those left out since stands last.
      try {
        line = leftOutNotice(queue.leftOut);
        queue.leftOut = 0;
        counted = true;
      } catch (const std::exception&) {
        // Out of memory: the count is said with the next line.
        queue.changed.wait_for(lock, std::chrono::milliseconds(100));
        continue;
      }
    }
    queue.inFlight = true;
    lock.unlock();
    const bool written = !line.empty() && writeWhole(queue, line);
    lock.lock();
    queue.inFlight = false;
    // A line the descriptor refused is one more left out; the count waits for a reader.
    if (!written && !counted && !line.empty()) ++queue.leftOutTotal;
    queue.changed.notify_all();
  }
}

// Starts the writing thread (under the queue's lock); false when it could not be.
bool start(const std::shared_ptr<Queue>& queue) noexcept {
  try {
    std::thread([queue] { writeLines(*queue); }).detach();
  } catch (const std::exception&) {
    return false;
  }
  queue->writing = true;
  return true;
}

bool full(const Queue& queue, std::size_t adding) {
  return queue.lines.size() >= StandardErrorWriter::kMostWaitingLines ||
         (!queue.lines.empty() && queue.bytes + adding > StandardErrorWriter::kMostWaitingBytes);
}

bool leaveOut(Queue& queue) {
  ++queue.leftOut;
  ++queue.leftOutTotal;
  queue.changed.notify_all();
  return false;
}

}  // namespace

bool StandardErrorWriter::take(std::string line) noexcept {
  const std::shared_ptr<Queue>& queue = instance();
  std::unique_lock lock(queue->mutex);
  if (!queue->writing && !start(queue)) return leaveOut(*queue);
  // A full queue while standard error takes lines, however slowly, is a burst the writer has
  // not caught up with: the line waits its turn. Once the reader has taken nothing for a
  // while, the line is left out at once.
  if (full(*queue, line.size()) &&
      !queue->changed.wait_for(lock, kMostWaitForRoom,
                               [&] { return !full(*queue, line.size()) || queue->stalled; }))
    return leaveOut(*queue);
  if (full(*queue, line.size())) return leaveOut(*queue);
  try {
    // The count of the lines left out before this one stands where they would have stood.
    if (queue->leftOut > 0) {
      queue->lines.push_back(leftOutNotice(queue->leftOut));
      queue->bytes += queue->lines.back().size();
      queue->leftOut = 0;
    }
    queue->lines.push_back(std::move(line));
    queue->bytes += queue->lines.back().size();
  } catch (const std::exception&) {
    return leaveOut(*queue);
  }
  queue->changed.notify_all();
  return true;
}

bool StandardErrorWriter::flush(std::chrono::milliseconds wait, bool untilReaderStalls) noexcept {
  try {
    const std::shared_ptr<Queue>& queue = instance();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock lock(queue->mutex);
    const auto done = [&] {
      return queue->lines.empty() && queue->leftOut == 0 && !queue->inFlight;
    };
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      if (untilReaderStalls && queue->stalled) return false;
      queue->changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                        deadline - now, std::chrono::milliseconds(20)));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void StandardErrorWriter::writeNow(std::string_view text) noexcept {
  const int saved = errno;
  while (!text.empty()) {
    pollfd room{STDERR_FILENO, POLLOUT, 0};
    const int ready = ::poll(&room, 1, gWriteNowFoundNoRoom.load() ? 0 : kWriteNowWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) gWriteNowFoundNoRoom.store(true);
    // No room, or no reader (a write would raise SIGPIPE): the rest is left out.
    if (ready <= 0 || (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
    // Room in a pipe is room for one atomic write of PIPE_BUF bytes: no more is asked of it.
    const ssize_t written =
        ::write(STDERR_FILENO, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  errno = saved;
}

uint64_t StandardErrorWriter::leftOutCount() noexcept {
  const std::shared_ptr<Queue>& queue = instance();
  std::lock_guard lock(queue->mutex);
  return queue->leftOutTotal;
}

uint64_t StandardErrorWriter::waitingCount() noexcept {
  const std::shared_ptr<Queue>& queue = instance();
  std::lock_guard lock(queue->mutex);
  return queue->lines.size();
}

}  // namespace System
