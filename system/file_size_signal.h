#pragma once
// A write past the file-size limit the environment sets (ulimit -f, a service's limits)
// raises SIGXFSZ, whose default ends the program on the spot: no words, no backup of the
// user's work, and the writer's temporary file left behind. Set aside, the same write fails
// with EFBIG instead, which every writer (exports, saves, backups, settings) reports as a
// file too large and cleans up after.
namespace System {

// Ignores SIGXFSZ in this process, unless a handler of someone's own is installed. Called
// first thing in main, before any thread or writer runs. The commands and helpers the program
// starts get the signal's default back (System::PipeProcess, the scripts' commands), as a
// shell would start them. Async-signal-safe; a later call changes nothing.
void setFileSizeSignalAside() noexcept;

}  // namespace System
