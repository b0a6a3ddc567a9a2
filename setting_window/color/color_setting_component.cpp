/*
 * Edits the colour of one effect item, the target, and shows it through the preview, the RGB and
 * HSV rows, the circle and the palette. The target comes from the focused object, the header's
 * menu or a direct openColor call. A new colour enters through setColor or setHsv, which change
 * only the window's state; applyColor then writes it to the item within an update section and an
 * undo step. updateTargetColor goes the other way and takes over what the item holds. Slot 0 of
 * the shared colour pair is the current colour, slot 1 the one to swap back to.
 */
#include "setting_window/color/color_setting_component.h"

#include <algorithm>

#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "edit/update_section.h"
#include "effect/effect_base.h"
#include "effect/effect_item_color.h"
#include "setting_window/rows/cursor_tool_tip.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "system/setting_service.h"
#include "ui/controls/control_paint.h"
#include "ui/default_layout.h"
#include "ui/dialogs/input_dialogs.h"
#include "ui/docking_layout.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/window_service.h"

namespace Component {
namespace {

constexpr uint8_t kOutputEffect = 2;
constexpr const char* kNoTargetText = "色設定";

constexpr const char* kAngleTitle = "カラーサークルの基準角度";
// A diagonal cross, for the close button.
constexpr float kCrossLines[10] = {0.3f, 0.3f, 0.7f, 0.7f, 0.1f, 0.7f, 0.3f, 0.3f, 0.7f, 0.1f};

// Guards the casts to EffectItemColor in this window: both type codes count as colour items, and a
// null entry counts as none.
bool isColorItem(const Effect::EffectItem* item) {
  return item && (item->typeCode == Effect::ItemType::Color ||
                  item->typeCode == Effect::ItemType::ColorOrNone);
}

}  // namespace

// Members are initialised in the order of their declaration, so itemHeight_ and margin_ have to be
// declared ahead of the header, its buttons and the strip, which take their sizes from them.
EffectColorSettingComponent::EffectColorSettingComponent()
    : WindowClientRenderTarget(kNoTargetText, kSectionName,
                               Window::DefaultLayout::kColour),
      circleAngleKey_(config_, "ColorCircleAngle", &circleAngle, 60),
      selectedPaletteKey_(config_, "SelectPalette", &selectedPalette, ""),
      binding_(config_, Setting::ParameterIni::instance()),
      colors_(std::make_shared<ColorSetting>()),
      margin_(settingItemMarginWidth()),
      itemHeight_(Setting::Style::settingItemHeight),
      controls(Window::WindowControlContainer::filling(rect, kContainerPriority)),
      header(controls, *this, itemHeight_),
      headerIcon(header, 2, 2, itemHeight_ - 4, itemHeight_ - 4),
      headerText(header, itemHeight_ + 2, 0, -3 * itemHeight_, itemHeight_, kNoTargetText,
                 Control::TextControl::kTrimmed),
      pickButton(header, -3 * itemHeight_ + 2, 2, itemHeight_ - 4, itemHeight_ - 4),
      paletteButton(header, -2 * itemHeight_ + 2, 2, itemHeight_ - 4, itemHeight_ - 4),
      closeButton(header, -itemHeight_, itemHeight_, Control::IconShape{.lines = kCrossLines},
                  false),
      strip(controls, 0, itemHeight_, 0, margin_),
      preview(controls, *this),
      rgbRows(controls, *this),
      circle(controls, *this),
      hsvRows(controls, *this),
      palette(controls, *this) {
  // Loading comes first, since the angle's clamp and the setPalette call below work on the loaded
  // values. A load after setPalette would come too late for the remembered palette.
  binding_.load();
  // A base angle from a damaged file is brought back into the circle's range.
  circleAngle = std::clamp(circleAngle, 0, 360);
  for (auto& colour : colors_->colors) colour = {0.0f, 0.0f, 0.0f, 1.0f};
  if (service) {
    headerIcon.bitmap = service->bitmaps().ColorCircles.get();
    pickButton.bitmap = service->bitmaps().Eyedropper.get();
    paletteButton.bitmap = service->bitmaps().Loop.get();
  }
  // The icon is only a picture: a click on it is a click on the header.
  headerIcon.clickCallback = [this](Control::ButtonControl&) { showTargetMenu(); };
  pickButton.toolTipText = EffectItemBaseControl::translated("画面上から色を取得");
  pickButton.clickCallback = [this](Control::ButtonControl&) { startScreenPick(); };
  paletteButton.toolTipText = EffectItemBaseControl::translated("パレットを切替");
  paletteButton.clickCallback = [this](Control::ButtonControl&) { palette.selectPalette(); };
  palette.setPalette(selectedPalette);
  closeButton.clickCallback = [this](Control::ButtonControl&) {
    setVisible(false);
    if (service) service->updateLayout();
  };
  if (drawing.styleBrushes) {
    header.fillBrush = drawing.styleBrushes->Grouping.get();
    closeButton.iconBrush = drawing.styleBrushes->Text.get();
  }
  if (drawing.styleBrushes) strip.fillBrush = drawing.styleBrushes->Background.get();
  acceptsContextMenu = true;
  listen();
  updateHeader();
  updateValues();
}

EffectColorSettingComponent::~EffectColorSettingComponent() = default;

void EffectColorSettingComponent::listen() {
  // Without an event service the window does not follow the focus; openColor and the header's menu
  // still set a target.
  if (!eventService) return;
  using Self = EffectColorSettingComponent;
  link_.listen(eventService->focusObjectChanged(), [](Self& window, const Event::ObjectReference& object) {
    window.selectTargetFromObject(object);
  });
  // The event's own argument is not needed: the focus is read from the current scene. With no edit
  // service or no scene a null object is passed on, which clears the target.
  link_.listen(eventService->sceneChanged(), [](Self& window, int) {
    Edit::EditService* edit = window.editService;
    window.selectTargetFromObject(
        edit && edit->currentScene() ? edit->currentScene()->focusObject.shared() : nullptr);
  });
}

// Null without an edit service, so callers test the result before they record a step.
Undo::UndoService* EffectColorSettingComponent::undoService() const {
  return editService ? editService->undoService : nullptr;
}

void EffectColorSettingComponent::openColor(const std::shared_ptr<Edit::Object>& object,
                                            Effect::EffectItemColor& item) {
  setTarget(object, item);
}

// Makes the item the target if one of the object's effects holds it. With a null object or an item
// found in none of them, the former target stays as it was.
void EffectColorSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object,
                                            Effect::EffectItemColor& item) {
  if (!object) return;
  // The item is looked for by its address, which also yields the effect that owns it; the undo
  // steps need that effect.
  const auto holder = std::find_if(object->effects.begin(), object->effects.end(),
                                   [&](const std::shared_ptr<Effect::EffectBase>& effect) {
                                     return effect && std::find(effect->items.begin(),
                                                                effect->items.end(),
                                                                &item) != effect->items.end();
                                   });
  if (holder == object->effects.end()) return;
  object_ = object;
  effect_ = *holder;
  item_ = &item;
  // The colour at this moment becomes the one to swap back to. Later edits change slot 0 and leave
  // this slot alone until a swap or a new target.
  colors_->colors[1] = colorOfItem(item);
  setColor(colors_->colors[1]);
  updateHeader();
  updateValues();
  repaintControls();
  // A hidden window is docked and shown here. A mere focus change does not open it, because
  // selectTargetFromObject turns back before this call when the window is hidden.
  if (isHidden() && service) {
    service->docking().dockClient(*this);
    setVisible(true);
    service->updateLayout();
  }
}

