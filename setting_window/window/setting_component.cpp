/*
 * Shows one object's parameters as a scrolling column of effect blocks below a header. Events
 * bring in a new object, frame or edit; the frame is turned into a section, blocks are made from
 * the effect chain, stacked, and then shifted by the scroll position. A rebuild keeps that order,
 * because the layout needs the rows and the scroll range needs the content height the layout
 * computes. refreshFromScope only leaves marks, empty blocks or a section count of 0, which the
 * next onObjectChanged acts on.
 */
#include "setting_window/window/setting_component.h"

#include <algorithm>

#include "edit/object.h"
#include "edit/scene.h"
#include "edit/update_section.h"
#include "setting_window/window/effect_setting.h"
#include "setting_window/window/setting_options.h"
#include "setting_window/window/slider_setting_dialog.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"
#include "ui/controls/control_metrics.h"
#include "ui/controls/inner_container.h"
#include "ui/default_layout.h"
#include "ui/menu_base.h"
#include "ui/window_service.h"

namespace Component {
namespace {

// Not owned: set at the end of the constructor and cleared by the destructor, so instance() may
// give null.
SettingComponent* gInstance = nullptr;

// Values of effectType that decide how createBlocks pairs the chain's entries.
constexpr uint8_t kInputEffect = 1;
constexpr uint8_t kOutputEffect = 2;

// The header's height: required in the style, so a missing value fails the window.
int32_t requiredHeaderHeight() {
  Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings) return 40;
  return settings->style.getOrCreateValue(settings->layout, Setting::Keys::Layout::SettingHeaderHeight).toInt();
}

}  // namespace

// Finds the section that holds the frame and the point nearest to it. The boundaries must be
// sorted and count from the object's start. Two boundaries give three sections, 0 to 2, but four
// points, so currentSection can reach 3, the object's end.
SectionState sectionAtFrame(const Edit::Object& object, int32_t frame, int32_t viewMode) {
  SectionState state;
  const auto& midpoints = object.boundaries;
  const int32_t count = static_cast<int32_t>(midpoints.size());
  state.sectionCount = count + 1;
  // A frame exactly on a boundary belongs to the section after it: with boundaries 30 and 70,
  // offset 29 gives 0 and offset 30 gives 1.
  const int32_t section = static_cast<int32_t>(
      std::upper_bound(midpoints.begin(), midpoints.end(), frame - object.start) -
      midpoints.begin());
  state.displaySection = state.currentSection = section;
  const int64_t first = section == 0 ? object.start : object.start + midpoints[section - 1];
  int64_t length;
  if (count == 0) length = object.end - object.start;
  else if (section == 0) length = midpoints[0];
  else if (section < count) length = midpoints[section] - midpoints[section - 1];
  else length = object.end - object.start - midpoints[count - 1];
  // Past the middle the section's end point is the nearer one. For an object from 100 to 200 with
  // boundaries 30 and 70, section 1 starts at 130 and is 40 long: frame 150 keeps point 1, frame
  // 151 takes point 2. In mode 2 the displayed section stays 1, as both of its ends are shown.
  if (frame > first + length / 2) {
    state.currentSection = section + 1;
    if (viewMode != 2) state.displaySection = section + 1;
  }
  return state;
}

SettingComponent::SettingComponent()
    : WindowClientRenderTarget("オブジェクト設定", kSectionName, Window::DefaultLayout::kSetting),
      headerHeight(requiredHeaderHeight()),
      table_(config_, options_, settingRowOptionEntries()),
      binding_(config_, Setting::ParameterIni::instance()),
      alive_(std::make_shared<SettingComponent*>(this)),
      controls(Window::WindowControlContainer::filling(rect, kContainerPriority)),
      blockArea(controls, 0, headerHeight, -Control::Metrics::scrollBarSize(), 0),
      header(controls, *this, headerHeight),
      blockContainer(Control::innerContainer(blockArea)),
      scrollBar(controls, -Control::Metrics::scrollBarSize(), 0,
                Control::Metrics::scrollBarSize()) {
  binding_.load();
  blockContainer.priority = blockArea.priority + 1;
  acceptsContextMenu = true;
  acceptsRightButton = true;
  acceptsWheel = true;
  // One step of the bar moves by two rows.
  scrollBar.step = 2 * rowHeight();
  scrollBar.scrollCallback = [this](Control::ScrollBarControl&, int32_t position) {
    scrollTo(position);
  };
  // Comes after the members are set up, since an event may call into the window from here on.
  listen();
  gInstance = this;
}

