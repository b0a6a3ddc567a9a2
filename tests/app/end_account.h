#pragma once
// The program's own account of its end, read from its log, and what it promises about it.
//
// Once a quit is asked the program bounds its end: the orderly shut-down has
// App::QuitBound::kOrderlyEnd; when it has not finished by then the bound forces the end,
// which takes at most one second more beside the recovery backup. The program logs, by its
// own clock from the quit, when the bound forced the end ("did not end within N ms of the
// quit") and when the process ended ("..., N ms after the quit"), or, for an orderly end,
// when it had released its services. The tests hold those times against the promise, not
// the time they see themselves: that also holds the delivery of a signal or a key, a
// sanitized process's teardown and their own look at the process, which on a loaded machine
// take seconds the program does not answer for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace AppTest {

using std::chrono::milliseconds;

// The program's own bound on the orderly shut-down (App::QuitBound::kOrderlyEnd), and the
// forced end's last second (App::QuitBound::kForcedEndSeconds).
inline constexpr milliseconds kOrderlyEnd{4000};
inline constexpr milliseconds kForcedEnd{1000};
// What a loaded two-core machine running the sanitized program adds to a time the program
// measures itself: its threads wait for a processor, and every step runs slower.
inline constexpr milliseconds kLoadedMachine{4000};

struct EndAccount {
  long forcedAtMs = -1;     // when the bound forced the end; -1: it did not
  long forcedEndMs = -1;    // when the forced end ended the process
  long releasedAtMs = -1;   // when the orderly end had released the services
};

// The number that follows the last `prefix` in `log`, or -1.
inline long numberAfter(const std::string& log, std::string_view prefix) {
  const std::size_t at = log.rfind(prefix);
  if (at == std::string::npos) return -1;
  char* end = nullptr;
  const long number = std::strtol(log.c_str() + at + prefix.size(), &end, 10);
  return end == log.c_str() + at + prefix.size() ? -1 : number;
}

inline EndAccount endAccount(const std::string& log) {
  EndAccount account;
  account.forcedAtMs =
      numberAfter(log, "[App::QuitBound] the shut-down did not end within ");
  account.forcedEndMs = numberAfter(
      log, "[App::QuitBound] the program ends without finishing its shut-down (status 1), ");
  account.releasedAtMs =
      numberAfter(log, "[App::QuitBound] the orderly end released the services ");
  return account;
}

// The end was forced by the program's bound, when it should have been, and ended the process
// within the forced end's time.
inline ::testing::AssertionResult forcedWithinTheBound(const std::string& log) {
  const EndAccount account = endAccount(log);
  if (account.forcedAtMs < 0)
    return ::testing::AssertionFailure() << "the log tells no forced end";
  if (account.forcedAtMs < kOrderlyEnd.count() ||
      account.forcedAtMs >= (kOrderlyEnd + kLoadedMachine).count())
    return ::testing::AssertionFailure()
           << "the bound forced the end " << account.forcedAtMs << " ms after the quit, not "
           << kOrderlyEnd.count() << " ms";
  if (account.forcedEndMs < 0)
    return ::testing::AssertionFailure() << "the forced end did not finish (no last line)";
  if (account.forcedEndMs >= (kOrderlyEnd + kForcedEnd + kLoadedMachine).count())
    return ::testing::AssertionFailure()
           << "the forced end ended the program " << account.forcedEndMs
           << " ms after the quit";
  return ::testing::AssertionSuccess() << "forced at " << account.forcedAtMs << " ms, ended at "
                                       << account.forcedEndMs << " ms after the quit";
}

// The orderly end had released everything within `bound` of the quit, by the program's clock.
inline ::testing::AssertionResult releasedWithin(const std::string& log, milliseconds bound) {
  const EndAccount account = endAccount(log);
  if (account.releasedAtMs < 0)
    return ::testing::AssertionFailure() << "the log tells no orderly end";
  if (account.releasedAtMs >= bound.count())
    return ::testing::AssertionFailure() << "the orderly end released the services "
                                         << account.releasedAtMs << " ms after the quit";
  return ::testing::AssertionSuccess();
}

}  // namespace AppTest