// item_ is a plain pointer into the effect's items, so it must go together with the object and the
// effect. The current colour stays, and the caller refreshes the header.
void EffectColorSettingComponent::clearTarget() {
  object_.reset();
  effect_.reset();
  item_ = nullptr;
}

void EffectColorSettingComponent::selectTargetFromObject(
    const std::shared_ptr<Edit::Object>& object) {
  if (isHidden() || !object || object->effects.empty() || !object->effects.front()) {
    clearTarget();
    updateHeader();
    return;
  }
  // Only the first effect counts: the window follows the object's own colour.
  const auto& items = object->effects.front()->items;
  // The first colour item wins when the effect has several; the others, and those of further
  // effects, are reached through the header's menu.
  const auto found = std::find_if(items.begin(), items.end(), isColorItem);
  if (found == items.end()) {
    clearTarget();
    updateHeader();
    return;
  }
  setTarget(object, static_cast<Effect::EffectItemColor&>(**found));
}

// Takes over a colour that was changed outside the window. Slot 1 is not touched, so a swap still
// leads back to the colour from before.
void EffectColorSettingComponent::updateTargetColor() {
  if (item_ && !sameColor(colorOfItem(*item_), currentColor())) setColor(colorOfItem(*item_));
  updateValues();
  repaintControls();
}

