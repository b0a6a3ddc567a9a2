#pragma once
// The edit model's questions answered with the toolkit, and the closing edit scope's
// refresh answered by the object setting window and its time-control window.
#include "ui/qt_edit_ui.h"

namespace Component {

class SettingEditUi : public Window::QtEditUi {
 public:
  // Hands the scope's requests to the setting windows that exist.
  void refreshSettingWindows(const Edit::UpdateSection& scope) override;
  // A movement switched to a time-controlled one: the time-control window may take the track.
  void showTimeControl(const std::shared_ptr<Edit::Object>& object,
                       Effect::EffectItemNumber& item) override;
  // In a window of its own that names the script runs in progress (edit_lock_wait.h).
  bool waitForEditLock(const std::function<bool()>& tryTake,
                       std::chrono::milliseconds quiet) override;
  // With the windows answering (edit_lock_wait.h).
  bool waitForEditLockQuietly(const std::function<bool()>& tryTake,
                              std::chrono::milliseconds wait) override;
};

}  // namespace Component
