#pragma once
// What the tests of a process short of descriptors share: its bound lowered for a while,
// every descriptor it may still open taken, and whether the sanitizers are in.
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <vector>

#include "system/descriptor.h"
#include "system/sanitizers.h"

namespace TestSupport {

// Whether this test program is built with the sanitizers. Their runtime needs descriptors of
// its own for some checks (the undefined-behaviour checker reads an object's memory through a
// pipe before it trusts its type: with no descriptor left, every such check fails and ends
// the program), so what takes every descriptor a process may open runs only without them.
inline constexpr bool kSanitized = System::kAddressSanitizer;

// How many descriptors this process holds open.
inline std::ptrdiff_t openDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                       std::filesystem::directory_iterator{});
}

// Opens /dev/null until the process may open no more, into `taken`.
inline void takeEveryDescriptor(std::vector<System::UniqueDescriptor>& taken) {
  for (System::UniqueDescriptor next(::open("/dev/null", O_RDONLY | O_CLOEXEC)); next;
       next.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC)))
    taken.push_back(std::move(next));
}

// Whether the process can still open `count` descriptors (what the program's own work needs).
inline bool canOpenDescriptors(int count) {
  std::vector<System::UniqueDescriptor> opened;
  for (int i = 0; i < count; ++i) opened.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  return std::all_of(opened.begin(), opened.end(), [](const auto& d) { return bool(d); });
}

// While it lives, the process's bound of descriptors is `above` more than it holds open now;
// restore gives the bound back before that.
class LowDescriptorBound {
 public:
  explicit LowDescriptorBound(std::ptrdiff_t above) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(openDescriptors() + above);
    lowered_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~LowDescriptorBound() { restore(); }
  LowDescriptorBound(const LowDescriptorBound&) = delete;
  LowDescriptorBound& operator=(const LowDescriptorBound&) = delete;

  bool lowered() const { return lowered_; }
  void restore() {
    if (lowered_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    lowered_ = false;
  }

 private:
  rlimit saved_{};
  bool lowered_ = false;
};

}  // namespace TestSupport
