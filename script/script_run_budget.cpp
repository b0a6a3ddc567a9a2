// The runs' budgets: the time and memory of each run from its start to its end, the hook that
// looks at its clock, what the host keeps and holds for it, and the meter of its device work.
#include <locale.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "media/avi/avi_file_input.h"
#include "media/ffmpeg/media_file_reader.h"
#include "script/script_run_state.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/page_block.h"

namespace Plugin {

namespace Runs {

std::atomic<bool> runsStopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "stopAllRuns runs in a signal handler");
thread_local constinit RunDeadline currentDeadline;

}  // namespace Runs

using Runs::currentDeadline;
using Runs::forceHook;
using Runs::runsStopped;

namespace {

// The number of the last run begun (Watched::serial).
std::atomic<uint64_t> runSerials{0};

// The device work a run leaves queued between two hand-overs: about 32 megapixels (tens of
// milliseconds of a software rasteriser), or 16 MB that the driver holds for it.
constexpr uint64_t kHandOverPixels = Media::DeviceWork::kPiecePixels;
constexpr uint64_t kHandOverBytes = uint64_t{16} << 20;

// Lets go of `bytes` that the host kept for the run of this thread.
void letGo(uint64_t bytes) {
  if (ScriptMemory* memory = currentDeadline.memory) {
    memory->kept -= static_cast<std::size_t>(std::min<uint64_t>(memory->kept, bytes));
    memory->recount();
  }
}

// What the run's heap and what the host keeps for it leave of its memory bound (the pages the
// heap holds for blocks to come among what it holds, no more than it keeps as a run ends).
std::size_t roomLeft(ScriptMemory& memory) {
  memory.giveBackIdle(ScriptMemory::kIdleKept);
  return memory.limit - std::min(memory.limit, memory.held());
}

constexpr int kCheckEvery = 4096;  // instructions between two looks at the clock

void budgetHook(lua_State* state, lua_Debug*);

}  // namespace

// Makes the hook of `state` fire at every instruction: once the run's time is up, each
// instruction then fails until the error reaches the run.
void Runs::forceHook(const LuaFunctions& lua, lua_State* state) {
  lua.lua_sethook(state, budgetHook, LUA_MASKCOUNT, 1);
}

namespace {

// Called by the library every kCheckEvery instructions. No C++ object lives in this frame:
// the error leaves it by a long jump. Once the time is up (or the memory bound was met) it
// fires at every instruction, so a script that catches the error in pcall is stopped again
// at its next instruction outside the protected call, until the error reaches the run.
void budgetHook(lua_State* state, lua_Debug*) {
  const LuaFunctions* lua = currentDeadline.lua;
  if (!lua) return;
  const bool outOfMemory = currentDeadline.memory && currentDeadline.memory->exceeded;
  if (!outOfMemory && !ScriptRunBudget::expired()) return;
  forceHook(*lua, state);
  lua->luaL_error(state, "%s", outOfMemory ? kMemoryExceeded : ScriptRunBudget::kExceeded);
}

// The locale runs use: the program's own, with the C locale's collation, which compares
// texts by their bytes (the order of their characters' code points in UTF-8), as LuaJIT
// does, in time proportional to their length, and its numbers, written and read with a
// decimal point on every desktop (Lua 5.1 converts through the C library). Made once, from
// the locale the program set at its start.
locale_t byteOrderLocale() {
  static const locale_t locale = [] {
    const locale_t base = duplocale(LC_GLOBAL_LOCALE);
    const locale_t made =
        base ? newlocale(LC_COLLATE_MASK | LC_NUMERIC_MASK, "C", base) : nullptr;
    if (made) return made;
    if (base) freelocale(base);
    System::Log::warn("Plugin::ScriptRunBudget", "no locale of byte order: runs compare by the "
                      "program's locale");
    return static_cast<locale_t>(nullptr);
  }();
  return locale;
}

// A movie's reader of a run's own whose pictures take less than this stays open after the
// run, for the next run to read on from where it stands (a script that loads the movie's
// frame at each frame of the playback would otherwise open it and decode from a key frame
// every time): a 1080p stream's reader holds about 10 MB, a 4000 x 4000 one's 50 MB.
constexpr int64_t kKeptRoomReaderBytes = int64_t{32} << 20;
// Of those, no more than this many (the most recently read) stay open: each object of a
// project may name another movie, and a reader holds its decoder's tables and frames too.
constexpr std::size_t kKeptRoomReaders = 2;

}  // namespace

