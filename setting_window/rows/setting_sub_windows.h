#pragma once
// The colour and time-control windows as the rows reach them. Those windows sit beside the
// setting window and install themselves here when they are built; until then (and in a
// program without them) the requests do nothing.
#include <memory>

namespace Edit {
class Object;
}  // namespace Edit

namespace Effect {
class EffectItemColor;
class EffectItemNumber;
}  // namespace Effect

namespace Component {

class SettingSubWindows {
 public:
  virtual ~SettingSubWindows() = default;
  // The colour window edits the item of the object.
  virtual void openColor(const std::shared_ptr<Edit::Object>&, Effect::EffectItemColor&) {}
  // The colour window reads its target's colour again.
  virtual void updateTargetColor() {}
  // The time-control window edits the easing curve of the track of the object.
  virtual void openTimeControl(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber&) {}

  // The installed windows, or the default that does nothing.
  static SettingSubWindows& instance();
  // Installs the windows (null: the default again). The caller keeps them alive.
  static void install(SettingSubWindows* windows);
};

}  // namespace Component