// The cell shared with the listeners is emptied first, so a later event finds no window. The
// instance is cleared only if it is still this one, which leaves a newer window registered. The
// blocks go while the containers they were placed in still exist.
SettingComponent::~SettingComponent() {
  *alive_ = nullptr;
  if (gInstance == this) gInstance = nullptr;
  blocks.clear();
}

SettingComponent* SettingComponent::instance() { return gInstance; }

int32_t SettingComponent::rowHeight() { return Setting::Style::settingItemHeight + 2; }

void SettingComponent::listen() {
  if (!eventService) return;
  // The lists keep their listeners for the service's life; they reach the window only while
  // it exists.
  const auto self = alive_;
  eventService->cursorFrameChanged().add([self](int frame) {
    if (*self) (*self)->onCursorFrameChanged(frame);
  });
  eventService->focusObjectChanged().add([self](const Event::ObjectReference& object) {
    if (*self) (*self)->showObject(object);
  });
  eventService->editDataChanged().add([self](const Event::ObjectReference& object) {
    // The object may be null here, which stands for a change not tied to one object.
    if (*self) (*self)->onObjectChanged(object);
  });
  eventService->sceneChanged().add([self](int) {
    if (!*self) return;
    SettingComponent& window = **self;
    Edit::EditService* edit = window.editService;
    if (!edit || !edit->currentScene()) return;
    window.showObject(edit->currentScene()->focusObject);
    // Needed even after showObject, which returns early when the same object stays in focus and
    // would leave the old frame showing.
    window.onCursorFrameChanged(edit->currentScene()->cursorFrame);
  });
}

int32_t SettingComponent::sceneCursorFrame() const {
  return editService && editService->currentScene() ? editService->currentScene()->cursorFrame
                                                    : 0;
}

int32_t SettingComponent::indexOfBlock(const EffectSetting& block) const {
  for (size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].get() == &block) return static_cast<int32_t>(i);
  return -1;
}

// Swaps the shown object without painting; showObject adds that. False means the object was
// already shown and nothing was touched. Null empties the window and still counts as a change.
bool SettingComponent::setObject(const std::shared_ptr<Edit::Object>& object) {
  if (object == object_) return false;
  object_.reset();
  contentHeight = 0;
  clearBlocks();
  // With the content height at 0 this also resets the bar's range, which is all a null object
  // needs.
  setScrollPosition(0);
  if (!object) return true;
  object_ = object;
  // The section is set before the rows are made, so they never start from the previous object's
  // section.
  updateSection(sceneCursorFrame());
  createBlocks();
  layoutBlocks();
  // Repeated because the range depends on the content height that layoutBlocks has just set.
  setScrollPosition(0);
  return true;
}

void SettingComponent::showObject(const std::shared_ptr<Edit::Object>& object) {
  if (!setObject(object)) return;
  header.gauge.cursorFrame = sceneCursorFrame();
  procMove();
  header.refresh();
  repaint();
}

