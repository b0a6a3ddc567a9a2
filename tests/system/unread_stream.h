#pragma once
// While it lives, one of the program's standard streams (its output or its error) is a pipe
// that nothing reads but `drain`: a write there waits once the pipe is full, as one to a
// paused terminal or to a pipe whose reader is stuck does.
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
  // `descriptor` is STDOUT_FILENO or STDERR_FILENO, `stream` its stdio stream.
  UnreadStream(int descriptor, std::FILE* stream) : descriptor_(descriptor), stream_(stream) {
    std::fflush(stream_);
    saved_ = ::dup(descriptor_);
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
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

 private:
  int descriptor_;
  std::FILE* stream_;
  int saved_ = -1;
  int reader_ = -1;
};

}  // namespace TestSupport
