#pragma once
// The scene dialog: a scene's name, picture size, frame rate and sampling rate. Each field
// appears only when the caller passes its value (the project dialog passes no name); on OK
// every passed value is replaced, on cancel none is.
#include <cstdint>
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class SceneDialog : public DialogTemplate {
 public:
  static constexpr double kMinimumRate = 0.001;
  static constexpr double kMaximumRate = 1000.0;
  static constexpr int32_t kMinimumAudioRate = 1;
  static constexpr int32_t kMaximumAudioRate = 3072000;

  using DialogTemplate::DialogTemplate;
  // Null leaves a field out; the size needs both sides and the frame rate both its rate and
  // its scale. Owned by `owner`, the main window when null.
  bool open(std::string* name, int32_t* width, int32_t* height, int32_t* rate, int32_t* scale,
            int32_t* audioRate, QWidget* owner = nullptr);
};

}  // namespace Dialog
