#pragma once
// The object setting window: the focus object's effect chain as a stack of effect blocks,
// one row per parameter item, under a header with the object's section gauge, with a
// scroll bar at the right edge. It keeps the section state every row reads (which point of
// the object the rows show) and the slider options of its section "Setting".
//
// One window per process, made at start-up; rows, blocks and the closing of edit scopes
// reach it through instance().
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "edit/edit_service.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "setting_window/rows/item_row_block.h"
#include "setting_window/window/setting_header.h"
#include "system/config.h"
#include "system/event_service.h"
#include "ui/controls/scroll_bar_control.h"
#include "ui/window_client.h"
#include "ui/window_control.h"

namespace Edit {
class Object;
class UpdateSection;
}  // namespace Edit

namespace Window {
class BaseMenu;
}  // namespace Window

namespace Component {

class EffectSetting;

// The point the rows show for a frame and the point nearest to it.
struct SectionState {
  int32_t displaySection = 0;
  int32_t currentSection = 0;
  int32_t sectionCount = 0;
};
// The section state of `object` at `frame` under the view mode (2 shows the section that
// holds the frame; 0 and 1 the point nearest to it).
SectionState sectionAtFrame(const Edit::Object& object, int32_t frame, int32_t viewMode);

class SettingComponent : public Window::WindowClientRenderTarget,
                         public Edit::EditInstance,
                         public Event::EventInstance,
                         public SettingWindowAccess {
 public:
  static constexpr int32_t kContainerPriority = 200;
  static constexpr const char* kSectionName = "Window.setting";
  static constexpr const char* kOptionSectionName = "Setting";

  // Reads SettingHeaderHeight (required), loads the options and listens to the cursor,
  // focus, edit-data and scene lists.
  SettingComponent();
  ~SettingComponent() override;
  SettingComponent(const SettingComponent&) = delete;
  SettingComponent& operator=(const SettingComponent&) = delete;

  // The process's window, or null before it is made and after it is gone.
  static SettingComponent* instance();

  // --- what the rows read ---
  std::shared_ptr<Edit::Object> currentObject() const override { return object_; }
  int32_t displaySection() const override { return section.displaySection; }
  int32_t currentSection() const override { return section.currentSection; }
  // The same, for the render workers that lay out the handles while the UI thread moves the
  // window to another point.
  int32_t publishedCurrentSection() const { return publishedSection_.load(); }
  int32_t sectionCount() const override { return section.sectionCount; }
  const SettingRowOptions& options() const override { return options_; }
  SettingRowOptions& mutableOptions() { return options_; }

  // --- window slots ---
  void procRButtonDown(int32_t x, int32_t y) override;
  void procMouseDrag(int32_t dx, int32_t dy) override;
  void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
  void procPaint() override;
  void procMove() override;
  // The option sub-menu, then the window menu.
  void createPopupMenu(Window::BaseMenu& menu) override;

  // --- showing objects ---
  // Makes the object (or nothing) the shown one; false when it is shown already.
  bool setObject(const std::shared_ptr<Edit::Object>& object);
  void showObject(const std::shared_ptr<Edit::Object>& object);
  void onObjectChanged(const std::shared_ptr<Edit::Object>& object);
  void onCursorFrameChanged(int32_t frame);
  // An effect's handle of a point was picked: the rows show that point; list 4 hears of a
  // new current point.
  void setFrame(int32_t frame);
  // What the closing edit scope asks of the window, before its events fire.
  void refreshFromScope(const Edit::UpdateSection& scope);

  void updateSection(int32_t frame);
  void createBlocks();
  void layoutBlocks();
  void updateItemValues();
  // Deletes every block (they are made again at the next edit-data event).
  void clearBlocks();

  // --- scrolling ---
  void scrollTo(int32_t position);
  void setScrollPosition(int32_t position);
  int32_t scrollPosition() const { return scrollBar.viewStart; }
  // The largest scroll position for the current content and height.
  int32_t scrollMaximum() const;
  void fillBelowBlocks();
  // The row height the scrolling steps by.
  static int32_t rowHeight();

  // --- options ---
  void appendOptionMenu(Window::BaseMenu& menu);
  void setSectionViewMode(int32_t mode);
  void toggleOption(int32_t SettingRowOptions::*option);
  // The slider dialog; on OK the two values are stored and the window rebuilds.
  void openSliderSettings();
  // Every row is made again with the current options.
  void rebuildAfterOptionChange();

  // The scene's cursor frame, 0 without a scene.
  int32_t sceneCursorFrame() const;
  // Paints the window now and shows it.
  void repaint();
  const std::vector<std::unique_ptr<EffectSetting>>& blockList() const { return blocks; }
  std::vector<std::unique_ptr<EffectSetting>>& blockList() { return blocks; }
  // The index of the block in the list, or -1.
  int32_t indexOfBlock(const EffectSetting& block) const;

  SectionState section;
  int32_t contentHeight = 0;
  int32_t headerHeight;
  int32_t dragStartPosition = 0;

 private:
  void listen();
  // The current section as the render workers read it.
  std::atomic<int32_t> publishedSection_{0};

  SettingRowOptions options_;
  System::Config::Section config_{kOptionSectionName};
  System::Config::Table table_;
  System::Config::Binding binding_;
  std::shared_ptr<Edit::Object> object_;
  std::shared_ptr<SettingComponent*> alive_;

 public:
  Window::WindowControlContainer controls;
  LayoutControl blockArea;
  SettingHeader header;
  Window::WindowControlContainer blockContainer;
  std::vector<std::unique_ptr<EffectSetting>> blocks;
  Control::ScrollBarControl scrollBar;
};

}  // namespace Component