ScriptRunBudget::ScriptRunBudget(const LuaFunctions& lua, lua_State* state, ScriptMemory* memory,
                                 const std::string* name)
    : lua_(lua),
      state_(state),
      savedDeadline_(currentDeadline.at),
      savedFunctions_(currentDeadline.lua),
      savedMemory_(currentDeadline.memory),
      savedWatched_(currentDeadline.watched),
      savedBudget_(currentDeadline.budget),
      causedRecords_(name) {
  // What the driver still holds of the large pictures let go since the last run goes back
  // before this one starts counting.
  if (!savedBudget_) Media::DeviceWork::letGoOfReleasedPictures();
  // A run inside another one (a script that applies a script filter) and the runs of one
  // object's scope take no more than what is left of the outer budget: nesting or repeating
  // runs never adds time.
  // A thread that must not wait long (the window's) gives its runs less.
  const auto now = std::chrono::steady_clock::now();
  const auto runLimit = std::min(limit(), System::ObjectRunBudget::threadLimit().value_or(limit()));
  auto deadline = std::min(now + runLimit, savedDeadline_);
  if (const auto objectStart = System::ObjectRunBudget::start())
    deadline = std::min(deadline, *objectStart + runLimit);
  currentDeadline.at = deadline;
  currentDeadline.lua = &lua;
  savedLocale_ = uselocale(byteOrderLocale());
  currentDeadline.memory = memory;
  if (memory) {
    memory->exceeded = false;
    memory->kept = 0;
    memory->recount();
  }
  lua.lua_sethook(state, budgetHook, LUA_MASKCOUNT, kCheckEvery);
  watched_.lua = &lua;
  watched_.state = state;
  watched_.deadline = currentDeadline.at;
  watched_.name = name;
  watched_.cancel = System::ObjectRunBudget::cancel();
  watched_.thread = pthread_self();
  watched_.interruptible = !memory || !memory->confined;
  watched_.memory = memory;
  watched_.serial = runSerials.fetch_add(1, std::memory_order_relaxed) + 1;
  currentDeadline.watched = &watched_;
  currentDeadline.budget = this;
  Runs::watchRun(&watched_);
}

ScriptRunBudget::~ScriptRunBudget() {
  Runs::unwatchRun(&watched_);
  // The forcing signal's handler looks at the outer run from here on: once the hook is off,
  // nothing turns it on again for this one.
  currentDeadline.watched = savedWatched_;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (watched_.forced) Runs::unblockRunSignals();
  // A run ended by its budget (its time, its work given up, the quit; found by the watchdog
  // or by a look at the clock before it) takes the commands it started and noted along: a
  // file of theirs left to the collector would wait for them in whichever run closes it.
  // Only this thread changes the state's list.
  if (watched_.memory && (watched_.forced || expired()))
    for (const NotedCommand& command : watched_.memory->commands)
      if (command.run == watched_.serial) killCommand(command.pid, command.pidfd);
  lua_.lua_sethook(state_, nullptr, 0, 0);
  if (ScriptMemory* memory = currentDeadline.memory) {
    memory->kept = 0;
    memory->recount();
    // What the run's blocks let go goes back to the system, beyond a little for the next run.
    if (savedMemory_ != memory) memory->giveBackIdle(ScriptMemory::kIdleKept);
  }
  uselocale(static_cast<locale_t>(savedLocale_));
  currentDeadline.at = savedDeadline_;
  currentDeadline.lua = savedFunctions_;
  currentDeadline.memory = savedMemory_;
  currentDeadline.budget = savedBudget_;
  // An outer run already past its end (its signal may have found this run innermost) stops
  // at its next instruction too.
  if (savedWatched_ && savedWatched_->timeUp.load(std::memory_order_relaxed)) {
    forceHook(*savedWatched_->lua, savedWatched_->state);
    savedWatched_->hookForced.store(true, std::memory_order_relaxed);
  }
  if (savedBudget_) savedBudget_->deviceMeter_.takeOver(deviceMeter_);
  if (roomReads_) {
    if (savedBudget_) {
      savedBudget_->roomReads_ = true;
    } else {
      // The AVI reader's decoders read for every caller: what a run made them hold goes.
      const bool released = Plugin::AviFileInput::releaseRoomDecoders();
      if (Plugin::MediaFileReader::closeRoomReaders(kKeptRoomReaderBytes, kKeptRoomReaders) ||
          released)
        System::trimHeap(System::HeapTop::GiveBack);
    }
  }
}

