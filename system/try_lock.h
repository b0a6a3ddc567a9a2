#pragma once
// Taking a lock without waiting for ever: for code that must go on even when the thread that
// holds the lock is stuck (the forced end of the program).
#include <chrono>
#include <thread>

namespace System {

// Asks `tryTake` until it answers true or `wait` has passed, again every millisecond, with
// the thread held; its last answer.
template <class TryTake>
bool tryWithin(TryTake&& tryTake, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (!tryTake()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Takes `lock` (a std::unique_lock or std::shared_lock that does not own its mutex yet) when
// its mutex can be had within `wait`, trying again every millisecond; whether it owns it.
template <class Lock>
bool tryLockWithin(Lock& lock, std::chrono::milliseconds wait) {
  return tryWithin([&lock] { return lock.try_lock(); }, wait);
}

}  // namespace System
