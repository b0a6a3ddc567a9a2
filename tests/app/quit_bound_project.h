#pragma once
// Scripts that hold the program's end: runs that no guard stops, so that the render worker
// they run on does not end while the orderly shut-down waits for it. Script files the user
// installed keep every library, as the program's own code does, and the engines run a
// finalizer with the hook that stops a run off: an installed script can wait for ever inside
// a library call that goes on through an interruption, or loop for ever in a finalizer. What
// the whole-program tests of the bound on the end open, headless and on the desktop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "project_code_project.h"

namespace AppTest {

// The status of a program whose end was forced (App::QuitBound::kForcedEndStatus).
inline constexpr int kForcedEndStatus = 1;

// One installed animation script that holds the end once it runs, and the line it logs then.
struct EndHold {
  std::string name;       // the script's name (its file's, without the extension)
  std::string text;       // "PIPE" in it stands for the path of the pipe of holdingPipe()
  std::string holdsLine;  // logged when it is about to hold
};

// The C library's system(), called through the foreign-function library, of a command that
// opens a named pipe nothing writes: the command waits for a writer, for ever, and system()
// waits for the command again whenever its wait is interrupted, so nothing ends the
// script's call but the command's end. (io.open of the pipe, or os.execute of the command,
// would wait so too, but a run past its time has those calls interrupted, or the command
// killed.) `call` is the call with "pipe" the pipe's path.
inline constexpr const char* kHeldSystemCall =
    "local ffi = require('ffi') ffi.cdef('int system(const char*);') "
    "ffi.C.system(\": < '\" .. pipe .. \"'\")";

inline const EndHold& pipeHold() {
  static const EndHold hold{
      "hold_pipe",
      std::string("local pipe = [[PIPE]] debug_print('opening') ") + kHeldSystemCall + "\n",
      "[SCRIPT] [hold_pipe] opening\n"};
  return hold;
}

// An installed script's os.execute of the same command: held until its run's end is due.
inline const EndHold& commandHold() {
  static const EndHold hold{
      "hold_command",
      "debug_print('opening') os.execute(\": < '\" .. [[PIPE]] .. \"'\")\n",
      "[SCRIPT] [hold_command] opening\n"};
  return hold;
}

// Collects an object whose finalizer loops for ever.
inline const EndHold& finalizerHold() {
  static const EndHold hold{
      "hold_finalizer",
      "local p = newproxy(true)\n"
      "getmetatable(p).__gc = function() debug_print('finalizing') while true do end end\n"
      "p = nil collectgarbage()\n",
      "[SCRIPT] [hold_finalizer] finalizing\n"};
  return hold;
}

// The named pipe the pipe hold opens, in the program's data folder.
inline std::filesystem::path holdingPipe(const std::filesystem::path& data) {
  return data / "holding.pipe";
}

// Lets every opener that waits on the holding pipe in `data` go (a command of pipeHold's, left
// behind by a program whose end was forced): a writer comes and goes.
inline void releaseHoldingPipe(const std::filesystem::path& data) {
  const int writer = ::open(holdingPipe(data).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
}

// Installs the script of `hold` in the program's data folder (XDG_DATA_HOME/velumo2), with
// the pipe it may open.
inline void installEndHold(const std::filesystem::path& data, const EndHold& hold) {
  std::filesystem::create_directories(data / "Script");
  std::string text = hold.text;
  if (const std::size_t at = text.find("PIPE"); at != std::string::npos) {
    mkfifo(holdingPipe(data).c_str(), 0600);
    text.replace(at, 4, holdingPipe(data).string());
  }
  std::ofstream(data / "Script" / (hold.name + ".anm2"), std::ios::binary) << text;
}

// How the forced end names the run of `hold`: the script, on the object of the first layer.
inline std::string endHoldRun(const EndHold& hold) {
  return "'" + hold.name + "' (layer 1, frame 0)";
}

// A project of a small blue square on the first layer with the script of `hold` on it.
inline std::string endHoldProject(const EndHold& hold) {
  ProbeProject project;
  project.figure(8, "0000ff", {std::string("effect.name=") + hold.name + "\r\n"});
  return project.text();
}

// While it lives, the programs a test starts give their orderly shut-down the program's own
// time (./test gives the other tests' programs longer, for a busy machine).
class ProgramsOwnOrderlyEnd {
 public:
  ProgramsOwnOrderlyEnd() {
    if (const char* value = std::getenv(kName)) saved_ = value;
    ::unsetenv(kName);
  }
  ~ProgramsOwnOrderlyEnd() {
    if (!saved_.empty()) ::setenv(kName, saved_.c_str(), 1);
  }
  ProgramsOwnOrderlyEnd(const ProgramsOwnOrderlyEnd&) = delete;
  ProgramsOwnOrderlyEnd& operator=(const ProgramsOwnOrderlyEnd&) = delete;

 private:
  static constexpr const char* kName = "VELUMO_ORDERLY_END_MS";
  std::string saved_;
};

}  // namespace AppTest
