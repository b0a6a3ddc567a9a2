#pragma once
// The request a render worker is making for the preview (its cursor frame, or the player's
// frame or sound), which the preview may give up before it is done: the user edits, and the
// edit needs the edit lock that the request holds shared, or the user moved on to another
// frame. A request given up draws or mixes no further object, the script runs of its object
// in progress end at their next look at their budget, and its result reaches nobody.
// A copy of a frame to the clipboard (key 4), which the user can ask for again, is given up
// by an edit as the preview's frame is, never by a frame asked for after it. Requests of
// other keys (export) are never given up.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "system/object_run_budget.h"

namespace Render {

class AbandonableRequests {
 public:
  using Cancel = System::ObjectRunBudget::Cancel;
  // The time the requests are measured by: the steady clock, or a test's own, so that what a
  // test asserts of lengths does not hang on how the machine schedules it.
  using Clock = std::chrono::steady_clock::time_point (*)();

  explicit AbandonableRequests(Clock now = &std::chrono::steady_clock::now)
      : now_(now), lastShown_(now()) {}

  // Whether requests of `key` may be given up: the preview's (1), the player's (2) and the
  // clipboard's copies (4).
  static constexpr bool abandonable(int key) { return key == 1 || key == 2 || key == 4; }
  // Whether a request of `key` is drawn whole or fails, a part that could not be made for a
  // passing reason failing it: all but the preview's and the player's, whose pictures leave
  // the program (a copy that may be given up among them).
  static constexpr bool drawnWhole(int key) { return key != 1 && key != 2; }

  // The request of `key` for `frame` begins (request thread): the cancel its object tasks
  // run under, or null for a key that is never given up. A request that begins while the
  // preview's work is held given up (hold) is given up from the start.
  std::shared_ptr<Cancel> begin(int key, int frame = -1);
  // The request whose cancel is `cancel` has ended (a request of a thread that was replaced
  // may end after a later one began; it leaves that one as it is).
  void end(const std::shared_ptr<Cancel>& cancel);

  // Gives up the request of `key` in progress once it has run `ranFor`: at once when it has,
  // else when it will have (a request that ends before then is not given up). Not when it
  // makes `unlessFrame`: a frame asked for again is the one under way.
  void abandon(int key, std::chrono::milliseconds ranFor = std::chrono::milliseconds(0),
               int unlessFrame = -1);
  // From the first hold to the last release, every request that may be given up is given up
  // as soon as it begins, and the one in progress at once. `scene` is the scene the holder
  // edits, which a request in progress draws (it holds the edit lock shared while it does).
  // The last release says whether the holds gave up a request of the preview's frame (key 1):
  // whatever gave it up may ask for nothing (an edit that fires no change), so its holder has
  // the preview ask for the frame again.
  void hold(int scene = -1);
  bool release();

  // Whether the request in progress is known to hold the edit lock for long, so that an edit
  // of `scene` gives it up without waiting for it first: it was given up already and only
  // ends, it has run kSlowAfter already (what the edit would wait for), or it makes again
  // the place (key, scene and frame) of a request that a hold gave up after it had run
  // kSlowAfter, and no request has finished since. Typing into a field of an
  // object whose frame a script holds up would otherwise wait for that frame at every key.
  bool knownSlow(int scene);
  // How long a request given up by a hold must have run to be known slow: as long as an edit
  // waits for the preview's work before it gives it up, longer than a frame of an ordinary
  // scene takes.
  static constexpr std::chrono::milliseconds kSlowAfter{200};

  // Whether a frame of the preview (key 1) is under way, not given up, and no frame of the
  // preview was finished for kShownAtLeastEvery while the frames given up meanwhile were all
  // given up young: an edit then lets it end within its usual wait rather than give it up at
  // once for coming soon after the edit before. A frame that outlasted that wait once (a
  // script that loops, a draw of seconds) is not waited for again until a frame is finished.
  bool overdue();
  // How often a fast run of edits still lets the preview show a frame (of a frame that ends
  // within an edit's wait): about twice a second, while keys typed or a value dragged wait
  // at most that wait once in that time.
  static constexpr std::chrono::milliseconds kShownAtLeastEvery{400};

  // A request of the preview's work in progress, from begin to end.
  class Scope {
   public:
    Scope(AbandonableRequests& requests, int key, int frame = -1)
        : requests_(requests), cancel_(requests.begin(key, frame)) {}
    ~Scope() { requests_.end(cancel_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    const std::shared_ptr<Cancel>& cancel() const { return cancel_; }
    bool abandoned() const { return cancel_ && cancel_->raised(); }

   private:
    AbandonableRequests& requests_;
    std::shared_ptr<Cancel> cancel_;
  };

  // Holds the requests given up while it lives.
  class Hold {
   public:
    explicit Hold(AbandonableRequests& requests) : requests_(requests) { requests_.hold(); }
    ~Hold() { requests_.release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    AbandonableRequests& requests_;
  };

  // Makes `cancel` the one of the request a worker walks, in `current` (which its object
  // tasks take), until the scope ends, on an exception too: no later request inherits it.
  class Walked {
   public:
    Walked(std::shared_ptr<Cancel>& current, std::shared_ptr<Cancel> cancel) : current_(current) {
      current_ = std::move(cancel);
    }
    ~Walked() { current_.reset(); }
    Walked(const Walked&) = delete;
    Walked& operator=(const Walked&) = delete;

   private:
    std::shared_ptr<Cancel>& current_;
  };

 private:
  Clock now_;
  std::mutex mutex_;
  std::shared_ptr<Cancel> current_;
  int currentKey_ = 0;
  int currentFrame_ = -1;
  std::chrono::steady_clock::time_point started_;
  int holds_ = 0;
  // The holds since the first gave up a request of the preview's frame.
  bool gaveUpPreview_ = false;
  // Where a hold gave up a request that had run kSlowAfter, until a request finishes or one
  // of another place begins; whether the request in progress makes that place again.
  struct Place {
    int key = 0;
    int frame = -1;
    int scene = -1;
  };
  std::optional<Place> slow_;
  bool currentSlow_ = false;
  // When a frame of the preview was last finished, not given up (or when these began).
  std::chrono::steady_clock::time_point lastShown_;
  // When a hold last gave up a frame of the preview that had run kSlowAfter.
  std::chrono::steady_clock::time_point lastSlowGivenUp_{};
  // Whether the request in progress (of a frame) has run kSlowAfter. Under the lock.
  bool currentRanLong() const;
};

}  // namespace Render