void SettingComponent::onObjectChanged(const std::shared_ptr<Edit::Object>& object) {
  // A null argument passes this filter, so a general change refreshes whatever object is shown.
  if (!object_ || (object && object != object_)) return;
  // An object with layer -1 cannot stay on show, so the window goes back to empty.
  if (object_->layer == -1) {
    showObject(nullptr);
    return;
  }
  // Empty blocks are the mark left by a rebuild request in refreshFromScope; they are made again
  // here.
  if (blocks.empty()) {
    updateSection(sceneCursorFrame());
    createBlocks();
    layoutBlocks();
    procMove();
  }
  // sectionAtFrame gives a count of at least 1, so 0 can only be the reset mark. After the rebuild
  // above the count is already set and this is skipped.
  if (section.sectionCount == 0) {
    updateSection(sceneCursorFrame());
    updateItemValues();
  }
  // A value may have renamed an effect (a figure's shape, a file): the titles follow at once.
  for (const auto& block : blocks) block->updateTitle();
  header.refresh();
  repaint();
}

void SettingComponent::onCursorFrameChanged(int32_t frame) {
  if (!object_) return;
  updateSection(frame);
  updateItemValues();
  header.gauge.cursorFrame = frame;
  Control::repaint(header.gauge);
}

// Shows the section of a frame without moving the scene's cursor, which is why the gauge keeps the
// scene's frame. Listeners hear only of a change of point, so moving about near the same point
// stays silent.
void SettingComponent::setFrame(int32_t frame) {
  if (!object_) return;
  const int32_t before = section.currentSection;
  updateSection(frame);
  updateItemValues();
  header.gauge.cursorFrame = sceneCursorFrame();
  Control::repaint(header.gauge);
  if (section.currentSection != before && eventService)
    eventService->settingFrameChanged().fire(section.currentSection);
}

void SettingComponent::refreshFromScope(const Edit::UpdateSection& scope) {
  // The count serves as a mark here; the section itself is computed again at the next object or
  // frame change.
  if (scope.resetSettingSection) section.sectionCount = 0;
  // A rebuild wins over an update, since no rows are left to update. New blocks are not made here.
  if (scope.rebuildEffectSetting) {
    clearBlocks();
  } else if (scope.updateEffectSetting && object_) {
    for (const auto& block : blocks) {
      // The toggle shows the opposite of the stored flag: ticked means not disabled.
      block->titleBar.enableToggle.checked = !block->effect->disable;
      block->titleBar.lockToggle.checked = block->effect->lock;
      block->updateTitle();
      for (const auto& row : block->rows) row->updateValue();
    }
  }
}

void SettingComponent::updateSection(int32_t frame) {
  if (!object_) return;
  section = sectionAtFrame(*object_, frame, options_.sectionViewMode);
  // Stored with every new section, so publishedCurrentSection() does not fall behind it.
  publishedSection_.store(section.currentSection);
}

void SettingComponent::clearBlocks() { blocks.clear(); }

void SettingComponent::createBlocks() {
  blocks.clear();
  if (!object_) return;
  // The chain is copied: a block's construction must not see the list change under it.
  const auto chain = object_->effects;
  for (size_t i = 0; i < chain.size(); ++i) {
    const auto& effect = chain[i];
    // An output gets no block of its own, as it is shown in its input's. The chain input, output,
    // filter makes two blocks.
    if (!effect || effect->effectType == kOutputEffect) continue;
    // An input at the end of the chain has no partner and falls through to a block with one
    // effect.
    if (effect->effectType == kInputEffect && i + 1 < chain.size()) {
      blocks.push_back(
          std::make_unique<EffectSetting>(*this, blockContainer, effect, chain[i + 1]));
    } else {
      blocks.push_back(std::make_unique<EffectSetting>(*this, blockContainer, effect));
    }
  }
}

// Stacks the rows inside each block and the blocks below one another. Positions are unscrolled;
// the container's scrollY shifts them later.
void SettingComponent::layoutBlocks() {
  int32_t total = 0;
  for (const auto& block : blocks) {
    // Leaves room for the title line, which is all that a folded effect's block takes up.
    int32_t y = Setting::Style::settingItemHeight + 4;
    if (!block->effect->hide) {
      for (const auto& row : block->rows) {
        row->layoutX = 0;
        row->layoutY = y;
        row->layoutW = 0;
        // Only a row that reaches the right edge ends the line. Two rows with fractions 0.5 and
        // 1.0 get the same y, and the row after them moves down by the second one's height.
        if (row->rightFraction >= 1.0f) y += row->layoutH;
      }
    }
    block->layoutX = 0;
    block->layoutY = total;
    block->layoutW = 0;
    block->layoutH = y;
    // Must run before fullRect.height is read below, or the next block would be placed by a stale
    // height.
    block->updateLayout();
    block->procMove();
    total += block->fullRect.height;
  }
  contentHeight = total;
}

