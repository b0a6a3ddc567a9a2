/*
 * Shows one block of the setting window: a title bar with toggle buttons above one row for each
 * item of an effect, or of two effects that share the block. Title buttons and menu items hand
 * their changes to edit commands or open an update scope, looking up the window's current object
 * when they need it. Dragging a filter's block swaps it with a neighbour in both the object's
 * effect chain and the window's block list, as a single undo step. The fold state lives in the
 * effect itself, so rows are thrown away and built again from it. One static pointer marks the
 * effect that is highlighted across all blocks.
 */
#include "setting_window/window/effect_setting.h"

#include <algorithm>
#include <utility>

#include "edit/edit_command_flag.h"
#include "edit/edit_service.h"
#include "edit/effect_command.h"
#include "edit/object.h"
#include "edit/undo_service.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "main_window/alias/alias_writers.h"
#include "popup_menu/popup_menu_builders.h"
#include "setting_window/window/setting_component.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "ui/controls/control_paint.h"
#include "ui/controls/inner_container.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"

namespace Component {
namespace {

// These belong to different fields and are not interchangeable: kFilter and kControl are compared
// with effectType, kAudioOnly with mediaType, kSceneChangeTarget with targetType, and the three
// list values choose what buildEffectMenu offers.
constexpr uint8_t kFilter = 3;
constexpr uint8_t kControl = 4;
constexpr uint8_t kAudioOnly = 2;
constexpr uint8_t kSceneChangeTarget = 5;
constexpr uint8_t kFilterList = 201;
constexpr uint8_t kInputList = 1;
constexpr uint8_t kOutputList = 2;

bool isFilter(const Effect::EffectBase& effect) { return effect.effectType == kFilter; }

}  // namespace

// Shared by all blocks and compared by address with the owner of a row being painted. It does not
// keep the effect alive, which is why the destructor clears it.
const Effect::EffectBase* EffectSetting::highlightedEffect = nullptr;

// The first effect must not be null, since it is used without a check; the second may be. The item
// state is brought up to date before the rows are made from the items, and initSetting comes last,
// when the title bar and the rows exist.
EffectSetting::EffectSetting(SettingComponent& window, Window::WindowControlContainer& container,
                             std::shared_ptr<Effect::EffectBase> firstEffect,
                             std::shared_ptr<Effect::EffectBase> second)
    : WindowControlRenderTarget(container, 0, 0, 0, 0),
      settingWindow(&window),
      secondEffect(std::move(second)),
      children(Control::innerContainer(*this)),
      titleLine(children, 0, 0, 0, Setting::Style::settingItemHeight + 4),
      separator(titleLine, 0, 0, 0, 2),
      titleBar(titleLine, *this),
      undoService(Undo::UndoService::instance()) {
  effect = std::move(firstEffect);
  ItemRowBlock::window = &window;
  // The effect is read when a row paints, not when the callback is set. The second block's
  // callback differs only in the owner it passes, which lets paintBody tell the two effects' rows
  // apart.
  paintRowBody = [this](EffectItemBaseControl& row, bool hover) {
    paintBody(row, effect.get(), hover);
  };
  secondBlock.effect = secondEffect;
  secondBlock.window = &window;
  secondBlock.paintRowBody = [this](EffectItemBaseControl& row, bool hover) {
    paintBody(row, secondEffect.get(), hover);
  };
  if (drawing.styleBrushes) separator.fillBrush = drawing.styleBrushes->Background.get();
  acceptsContextMenu = true;
  acceptsDrop = true;
  effect->updateItemState();
  createTitleButtons();
  buildRows();
  effect->initSetting(*this);
}

// Clears the shared highlight if it points at this block's effect, so that no later comparison
// meets a stale address. The rows go before the paint callbacks, which capture this.
EffectSetting::~EffectSetting() {
  if (highlightedEffect == effect.get()) highlightedEffect = nullptr;
  rows.clear();
  paintRowBody = nullptr;
  secondBlock.paintRowBody = nullptr;
}

// Finds the row block an item belongs to by its address in the second effect's items. Anything not
// found there, including an item of neither effect, falls to this block itself.
ItemRowBlock& EffectSetting::rowBlockFor(const Effect::EffectItem& item) {
  if (secondEffect) {
    const auto& items = secondEffect->items;
    if (std::find(items.begin(), items.end(), &item) != items.end()) return secondBlock;
  }
  return *this;
}

// Replaces the rows to match the fold state. A folded block has no rows at all, so findItemControl
// and findFileRow return null for it. Pointers to earlier rows are invalid after this call.
void EffectSetting::buildRows() {
  rows.clear();
  const bool folded = effect->hide;
  titleBar.setFolded(folded);
  if (folded) return;
  // The rows made now share one Tab order of their own.
  focusGroup.reset();
  // Taken after the reset, so that the rows of both effects join the new group and not the one of
  // the rows just removed.
  secondBlock.focusGroup = focusMembers();
  const auto addRows = [this](Effect::EffectBase& owner) {
    for (Effect::EffectItem* item : owner.items) {
      if (!item) continue;
      if (auto row = item->createControl(children, *this)) rows.push_back(std::move(row));
    }
  };
  // The output's drawing parameters come before the input's own.
  if (secondEffect) addRows(*secondEffect);
  addRows(*effect);
}

void EffectSetting::createTitleButtons() {
  titleBar.foldButton.clickCallback = [this](Control::ButtonControl&) { toggleFold(); };

  // A block still being constructed cannot be in the list yet, so an empty list means that this
  // one will be the first. The result only picks the tool tip: the first block speaks of the
  // object unless its effect is a filter.
  const bool firstBlock =
      settingWindow->blockList().empty() || settingWindow->indexOfBlock(*this) == 0;
  titleBar.addButton(titleBar.enableToggle);
  titleBar.enableToggle.checked = !effect->disable;
  titleBar.enableToggle.toolTipText = firstBlock && !isFilter(*effect)
                                          ? "オブジェクトの表示・非表示"
                                          : "フィルタ効果の有効・無効";
  // The object is looked up at the click, so the button keeps no object alive and does nothing
  // when none is current.
  titleBar.enableToggle.setCheckCallback([this](Control::ButtonControl&) {
    if (auto object = settingWindow->currentObject())
      Edit::EditCommand::setEnableEffect(object, effect, titleBar.enableToggle.checked);
  });

  Window::StyleBitmapList* bitmaps = drawing.bitmaps;
  if (effect->mediaType != kAudioOnly) {
    titleBar.addButton(titleBar.lockToggle);
    titleBar.lockToggle.checked = effect->lock;
    if (bitmaps) {
      titleBar.lockToggle.checkedBitmap = bitmaps->Lock.get();
      titleBar.lockToggle.uncheckedBitmap = bitmaps->Unlock.get();
    }
    titleBar.lockToggle.toolTipText = "プレビュー編集の操作をロック";
    titleBar.lockToggle.setCheckCallback([this](Control::ButtonControl&) {
      if (auto object = settingWindow->currentObject())
        Edit::EditCommand::setLockEffect(object, effect, titleBar.lockToggle.checked);
    });
  }

  using SwitchMenu = void (*)(Window::BaseMenu&, const std::shared_ptr<Edit::Object>&,
                              Effect::EffectBase*);
  // Sets up the one switch button for the cases below. The menu builder is a plain function
  // pointer copied into the callback, so it outlasts this call; the object and the effect are read
  // at the click.
  const auto addSwitch = [this, bitmaps](const char* tip, SwitchMenu build) {
    titleBar.addButton(titleBar.switchButton);
    if (bitmaps) titleBar.switchButton.bitmap = bitmaps->Loop.get();
    titleBar.switchButton.toolTipText = tip;
    titleBar.switchButton.clickCallback = [this, build](Control::ButtonControl&) {
      auto object = settingWindow->currentObject();
      if (!object) return;
      Window::PopupMenu menu;
      build(menu, object, effect.get());
      menu.show();
    };
  };
  if (isFilter(*effect))
    addSwitch("フィルタ効果を切替\n同じラベルのフィルタに切り替えます", &Menu::buildFilterEffectMenu);
  if (secondEffect)
    addSwitch("オブジェクトの切替\n同じラベルのオブジェクトに切り替えます", &Menu::buildInputSwitchMenu);
  if (effect->effectType == kControl && effect->targetType == kSceneChangeTarget)
    addSwitch("オブジェクトの切替\n同じラベルのオブジェクトに切り替えます",
              &Menu::buildControlSwitchMenu);

  // Tests the lowest bit of mediaType, so the values 1 and 3 get the clipping and camera buttons
  // while 2 (kAudioOnly) does not.
  if (secondEffect && (secondEffect->mediaType & 1) != 0) {
    auto object = settingWindow->currentObject();
    titleBar.addButton(titleBar.clippingToggle);
    titleBar.clippingToggle.checked = object && object->clipping != 0;
    titleBar.clippingToggle.toolTipText =
        "クリッピングオブジェクトの有効・無効\n下位レイヤーのオブジェクトを切り抜きする";
    titleBar.addButton(titleBar.cameraToggle);
    titleBar.cameraToggle.checked = object && object->camera != 0;
    titleBar.cameraToggle.toolTipText = "カメラ制御の対象";
    if (bitmaps) {
      titleBar.clippingToggle.checkedBitmap = bitmaps->Clipping.get();
      titleBar.clippingToggle.uncheckedBitmap = bitmaps->ClippingDisabled.get();
      titleBar.cameraToggle.checkedBitmap = bitmaps->Camera.get();
      titleBar.cameraToggle.uncheckedBitmap = bitmaps->CameraDisabled.get();
    }
    titleBar.clippingToggle.setCheckCallback([this](Control::ButtonControl&) {
      if (auto shown = settingWindow->currentObject())
        Edit::EditCommand::setEnableClippingObject(shown, titleBar.clippingToggle.checked);
    });
    titleBar.cameraToggle.setCheckCallback([this](Control::ButtonControl&) {
      if (auto shown = settingWindow->currentObject())
        Edit::EditCommand::setEnableCameraObject(shown, titleBar.cameraToggle.checked);
    });
  }

  titleBar.titleText.text = titleOfEffects();
}

std::string EffectSetting::titleOfEffects() const {
  std::string title = effect->getDisplayName();
  if (secondEffect) title += " [" + secondEffect->getDisplayName() + "]";
  return title;
}

// Compares first, so that an unchanged title costs no repaint.
void EffectSetting::updateTitle() {
  std::string title = titleOfEffects();
  if (title == titleBar.titleText.text) return;
  titleBar.titleText.text = std::move(title);
  Control::repaint(titleBar.titleText);
}

// The rows must be rebuilt before the blocks are laid out, because folding changes this block's
// height and with it the place of those below.
void EffectSetting::toggleFold() {
  effect->hide = !effect->hide;
  buildRows();
  settingWindow->layoutBlocks();
  settingWindow->procMove();
  settingWindow->repaint();
}

void EffectSetting::toggleFoldAll() {
  auto object = settingWindow->currentObject();
  if (!object) return;
  // One unfolded effect is enough to fold them all; they unfold only when all are folded already.
  // With hide at true, false, true the first call sets all three to true and the next sets them to
  // false.
  const bool anyUnfolded = std::any_of(object->effects.begin(), object->effects.end(),
                                       [](const auto& each) { return each && !each->hide; });
  for (const auto& each : object->effects)
    if (each) each->hide = anyUnfolded;
  for (const auto& block : settingWindow->blockList()) block->buildRows();
  settingWindow->layoutBlocks();
  settingWindow->procMove();
  settingWindow->repaint();
}

EffectItemBaseControl* EffectSetting::findItemControl(const Effect::EffectItem* item) const {
  for (const auto& row : rows)
    if (row && row->getItem() == item) return row.get();
  return nullptr;
}

// Returns the first matching row in display order, in which the second effect's rows precede the
// first's. A folded block has none and so takes no dropped file.
EffectItemBaseControl* EffectSetting::findFileRow() const {
  for (const auto& row : rows) {
    const Effect::EffectItem* item = row ? row->getItem() : nullptr;
    if (item && (item->typeCode == Effect::ItemType::File || item->typeCode == 13))
      return row.get();
  }
  return nullptr;
}

void EffectSetting::paintBody(Window::WindowControlRenderTarget& control,
                              const Effect::EffectBase* owner, bool hover) {
  if (!control.drawing.renderTarget || !control.drawing.styleBrushes) return;
  Window::StyleBrushList& brushes = *control.drawing.styleBrushes;
  Media::RenderTarget& target = *control.drawing.renderTarget;
  const Window::Rect& area = control.fullRect;
  Media::RenderTarget::DrawScope scope(target, control.visibleRect.x, control.visibleRect.y,
                                       control.visibleRect.x + control.visibleRect.width,
                                       control.visibleRect.y + control.visibleRect.height, true);
  // Drawing is relative to the visible part, so a row that is partly scrolled out gets a negative
  // origin. With the full area at y 100 and the visible part at y 120, top is -20, and the fill
  // keeps the row's true bounds.
  const int32_t left = area.x - control.visibleRect.x;
  const int32_t top = area.y - control.visibleRect.y;
  // The highlighted effect's rows are filled 2 short of their edges and ignore hover.
  if (owner && owner == highlightedEffect) {
    target.fillRectangle(left + 2, top + 2, left + area.width - 2, top + area.height - 2,
                         *brushes.GroupingSelect.get());
    return;
  }
  target.fillRectangle(left, top, left + area.width, top + area.height,
                       hover ? *brushes.GroupingHover.get() : *brushes.Grouping.get());
}

void EffectSetting::procMove() { children.updateLayout(); }

void EffectSetting::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  Window::StyleBrushList& brushes = scope.brushes();
  scope.fillClip(active ? *brushes.GroupingSelect.get() : *brushes.Grouping.get());
  // The children paint over the fill, and the focus border comes after them so that they cannot
  // cover it.
  for (Window::WindowControl* child : children.children) child->procPaint();
  if (active)
    scope.target().drawRectangle(0, 0, scope.width(), scope.height(), *brushes.BorderFocus.get(),
                                 2, nullptr);
}

