#pragma once
// The preview's render work in progress (the frame shown at the cursor, the player's frame
// and sound), as the edit model sees it: an edit that cannot have the edit lock at once,
// because a frame of the preview holds it shared while a script runs for its whole time
// budget, gives that work up instead of waiting for it. The render engine installs an
// implementation at start-up; without one (tests, a headless run) nothing is given up.
namespace System {

class PreviewWork {
 public:
  virtual ~PreviewWork() = default;
  // From now to the matching release, the preview's work in progress is given up, and so
  // is every piece of it that begins meanwhile. Holds nest.
  virtual void hold() = 0;
  virtual void release() = 0;
  // Whether the work in progress is known to hold the edit lock longer than an edit waits
  // for it: a frame given up before that still ends, or a frame that an edit just gave up
  // for its length asked for again. An edit gives such work up without waiting first.
  virtual bool knownSlow() { return false; }
  // Whether the preview has shown no frame for long while a frame of it is under way: edits
  // that come faster than its frames are drawn (a value dragged over a heavy scene) would
  // otherwise give every frame up, and the preview would show nothing until the user stops.
  // An edit then lets the frame under way end within its usual wait.
  virtual bool overdue() { return false; }
};

// Installs the implementation (nullptr removes it), on the UI thread, while no edit is open.
void setPreviewWork(PreviewWork* work);

// While it lives, the installed preview work is given up; nothing without one.
class PreviewGivenUp {
 public:
  PreviewGivenUp();
  // Whether the installed preview work in progress is known to be slow; false without one.
  static bool knownSlow();
  // Whether the installed preview work is overdue; false without one.
  static bool overdue();
  ~PreviewGivenUp();
  PreviewGivenUp(const PreviewGivenUp&) = delete;
  PreviewGivenUp& operator=(const PreviewGivenUp&) = delete;

 private:
  PreviewWork* work_;
};

}  // namespace System
