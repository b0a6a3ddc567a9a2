// The memory of the Lua states: the allocator that lays each state's blocks in its heap (or the
// C library's) and counts them against the state's bound, and the bounds themselves.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include "script/script_confinement.h"
#include "system/log.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"

namespace Plugin {

namespace {

std::atomic<std::size_t> projectMemoryLimit{ScriptLimits::kDefaultProjectMegabytes << 20};
std::atomic<std::size_t> installedMemoryLimit{ScriptLimits::kDefaultInstalledMegabytes << 20};

// What a block of the C library's heap takes from the system: what it holds, rounded up to
// the heap's alignment, and the word of size before it. A state of millions of small
// objects (tables of 64 bytes, each a block of 80) counted by what it asked for took a
// quarter more than its bound.
std::size_t heapCost(void* block) noexcept {
  return block ? malloc_usable_size(block) + sizeof(std::size_t) : 0;
}

// The same for a block of `size` before it is made: the heap's smallest block is 32 bytes,
// each aligned to 16 with its size word; one it maps by itself (large ones) takes whole
// pages.
std::size_t heapCostOf(std::size_t size) noexcept {
  constexpr std::size_t kWord = sizeof(std::size_t);
  constexpr std::size_t kMapped = std::size_t{128} << 10;
  if (size > (std::size_t{1} << 62)) return size;
  if (size >= kMapped) return (size + 2 * kWord + 4095) & ~std::size_t{4095};
  return std::max<std::size_t>((size + kWord + 15) & ~std::size_t{15}, 4 * kWord);
}

// Without a heap of its own, a state's blocks come from the C library's.
void* allocateShared(ScriptMemory* memory, void* block, std::size_t newSize) {
  // Counted by what the blocks take from the heap, not by what the state asked for.
  const std::size_t oldCost = heapCost(block);
  if (newSize == 0) {
    std::free(block);
    memory->used -= std::min(oldCost, memory->used);
    memory->recount();
    return nullptr;
  }
  const std::size_t newCost = heapCostOf(newSize);
  if (newCost > oldCost && memory->enforced &&
      (memory->exceeded || memory->held() - oldCost + newCost > memory->limit)) {
    // Refused blocks stay refused for the rest of the run: a script that catches the error
    // cannot go on allocating past its bound a little at a time.
    memory->exceeded = true;
    return nullptr;
  }
  void* grown = std::realloc(block, newSize);
  if (!grown) return nullptr;
  memory->used = memory->used - std::min(oldCost, memory->used) + heapCost(grown);
  memory->recount();
  return grown;
}

void* allocateInHeap(ScriptMemory* memory, void* block, std::size_t newSize) {
  ScriptHeap& heap = *memory->heap;
  // While the bound applies, the heap holds no more than it leaves beside what is kept; once
  // a block was refused, it grows no more for the rest of the run (a script that catches the
  // error cannot go on a little at a time), and only blocks that fit what it holds are made.
  std::size_t most = SIZE_MAX;
  if (memory->enforced)
    most = memory->exceeded
               ? heap.held()
               : memory->limit - std::min(memory->limit, memory->kept + memory->others());
  void* grown = heap.resize(block, newSize, most);
  if (!grown && memory->enforced) memory->exceeded = true;
  memory->used = heap.held();
  memory->recount();
  return grown;
}

}  // namespace

void* allocateScriptMemory(void* user, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* memory = static_cast<ScriptMemory*>(user);
  if (!block) oldSize = 0;
  if (newSize > oldSize && memory->enforced &&
      newSize - oldSize > memory->askedLimit - std::min(memory->askedLimit, memory->asked)) {
    memory->exceeded = true;
    return nullptr;
  }
  void* made = nullptr;
  if (!memory->heap) {
    made = allocateShared(memory, block, newSize);
  } else if (newSize == 0) {
    memory->heap->release(block);
    memory->used = memory->heap->held();
    memory->recount();
  } else {
    made = allocateInHeap(memory, block, newSize);
  }
  if (made || newSize == 0) memory->asked = memory->asked - std::min(oldSize, memory->asked) + newSize;
  return made;
}

std::size_t ScriptLimits::projectMemory() { return projectMemoryLimit.load(); }

std::size_t ScriptLimits::installedMemory() { return installedMemoryLimit.load(); }

void ScriptLimits::setMemory(std::size_t project, std::size_t installed) {
  projectMemoryLimit.store(project);
  installedMemoryLimit.store(installed);
}

void readScriptLimits() {
  const Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings) return;
  const auto megabytes = [&](const char* key, std::size_t fallback) -> std::size_t {
    const auto& value = settings->system.store.findValue(settings->system.config.name(), key);
    int number = 0;
    try {
      number = value.toInt(static_cast<int>(fallback));
    } catch (const std::exception&) {
      number = 0;
    }
    // A bound under 16 MB would refuse even an ordinary script; a wrong value falls back.
    if (number < 16 || number > (1 << 20)) {
      System::Log::warn("Plugin::readScriptLimits", "invalid %s, %zu MB used", key, fallback);
      return fallback << 20;
    }
    return static_cast<std::size_t>(number) << 20;
  };
  ScriptLimits::setMemory(
      megabytes(Setting::Keys::Config::ScriptMemoryLimit, ScriptLimits::kDefaultProjectMegabytes),
      megabytes(Setting::Keys::Config::InstalledScriptMemoryLimit,
                ScriptLimits::kDefaultInstalledMegabytes));
}

void ScriptMemory::giveBackIdle(std::size_t keep) {
  if (!heap) return;
  heap->trim(keep);
  used = heap->held();
  recount();
}

namespace {

// The sum the states of the newest project's code share (ScriptMemory::shareProjectBound).
struct ProjectCodeSum {
  std::mutex mutex;
  uint64_t project = 0;
  std::weak_ptr<std::atomic<std::size_t>> held;
};

ProjectCodeSum& projectCodeSum() {
  static ProjectCodeSum sum;
  return sum;
}

}  // namespace

void ScriptMemory::shareProjectBound(uint64_t project) {
  leaveSharedBound();
  ProjectCodeSum& sum = projectCodeSum();
  std::shared_ptr<std::atomic<std::size_t>> held;
  {
    const std::lock_guard lock(sum.mutex);
    if (project == sum.project) held = sum.held.lock();
    if (!held) {
      held = std::make_shared<std::atomic<std::size_t>>(0);
      // A state made for an earlier project than the newest (its number read before the
      // project changed) counts on its own: it is made anew at its next use.
      if (project >= sum.project) {
        sum.project = project;
        sum.held = held;
      }
    }
  }
  shared = std::move(held);
  recount();
}

void ScriptMemory::leaveSharedBound() {
  if (!shared) return;
  shared->fetch_sub(sharedPart, std::memory_order_relaxed);
  shared.reset();
  sharedPart = 0;
}

ScriptMemory::~ScriptMemory() {
  leaveSharedBound();
  // No run of the state goes on: the watchdog no longer looks at the list.
  for (const NotedCommand& command : commands) ::close(command.pidfd);
}

}  // namespace Plugin