// Keeps the flag and the shared highlight in step: the flag drives this block's own fill and
// border, the highlight that of its rows. Turning it off clears the highlight.
void EffectSetting::setActive(bool on) {
  active = on;
  highlightedEffect = on ? effect.get() : nullptr;
  Control::repaint(*this);
}

// Gives the effect's place in the object's chain, or -1 without an object or when it is not there.
// This is not the place in the block list, since one block may show two effects.
int32_t EffectSetting::chainIndex() const {
  auto object = settingWindow->currentObject();
  if (!object) return -1;
  const auto& chain = object->effects;
  for (size_t i = 0; i < chain.size(); ++i)
    if (chain[i] == effect) return static_cast<int32_t>(i);
  return -1;
}

// A filter can move only past another filter, so one with no filter directly before or after it in
// the chain stays put.
bool EffectSetting::isMovable() const {
  auto object = settingWindow->currentObject();
  const int32_t index = chainIndex();
  if (!object || index < 0 || !isFilter(*effect)) return false;
  const auto& chain = object->effects;
  const bool before = index >= 1 && chain[index - 1] && isFilter(*chain[index - 1]);
  const bool after = index + 1 < static_cast<int32_t>(chain.size()) && chain[index + 1] &&
                     isFilter(*chain[index + 1]);
  return before || after;
}

