#pragma once
// The edit model's questions asked with the toolkit: the confirmation box, the project's
// open and save dialogs, the text, scene, frame-length and number dialogs. On the
// offscreen platform nobody could answer, so the boxes and dialogs cancel there (see
// ui/message_box.h, ui/file_dialog.h, ui/dialogs/dialog_template.h).
#include "edit/edit_ui.h"
#include "system/file.h"

namespace Window {

// The project file filter of the open and save dialogs.
System::Filter projectFileFilter();

class QtEditUi : public Edit::EditUi {
 public:
  bool confirm(const std::string& text, const std::string& caption) override;
  // None on the offscreen platform, once a quit was asked for, and when the box's loop
  // ended without a button (a quit signal).
  Edit::UserAnswer ask(const std::string& text, const std::string& caption) override;
  bool chooseSavePath(std::string& path) override;
  bool chooseOpenPath(std::string& path) override;
  bool inputText(const std::string& title, std::string& text) override;
  // The name field only when the settings ask for it (not for the project).
  bool editScene(const std::string& title, Edit::SceneSettings& settings) override;
  // Seconds and frames, converted with the current scene's frame rate.
  std::optional<int> askFrameLength(const std::string& caption, int initialFrames) override;
  std::optional<double> askNumber(const std::string& caption, const std::string& label,
                                  double initial, double minimum, double maximum) override;
  std::optional<int> askTimeFrame(const std::string& caption, const std::string& secondsLabel,
                                  const std::string& frameLabel, int initialFrame) override;
  // Below the pointer until the pointer moves on.
  void showToolTip(const std::string& text) override;
  // As the input dispatcher last saw the keyboard.
  bool isControlKeyDown() override;
  // In the manager window's footer ("Loading...", "Saving..."); an empty text clears it.
  void setStatusText(const std::string& text) override;
  // The timeline window's, through the installed Window::TimelineAccess.
  void setFrameRange(int start, int end) override;
  std::optional<Edit::TimelinePoint> timelineMouse() override;
};

}  // namespace Window
