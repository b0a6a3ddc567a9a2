#include "ui/dialogs/frame_length_dialog.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "system/text.h"

namespace Dialog {
namespace {

// The framework's button mode without an OK button: Enter confirms.
constexpr int32_t kButtonModeEnterOnly = 2;

std::string trimmedText(const QWidget* control) {
  std::string text = controlText(control);
  System::trimSpaces(text);
  return text;
}

// The number at the start of the text (a leading plus allowed); false when there is none.
template <class T>
bool parseLeading(std::string_view text, T& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end != text.data();
}

// rate × seconds / scale to the nearest frame, halves away from zero; 0 outside int32.
int32_t framesOf(double seconds, int32_t rate, int32_t scale) {
  const double frames = std::round(static_cast<double>(rate) * seconds / scale);
  if (!(frames >= std::numeric_limits<int32_t>::min() &&
        frames <= std::numeric_limits<int32_t>::max()))
    return 0;
  return static_cast<int32_t>(frames);
}

}  // namespace

FrameLengthDialog::FrameLengthDialog(std::string title, int32_t sceneRate, int32_t sceneScale)
    // A pair that is not a frame rate would divide by zero: one frame per second instead.
    : DialogTemplate(std::move(title)),
      rate(sceneRate > 0 ? sceneRate : 1),
      scale(sceneScale > 0 ? sceneScale : 1) {
  buttonMode = kButtonModeEnterOnly;
}

void FrameLengthDialog::addFields(const std::string& secondsLabel, const std::string& framesLabel,
                                  int32_t frames) {
  const double maximumSeconds = static_cast<double>(kMaximumFrames) * scale / rate;
  secondsItem = addNumber(secondsLabel, 0.0, 0.0, maximumSeconds);
  framesItem = addInteger(framesLabel, frames, 0, kMaximumFrames);
}

std::optional<int32_t> FrameLengthDialog::open(QWidget* owner) {
  if (!framesItem || !create(0, owner)) return std::nullopt;
  return framesItem->value;
}

bool FrameLengthDialog::procMessage(QDialog&, const DialogMessage& message) {
  if (message.message == kCommandMessage && message.code == kEditChange) updateLength();
  return false;
}

void FrameLengthDialog::updateLength() {
  QWidget* framesEdit = framesItem ? framesItem->hwnd.data() : nullptr;
  QWidget* secondsEdit = secondsItem ? secondsItem->hwnd.data() : nullptr;
  // Before the fields exist (while the dialog builds them) a missing edit reads empty.
  const std::string framesText = trimmedText(framesEdit);
  const bool framesChanged = framesText != lastFramesText;
  lastFramesText = framesText;
  const std::string secondsText = trimmedText(secondsEdit);
  const bool secondsChanged = secondsText != lastSecondsText;
  lastSecondsText = secondsText;

  // Setting the other edit's text comes back here with both texts equal to the last ones.
  if (framesChanged) {
    int32_t frames = 0;
    if (parseLeading(framesText, frames)) {
      lastSecondsText = System::formatNumber(static_cast<double>(scale) * frames / rate);
    } else {
      lastSecondsText.clear();
    }
    setControlText(secondsEdit, lastSecondsText);
  } else if (secondsChanged) {
    double seconds = 0;
    if (parseLeading(secondsText, seconds)) {
      lastFramesText = std::to_string(framesOf(seconds, rate, scale));
    } else {
      lastFramesText.clear();
    }
    setControlText(framesEdit, lastFramesText);
  }
}

}  // namespace Dialog
