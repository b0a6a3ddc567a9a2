#pragma once
// The part of a number track that is nearly always the same in every effect of a kind: what
// the kind declares (its default, its range, its scale, the hook on its movement menu, the
// text it shows for 0) and the movement with its parameters and easing curve, which most
// tracks leave at "no movement".
//
// A project holds thousands of effects with a dozen tracks each, so the tracks do not keep
// these themselves: each holds one shared copy of its distinct set. A change gives the track
// the shared copy of the changed set; the old one stays as it is for every other track. The
// copies are counted, and a set no track holds any more is dropped, so that the table never
// holds more than the tracks alive need, whatever the files and scripts declared.
#include <cstddef>
#include <utility>
#include <vector>

namespace Effect {

class MovementBase;
class MovementDefine;

// Applied to the list of movements when the track's movement menu is built.
// A plain function: every number item holds one, and the hooks capture nothing.
using MovementListHook = void (*)(std::vector<const MovementDefine*>& movements);

struct NumberTrackSettings {
  int defaultValue = 0;  // step units
  int minimum = 0;       // step units
  int maximum = 0;       // step units
  int scale = 1;         // step units per display unit
  MovementListHook movementListHook = nullptr;
  const char* zeroText = nullptr;         // shown instead of the number 0; not owned
  const MovementBase* movement = nullptr;  // the registry's prototype, not owned
  std::vector<double> timeControl;         // the easing curve, four numbers a curve point
  std::vector<double> params;              // the movement's parameters

  // Numbers compare by their bits, so that a set holding a NaN still finds itself.
  bool operator==(const NumberTrackSettings& other) const;
};

// A counted hold on the shared copy of a set. Holds may be made, copied and let go on any
// thread; the set they show never changes.
class SharedNumberTrackSettings {
 public:
  explicit SharedNumberTrackSettings(const NumberTrackSettings& settings);
  SharedNumberTrackSettings(const SharedNumberTrackSettings& other) noexcept;
  SharedNumberTrackSettings& operator=(const SharedNumberTrackSettings& other) noexcept;
  ~SharedNumberTrackSettings();

  const NumberTrackSettings& operator*() const noexcept { return entry_->first; }
  const NumberTrackSettings* operator->() const noexcept { return &entry_->first; }

  // How many distinct sets are held now.
  static std::size_t distinctCount();

 private:
  // A set and the count of holds on it, inside the shared table.
  using Entry = std::pair<const NumberTrackSettings, std::size_t>;
  Entry* entry_;
};

}  // namespace Effect
