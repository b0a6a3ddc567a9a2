#pragma once
// The colour setting window: one colour item of an object's effect (the target) edited
// through a preview that keeps the colour the item had when it became the target, R/G/B
// and H/S/V slider rows and the colour circle. Every change is written into the item at once
// in an edit scope with undo; without a target the window is a plain colour picker whose
// changes go nowhere.
//
// One window per process, made at start-up; the colour row opens it on an item and the
// closing of edit scopes refreshes it, both through SettingSubWindows.
#include <memory>
#include <optional>
#include <string>

#include "edit/color_setting_undo.h"
#include "edit/edit_service.h"
#include "setting_window/color/color_circle_control.h"
#include "setting_window/color/color_hsv_state.h"
#include "setting_window/color/color_input_rows.h"
#include "setting_window/color/color_palette_control.h"
#include "setting_window/color/color_preview_control.h"
#include "setting_window/color/color_setting_header.h"
#include "setting_window/rows/setting_sub_windows.h"
#include "system/config.h"
#include "system/event_service.h"
#include "ui/controls/button_control.h"
#include "ui/controls/icon_button_control.h"
#include "ui/controls/rect_control.h"
#include "ui/controls/text_control.h"
#include "setting_window/window/window_link.h"
#include "ui/window_client.h"

namespace Effect {
class EffectBase;
class EffectItemColor;
}  // namespace Effect

namespace Undo {
class UndoService;
}  // namespace Undo

namespace Component {

class EffectColorSettingComponent : public Window::WindowClientRenderTarget,
                                    public Edit::EditInstance,
                                    public Event::EventInstance,
                                    public SettingSubWindows {
 public:
  static constexpr int32_t kContainerPriority = 200;
  static constexpr const char* kSectionName = "Window.setting.color";

  EffectColorSettingComponent();
  ~EffectColorSettingComponent() override;
  EffectColorSettingComponent(const EffectColorSettingComponent&) = delete;
  EffectColorSettingComponent& operator=(const EffectColorSettingComponent&) = delete;

  // --- what the colour row asks ---
  void openColor(const std::shared_ptr<Edit::Object>& object,
                 Effect::EffectItemColor& item) override;
  // The target's colour, when it changed, becomes the shown one; the rows reload.
  void updateTargetColor() override;

  // Makes the item (of the first effect of the object that holds it) the target, takes its
  // colour as both the current and the previous colour and shows the window.
  void setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemColor& item);
  // Drops the target: the window keeps its colour and writes it nowhere.
  void clearTarget();
  // The focused object's first effect's first colour item becomes the target, or none.
  void selectTargetFromObject(const std::shared_ptr<Edit::Object>& object);

  // The current colour becomes `colour` (nothing when its bytes are the same); the HSV
  // follows it but keeps the hue of grey colours and the saturation of black.
  void setColor(const ColorValue& colour);
  // The current colour becomes the colour of the HSV values, which are kept as given.
  void setHsv(const ColorHsvState& values);
  // Writes the current colour into the target in an edit scope; one undo step unless an
  // edit opened by beginColorEdit is collecting the changes.
  void applyColor();
  // A drag or typed value starts: one undo step holding the target's effect as it was.
  void beginColorEdit();
  void endColorEdit();
  // The previous colour and the current one change places (one undo step, which also puts
  // the preview back).
  void swapWithPreviousColor();

  // "effect name [item name]" of the target, or empty without one.
  std::string getTargetLabel() const;
  // The same for any colour item of an effect of the object.
  static std::string getTargetLabel(const Edit::Object& object, const Effect::EffectBase& effect,
                                    const Effect::EffectItemColor& item);
  void updateHeader();
  // The header and its buttons painted again (the mouse entered or left it).
  void repaintHeader();
  // The header's menu: every colour item of the focus object, the target checked; a
  // tooltip instead when there is no focus object or it has no colour item.
  void showTargetMenu();
  // The menu's items; their number.
  int32_t fillTargetMenu(Window::BaseMenu& menu);
  // The window menu: the options, then the docking items.
  void createPopupMenu(Window::BaseMenu& menu) override;
  // Asks the base angle of the colour circle; the circle is drawn again with it.
  void askCircleAngle();
  void setCircleAngle(int32_t angle);
  void updateValues();
  void repaintControls();

  // The header's pick button: the next click on the screen gives the colour.
  void startScreenPick();
  void procPickColor(std::optional<Window::PickedColor> colour) override;
  void procPaint() override;
  void procMove() override;

  const ColorValue& currentColor() const { return colors_->colors[0]; }
  const ColorValue& previousColor() const { return colors_->colors[1]; }
  const ColorHsvState& hsv() const { return hsv_; }
  Effect::EffectItemColor* targetItem() const { return item_; }
  const std::shared_ptr<Edit::Object>& targetObject() const { return object_; }

  // Options kept in the window's section of velumo2.ini: the hue at the top of the colour
  // circle in degrees, and the palette the grid shows, by name.
  int32_t circleAngle = 60;
  std::string selectedPalette;
  // The colour the palette's cell menu copied (opaque black until then).
  ColorValue copiedColor{0.0f, 0.0f, 0.0f, 1.0f};

 private:
  void listen();
  Undo::UndoService* undoService() const;

  System::Config::Section config_{kSectionName};
  System::Config::Int circleAngleKey_;
  System::Config::String selectedPaletteKey_;
  System::Config::Binding binding_;  // saves the options when the window goes
  std::shared_ptr<ColorSetting> colors_;  // current, previous; shared with undo items
  ColorHsvState hsv_;
  std::shared_ptr<Edit::Object> object_;
  std::shared_ptr<Effect::EffectBase> effect_;
  Effect::EffectItemColor* item_ = nullptr;
  bool editOpen_ = false;
  int32_t margin_;
  int32_t itemHeight_;

 public:
  Window::WindowControlContainer controls;
  EffectColorSettingHeader header;
  Control::BitmapButtonControl headerIcon;
  Control::TextControl headerText;
  Control::BitmapButtonControl pickButton;
  Control::BitmapButtonControl paletteButton;
  Control::IconButtonControl closeButton;
  Control::RectControl strip;
  EffectColorPreviewControl preview;
  EffectColorInputRGBControl rgbRows;
  EffectColorCircleControl circle;
  EffectColorInputHSVControl hsvRows;
  EffectColorPaletteControl palette;

 private:
  // Last, so that it is the first member to go: the lists reach no half-destroyed window.
  WindowLink<EffectColorSettingComponent> link_{this};
};

}  // namespace Component