void EffectSetting::procLButtonDown(int32_t x, int32_t y) {
  if (!settingWindow->currentObject()) return;
  // Kept in window coordinates because the block itself moves during the drag, which would shift a
  // position relative to it.
  pressWindowY_ = visibleRect.y + y;
  // The drag still begins for a block that cannot move, with the No cursor. The block is not made
  // active, and procMouseDrag ignores moves while it is inactive.
  if (!isMovable()) {
    if (mouseService) mouseService->beginDrag(x, y, Window::MouseCursor::No);
    return;
  }
  if (mouseService) mouseService->beginDrag(x, y, Window::MouseCursor::SizeNS);
  if (!active) setActive(true);
}

void EffectSetting::procMouseDrag(int32_t, int32_t dy) {
  if (!active) return;
  // Turns the pointer's place into an offset from the block's present top: negative is above it.
  // With the press at 130, dy at -50 and the top at 120, the offset is -40.
  dragTo(pressWindowY_ + dy - fullRect.y);
}

// Moves the block by at most one place for each call, given the pointer's offset from its top, and
// returns whether it moved. The list index finds the neighbour's height, while the chain index
// decides whether the neighbour may be passed.
bool EffectSetting::dragTo(int32_t offset) {
  auto object = settingWindow->currentObject();
  Edit::EditService* edit = Edit::EditService::instance();
  if (!object || !edit) return false;
  auto& list = settingWindow->blockList();
  const int32_t index = settingWindow->indexOfBlock(*this);
  const int32_t chainAt = chainIndex();
  if (index < 0 || chainAt < 0) return false;
  const int32_t height = fullRect.height;
  int32_t neighbour = -1;
  if (offset < 0) {
    if (index == 0) return false;
    const EffectSetting& previous = *list[index - 1];
    const auto& chain = object->effects;
    // The distance keeps the blocks from swapping back at once. With height 40 and a previous
    // height of 100 the offset must be below -34. At -35 the swap lifts the top by 100, giving 65,
    // which is short of the 74 needed to go down again.
    if (!(offset < std::min((height - previous.fullRect.height) / 2, 0) - 4)) return false;
    if (chainAt < 1 || !isFilter(*chain[chainAt]) || !chain[chainAt - 1] ||
        !isFilter(*chain[chainAt - 1]))
      return false;
    neighbour = index - 1;
  } else {
    if (index + 1 >= static_cast<int32_t>(list.size())) return false;
    const EffectSetting& next = *list[index + 1];
    const int32_t nextHeight = next.fullRect.height;
    // The same rule downwards: with height 40 and a next height of 100 the offset must exceed
    // min(100, 70) + 4 = 74.
    if (!(offset > std::min(nextHeight, (height + nextHeight) / 2) + 4)) return false;
    if (!object->canMoveEffectDown(effect.get())) return false;
    neighbour = index + 1;
  }
  {
    auto scope = edit->beginUpdate();
    // Has to come before the move, so that the undo step holds the old order.
    recordMoveUndo();
    if (neighbour < index) object->moveEffectUp(effect.get());
    else object->moveEffectDown(effect.get());
    // The block list follows the chain by hand, so that the blocks, this one included, survive the
    // drag and need no rebuild.
    std::swap(list[index], list[neighbour]);
    scope.close();
  }
  settingWindow->layoutBlocks();
  settingWindow->procMove();
  settingWindow->repaint();
  return true;
}

