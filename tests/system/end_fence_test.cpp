// The fence of the program's end: once the ending thread raised it, a fault or an abort on
// another thread (a render worker that faults in the driver while the program ends) stops
// that thread and no more, so the end still keeps the work and ends the process with its own
// status; a fault on the ending thread itself ends the program as before. Each case runs in
// a child process of its own (a fenced thread stays stopped until its process ends).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "system/end_fence.h"

namespace {

using namespace std::chrono_literals;

// A fault of the processor's own, not a signal sent: a write to an address nothing maps (not
// the null pointer, which the undefined-behaviour checker would report first).
void fault() {
  volatile int* volatile nowhere = reinterpret_cast<int*>(std::uintptr_t{64});
  *nowhere = 1;
}

// The process ended as the fault ends it without the fence: by the signal, or by the report
// of a checker that took the fault (the sanitized build), never by the code after the fault.
bool endedByTheFault(int status) {
  return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

// What the end does after the fence stopped the other thread: it keeps the work (a line on
// standard error stands for the backup) and ends the process with its own status.
[[noreturn]] void endOnceStopped(int stopped) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (System::EndFence::stoppedThreads() < stopped && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  const char kept[] = "the work is kept\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kept, sizeof kept - 1);
  std::_Exit(System::EndFence::stoppedThreads() == stopped ? 7 : 8);
}

// Runs `body` in a child that re-runs this test program up to it: the threads other tests
// left are not copied into it.
class EndFence : public ::testing::Test {
 protected:
  void SetUp() override {
    style_ = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

 private:
  std::string style_;
};

TEST_F(EndFence, AFaultOnAnotherThreadStopsThatThreadAndTheEndGoesOn) {
  EXPECT_EXIT(
      {
        System::EndFence::raise();
        std::thread drawing(fault);
        drawing.detach();
        endOnceStopped(1);
      },
      ::testing::ExitedWithCode(7),
      "was stopped by signal [0-9]+ while the program was ending; the end goes on without "
      "it\n(.|\n)*the work is kept\n");
}

TEST_F(EndFence, AnAbortOnAnotherThreadStopsThatThreadAndTheEndGoesOn) {
  EXPECT_EXIT(
      {
        System::EndFence::raise();
        std::thread drawing([] { std::abort(); });
        drawing.detach();
        endOnceStopped(1);
      },
      ::testing::ExitedWithCode(7), "was stopped by signal 6 (.|\n)*the work is kept\n");
}

// Several threads that fault at once are each stopped.
TEST_F(EndFence, EveryFaultingThreadIsStopped) {
  EXPECT_EXIT(
      {
        System::EndFence::raise();
        for (int i = 0; i < 4; ++i) std::thread(fault).detach();
        endOnceStopped(4);
      },
      ::testing::ExitedWithCode(7), "the work is kept\n");
}

TEST_F(EndFence, AFaultOnTheEndingThreadEndsTheProgramAsBefore) {
  EXPECT_EXIT(
      {
        System::EndFence::raise();
        fault();
        std::_Exit(0);
      },
      endedByTheFault, "");
}

// A thread that raises the fence later takes the end over (the forced end of a held one): the
// thread that raised it first is fenced from then on.
TEST_F(EndFence, ALaterEndTakesTheEndOver) {
  EXPECT_EXIT(
      {
        System::EndFence::raise();
        std::atomic<bool> tookOver{false};
        std::thread forced([&] {
          System::EndFence::raise();
          tookOver = true;
          endOnceStopped(1);
        });
        while (!tookOver) std::this_thread::sleep_for(1ms);
        fault();
        std::_Exit(9);
      },
      ::testing::ExitedWithCode(7), "the work is kept\n");
}

// Before the fence is raised, a fault ends the program as it always did.
TEST_F(EndFence, NotRaisedAFaultOnAnyThreadEndsTheProgram) {
  EXPECT_EXIT(
      {
        std::thread drawing(fault);
        drawing.join();
        std::_Exit(0);
      },
      endedByTheFault, "");
}

}  // namespace
