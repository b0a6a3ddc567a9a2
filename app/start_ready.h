#pragma once
// The moment the main window is ready: the start is done and the preview shows its first
// frame (with the preview hidden, the moment the event loop begins). It is logged once.
// With the command-line option `--quit-when-ready` the program then writes one line to
// standard output,
//   ready processor_ms=N peak_kb=N
// (the processor time of all its threads and its largest resident set so far), and ends
// through its ordinary shut-down, as closing the window does. The start-up benchmark
// (bench/startup.sh) reads that line; keep it as it is.
#include <functional>
#include <memory>
#include <string_view>

namespace App {

class StartReady {
 public:
  static constexpr std::string_view kQuitOption = "--quit-when-ready";

  // True when the command line holds the option.
  static bool quitOptionGiven(int argc, char** argv);

  explicit StartReady(bool quitWhenReady) : quitWhenReady_(quitWhenReady) {}
  StartReady(const StartReady&) = delete;
  StartReady& operator=(const StartReady&) = delete;

  // Called on the UI thread once the window and its tool windows exist, before the start
  // event asks for the preview's first frame: watches for that frame, and calls `whenReady`
  // once it is shown, unless the program ends there.
  void watch(std::function<void()> whenReady = {});

 private:
  void reached();

  bool quitWhenReady_;
  std::function<void()> whenReady_;
  bool reached_ = false;
  // Held while this object lives: a listener that outlives it does nothing.
  std::shared_ptr<StartReady*> token_ = std::make_shared<StartReady*>(this);
};

}  // namespace App
