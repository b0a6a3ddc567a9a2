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

// Expects the program's peak resident size to have risen no more than a run's bound and the
// margin above `beforeKb` (its resident size when the peak was set aside); `when` says at
// what point, for the message. Nothing to expect once the program has ended.
// `uncountedMb` is what the run's own work may add that the program knows it does not count
// (the graphics driver's copies of the images a run holds).
inline void expectPeakWithinTheRunBound(const RunningProgram& program, long beforeKb,
                                        const std::string& when, long uncountedMb = 0) {
  const long peak = program.statusKilobytes("VmHWM");
  if (peak < 0) return;
  EXPECT_LT((peak - beforeKb) >> 10, kRunBoundMb + kPeakMarginMb + uncountedMb)
      << "MB the program's peak rose above what it held before the runs, " << when << " ("
      << (beforeKb >> 10) << " MB before, " << (peak >> 10) << " MB at the peak)";
}

}  // namespace AppTest
