#pragma once
// Fits of an object's length whose measure runs project code longer than the window may wait
// on it (a text with automatic length whose script blocks loop or take their time): the
// measure runs on a thread of its own, and the length it gives is set once known, by an edit
// that leaves the player alone. While the undo step of the edit that asked for the fit is
// still the newest, the length joins that step (one undo takes back the key and its length);
// after another step it is a step of its own. Requests for one object coalesce: a newer one
// gives the older one up, so that the keys typed into a slow text cost one measure after the
// last of them.
//
// A length that cannot be placed when it is known is kept, not dropped, and placed once it
// can be: while the object is deleted (an undo may bring it back), while what was measured
// is not the object's (an undo took the text back: a redo brings it again), while the
// object's length differs from the length it had when asked. A newer request for the object
// replaces it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "effect/edit_access.h"
#include "system/object_run_budget.h"
#include "system/worker_thread.h"

namespace Edit {

class EditService;
class MediaInputEditHost;
class Object;

class LengthFitsLater {
 public:
  // Both outlive this.
  LengthFitsLater(EditService& service, MediaInputEditHost& host);
  // Gives up the measure in progress and waits for its end (a run of a script given up ends
  // at its next look at its clock); the lengths not yet set are not set.
  ~LengthFitsLater();
  LengthFitsLater(const LengthFitsLater&) = delete;
  LengthFitsLater& operator=(const LengthFitsLater&) = delete;

  // UI thread, inside the edit that changed the object (Effect::EditAccess::fitLengthLater).
  // `moveStart`: the length is set by moving the object's start (a start cut asked), its
  // end otherwise.
  void request(const std::shared_ptr<Object>& object, Effect::EditAccess::LengthMeasure measure,
               std::function<bool()> unchanged, bool moveStart);
  // Whether the object's length is being measured here, or its last measure here took
  // longer than the window waits.
  bool isSlow(const Object& object) const;

 private:
  struct Pending {
    std::weak_ptr<Object> object;
    uint64_t serial = 0;
    // Raised by a newer request for the object, and at the end.
    std::shared_ptr<System::ObjectRunBudget::Cancel> cancel;
    // The object's length in frames when the measure was asked for, and whether what was
    // measured is still the object's.
    int64_t lengthAsked = 0;
    std::function<bool()> unchanged;
    bool moveStart = false;
    // The undo step open when it was asked (0: none), which the length joins while that
    // step is the newest.
    uint64_t step = 0;
    bool measuring = false;
    bool slow = false;
    // The length measured and not yet placed, and whether the log said why.
    std::optional<int32_t> measured;
    bool toldDeleted = false;
    bool toldChanged = false;
  };
  // What the UI thread's hand-back reaches while this lives.
  struct Shared {
    LengthFitsLater* owner;
  };

  // From the fitting thread: has the UI thread take what a measure found.
  static void handBack(const std::weak_ptr<Shared>& shared, const Object* key, uint64_t serial,
                       std::optional<int32_t> frames, bool slow);
  // On the UI thread, with what a measure found.
  void measured(const Object* key, uint64_t serial, std::optional<int32_t> frames, bool slow);
  // Sets the measured length where it belongs, or keeps it for later (see above).
  void place(Pending& pending, const std::shared_ptr<Object>& object);
  void apply(const std::shared_ptr<Object>& object, const Pending& pending, int32_t frames);
  // After a change of the edit data: the lengths kept are tried again.
  void retryKept();
  void dropGone();

  EditService& service_;
  MediaInputEditHost& host_;
  std::map<const Object*, Pending> pending_;
  uint64_t serials_ = 0;
  // A try of the kept lengths is posted to the UI thread and has not run yet.
  bool retryPosted_ = false;
  std::shared_ptr<Shared> shared_;
  // Last: it stops (and its task ends) before what the tasks hand back to is gone.
  Worker::WorkerThread worker_{"length fit"};
};

}  // namespace Edit