void EffectColorSettingComponent::setColor(const ColorValue& colour) {
  // An equal colour must not reach hsv_: many HSV values share one RGB colour, as black does at
  // every hue, so deriving them again could lose the hue that was set.
  if (sameColor(colour, currentColor())) return;
  colors_->colors[0] = colour;
  hsv_.follow(colour);
}

// Here the HSV values lead and the colour is derived from them. Going through setColor instead
// would compute them back from RGB. The item is not written until applyColor.
void EffectColorSettingComponent::setHsv(const ColorHsvState& values) {
  hsv_ = values;
  colors_->colors[0] = hsv_.toColor();
}

// Writes the current colour to the target. Without a target or an edit service the colour stays in
// the window alone, and only the controls are refreshed.
void EffectColorSettingComponent::applyColor() {
  if (!item_ || !editService) {
    updateValues();
    repaintControls();
    return;
  }
  Edit::UpdateSection scope = editService->beginUpdate();
  scope.notifyObject = true;
  scope.object = object_;
  scope.updateEffectSetting = true;
  scope.updateColorSetting = true;
  // While a drag or a typed value records its step, that step collects the change.
  Undo::UndoService* undo = undoService();
  // Only a lone change opens a step of its own. The effect is recorded before storeColor alters
  // it, so that the step can hold the former colour.
  if (undo && !undo->isRecording()) {
    scope.beginUndo();
    undo->pushEffectUpdate(effect_);
  }
  storeColor(currentColor(), *item_);
  // Closed by hand rather than at the end of the function, so the update is finished before the
  // rows are refreshed.
  scope.close();
  // Without a setting window to pass the refresh on, the rows still show the new colour.
  updateValues();
  repaintControls();
}

// Opens one undo step for a run of applyColor calls: 20 colours applied during a drag find the
// step recording and become one undo. A second call while it is open does nothing, and without a
// target no step is opened.
void EffectColorSettingComponent::beginColorEdit() {
  Undo::UndoService* undo = undoService();
  if (!item_ || !undo || editOpen_) return;
  editOpen_ = true;
  undo->beginStep();
  undo->pushEffectUpdate(effect_);
}

void EffectColorSettingComponent::endColorEdit() {
  // Tests the flag and not the target, so a step that was opened is committed even if the target
  // was cleared in the meantime.
  if (!editOpen_) return;
  editOpen_ = false;
  if (Undo::UndoService* undo = undoService()) undo->commit();
}

void EffectColorSettingComponent::swapWithPreviousColor() {
  if (sameColor(previousColor(), currentColor())) return;
  Undo::UndoService* undo = item_ ? undoService() : nullptr;
  // The step is opened before applyColor, which then adds none of its own. It records the colour
  // pair as well as the effect, so one undo covers both.
  if (undo) {
    undo->beginStep();
    undo->pushColorSettingUpdate(colors_);
    undo->pushEffectUpdate(effect_);
  }
  // The copy is needed because the next line overwrites slot 1. With red current and blue
  // previous, slot 1 becomes red and then slot 0 becomes blue.
  const ColorValue previous = previousColor();
  colors_->colors[1] = currentColor();
  setColor(previous);
  applyColor();
  if (undo) undo->commit();
}

std::string EffectColorSettingComponent::getTargetLabel() const {
  if (!item_ || !effect_ || !object_) return std::string();
  return getTargetLabel(*object_, *effect_, *item_);
}

std::string EffectColorSettingComponent::getTargetLabel(const Edit::Object& object,
                                                        const Effect::EffectBase& effect,
                                                        const Effect::EffectItemColor& item) {
  // An output effect goes by the name of the object's first effect (its media).
  const Effect::EffectBase* named = &effect;
  if (named->effectType == kOutputEffect && !object.effects.empty() && object.effects.front())
    named = object.effects.front().get();
  return EffectItemBaseControl::translated(named->name) + " [" +
         EffectItemBaseControl::translatedName(item) + "]";
}

