#include <chrono>

#include "script/script_confinement.h"

namespace {

// A run's time is counted on the wall clock, and what a script asks of the host (a shader
// to compile, a text to lay out, a picture drawn by the software renderer) takes many
// times longer in a sanitized build on a machine busy with other test programs. So the
// runs of these tests get a budget no such slowness reaches, and a test about the budget
// itself sets a short one of its own (RunBudgetOf) and measures against that.
[[maybe_unused]] const bool kGenerousBudget =
    (Plugin::ScriptRunBudget::setLimit(std::chrono::minutes(2)), true);

}  // namespace