void EffectSetting::recordMoveUndo() {
  // The flag lets the first move of a drag open the undo step and the later ones join it.
  // procCaptureCancel commits the step and resets the flag.
  if (moved || !undoService) return;
  moved = true;
  undoService->beginStep();
  if (auto object = settingWindow->currentObject()) undoService->pushObjectEffect(object);
}

// Ends a drag. The data-changed event is fired here once and not at each swap, and a press that
// moved nothing commits and fires nothing.
void EffectSetting::procCaptureCancel() {
  if (moved) {
    moved = false;
    if (undoService) undoService->commit();
    if (Event::EventService* events = Event::EventService::instance())
      events->editDataChanged().fire(nullptr);
  }
  if (active) setActive(false);
}

void EffectSetting::fillMenu(Window::BaseMenu& menu) {
  auto object = settingWindow->currentObject();
  if (!object) return;
  // An object with no effects passes 0 for both values.
  const uint8_t firstTarget = object->effects.empty() ? 0 : object->effects.front()->targetType;
  const uint8_t firstMedia = object->effects.empty() ? 0 : object->effects.front()->mediaType;
  {
    Window::BaseMenu addMenu(menu, "フィルタ効果を追加");
    Menu::buildEffectMenu(addMenu, object, kFilterList, firstTarget, effect.get());
  }
  const bool firstBlock =
      settingWindow->blockList().empty() || settingWindow->indexOfBlock(*this) == 0;
  // The menu items hold the object and the effect by shared pointer, so that both outlive a
  // rebuild of the blocks while the menu is open.
  const std::shared_ptr<Effect::EffectBase> own = effect;
  menu.insertItem("フィルタ効果を削除",
                  [object, own] { Edit::EditCommand::removeEffect(object, own.get()); })
      .setEnable([firstBlock] { return !firstBlock; });
  if (secondEffect) {
    menu.insertSeparator();
    Window::BaseMenu inputMenu(menu, "オブジェクトの入力切替");
    Menu::buildEffectMenu(inputMenu, object, kInputList, firstMedia, nullptr);
    Window::BaseMenu outputMenu(menu, "オブジェクトの出力切替");
    Menu::buildEffectMenu(outputMenu, object, kOutputList, firstMedia, nullptr);
  }
  menu.insertSeparator();
  SettingComponent* window = settingWindow;
  // Finds the block again by its effect when an item runs, because the block that filled the menu
  // may have been replaced by then. It returns null when no block shows the effect, and the item
  // then does nothing.
  const auto self = [window, own]() -> EffectSetting* {
    for (const auto& block : window->blockList())
      if (block->effect == own) return block.get();
    return nullptr;
  };
  menu.insertItem("設定を初期化", [self] {
    if (EffectSetting* block = self()) block->setDefaultSetting();
  });
  {
    Window::BaseMenu saveMenu(menu, "設定を保存");
    saveMenu.insertItem("現在の設定を初期値にする", [self] {
      if (EffectSetting* block = self()) block->saveDefaultFiles(true);
    });
    saveMenu.insertItem("初期値を標準に戻す", [self] {
      if (EffectSetting* block = self()) block->saveDefaultFiles(false);
    });
  }
  menu.insertSeparator();
  menu.insertItem("エイリアスを作成", [self, object, firstBlock] {
    // The first block stands for the whole object, so its alias covers the object; other blocks
    // save just their effect.
    if (firstBlock) saveObjectAlias(object, false);
    else if (EffectSetting* block = self()) block->saveEffectAlias();
  });
  menu.insertSeparator();
  menu.insertItem("全ての項目を折りたたみ/展開", [self] {
    if (EffectSetting* block = self()) block->toggleFoldAll();
  });
  menu.insertSeparator();
  settingWindow->createPopupMenu(menu);
}

