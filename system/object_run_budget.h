#pragma once
// The time budget that every script run for one object in one frame shares. A render worker
// opens one around an object's draw, and the text layout one around a text's script blocks:
// however many runs happen inside (a thousand blocks of one text, a script that applies a
// script filter that applies another), together they get one run's time, counted from the
// moment the outermost scope opened. Scopes nest: an inner one joins the outer one's budget.
// Thread-local: scopes of other threads are their own.
#include <chrono>
#include <optional>

namespace System {

class ObjectRunBudget {
 public:
  ObjectRunBudget();
  ~ObjectRunBudget();
  ObjectRunBudget(const ObjectRunBudget&) = delete;
  ObjectRunBudget& operator=(const ObjectRunBudget&) = delete;

  // When the outermost scope of this thread opened; none outside every scope.
  static std::optional<std::chrono::steady_clock::time_point> start();
};

}  // namespace System
