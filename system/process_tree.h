#pragma once
// The processes this program started, directly or through others (a command a script ran
// through the shell, and whatever that command started). The forced end of the program ends
// them with it: nobody else knows of them, and one left running would hold the files and
// pipes it was given long after the program is gone.
#include <sys/types.h>

#include <vector>

namespace System {

// The descendants of this process that run now (children first), read from /proc.
std::vector<pid_t> descendantProcesses();

// Sends `signal` to each descendant, and to every process group such a descendant leads
// (a command that made a group of its own takes its group along). The program's own group
// is never signalled. Gives how many descendants there were. Never throws.
int signalDescendants(int signal) noexcept;

}  // namespace System
