/*
 * Draws the heading strip of the time control panel and turns clicks on it into calls on the
 * owning component. The icon and the bare strip open the owner's target menu, and the close button
 * hides its window. The preset button opens a menu that applies a stored preset to the owner's
 * curve or saves the curve's present values as a new preset. The strip keeps no curve data of its
 * own: reads and changes go to window->curve.
 */
#include <string>
#include <vector>

#include "effect/effect_service.h"
#include "effect/movement_preset.h"
#include "effect/movement_preset_manager.h"
#include "popup_menu/popup_menu_builders.h"
#include "setting_window/rows/cursor_tool_tip.h"
#include "setting_window/time_control/effect_time_setting_component.h"
#include "system/dialog.h"
#include "system/file.h"
#include "system/log.h"
#include "system/translate_service.h"
#include "ui/controls/control_paint.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/dialogs/input_dialogs.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/message_box.h"

namespace Component {
namespace {

// Three bars of a list, and the two strokes of a cross (x0, y0, x1, y1, width).
constexpr float kListLines[] = {0.25f, 0.3f, 0.75f, 0.3f, 0.1f, 0.25f, 0.5f, 0.75f, 0.5f, 0.1f,
                                0.25f, 0.7f, 0.75f, 0.7f, 0.1f};
constexpr float kEffectTimeSettingHeaderCrossLines[] = {0.28f, 0.28f, 0.72f, 0.72f, 0.1f,
                                 0.72f, 0.28f, 0.28f, 0.72f, 0.1f};

// A span owns nothing, so the array passed in has to outlive a shape that keeps the view. The two
// arrays used here have static storage and meet that.
Control::IconShape lineIcon(std::span<const float> lines) {
  Control::IconShape shape;
  shape.lines = lines;
  return shape;
}

constexpr const char* kOverwriteQuestion = "同名のプリセットが存在しています\n上書きしますか？";

}  // namespace

// The positions derive from height. With height 24 the icon is a 20 by 20 square at (2, 2), the
// text starts at x 26 with -48 as its width, and the buttons sit at -48 and -24, one height apart.
EffectTimeSettingHeader::EffectTimeSettingHeader(Window::WindowControlContainer& container,
                                                 EffectTimeSettingComponent& owner,
                                                 int32_t height)
    : WindowControlRenderTarget(container, 0, 0, 0, height),
      window(&owner),
      icon(*this, 2, 2, height - 4, height - 4),
      text(*this, height + 2, 0, -2 * height, 0, "", Control::TextControl::kTrimmed),
      presetButton(*this, -2 * height, height - 4, lineIcon(kListLines), false),
      closeButton(*this, -height, height - 4, lineIcon(kEffectTimeSettingHeaderCrossLines), false) {
  if (drawing.bitmaps) icon.bitmap = drawing.bitmaps->Clock.get();
  icon.clickCallback = [this](Control::ButtonControl&) { window->showTargetMenu(); };
  presetButton.toolTipText = "制御点のプリセットを読込";
  presetButton.clickCallback = [this](Control::ButtonControl&) { showPresetMenu(); };
  closeButton.clickCallback = [this](Control::ButtonControl&) { window->hideWindow(); };
}

// The callbacks capture this, so they are dropped before the member controls are destroyed.
EffectTimeSettingHeader::~EffectTimeSettingHeader() {
  icon.clickCallback = nullptr;
  presetButton.clickCallback = nullptr;
  closeButton.clickCallback = nullptr;
}

void EffectTimeSettingHeader::setTargetText(std::string label) {
  text.text = std::move(label);
  text.textBrush = drawing.styleBrushes ? drawing.styleBrushes->Text.get() : nullptr;
}

void EffectTimeSettingHeader::setNoTargetText() {
  text.text = Translate::translateText(Translate::TranslateService::TextKind::Message, "時間制御");
  text.textBrush = drawing.styleBrushes ? drawing.styleBrushes->TextDisable.get() : nullptr;
}

void EffectTimeSettingHeader::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  Media::SolidColorBrush& background =
      hovered ? *scope.brushes().GroupingSelect.get() : *scope.brushes().Grouping.get();
  scope.fillClip(background);
  // The children get the same brush as the strip before they paint, so that their own backgrounds
  // follow the hover colour instead of standing out as patches.
  icon.backgroundBrush = &background;
  presetButton.backgroundBrush = &background;
  closeButton.backgroundBrush = &background;
  presetButton.iconBrush = scope.brushes().Text.get();
  closeButton.iconBrush = scope.brushes().Text.get();
  icon.procPaint();
  text.procPaint();
  presetButton.procPaint();
  closeButton.procPaint();
}

