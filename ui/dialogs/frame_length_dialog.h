#pragma once
// A length or a time, typed in seconds or in frames: the two fields follow each other as
// the user types, converted with the scene's frame rate (rate / scale frames per second).
// The frames value is the answer. The dialog opens at the pointer and Enter confirms it.
#include <cstdint>
#include <optional>
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class FrameLengthDialog : public DialogTemplate {
 public:
  static constexpr int32_t kMaximumFrames = 2000000000;

  FrameLengthDialog(std::string title, int32_t rate, int32_t scale);

  // The seconds field, then the frames field starting at `frames`; the seconds field shows
  // the frames converted once the dialog is built.
  void addFields(const std::string& secondsLabel, const std::string& framesLabel, int32_t frames);
  // Runs the dialog (no OK button, at the pointer): the frames value on OK, nothing on cancel.
  std::optional<int32_t> open(QWidget* owner = nullptr);

  // Every change of either edit's text converts the changed field into the other one.
  bool procMessage(QDialog& dialog, const DialogMessage& message) override;
  void updateLength();

  int32_t rate;
  int32_t scale;
  DialogItemNumber* secondsItem = nullptr;
  DialogItemInteger* framesItem = nullptr;
  std::string lastFramesText;
  std::string lastSecondsText;
};

}  // namespace Dialog
