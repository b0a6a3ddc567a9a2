#pragma once
// The processes this program started, directly or through others (a command a script ran
// through the shell, and whatever that command started). The forced end of the program ends
// them with it: nobody else knows of them, and one left running would hold the files and
// pipes it was given long after the program is gone.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace System {

// What /proc/<pid>/stat tells of a process.
struct ProcessStat {
  char state = '?';  // 'Z' ended and not yet collected by its parent
  pid_t parent = 0;
  pid_t group = 0;
  uint64_t start = 0;  // clock ticks after the boot
};

// The stat of a running process; nothing when it cannot be read (no such process).
std::optional<ProcessStat> readProcessStat(pid_t pid);

// The descendants of this process that run now (children first), read from /proc.
std::vector<pid_t> descendantProcesses();

// Sends `signal` to each descendant, and to every process group such a descendant leads
// (a command that made a group of its own takes its group along). The program's own group
// is never signalled. Gives how many descendants there were. Never throws.
int signalDescendants(int signal) noexcept;

}  // namespace System
