#pragma once
// The peak resident size of the test process, for tests that a decode refuses a picture
// before it is made: the peak is lowered to the present size, then read after the decode.
#include <fstream>
#include <string>

namespace TestSupport {

// The process's peak resident size ("VmHWM") in kilobytes, or -1.
inline long peakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Lowers the process's peak resident size to its present size.
inline void resetPeakResidentSize() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace TestSupport
