#pragma once
// The time-control window: a docked tool window that hosts the curve area of one
// time-controlled number track under a header naming the track. It follows the focus object
// and the scene, refreshes itself after every edit, lets the header's menu pick another
// track of the object, and applies and saves the easing presets.
//
// One window per process, made at start-up; the number rows reach it through the setting
// sub-window seam, and the closing edit scopes and the movement command through instance().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "setting_window/rows/setting_sub_windows.h"
#include "setting_window/time_control/effect_time_setting_control.h"
#include "system/config.h"
#include "system/event_service.h"
#include "ui/controls/button_control.h"
#include "ui/controls/icon_button_control.h"
#include "ui/controls/text_control.h"
#include "setting_window/window/window_link.h"
#include "ui/window_client.h"
#include "ui/window_control.h"

namespace Edit {
class UpdateSection;
}  // namespace Edit

namespace Component {

class EffectTimeSettingComponent;

// The strip above the curve: the target's name, the preset and close buttons.
class EffectTimeSettingHeader : public Window::WindowControlRenderTarget {
 public:
  EffectTimeSettingHeader(Window::WindowControlContainer& container,
                          EffectTimeSettingComponent& owner, int32_t height);
  ~EffectTimeSettingHeader() override;

  void procPaint() override;
  void procLButtonDown(int32_t x, int32_t y) override;
  void procMouseEnter() override;
  void procMouseLeave() override;

  void setTargetText(std::string text);
  void setNoTargetText();
  // The preset menu: the presets, then the item that saves the current curve.
  void showPresetMenu();
  void fillPresetMenu(Window::BaseMenu& menu);
  // Asks a name and a label and writes the current curve as a preset file.
  void savePreset();

  EffectTimeSettingComponent* window;
  // The window's clock picture; a click on it is a click on the header.
  Control::BitmapButtonControl icon;
  Control::TextControl text;
  Control::IconButtonControl presetButton;
  Control::IconButtonControl closeButton;
};

class EffectTimeSettingComponent : public Window::WindowClientRenderTarget,
                                   public Edit::EditInstance,
                                   public Event::EventInstance,
                                   public TimeSettingOwner,
                                   public SettingSubWindows {
 public:
  static constexpr int32_t kContainerPriority = 200;
  static constexpr const char* kSectionName = "Window.setting.time";

  // One target of the header's menu.
  struct Target {
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItemNumber* item = nullptr;
  };

  EffectTimeSettingComponent();
  ~EffectTimeSettingComponent() override;
  EffectTimeSettingComponent(const EffectTimeSettingComponent&) = delete;
  EffectTimeSettingComponent& operator=(const EffectTimeSettingComponent&) = delete;

  // The process's window, or null.
  static EffectTimeSettingComponent* instance();

  // The number row's icon: the window edits the track and shows itself.
  void openTimeControl(const std::shared_ptr<Edit::Object>& object,
                       Effect::EffectItemNumber& item) override;
  void setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item);
  void selectTargetFromObject(const std::shared_ptr<Edit::Object>& object);
  // After an edit: the curve is read again, or the target is let go when it is gone.
  void refreshTarget();
  // What a closing edit scope asks of the window.
  void refreshFromScope(const Edit::UpdateSection& scope);
  // A movement was switched to a time-controlled one.
  void showTargetMovement(const std::shared_ptr<Edit::Object>& object,
                          Effect::EffectItemNumber& item);
  void updateHeader();
  void showTargetMenu();
  void fillTargetMenu(Window::BaseMenu& menu);

  static std::vector<Target> getTargetList(const std::shared_ptr<Edit::Object>& object);
  static std::string getTargetLabel(const Edit::Object& object, const Effect::EffectBase& effect,
                                    const Effect::EffectItemNumber& item);

  // --- window slots ---
  void createPopupMenu(Window::BaseMenu& menu) override;
  void procPaint() override;
  void procMove() override;
  bool displaySectionPosition() const override { return displaySectionPositionOption != 0; }
  void appendWindowMenu(Window::BaseMenu& menu) override { createPopupMenu(menu); }
  // Hides the window and lays the others out again.
  void hideWindow();

  int32_t displaySectionPositionOption = 0;
  int32_t showWindowTargetMovement = 1;
  int32_t headerHeight;

 private:
  void listen();
  void repaint();

  System::Config::Section config_{kSectionName};
  System::Config::Int displaySectionPosition_;
  System::Config::Int showWindowTargetMovement_;
  System::Config::Binding binding_;

 public:
  Window::WindowControlContainer controls;
  EffectTimeSettingHeader header;
  EffectTimeSettingControl curve;

 private:
  // Last, so that it is the first member to go: the lists reach no half-destroyed window.
  WindowLink<EffectTimeSettingComponent> link_{this};
};

}  // namespace Component
