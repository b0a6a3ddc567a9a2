#pragma once
// The edit model's questions answered with the toolkit, and the closing edit scope's
// refresh answered by the object setting window.
#include "ui/qt_edit_ui.h"

namespace Component {

class SettingEditUi : public Window::QtEditUi {
 public:
  // Hands the scope's requests to the setting window, when it exists.
  void refreshSettingWindows(const Edit::UpdateSection& scope) override;
};

}  // namespace Component