void SettingComponent::updateItemValues() {
  if (!object_) return;
  for (const auto& block : blocks)
    for (const auto& row : block->rows) row->updateSection();
}

// Leaves a margin below the last block of an eighth of the window, kept between one and four rows.
// With rows of 22, a window of 400, a header of 40 and content of 600 the margin is 50 and the
// maximum 290. Short content gives 0.
int32_t SettingComponent::scrollMaximum() const {
  const int32_t r = rowHeight();
  const int32_t margin = std::clamp(rect.height / 8, r, 4 * r);
  return std::max(0, contentHeight + headerHeight - rect.height + margin);
}

void SettingComponent::setScrollPosition(int32_t position) {
  const int32_t r = rowHeight();
  const int32_t h = rect.height;
  const int32_t margin = std::clamp(h / 8, r, 4 * r);
  const int32_t clamped = std::clamp(position, 0, scrollMaximum());
  scrollBar.minimum = std::min(contentHeight + margin, 0);
  scrollBar.maximum = std::max(contentHeight + margin, 0);
  scrollBar.setViewRange(scrollBar.viewStart, scrollBar.viewEnd);
  // The visible part excludes the header. In the numbers above, the last position 290 shows 290 to
  // 650, which ends exactly at the bar's maximum of 600 + 50.
  scrollBar.setViewRange(clamped, clamped + h - headerHeight);
  blockContainer.scrollY = clamped;
  blockContainer.updateLayout();
}

// Paints the parts that scrolling changes and leaves the header as it is.
void SettingComponent::scrollTo(int32_t position) {
  setScrollPosition(position);
  if (!drawing.renderTarget || rect.width <= 0 || rect.height <= 0) return;
  {
    Media::RenderTarget::DrawScope scope(*drawing.renderTarget, rect.x, rect.y,
                                         rect.x + rect.width, rect.y + rect.height, true);
    fillBelowBlocks();
    scrollBar.procPaint();
    for (const auto& block : blocks) block->procPaint();
  }
  // Presents after the inner braces have closed the draw scope, so the drawing is finished by
  // then.
  if (service) service->present();
}

void SettingComponent::fillBelowBlocks() {
  if (!drawing.renderTarget || !drawing.styleBrushes) return;
  // Negative when the blocks end above the window's bottom. A header of 40 and content of 100 in a
  // window of 400 give -260, so the strip from 140 to 400 is filled; otherwise old pixels would
  // remain there.
  const int32_t gap = headerHeight + contentHeight - scrollPosition() - rect.height;
  if (gap >= 0) return;
  drawing.renderTarget->fillRectangle(0, rect.height + gap,
                                      rect.width - Control::Metrics::scrollBarSize(), rect.height,
                                      *drawing.styleBrushes->Background.get());
}

void SettingComponent::procPaint() {
  if (isHidden() || !drawing.renderTarget || rect.width <= 0 || rect.height <= 0) return;
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, rect.x, rect.y,
                                       rect.x + rect.width, rect.y + rect.height, true);
  fillBelowBlocks();
  for (Window::WindowControl* child : controls.children) child->procPaint();
  // The blocks sit in their own container, not among the children of `controls`, so they need a
  // pass of their own.
  for (const auto& block : blocks) block->procPaint();
}

void SettingComponent::repaint() {
  procPaint();
  if (service) service->present();
}

void SettingComponent::procMove() {
  // The outer layout goes first, as the block container lies inside one of its areas. Setting the
  // same scroll position again clamps it to the new size, for example after the window grew.
  controls.updateLayout();
  blockContainer.updateLayout();
  setScrollPosition(scrollPosition());
}