ScriptRunBudget::HostSection::HostSection() : memory_(currentDeadline.memory) {
  if (!memory_) return;
  saved_ = memory_->enforced;
  memory_->enforced = false;
  // The textures the work makes, together while they live, fit in what the run's heap and
  // the images it holds leave.
  textures_.emplace(roomLeft(*memory_));
}

ScriptRunBudget::HostSection::~HostSection() {
  if (memory_) memory_->enforced = saved_;
}

bool ScriptRunBudget::expired() {
  if (!currentDeadline.lua) return false;
  return runsStopped.load(std::memory_order_relaxed) || System::ObjectRunBudget::cancelled() ||
         std::chrono::steady_clock::now() >= currentDeadline.at;
}

void ScriptRunBudget::noteChildProcess(pid_t pid, int pidfd) {
  if (currentDeadline.budget && currentDeadline.memory) {
    // The watchdog reads the list under its lock; the vector grows here.
    try {
      Runs::noteRunCommand(*currentDeadline.memory, {pid, pidfd, currentDeadline.watched->serial});
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  ::close(pidfd);
}

void ScriptRunBudget::noteRoomReads() {
  if (currentDeadline.budget) currentDeadline.budget->roomReads_ = true;
}

ScriptRunBudget::Printed ScriptRunBudget::notePrinted(std::size_t bytes) {
  ScriptRunBudget* outermost = currentDeadline.budget;
  if (!outermost) return Printed::Fits;
  while (outermost->savedBudget_) outermost = outermost->savedBudget_;
  std::size_t& printed = outermost->printed_;
  const std::size_t most = kMostPrinted;
  const std::size_t before = printed;
  if (before > most) return Printed::Dropped;
  if (bytes <= most - before) {
    printed = before + bytes;
    return Printed::Fits;
  }
  printed = most + 1;
  return Printed::Full;
}

bool ScriptRunBudget::keep(std::size_t bytes) {
  ScriptMemory* memory = currentDeadline.memory;
  if (!memory) return true;
  if (!memory->fits(bytes)) {
    memory->exceeded = true;
    return false;
  }
  memory->kept += bytes;
  memory->recount();
  return true;
}

bool ScriptRunBudget::hold(std::string_view key, std::size_t bytes) {
  ScriptRunBudget* budget = currentDeadline.budget;
  if (!budget || !currentDeadline.memory) return true;
  auto entry = budget->held_.find(key);
  if (entry != budget->held_.end()) {
    if (entry->second == bytes) return true;
    letGo(entry->second);
    entry->second = 0;
  }
  if (bytes > 0 && budget->deviceMeter_.makeRoom(bytes) && keep(bytes)) {
    if (entry == budget->held_.end()) entry = budget->held_.emplace(std::string(key), 0).first;
    entry->second = bytes;
  }
  // The textures the rest of the host's work makes fit in what is left now.
  Media::TextureBound::reset(roomLeft(*currentDeadline.memory));
  return bytes == 0 || (entry != budget->held_.end() && entry->second == bytes);
}

bool ScriptRunBudget::DeviceMeter::admit(const Media::DeviceWork::Piece& piece) {
  if (refusal) return false;
  const uint64_t held = Media::DeviceWork::heldBytes(piece);
  const bool full = pixels_ + piece.pixels > kHandOverPixels || bytes_ + held > kHandOverBytes;
  if (full && (pixels_ > 0 || bytes_ > 0) && !handOver()) return refuse(kExceeded);
  ScriptMemory* memory = currentDeadline.memory;
  if (memory && !memory->fits(held) && (bytes_ > 0 || previousBytes_ > 0) && !drain())
    return refuse(kExceeded);
  if (!keep(held)) return refuse(kMemoryExceeded);
  pixels_ += piece.pixels;
  bytes_ += held;
  return true;
}

bool ScriptRunBudget::makeRoom(std::size_t bytes) {
  ScriptRunBudget* budget = currentDeadline.budget;
  return !budget || budget->deviceMeter_.makeRoom(bytes);
}

bool ScriptRunBudget::DeviceMeter::makeRoom(std::size_t bytes) {
  ScriptMemory* memory = currentDeadline.memory;
  if (!memory || memory->fits(bytes) || (bytes_ == 0 && previousBytes_ == 0)) return true;
  if (!drain()) return false;
  // The textures of the rest of the host's work fit in the room the queue gave back.
  Media::TextureBound::reset(roomLeft(*memory));
  return true;
}

bool ScriptRunBudget::DeviceMeter::stopped() {
  if (!refusal && expired()) refusal = kExceeded;
  return refusal != nullptr;
}

void ScriptRunBudget::DeviceMeter::settle() {
  if (!refusal && !drain()) refusal = kExceeded;
}

bool ScriptRunBudget::DeviceMeter::handOver() {
  // A driver that draws on the calling thread (a software rasteriser without threads of its
  // own) does the work here, and has it done before the wait: the clock is looked at after
  // both.
  Media::DeviceWork::Ticket ticket = Media::DeviceWork::handOver();
  if (!Media::DeviceWork::wait(previous_, &ScriptRunBudget::expired) || expired()) return false;
  letGo(previousBytes_);
  previous_ = std::move(ticket);
  previousPixels_ = std::exchange(pixels_, 0);
  previousBytes_ = std::exchange(bytes_, 0);
  return true;
}

bool ScriptRunBudget::DeviceMeter::drain() {
  if (!handOver() || !Media::DeviceWork::wait(previous_, &ScriptRunBudget::expired)) return false;
  letGo(std::exchange(previousBytes_, 0));
  previousPixels_ = 0;
  return true;
}

bool ScriptRunBudget::DeviceMeter::refuse(const char* error) {
  refusal = error;
  return false;
}

void ScriptRunBudget::DeviceMeter::takeOver(const DeviceMeter& inner) {
  const uint64_t bytes = inner.previousBytes_ + inner.bytes_;
  // Counted with this run's memory (whose state may be another).
  if (bytes > 0 && !keep(bytes) && !refusal) refusal = kMemoryExceeded;
  pixels_ += inner.previousPixels_ + inner.pixels_;
  bytes_ += bytes;
}

lua_State* ScriptRunBudget::switchThread(lua_State* thread) {
  Watched* watched = currentDeadline.watched;
  if (!watched || !thread) return nullptr;
  return Runs::switchWatchedThread(watched, thread);
}

void ScriptRunBudget::lookAtEveryInstruction(lua_State* state) {
  if (const LuaFunctions* lua = currentDeadline.lua) forceHook(*lua, state);
}

const char* ScriptRunBudget::spent() {
  if (currentDeadline.memory && currentDeadline.memory->exceeded) return kMemoryExceeded;
  const Watched* watched = currentDeadline.watched;
  if (watched && (watched->timeUp.load(std::memory_order_relaxed) ||
                  runsStopped.load(std::memory_order_relaxed) ||
                  (watched->cancel && watched->cancel->raised())))
    return kExceeded;
  return nullptr;
}

void ScriptRunBudget::stopAllRuns() { runsStopped.store(true); }

void ScriptRunBudget::allowRuns() { runsStopped.store(false); }

bool ScriptRunBudget::stopping() { return runsStopped.load(std::memory_order_relaxed); }

std::chrono::steady_clock::time_point ScriptRunBudget::deadline() { return currentDeadline.at; }

std::optional<std::vector<std::string>> ScriptRunBudget::runsInProgress(
    std::chrono::milliseconds wait) {
  return Runs::watchedRunNames(wait);
}

// The object's work outside the runs (a text's layout) shares the runs' whole time.
std::chrono::milliseconds ScriptRunBudget::limit() { return System::ObjectRunBudget::wholeRun(); }

void ScriptRunBudget::setLimit(std::chrono::milliseconds limit) {
  System::ObjectRunBudget::setWholeRun(limit);
}

}  // namespace Plugin
