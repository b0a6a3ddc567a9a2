#pragma once
// Project code that holds the program's end: runs that the runs' guards do not stop, so that
// the render worker they run on does not end while the orderly shut-down waits for it. What
// the whole-program tests of the bound on the end open, headless and on the desktop.
#include <locale.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "project_code_project.h"

namespace AppTest {

// The status of a program whose end was forced (App::QuitBound::kForcedEndStatus).
inline constexpr int kForcedEndStatus = 1;

// One run that holds the end: its probe (named by a mark before it), the way its code comes
// to an engine, the environment the program needs for it to hold, and how the log names it.
struct EndHold {
  const char* name;
  HostProbe probe;
  ProjectCodeWay way;
  const char* environment;  // one "NAME=value" entry, or null
  const char* runLabel;     // as the forced end lists the runs in progress
  // The line the run logs once it holds; null: it holds from its start, after the mark.
  const char* holdsLine;
  // A hold that the runs' guards may come to stop: then the end is orderly, and only its
  // time is checked.
  bool guardsMayStopIt;
};

// The language whose collation makes one comparison of two long texts take long.
inline constexpr const char* kSlowCollation = "de_DE.UTF-8";

// An error handler that loops for ever runs with the budget's hook off: once the run's time
// is up (or a quit stops every run) the hook raises the error, and the handler runs in it.
// The run is named by the object the script control acts on, on the layer before its own.
inline const EndHold& errorHandlerHold() {
  static const EndHold hold{
      "error handler",
      {"endless error handler",
       {"xpcall(function() while true do end end, function() while true do end end)"}},
      ProjectCodeWay::ScriptControl,
      nullptr,
      "スクリプト制御 on layer 1 at frame 0",
      nullptr,
      true};
  return hold;
}

// Comparing two texts is one instruction of the Lua 5.1 engine, whatever their length: it
// collates them with the C library in the program's language. 96 MB of zero-width spaces,
// which the language's collation passes over one by one, take 20 seconds of a processor for
// one comparison here; the hook that stops a run looks only between instructions. The run
// says when its comparisons begin: a quit that comes while it makes its text stops it before
// the first one. Made in one call, the text and its copy fit the default memory bound.
inline const EndHold& longComparisonHold() {
  static constexpr const char* kComparing = "[SCRIPT] [value51] comparing\n";
  static const EndHold hold{
      "long comparison",
      {"long comparison",
       {R"(local s = string.rep('\226\128\139', 33554432) debug_print('comparing') )"
        "while true do local _ = s < s end"}},
      ProjectCodeWay::ParameterValue,
      "LC_ALL=de_DE.UTF-8",
      "value51 on layer 1 at frame 0",
      kComparing,
      false};
  return hold;
}

// Whether the machine has the language the long comparison needs.
inline bool hasSlowCollation() {
  locale_t locale = newlocale(LC_COLLATE_MASK, kSlowCollation, nullptr);
  if (!locale) return false;
  freelocale(locale);
  return true;
}

// The line that shows the run of `hold` holds.
inline std::string holdsLine(const EndHold& hold) {
  return hold.holdsLine ? hold.holdsLine : markLine(hold.probe.name);
}

// The project of one hold: a small blue square with the mark that names it, and its run.
inline std::string endHoldProject(const EndHold& hold) {
  ProbeProject project;
  project.markedRuns(hold.way, hold.probe);
  return project.text();
}

}  // namespace AppTest