void EffectSetting::procContextMenu(int32_t, int32_t) {
  if (!settingWindow->currentObject()) return;
  Window::PopupMenu menu;
  fillMenu(menu);
  setActive(true);
  // The block may be gone once the chosen item ran (a rebuild): it is cleared before.
  menu.show([this] { setActive(false); });
}

// Accepts a drop when the block has a file row and the effect supports the first file. Further
// files are not looked at.
bool EffectSetting::procDragOver(int32_t, int32_t, Window::DropData& data) {
  EffectItemBaseControl* row = findFileRow();
  if (!row || data.files.empty() || !effect->isSupportedFile(data.files.front())) return false;
  data.accepted = true;
  Control::showToolTipAtCursor("ファイルを設定");
  return true;
}

bool EffectSetting::procDrop(int32_t x, int32_t y, Window::DropData& data) {
  // Runs the same checks again on the dropped data, which also guarantees that findFileRow returns
  // a row below.
  if (!procDragOver(x, y, data)) return false;
  findFileRow()->updateFile(data.files.front());
  return true;
}

// Puts both effects back to their default files in one undo step. The old state is pushed before
// the data are replaced, and the flags on the scope are set before it closes.
void EffectSetting::setDefaultSetting() {
  auto object = settingWindow->currentObject();
  Edit::EditService* edit = Edit::EditService::instance();
  Effect::EffectService* registry = Effect::EffectService::instance();
  if (!object || !edit || !registry) return;
  System::Log::info("Component::EffectSetting::setDefaultSetting", "initialize effect [%s]",
                    effect->name);
  auto scope = edit->beginUpdate();
  scope.beginUndo();
  scope.rebuildEffectSetting = true;
  scope.updateTimeSetting = true;
  scope.updateColorSetting = true;
  scope.updateTextSetting = true;
  scope.notifyObject = true;
  scope.object = object;
  for (const auto& target : {effect, secondEffect}) {
    if (!target) continue;
    if (undoService) undoService->pushEffectUpdate(target);
    target->setItemData(registry->findEffect(target->name)->loadDefaultFile());
    // Comes after the loaded data, to fit them to the number of sections this object has.
    Edit::EffectManager::setSectionNum(*target, object->sectionCount());
  }
  scope.close();
}

// Writes the present settings as the defaults, or deletes the default files when save is false.
// The shown effects do not change; setDefaultSetting is what loads defaults into them.
void EffectSetting::saveDefaultFiles(bool save) {
  if (!settingWindow->currentObject()) return;
  Effect::EffectService* registry = Effect::EffectService::instance();
  if (!registry) return;
  for (const auto& target : {effect, secondEffect}) {
    if (!target) continue;
    Effect::EffectDefine* define = registry->findEffect(target->name);
    if (save) define->saveDefaultFile(*target);
    else define->deleteDefaultFile(*target);
  }
}

void EffectSetting::saveObjectAlias(const std::shared_ptr<Edit::Object>& object,
                                    bool withFrame) {
  // The qualification is needed: the member hides the free function of the same name, and an
  // unqualified call would recurse.
  Component::saveObjectAlias(object, withFrame);
}

void EffectSetting::saveEffectAlias() {
  if (!settingWindow->currentObject()) return;
  Component::saveEffectAlias(effect);
}

}  // namespace Component