void SettingComponent::procRButtonDown(int32_t x, int32_t y) {
  // The drag's distance counts from the press, so the start is kept: from 100, a pull of 30 down
  // scrolls to 70 and the content follows the pointer.
  dragStartPosition = scrollPosition();
  if (mouseService) mouseService->beginDrag(x, y, Window::MouseCursor::SizeAll);
}

void SettingComponent::procMouseDrag(int32_t, int32_t dy) { scrollTo(dragStartPosition - dy); }

void SettingComponent::procMouseWheel(int32_t x, int32_t y, int32_t delta) {
  // Wherever the pointer is over the window, the wheel scrolls as over the bar.
  scrollBar.procMouseWheel(x + rect.x - scrollBar.visibleRect.x,
                           y + rect.y - scrollBar.visibleRect.y, delta);
}

void SettingComponent::createPopupMenu(Window::BaseMenu& menu) {
  appendOptionMenu(menu);
  WindowClientRenderTarget::createPopupMenu(menu);
}

void SettingComponent::appendOptionMenu(Window::BaseMenu& menu) {
  Window::BaseMenu options(menu, "オプション");
  options.insertItem("スライダーの移動量の設定", [this] { openSliderSettings(); });
  options.insertSeparator();
  {
    Window::BaseMenu sections(options, "区間表示");
    // The inner callbacks take `mode` by value because they run after this helper has returned;
    // the check reads the option when asked, so the tick follows later changes.
    const auto modeItem = [this, &sections](const char* text, int32_t mode) {
      sections.insertItem(text, [this, mode] { setSectionViewMode(mode); })
          .setCheck([this, mode] { return options_.sectionViewMode == mode; });
    };
    modeItem("区間表示しない", 0);
    modeItem("区間表示する", 2);
    modeItem("2点間のみ表示", 1);
  }
  options.insertSeparator();
  const auto toggleItem = [this, &options](const char* text, int32_t SettingRowOptions::*option,
                                           bool checkedWhenSet) {
    options.insertItem(text, [this, option] { toggleOption(option); })
        .setCheck([this, option, checkedWhenSet] {
          // Two of the options are stored as "hidden" but worded as "show", so they are ticked at
          // 0: a sliderButtonHidden of 0 gives false == false, a tick.
          return (options_.*option != 0) == checkedWhenSet;
        });
  };
  toggleItem("スライダーの増減ボタンを表示", &SettingRowOptions::sliderButtonHidden, false);
  toggleItem("スライダーの値の位置を表示", &SettingRowOptions::sliderCursorHidden, false);
  toggleItem("スライド時にマウスを移動しない", &SettingRowOptions::slideMouseHidden, true);
}

// Makes the blocks anew so that their rows take up the changed options. The scroll position is
// kept, and procMove clamps it to the new height.
void SettingComponent::rebuildAfterOptionChange() {
  updateSection(sceneCursorFrame());
  createBlocks();
  layoutBlocks();
  procMove();
  repaint();
}

void SettingComponent::setSectionViewMode(int32_t mode) {
  options_.sectionViewMode = mode;
  rebuildAfterOptionChange();
  // The mode is also read outside the window, through settingShowsSectionEnd(), so the change is
  // announced, with null as it concerns no single object.
  if (eventService) eventService->editDataChanged().fire(nullptr);
}

void SettingComponent::toggleOption(int32_t SettingRowOptions::*option) {
  // Any value other than 0 counts as set and becomes 0, so the option ends up as 0 or 1.
  options_.*option = options_.*option != 0 ? 0 : 1;
  rebuildAfterOptionChange();
}

void SettingComponent::openSliderSettings() {
  Dialog::SliderSettingDialog dialog;
  // When the dialog answers false the blocks are left as they are.
  if (!dialog.open(options_)) return;
  rebuildAfterOptionChange();
}

}  // namespace Component
