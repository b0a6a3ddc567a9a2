#pragma once
// The text window: a docked tool window with a large multi-line edit for the text of the
// focused text object. It follows the focus object while it is shown and can show itself
// when a text object gets the focus (its option). One window per process, made at start-up;
// the closing of edit scopes reaches it through instance().
#include <cstdint>
#include <memory>
#include <optional>

#include "edit/edit_service.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "setting_window/text/effect_text_setting_control.h"
#include "setting_window/text/effect_text_setting_header.h"
#include "system/config.h"
#include "system/event_service.h"
#include "ui/controls/edit_scroll_bar_control.h"
#include "setting_window/window/window_link.h"
#include "ui/window_client.h"
#include "ui/window_control.h"

namespace Edit {
class Object;
class UpdateSection;
}  // namespace Edit

namespace Effect {
class EffectBase;
class EffectItemText;
}  // namespace Effect

namespace Component {

class EffectTextSettingComponent : public Window::WindowClientRenderTarget,
                                   public Edit::EditInstance,
                                   public Event::EventInstance {
 public:
  static constexpr int32_t kContainerPriority = 200;
  static constexpr const char* kTitle = "テキスト編集";
  static constexpr const char* kSectionName = "Window.setting.text";
  static constexpr int32_t kMargin = 8;

  // The text item of a text object with the object and its first effect.
  struct TextTarget {
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItemText* item;
  };

  // Hidden in the bottom area until shown; listens to the focus-object and scene lists.
  EffectTextSettingComponent();
  ~EffectTextSettingComponent() override;
  EffectTextSettingComponent(const EffectTextSettingComponent&) = delete;
  EffectTextSettingComponent& operator=(const EffectTextSettingComponent&) = delete;

  // The process's window, or null before it is made and after it is gone.
  static EffectTextSettingComponent* instance();

  void procPaint() override;
  void procMove() override;
  // The option sub-menu, then the window menu.
  void createPopupMenu(Window::BaseMenu& menu) override;
  // Shown: the edit attaches to the focus object's text; hidden: it detaches.
  void setVisible(bool visible) override;

  // While shown, attaches the edit to the object's text, or detaches it.
  void loadObject(const std::shared_ptr<Edit::Object>& object);
  // When the object's first effect is the text effect: its first text item.
  static std::optional<TextTarget> findTextItem(const std::shared_ptr<Edit::Object>& object);
  // A hidden window docks and shows itself for a text object.
  void showForObject(const std::shared_ptr<Edit::Object>& object);
  // A new focus object (or the focus object of a new scene).
  void followFocus(const std::shared_ptr<Edit::Object>& object);
  // Hides the window and lays the manager window out again (the header's close button).
  void close();
  // What the closing edit scope asks of the window.
  void refreshFromScope(const Edit::UpdateSection& scope);

  // [Window.setting.text] ShowWindowFocusTextObject: a hidden window shows itself when a
  // text object gets the focus.
  int32_t showWindowFocusTextObject = 0;
  int32_t itemHeight;

 private:
  void listen();

  System::Config::Section config_{kSectionName};
  System::Config::Int showOption_{config_, "ShowWindowFocusTextObject",
                                  &showWindowFocusTextObject, 0};
  System::Config::Binding binding_;

 public:
  Window::WindowControlContainer controls;
  EffectTextSettingHeader header;
  LayoutControl editArea;
  EffectTextSettingControl edit;
  Control::EditScrollBarControl scrollBar;

 private:
  // Last, so that it is the first member to go: the lists reach no half-destroyed window.
  WindowLink<EffectTextSettingComponent> link_{this};
};

}  // namespace Component
