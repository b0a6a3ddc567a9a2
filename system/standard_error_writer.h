#pragma once
// The one way the program's lines reach standard error: a thread of its own writes them, so
// that a standard error nobody reads (a pipe whose reader is stuck, a paused terminal) holds
// that thread and never the one that logs. Lines wait for it in a bounded queue. A line that
// finds the queue full waits a moment while standard error takes what is written (a file, a
// pipe with room or one whose reader takes lines slowly: nothing is lost to a burst), and is
// left out at once while standard error takes nothing (a pipe that stayed full for a moment).
// Left-out lines are counted; the count takes their place in the stream once standard error
// takes lines again.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace System {

class StandardErrorWriter {
 public:
  // The most lines and bytes that wait for the writing thread.
  static constexpr std::size_t kMostWaitingLines = 1024;
  static constexpr std::size_t kMostWaitingBytes = std::size_t{1} << 20;

  // Hands a whole line (with its line break) over; false when it was left out. Never waits
  // for a reader that takes nothing.
  static bool take(std::string line) noexcept;

  // Waits until every line handed over is written, at most `wait`: false when some still
  // wait. With `untilReaderStalls`, gives up as soon as standard error has taken nothing for
  // a moment (the program's end, which must not hang on it).
  static bool flush(std::chrono::milliseconds wait, bool untilReaderStalls = false) noexcept;

  // Writes `text` at once with async-signal-safe calls only, for a crash's handler and a
  // thread stopped at the end, which cannot wait for the writing thread. Never held by a
  // reader that takes nothing: it waits a moment for room, then leaves the rest out, and once
  // standard error has had no room it no longer waits at all. Keeps errno.
  static void writeNow(std::string_view text) noexcept;

  // The lines left out so far in this process, and those still waiting.
  static uint64_t leftOutCount() noexcept;
  static uint64_t waitingCount() noexcept;
};

}  // namespace System
