#pragma once
// While it lives, one of the program's standard streams (its output or its error) is a pipe
// that nothing reads but `drain` or `drainSlowly`: a write there waits once the pipe is full,
// as one to a paused terminal or to a pipe whose reader is stuck or slow does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

namespace TestSupport {

class UnreadStream {
 public:
  // `descriptor` is STDOUT_FILENO or STDERR_FILENO, `stream` its stdio stream; the pipe holds
  // `pipeBytes` when given (at least a page), otherwise the system's default.
  UnreadStream(int descriptor, std::FILE* stream, int pipeBytes = 0)
      : descriptor_(descriptor), stream_(stream) {
    std::fflush(stream_);
    saved_ = ::dup(descriptor_);
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    if (pipeBytes > 0) EXPECT_GE(::fcntl(ends[1], F_SETPIPE_SZ, pipeBytes), pipeBytes);
    reader_ = ends[0];
    ::dup2(ends[1], descriptor_);
    ::close(ends[1]);
  }
  ~UnreadStream() {
    // What the stream still holds for the pipe is dropped, not written to the real one.
    __fpurge(stream_);
    ::dup2(saved_, descriptor_);
    ::close(saved_);
    std::clearerr(stream_);
    ::close(reader_);
  }
  UnreadStream(const UnreadStream&) = delete;
  UnreadStream& operator=(const UnreadStream&) = delete;

  // Reads what reaches the pipe until `done` is ready; what was read.
  template <class Future>
  std::string drain(Future& done) {
    std::string read;
    char buffer[65536];
    while (true) {
      pollfd readable{reader_, POLLIN, 0};
      if (::poll(&readable, 1, 10) > 0) {
        const ssize_t got = ::read(reader_, buffer, sizeof(buffer));
        if (got > 0) read.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return read;
    }
  }

  // Reads as a slow reader that never stops does: at most `bytes` every `every`, until `done`
  // is ready; then what is left at once. What was read.
  template <class Future>
  std::string drainSlowly(Future& done, std::size_t bytes, std::chrono::milliseconds every) {
    std::string read;
    std::string buffer(bytes, '\0');
    while (done.wait_for(every) != std::future_status::ready) {
      pollfd readable{reader_, POLLIN, 0};
      if (::poll(&readable, 1, 0) <= 0) continue;
      const ssize_t got = ::read(reader_, buffer.data(), buffer.size());
      if (got > 0) read.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return read + drain(done);
  }

 private:
  int descriptor_;
  std::FILE* stream_;
  int saved_ = -1;
  int reader_ = -1;
};

}  // namespace TestSupport