void EffectColorSettingComponent::repaintHeader() {
  if (isHidden() || !drawing.renderTarget) return;
  Control::repaint(header);
  Control::repaint(headerIcon);
  Control::repaint(headerText);
  Control::repaint(pickButton);
  Control::repaint(paletteButton);
  Control::repaint(closeButton);
}

// Lists the colour items of all the focused object's effects and returns how many there are, so
// the caller can show a notice in place of an empty menu.
int32_t EffectColorSettingComponent::fillTargetMenu(Window::BaseMenu& menu) {
  Edit::Scene* scene = editService ? editService->currentScene().get() : nullptr;
  const std::shared_ptr<Edit::Object> object = scene ? scene->focusObject.shared() : nullptr;
  int32_t count = 0;
  if (!object) return count;
  for (const auto& effect : object->effects) {
    if (!effect) continue;
    for (Effect::EffectItem* entry : effect->items) {
      if (!isColorItem(entry)) continue;
      auto* item = static_cast<Effect::EffectItemColor*>(entry);
      // The action holds the object by shared pointer, so it outlives the open menu. The item is a
      // plain pointer, but setTarget looks it up by address again and ignores one that is gone.
      menu.insertItem(getTargetLabel(*object, *effect, *item),
                      [this, object, item] {
                        setTarget(object, *item);
                        updateHeader();
                      })
          .setRadioCheck()
          .setChecked(item == item_);
      ++count;
    }
  }
  return count;
}

void EffectColorSettingComponent::showTargetMenu() {
  Edit::Scene* scene = editService ? editService->currentScene().get() : nullptr;
  if (!scene || !scene->focusObject) {
    showCursorToolTip("設定対象のオブジェクトをフォーカスすると表示されます", kNoticeTimeout);
    return;
  }
  Window::PopupMenu menu;
  if (fillTargetMenu(menu) == 0) {
    showCursorToolTip("色の設定対象項目がありません", kNoticeTimeout);
    return;
  }
  menu.show();
}

void EffectColorSettingComponent::createPopupMenu(Window::BaseMenu& menu) {
  Window::BaseMenu options(menu, "オプション");
  options.insertItem(kAngleTitle, [this] { askCircleAngle(); });
  WindowClient::createPopupMenu(menu);
}

void EffectColorSettingComponent::askCircleAngle() {
  // The dialog works on a copy, so a cancelled entry leaves the angle unchanged.
  int32_t angle = circleAngle;
  Dialog::InputIntegerDialog dialog(kAngleTitle);
  if (!dialog.open("基準角度", angle, 0, 360)) return;
  setCircleAngle(angle);
}

void EffectColorSettingComponent::setCircleAngle(int32_t angle) {
  // Clamped here too, for callers that do not come through the dialog and its limits.
  circleAngle = std::clamp(angle, 0, 360);
  // The ring is rendered again for the new angle; the hue and the colour stay.
  circle.image.invalidate();
  if (!isHidden() && drawing.renderTarget) Control::repaint(circle);
}

void EffectColorSettingComponent::updateHeader() {
  if (item_) {
    headerText.text = getTargetLabel();
    headerText.textBrush = nullptr;
  } else {
    headerText.text = EffectItemBaseControl::translated(kNoTargetText);
    headerText.textBrush = drawing.styleBrushes ? drawing.styleBrushes->TextDisable.get() : nullptr;
  }
  // The text is drawn without a face of its own: the header's body goes under it first, or
  // the new title lands on the old one.
  repaintHeader();
}

void EffectColorSettingComponent::startScreenPick() {
  // Set directly, as updateHeader would put the target's label here. The prompt stays until
  // updateHeader runs again.
  headerText.text = EffectItemBaseControl::translated("マウスクリックで色を取得");
  headerText.textBrush = nullptr;
  repaintHeader();
  startPickColor();
}

void EffectColorSettingComponent::procPickColor(std::optional<Window::PickedColor> colour) {
  // Comes before the test for an empty result, so a cancelled pick removes the prompt as well.
  updateHeader();
  if (!colour) return;
  // Bytes from 0 to 255 become fractions from 0 to 1, so 51 gives 0.2; a picked colour is fully
  // opaque.
  setColor({colour->red / 255.0f, colour->green / 255.0f, colour->blue / 255.0f, 1.0f});
  applyColor();
}