void EffectTimeSettingHeader::procLButtonDown(int32_t, int32_t) { window->showTargetMenu(); }

// Entering and leaving change nothing here but ask for a repaint; procPaint reads hovered and
// picks the brush.
void EffectTimeSettingHeader::procMouseEnter() { Control::repaint(*this); }

void EffectTimeSettingHeader::procMouseLeave() { Control::repaint(*this); }

void EffectTimeSettingHeader::fillPresetMenu(Window::BaseMenu& menu) {
  // The curve is a member of the owner, so this pointer is good for as long as the owner lives,
  // whatever target the curve has by then.
  EffectTimeSettingControl* curve = &window->curve;
  Menu::buildMovementParamsMenu(menu, [curve](const Effect::MovementParamsDefine& preset) {
    curve->applyParams(preset.values);
  });
  menu.insertSeparator();
  menu.insertItem("現在の設定でプリセットを作成", [this] { savePreset(); });
}

void EffectTimeSettingHeader::showPresetMenu() {
  // Both uses of the menu need a curve with a target, one to write to and one to read from, so
  // without a target a notice takes its place.
  if (!window->curve.hasTarget()) {
    showCursorToolTip("時間制御の設定対象を選択すると表示されます", kNoticeTimeout);
    return;
  }
  Window::PopupMenu menu;
  fillPresetMenu(menu);
  menu.show();
}

void EffectTimeSettingHeader::savePreset() {
  Effect::EffectService* registry = Effect::EffectService::instance();
  if (!registry) return;
  Effect::MovementParamsManager& presets = registry->movementParams;
  const std::vector<std::string> labels = presets.getNameList();
  // Declared outside the loop so that refusing to overwrite brings the dialog back with what was
  // typed.
  std::string name;
  std::string label;
  std::string path;
  // Ends with a usable path in two ways: no file has that name, or the user agreed to overwrite
  // it. Cancelling the dialog leaves the method with nothing written.
  for (;;) {
    Dialog::InputNameLabelDialog dialog("プリセットを作成 - 時間制御");
    if (!dialog.open("プリセット名", name, "ラベル", label,
                     [&labels](std::vector<std::string>& choices) { choices = labels; }))
      return;
    path = System::FileName::expandVariable("%Default%\\" + name + ".params");
    if (!System::File::exists(path)) break;
    const Window::MessageBoxAnswer answer = Window::showMessageBox(
        {Window::MessageBoxIcon::Warning, Window::MessageBoxButtons::OkCancel,
         Dialog::kApplicationCaption,
         Translate::translateText(Translate::TranslateService::TextKind::Message,
                                  kOverwriteQuestion)});
    if (answer == Window::MessageBoxAnswer::Ok) break;
  }
  try {
    Effect::MovementParamsDefine::saveMovementParamsFile(path, window->curve.getParams());
  } catch (const std::exception& failure) {
    System::Log::warn("Component::EffectTimeSettingHeader::savePreset", "%s", failure.what());
    Dialog::showError("%s", "プリセットの保存に失敗しました");
  }
  // The file is written from the path and the values alone, without the label. The list is
  // therefore loaded again first, and the label is then put on the entry found by name.
  presets.loadMovementParams();
  for (Effect::MovementParamsDefine* preset : presets.getList())
    if (preset->name == name) {
      preset->label = label;
      preset->markUserSaved();
    }
}

}  // namespace Component
