#pragma once
// What a crash keeps of the user's work. A crash (a fault in a library, the graphics driver
// or an installed script's foreign-function call, an abort on any thread, a fault signal sent
// by another process) runs no code of the program's end: the only work it can keep is work
// that was ready to be written before it came. The edit model hands over the project's saved
// form a moment after its edits (edit/crash_copy.h), already in memory, with the path of the
// places it may go, in the order the quit's backup tries them (the backup folder, then the
// folders outside the data folder); a fault handler writes those bytes to the first place that
// takes them whole, with async-signal-safe calls only (no allocation, no lock), marks the
// backup for the next start's offer when it is in the backup folder, says on standard error
// where it went, and then lets the crash go on as it would have (the handler that was there
// before, or the default action: the status still says the program crashed).
//
// Each place is written first to a temporary made new (never one that was there, never
// through a link, readable by the owner only), named as a save's temporary of this process: a
// copy cut off by a kill is removed by a later start (removeCutCopies) once this process is
// gone, never while it runs.
//
// The handler never says more was kept than was: it counts the edits begun and knows how many
// of them the copy holds. Edits the copy does not hold (made after it, or before any copy was
// ready) are named on standard error with the time the copy stood at, and the last automatic
// backup is named only when it exists. Where no edit was begun since the work was last in a
// file (opened, saved), nothing is said.
//
// A second fault while the copy is written (the handler's own, or one on another thread) never
// loops: on the writing thread it goes straight on to the earlier handler; another thread waits
// while the writing one is still writing (bounded), and the process ends. The end's fence
// (system/end_fence.h) is raised later and goes on to this handler for the ending thread's own
// fault.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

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

// A place a crash may write the copy to: a recovery backup's path, and whether the next
// start offers it from there (only the backup folder's is looked at by a start).
struct Place {
  std::string path;
  bool offered = false;
};
// Hands over the saved form of the work and the places a crash tries for it, in order.
// Replaces what was handed over before, unless a save or a drop came since the copy was asked
// for (then the copy is stale and nothing changes). One thread at a time hands over (the edit
// model's one preparing thread); a crash meanwhile writes the last whole copy. Allocates;
// never throws (a copy that cannot be made leaves the earlier one). Gives whether the copy was
// taken.
bool prepare(std::string bytes, std::vector<Place> places, Held held) noexcept;
// The same with one place, offered.
bool prepare(std::string bytes, std::string path, Held held) noexcept;
// Nothing unsaved is left (saved, kept by the end, or the work just opened from a file): a
// crash writes nothing and says nothing, and the memory of the copies is given back.
void drop() noexcept;
// Whether a copy is ready to be written.
bool prepared() noexcept;

// The automatic backup a crash names when it could not keep the unsaved edits: the newest
// that exists (empty: there is none, which is said). Until it is set, none is named.
void setLastAutomaticBackup(const std::string& path) noexcept;
// Why no copy could be made, said when a crash has none: no folder could take it, or the
// project is too large to be written.
enum class NoCopy { Unknown, NoPlace, TooLarge };
void setNoCopy(NoCopy why) noexcept;

// The name the temporaries of the crash's copies are made for, in every folder: a start
// removes those of a process that no longer runs from the backup folder and from the folders
// given (the quit backup's other folders), and the cut copies an earlier version of the
// program left in the backup folder ("<backup>.crash-part" of a process that no longer runs).
inline constexpr const char* kCutCopyTarget = "velumo2-CrashBackup.vlp2";
std::size_t removeCutCopies(const std::string& backupFolder,
                            const std::vector<std::string>& otherFolders);

// For the tests: the writes of the first `places` places stop half-way, failing as into a
// full disk, or by a kill of the process.
void cutWritesForTest(int places, bool byAKill = false) noexcept;

// For the tests: what the handler does, called as from a fault of `signal`, without the
// fault's end. Gives whether a copy was written.
bool writeForTest(int signal) noexcept;

}  // namespace System::CrashKeep