void EffectColorSettingComponent::updateValues() {
  rgbRows.updateValues();
  hsvRows.updateValues();
}

void EffectColorSettingComponent::repaintControls() {
  if (isHidden() || !drawing.renderTarget) return;
  Control::repaint(preview);
  Control::repaint(circle);
  // Each group is repainted ahead of its labels and sliders, which lie on top of it.
  Control::repaint(rgbRows);
  for (auto& part : rgbRows.labels) Control::repaint(*part);
  for (auto& part : rgbRows.sliders) Control::repaint(*part);
  Control::repaint(hsvRows);
  for (auto& part : hsvRows.labels) Control::repaint(*part);
  for (auto& part : hsvRows.sliders) Control::repaint(*part);
}

// Places the preview and the rows at the top and two equal squares, circle and palette, below.
// With m = 8 and h = 20, pitch is 22, rows 68 and y0 36.
void EffectColorSettingComponent::procMove() {
  const int32_t m = margin_, h = itemHeight_;
  const int32_t pitch = h + 2, rows = 3 * pitch + 2;
  const int32_t y0 = h + 2 * m;
  preview.layoutX = m;
  preview.layoutY = y0;
  preview.layoutW = preview.layoutH = rows;
  // The width for each group of rows: a window 400 wide with m = 8 and rows = 68 gives (400 - 24 -
  // 68) / 2 = 154. The lower limit of 1 keeps a tiny window from yielding a negative width.
  const int32_t e = std::max(1, (rect.width - 3 * m - rows) / 2);
  const Control::SliderInputControl& first = *rgbRows.sliders[0];
  const int32_t numberWidth = first.font ? Control::measureText(*first.font, "-999.0").width : 0;
  // The least width a slider row can do with: its longest number plus two squares. Without a font
  // the number counts as 0.
  const int32_t needed = numberWidth + h + first.fullRect.height;
  rgbRows.layoutX = m + rows;
  rgbRows.layoutY = y0;
  rgbRows.layoutH = rows;
  if (e < needed) {
    // Too narrow for both groups: the RGB rows take the whole width.
    rgbRows.layoutW = -m;
    hsvRows.visible = false;
    hsvRows.layoutX = hsvRows.layoutY = hsvRows.layoutW = hsvRows.layoutH = -1;
  } else {
    rgbRows.layoutW = e;
    hsvRows.visible = true;
    // Negative positions count from the right edge. At width 400 with e = 154, the group starts at
    // 400 - 162 = 238 and ends at 392, one margin short of the edge.
    hsvRows.layoutX = -(m + e);
    hsvRows.layoutY = y0;
    hsvRows.layoutW = e;
    hsvRows.layoutH = rows;
  }
  // The group's flag is copied to its parts, so they vanish with it and return once the window is
  // wide enough.
  for (auto* group : {static_cast<EffectColorInputBase*>(&rgbRows),
                      static_cast<EffectColorInputBase*>(&hsvRows)})
    for (auto& slider : group->sliders) slider->visible = group->visible;
  for (auto& label : hsvRows.labels) label->visible = hsvRows.visible;
  const int32_t y1 = y0 + rows + m / 2 + m;
  // The tighter direction decides. In a 400 x 400 window with y1 = 116 and m = 8, the height
  // allows 280 and the width 192, so both squares get 192.
  const int32_t side = std::max(1, std::min(rect.height - m / 2 - y1, (rect.width - 2 * m) / 2));
  circle.layoutX = m / 2;
  circle.layoutY = y1;
  circle.layoutW = circle.layoutH = side;
  palette.layoutX = m / 2 + m + side;
  palette.layoutY = y1;
  palette.layoutW = palette.layoutH = side;
  // Must come last, as it turns the layout values set above into the controls' real positions.
  controls.updateLayout();
}

void EffectColorSettingComponent::procPaint() {
  if (isHidden() || !drawing.renderTarget || !drawing.styleBrushes || rect.width <= 0 ||
      rect.height <= 0)
    return;
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, rect.x, rect.y,
                                       rect.x + rect.width, rect.y + rect.height, true);
  drawing.renderTarget->fillRectangle(0, 0, rect.width, rect.height,
                                      *drawing.styleBrushes->Grouping.get());
  // The children follow the background fill, which would otherwise cover them.
  for (Window::WindowControl* child : controls.children) child->procPaint();
}

}  // namespace Component
