/*
 * Keeps, per thread, when the outermost budget scope opened, which cancel holds and how many runs
 * ended early, and answers from these whether work should stop. Scopes and sections change that
 * state as they open and close, so each must end on the thread that made it, in reverse order.
 * Nothing here interrupts a run: the work has to ask spent() or cancelled(). Only a Cancel, the
 * notice and the whole run's time are shared between threads, and those are atomic.
 */
#include "system/object_run_budget.h"

#include <algorithm>
#include <atomic>

#include "system/quit_deadline.h"

namespace System {
namespace {

struct OpenScopes {
  int depth = 0;
  std::chrono::steady_clock::time_point start;
  const ObjectRunBudget::Cancel* cancel = nullptr;
  int sections = 0;  // Cancellable sections open
};
thread_local OpenScopes openScopes;
thread_local uint64_t partsWithout = 0;
thread_local uint64_t runsShort = 0;
thread_local std::chrono::steady_clock::duration waitedForOthers{};
thread_local std::optional<std::chrono::milliseconds> runLimit;
// What the last of them said: the run that could not be made, and what held it.
thread_local std::string lastPartWithout;
std::atomic<ObjectRunBudget::RaiseNotice> raiseNotice{nullptr};
std::atomic<long long> wholeRunMilliseconds{5000};

}  // namespace

ObjectRunBudget::ObjectRunBudget() {
  // Only the step from depth 0 to 1 reads the clock: a scope opened 3 s into an outer one leaves
  // the start alone and so gets no fresh time.
  if (openScopes.depth++ == 0) openScopes.start = std::chrono::steady_clock::now();
}

ObjectRunBudget::~ObjectRunBudget() { --openScopes.depth; }

std::optional<std::chrono::steady_clock::time_point> ObjectRunBudget::start() {
  if (openScopes.depth == 0) return std::nullopt;
  return openScopes.start;
}

void ObjectRunBudget::setThreadLimit(std::optional<std::chrono::milliseconds> limit) {
  runLimit = limit;
}

std::optional<std::chrono::milliseconds> ObjectRunBudget::threadLimit() { return runLimit; }

// A run that could not be made counts through HeldElsewhere's constructor, so noting it with
// noteRunCutShort() as well would count it twice.
uint64_t ObjectRunBudget::runsCutShort() { return runsShort + partsWithout; }

void ObjectRunBudget::noteRunCutShort() { ++runsShort; }

std::chrono::steady_clock::duration ObjectRunBudget::waitedElsewhere() { return waitedForOthers; }

void ObjectRunBudget::noteWaitedElsewhere(std::chrono::steady_clock::duration waited) {
  waitedForOthers += waited;
}

void ObjectRunBudget::setWholeRun(std::chrono::milliseconds time) {
  wholeRunMilliseconds.store(time.count(), std::memory_order_relaxed);
}

std::chrono::milliseconds ObjectRunBudget::wholeRun() {
  return std::chrono::milliseconds(wholeRunMilliseconds.load(std::memory_order_relaxed));
}

bool ObjectRunBudget::spent(bool timed) {
  if (cancelled() || quitAsked()) return true;
  if (!timed || openScopes.depth == 0) return false;
  // The limit can only shorten the time: with a whole run of 5000 ms, a limit of 150 gives 150,
  // while one of 8000 or none gives 5000.
  const std::chrono::milliseconds time = std::min(wholeRun(), runLimit.value_or(wholeRun()));
  return std::chrono::steady_clock::now() >= openScopes.start + time;
}

void ObjectRunBudget::setRaiseNotice(RaiseNotice notice) { raiseNotice.store(notice); }

void ObjectRunBudget::Cancel::raise() {
  raised_.store(true, std::memory_order_relaxed);
  raiseAt(std::chrono::steady_clock::now());
}

void ObjectRunBudget::Cancel::raiseAt(std::chrono::steady_clock::time_point when) {
  const auto ticks = when.time_since_epoch().count();
  auto from = raisedFrom_.load(std::memory_order_relaxed);
  bool earlier = false;
  // A failed exchange reloads `from`, so the comparison is made anew. With 100 stored and 80
  // asked, another thread's 70 getting in first ends the loop with `earlier` false, and 70 stays.
  while (ticks < from &&
         !(earlier = raisedFrom_.compare_exchange_weak(from, ticks, std::memory_order_relaxed))) {
  }
  // A time set earlier already was told (and is looked at by then).
  if (!earlier) return;
  if (const RaiseNotice notice = raiseNotice.load()) notice();
}

bool ObjectRunBudget::Cancel::raised() const {
  if (raised_.load(std::memory_order_relaxed)) return true;
  const auto from = raisedFrom_.load(std::memory_order_relaxed);
  // The maximum stands for no time set; testing it first also spares the clock read.
  return from != std::chrono::steady_clock::time_point::max().time_since_epoch().count() &&
         std::chrono::steady_clock::now().time_since_epoch().count() >= from;
}

std::optional<std::chrono::steady_clock::time_point> ObjectRunBudget::Cancel::raiseTime() const {
  using Clock = std::chrono::steady_clock;
  const auto from = raisedFrom_.load(std::memory_order_relaxed);
  if (from == Clock::time_point::max().time_since_epoch().count()) return std::nullopt;
  return Clock::time_point(Clock::duration(from));
}

std::optional<std::chrono::steady_clock::time_point> ObjectRunBudget::Cancel::raisedSince() const {
  if (!raised()) return std::nullopt;
  return raiseTime();
}

ObjectRunBudget::Cancellable::Cancellable(const Cancel* cancel) : saved_(openScopes.cancel) {
  // A null cancel replaces the outer one too, so an inner section can shield its work from the
  // outer cancel.
  openScopes.cancel = cancel;
  ++openScopes.sections;
}

ObjectRunBudget::Cancellable::~Cancellable() {
  openScopes.cancel = saved_;
  --openScopes.sections;
}

const ObjectRunBudget::Cancel* ObjectRunBudget::cancel() { return openScopes.cancel; }

bool ObjectRunBudget::cancelled() { return openScopes.cancel && openScopes.cancel->raised(); }

ObjectRunBudget::HeldElsewhere::HeldElsewhere(const std::string& text) : Exception(text) {
  ++partsWithout;
  lastPartWithout = text;
}

bool ObjectRunBudget::failsWhole() {
  // The section count is needed because a null cancel alone could mean either no section (false)
  // or a section without a cancel (true).
  return openScopes.sections > 0 &&
         (!openScopes.cancel || openScopes.cancel->kind() == Cancel::Kind::GivenUpWhole);
}

uint64_t ObjectRunBudget::partsWentWithout() { return partsWithout; }

const std::string& ObjectRunBudget::lastPartWentWithout() { return lastPartWithout; }

}  // namespace System
