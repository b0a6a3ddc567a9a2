#pragma once
// What the whole-program tests of a project's code share: the memory bound they set for a
// run and the margin of the program's peak above it, the sanitizer's small quarantine for
// the program under test, counting log lines, and an SVG figure that takes long to draw.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "running_program.h"

namespace AppTest {

// The memory bound of a run of a project's code, set in the data home, and how far above
// what the program held before the runs its peak may rise besides one run's bound. A state
// grows its largest block by copying it into a new one, so for a moment the old block, half
// the new one, lives beside it (up to 128 MB; the bound counts the new one only). In the
// sanitized build each block also carries guard bytes and an eighth of its size again as
// shadow memory (48 MB for a few large blocks; for a state of many small ones, a quarter of
// the bound in all), and freed blocks wait in a quarantine, kept to 16 MB (smallQuarantine).
// What the bound exists to stop, a copy or a table made outside it, takes gigabytes.
constexpr long kRunBoundMb = 256;
constexpr long kPeakMarginMb = 128 + 48 + 16;

// The sanitizer holds freed blocks back from reuse (256 MB of them by default) to catch late
// uses; they would count as the program's own memory. The program under test gets a small
// hold, so that its peak shows what it keeps itself. A build without the sanitizer ignores it.
inline std::string smallQuarantine() {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::string options = inherited ? inherited : "";
  if (!options.empty()) options += ':';
  return "ASAN_OPTIONS=" + options + "quarantine_size_mb=16";
}

// An SVG figure that takes long to draw: a wide mitred stroke over a zigzag of `edges` short
// edges, each edge's stroke a quad across the whole figure. librsvg drew 100 000 of them at
// 1000 pixels for 70 s in one call (the weighing of a script's figures once missed it; a
// figure object refuses it as too costly), 60 000 for about 30 s (weighed at 41 s: a figure
// object draws it).
inline void writeWideStroke(const std::filesystem::path& file, int edges = 100000) {
  std::string points;
  char pair[48];
  for (int i = 0; i < edges; ++i) {
    std::snprintf(pair, sizeof pair, "%d,%.1f ", 400 + i % 200,
                  400 + (i / 200) * 0.5 + (i % 2 ? 3 : 0));
    points += pair;
  }
  std::ofstream(file, std::ios::binary)
      << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1000 1000'><polyline points='"
      << points << "' fill='none' stroke='#fff' stroke-width='500' stroke-linejoin='miter'/></svg>";
}

// Lines of a text that hold `what`.
inline int linesWith(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// The parts of the program's resident size now, in KB: the pages of its own memory (its
// heap, its threads' stacks, what the graphics driver allocates within it), of the files it
// maps (its libraries' code and data, the graphics driver's compiler among them, faulted in
// as first used) and of shared memory. -1 each where unknown.
struct ResidentParts {
  long ownKb = -1;
  long filesKb = -1;
  long sharedKb = -1;
};
inline ResidentParts residentParts(const RunningProgram& program) {
  return {program.statusKilobytes("RssAnon"), program.statusKilobytes("RssFile"),
          program.statusKilobytes("RssShmem")};
}
inline std::string describe(const ResidentParts& parts) {
  return std::to_string(parts.ownKb >> 10) + " MB own, " + std::to_string(parts.filesKb >> 10) +
         " MB of files, " + std::to_string(parts.sharedKb >> 10) + " MB shared";
}

// How far the peak of the program's own memory rose above `before` (its parts when the peak
// was set aside), in MB: its peak resident size less the pages of files and shared memory it
// maps now, against its own pages then. The pages of files are its libraries' code, faulted
// in as each part is first used (1 to 6 MB during a row of filters), whatever the run did,
// and more of them where other programs keep the same libraries read: the whole peak once
// failed a margin by 1 MB. Those faulted in after the peak make the figure lower by as
// much, a few MB at most; a copy or a table made outside a run's bound adds its whole size.
inline long ownPeakRiseMb(const RunningProgram& program, const ResidentParts& before) {
  const long peak = program.statusKilobytes("VmHWM");
  const ResidentParts now = residentParts(program);
  if (peak < 0 || now.filesKb < 0 || now.sharedKb < 0 || before.ownKb < 0) return -1;
  return (peak - now.filesKb - now.sharedKb - before.ownKb) >> 10;
}

// Expects the peak of the program's own memory to have risen no more than a run's bound and
// the margin above what it held when the peak was set aside (`before`); `when` says at what
// point, for the message. Nothing to expect once the program has ended.
// `uncountedMb` is what the run's own work may add that the program knows it does not count
// (the graphics driver's copies of the images a run holds).
inline void expectPeakWithinTheRunBound(const RunningProgram& program, const ResidentParts& before,
                                        const std::string& when, long uncountedMb = 0) {
  const long rise = ownPeakRiseMb(program, before);
  if (rise < 0) return;
  EXPECT_LT(rise, kRunBoundMb + kPeakMarginMb + uncountedMb)
      << "MB the peak of the program's own memory rose above what it held before the runs, "
      << when << " (before: " << describe(before) << "; now: " << describe(residentParts(program))
      << "; " << (program.statusKilobytes("VmHWM") >> 10) << " MB at the peak)";
}

}  // namespace AppTest
