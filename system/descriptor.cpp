/*
 * Owns and closes file descriptors, and blocks a thread in poll until one of several can be read
 * or a time limit passes.
 */
#include "system/descriptor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "system/exception.h"
#include "system/hand_over.h"

namespace System {

void UniqueDescriptor::reset(int descriptor) noexcept {
  // Resetting to the number already held must not close it, or the object would keep a dead
  // descriptor.
  if (descriptor_ >= 0 && descriptor_ != descriptor) ::close(descriptor_);
  descriptor_ = descriptor;
}

int waitReadable(std::span<const int> descriptors,
                 std::optional<std::chrono::milliseconds> timeout, const char* place) {
  // A thread about to block publishes what it made first: whoever it waits for may need it.
  if (!timeout || timeout->count() > 0) handOver();
  std::vector<pollfd> entries;
  entries.reserve(descriptors.size());
  for (const int descriptor : descriptors) entries.push_back({descriptor, POLLIN, 0});

  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  for (;;) {
    int waitMilliseconds = -1;
    if (timeout) {
      // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero waits; the floor of 0
      // matters because poll takes a negative time as no limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      waitMilliseconds = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
          0, std::min<std::chrono::milliseconds::rep>(left.count(), 0x7FFFFFFF)));
    }
    const int result = ::poll(entries.data(), entries.size(), waitMilliseconds);
    if (result < 0) {
      if (errno == EINTR) continue;
      throw makeLastErrorException("poll", place);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // poll reports a descriptor that is not open as an event, not as a failure, so without this
      // throw the loop would spin.
      if (entries[i].revents & POLLNVAL) throw makeErrnoException("poll", place, EBADF);
      if (entries[i].revents & (POLLIN | POLLERR | POLLHUP)) return static_cast<int>(i);
    }
    // Checked after the poll, so a timeout of 0 still looks once.
    if (timeout && Clock::now() >= deadline) return -1;
  }
}

bool isReadable(int descriptor) {
  pollfd entry{descriptor, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLIN | POLLERR | POLLHUP));
}

}  // namespace System
