#pragma once
// What a crash keeps of the user's work. A crash (a fault in a library, the graphics driver
// or an installed script's foreign-function call, an abort on any thread, a fault signal sent
// by another process) runs no code of the program's end: the only work it can keep is work
// that was ready to be written before it came. The edit model hands over the project's saved
// form after its edits (edit/crash_copy.h), already in memory, with the path of the recovery
// backup it goes to; a fault handler writes those bytes there with async-signal-safe calls
// only (no allocation, no lock), marks the backup for the next start's offer, says on standard
// error where it went, and then lets the crash go on as it would have (the handler that was
// there before, or the default action: the status still says the program crashed).
//
// A second fault while the copy is written (the handler's own, or one on another thread) never
// loops: on the writing thread it goes straight on to the earlier handler; another thread waits
// for the writing one, which ends the process. The end's fence (system/end_fence.h) is raised
// later and goes on to this handler for the ending thread's own fault.
#include <string>

namespace System::CrashKeep {

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, and an alternate
// stack for the calling thread (a fault of a stack run out is taken there). Once per process;
// a later call only gives the calling thread its alternate stack. Not async-signal-safe.
void install();

// Hands over the saved form of the work and where a crash writes it (a recovery backup's
// path; its folder must exist). Replaces what was handed over before. One thread at a time
// hands over (the edit model's one preparing thread); a crash meanwhile writes the last whole
// copy. Allocates; never throws (a copy that cannot be made leaves the earlier one).
void prepare(std::string bytes, std::string path) noexcept;
// Nothing unsaved is left (saved, or kept by the end): a crash writes nothing.
void drop() noexcept;
// Whether a copy is ready to be written.
bool prepared() noexcept;

// For the tests: what the handler does, called as from a fault of `signal`, without the
// fault's end. Gives whether a copy was written.
bool writeForTest(int signal) noexcept;

}  // namespace System::CrashKeep
