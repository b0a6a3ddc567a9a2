#pragma once
// What a crash keeps of the user's work. A crash (a fault in a library, the graphics driver
// or an installed script's foreign-function call, an abort on any thread, a fault signal sent
// by another process) runs no code of the program's end: the only work it can keep is work
// that was ready to be written before it came. The edit model hands over the project's saved
// form a moment after its edits (edit/crash_copy.h), already in memory, with the path of the
// recovery backup it goes to; a fault handler writes those bytes there with async-signal-safe
// calls only (no allocation, no lock), marks the backup for the next start's offer, says on
// standard error where it went, and then lets the crash go on as it would have (the handler
// that was there before, or the default action: the status still says the program crashed).
//
// The handler never says more was kept than was: it counts the edits begun and knows how many
// of them the copy holds. Edits the copy does not hold (made after it, or before any copy was
// ready) are named on standard error with the time the copy stood at, and where the last
// automatic backup is.
//
// A second fault while the copy is written (the handler's own, or one on another thread) never
// loops: on the writing thread it goes straight on to the earlier handler; another thread waits
// while the writing one is still writing (bounded), and the process ends. The end's fence
// (system/end_fence.h) is raised later and goes on to this handler for the ending thread's own
// fault.
#include <cstdint>
#include <ctime>
#include <string>

namespace System::CrashKeep {

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, and an alternate
// stack for the calling thread. Once per process; a later call only gives the calling thread
// its alternate stack. Not async-signal-safe.
void install();
// Gives the calling thread an alternate stack (once), where a fault of its stack run out is
// taken: every long-lived thread of the program calls it as it starts. The stack stays
// mapped for the life of the process; a thread that ends gives it back for the next one.
void installThreadStack() noexcept;

// An edit began (the edit lock is held): the work holds an edit no copy holds yet.
void editBegun() noexcept;
// The edits begun so far, and the saves and drops so far.
uint64_t editsBegun() noexcept;
uint64_t drops() noexcept;

// What a copy holds: the edits begun when it was read (under the edit lock), the drops when
// it was asked for, and the time it was read.
struct Held {
  uint64_t edits = 0;
  uint64_t drops = 0;
  std::time_t at = 0;
};
// What a copy read now holds (call it where no edit can run: under the edit lock).
Held heldNow() noexcept;

// Hands over the saved form of the work and where a crash writes it (a recovery backup's
// path; its folder must exist). Replaces what was handed over before, unless a save or a drop
// came since the copy was asked for (then the copy is stale and nothing changes). One thread
// at a time hands over (the edit model's one preparing thread); a crash meanwhile writes the
// last whole copy. Allocates; never throws (a copy that cannot be made leaves the earlier
// one). Gives whether the copy was taken.
bool prepare(std::string bytes, std::string path, Held held) noexcept;
// Nothing unsaved is left (saved, or kept by the end): a crash writes nothing, and the memory
// of the copies is given back.
void drop() noexcept;
// Whether a copy is ready to be written.
bool prepared() noexcept;

// The folder a crash names when it could keep no copy of the unsaved edits (the automatic
// backups' folder), and whether no folder could be had for the copy (said then as well).
void setBackupFolder(const std::string& folder) noexcept;
void setNoPlace(bool none) noexcept;

// For the tests: what the handler does, called as from a fault of `signal`, without the
// fault's end. Gives whether a copy was written.
bool writeForTest(int signal) noexcept;

}  // namespace System::CrashKeep
