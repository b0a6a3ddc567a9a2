/*
 * Keeps the hook in one atomic pointer, so callers take no lock.
 */
#include "system/hand_over.h"

#include <atomic>

namespace System {
namespace {
std::atomic<HandOverHook> installedHook{nullptr};
}

void setHandOverHook(HandOverHook hook) noexcept { installedHook.store(hook); }

void clearHandOverHook(HandOverHook hook) noexcept {
  installedHook.compare_exchange_strong(hook, nullptr);
}

void handOver(bool always) noexcept {
  // Loaded once, so a clear between test and call cannot make it null.
  if (HandOverHook hook = installedHook.load(std::memory_order_acquire)) hook(always);
}

}  // namespace System
