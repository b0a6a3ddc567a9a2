/*
 * Carries out the edit model's requests, either by opening a dialog and waiting for its result or
 * by passing the call on to the footer, the timeline or the input dispatcher. The class keeps no
 * state of its own: services are looked up on each call, and a missing window, mouse or edit
 * service is an expected case with its own fallback.
 */
#include "ui/qt_edit_ui.h"

#include <QCursor>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "ui/dialogs/frame_length_dialog.h"
#include "ui/dialogs/input_dialogs.h"
#include "ui/dialogs/scene_dialog.h"

#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/timeline_access.h"
#include "ui/tool_tips.h"
#include "ui/virtual_key.h"
#include "ui/window_footer.h"
#include "ui/window_mouse.h"
#include "ui/window_service.h"

namespace Window {

System::Filter projectFileFilter() {
  System::Filter filter;
  // Each table row becomes one entry in the same order, so the table's first row is also the
  // dialog's first filter.
  for (const auto& [description, patterns] : Edit::kProjectFileFilter)
    filter.push_back({description, patterns});
  return filter;
}

// True means that Ok was really given: showMessageBox turns a question nobody answered into
// Cancel.
bool QtEditUi::confirm(const std::string& text, const std::string& caption) {
  return showMessageBox({MessageBoxIcon::Warning, MessageBoxButtons::OkCancel, caption, text}) ==
         MessageBoxAnswer::Ok;
}

// Unlike confirm, this keeps "nobody answered" apart from Cancel, so the caller can tell a quit
// from the user's decision.
Edit::UserAnswer QtEditUi::ask(const std::string& text, const std::string& caption) {
  // Once the program is ending nobody is asked: the box would only be closed again.
  if (const auto* windows = WindowService::instance(); windows && windows->isQuitRequested())
    return Edit::UserAnswer::None;
  const auto answer =
      askMessageBox({MessageBoxIcon::Warning, MessageBoxButtons::OkCancel, caption, text});
  if (!answer) return Edit::UserAnswer::None;
  return *answer == MessageBoxAnswer::Ok ? Edit::UserAnswer::Ok : Edit::UserAnswer::Cancel;
}

bool QtEditUi::chooseSavePath(std::string& path) {
  return showSaveFileDialog(path, projectFileFilter(), {});
}

bool QtEditUi::chooseOpenPath(std::string& path) {
  return showOpenFileDialog(path, projectFileFilter());
}

bool QtEditUi::inputText(const std::string& title, std::string& text) {
  return Dialog::InputStringDialog(title).open(text);
}

bool QtEditUi::editScene(const std::string& title, Edit::SceneSettings& settings) {
  // The dialog receives the addresses of the caller's own fields, so settings must outlive the
  // call, which it does as open returns the result. A null name pointer stands for settings
  // without a name.
  return Dialog::SceneDialog(title).open(settings.withName ? &settings.name : nullptr,
                                         &settings.width, &settings.height, &settings.rate,
                                         &settings.scale, &settings.audioRate);
}

namespace {

// The frame-length dialog with the current scene's frame rate.
std::optional<int> askFrames(const std::string& caption, const std::string& secondsLabel,
                             const std::string& framesLabel, int initialFrames) {
  // These values serve while there is no edit service or no current scene. A scene replaces both
  // together, since rate and scale only have a meaning as a pair.
  int32_t rate = 30;
  int32_t scale = 1;
  if (const auto* edit = Edit::EditService::instance()) {
    if (const auto scene = edit->currentScene()) {
      rate = scene->rate;
      scale = scene->scale;
    }
  }
  Dialog::FrameLengthDialog dialog(caption, rate, scale);
  dialog.addFields(secondsLabel, framesLabel, initialFrames);
  return dialog.open();
}

}  // namespace

// The same dialog as askTimeFrame, with fixed labels for the seconds and the frames field.
std::optional<int> QtEditUi::askFrameLength(const std::string& caption, int initialFrames) {
  return askFrames(caption, "秒数指定", "フレーム数指定", initialFrames);
}

std::optional<int> QtEditUi::askTimeFrame(const std::string& caption,
                                          const std::string& secondsLabel,
                                          const std::string& frameLabel, int initialFrame) {
  return askFrames(caption, secondsLabel, frameLabel, initialFrame);
}

std::optional<double> QtEditUi::askNumber(const std::string& caption, const std::string& label,
                                          double initial, double minimum, double maximum) {
  // The dialog works on this copy; when it returns false the copy is dropped, whatever was typed
  // into it.
  double value = initial;
  if (!Dialog::InputNumberDialog(caption).open(label, value, minimum, maximum)) return std::nullopt;
  return value;
}

namespace {
// The pointer's height, so that the tip does not sit under the pointer itself.
constexpr int kCursorHeight = 32;
}  // namespace

void QtEditUi::showToolTip(const std::string& text) {
  // Screen coordinates grow downwards: with the pointer at (400, 300) the tip is placed at (400,
  // 332).
  ToolTips::show(QCursor::pos() + QPoint(0, kCursorHeight), text, -1);
}

void QtEditUi::setStatusText(const std::string& text) {
  // Without a window service there is no footer, and the text is dropped.
  if (WindowService* windows = WindowService::instance()) windows->footer().setStatusText(text);
}

// The same lookup as MouseSelectionInput::isControlKeyDown; a change to one belongs in the other
// too, or the edit model gets two different answers about Ctrl.
bool QtEditUi::isControlKeyDown() {
  const WindowMouseService* mice = WindowMouseService::instance();
  return mice && mice->isKeyDown(VirtualKey::kControl);
}

// The timeline access comes as a reference, so there is no null case to handle here, unlike with
// the window and mouse services.
void QtEditUi::setFrameRange(int start, int end) {
  TimelineAccess::instance().setFrameRange(start, end);
}

std::optional<Edit::TimelinePoint> QtEditUi::timelineMouse() {
  return TimelineAccess::instance().pointerInRows();
}

}  // namespace Window
