/*
 * Keeps a list of rows in step with the objects under the cursor frame of the current scene. Edit,
 * cursor and scene events run updateList, which collects the objects that pass the options and
 * then re-targets or rebuilds the rows; selection and focus events merely repaint them. The
 * context menu depends on the selection, which a row sets before it forwards its own request here.
 * Flipping an option in the menu runs the same update at once.
 */
#include "main_window/lists/object_list_component.h"

#include <QAction>

#include "edit/edit_command_object.h"
#include "edit/layer_objects.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "main_window/lists/object_button_control.h"
#include "system/setting_service.h"
#include "ui/default_layout.h"
#include "ui/menu_popup.h"

namespace Component {
namespace {

// One option of the options sub-menu: its text and the option it flips.
struct OptionItem {
  const char* text;
  // A pointer to member lets one menu handler serve all the options, whichever field an entry
  // names.
  int32_t ObjectListComponent::Options::*option;
};
// The menu handlers keep references to these entries, so the tables must have static storage and
// outlive any open menu.
constexpr OptionItem kKindItems[] = {
    {"メディアオブジェクトを表示する", &ObjectListComponent::Options::media},
    {"フィルタオブジェクトを表示する", &ObjectListComponent::Options::filter},
    {"制御オブジェクトを表示する", &ObjectListComponent::Options::control},
};
constexpr OptionItem kMediaItems[] = {
    {"映像(画像)系のオブジェクトを表示する", &ObjectListComponent::Options::video},
    {"音声系のオブジェクトを表示する", &ObjectListComponent::Options::audio},
};

}  // namespace

// The options are loaded before the listeners are added, so the first update already filters by
// the saved values. Without an event service the window stays without listeners.
ObjectListComponent::ObjectListComponent()
    : ListToolWindow(kTitle, kSection, Window::DefaultLayout::kObjectList),
      binding_(config_, Setting::ParameterIni::instance()) {
  binding_.load();
  acceptsContextMenu = true;
  if (!eventService) return;
  const std::weak_ptr<void> alive = lifetime();
  // The token is tested before this is touched, because the listener can still be called after the
  // window is gone.
  auto update = [alive, this] {
    if (!alive.expired()) updateList();
  };
  // Selection and focus change the rows' brushes but not which objects are listed, so collecting
  // again is not needed.
  auto repaintRows = [alive, this] {
    if (!alive.expired()) list.procPaint();
  };
  eventService->editDataChanged().add([update](const Event::ObjectReference&) { update(); });
  eventService->cursorFrameChanged().add([update](int) { update(); });
  eventService->sceneChanged().add([update](int) { update(); });
  eventService->selectionChanged().add(repaintRows);
  eventService->focusObjectChanged().add(
      [repaintRows](const Event::ObjectReference&) { repaintRows(); });
}

// An object must pass two tests, its kind and its medium. An audio filter object, for example,
// needs both the filter and the audio option. Whatever is not video or video with audio counts as
// audio, control objects included. Objects without a first effect, or with one of another type,
// are left out.
bool ObjectListComponent::isListed(const Edit::Object& object) const {
  if (object.effects.empty() || !object.effects.front()) return false;
  const Effect::EffectBase& first = *object.effects.front();
  switch (first.effectType) {
    case Effect::EffectType::Input:
      if (!options.media) return false;
      break;
    case Effect::EffectType::Control:
      if (!options.control) return false;
      break;
    case Effect::EffectType::Filter:
      if (!options.filter) return false;
      break;
    default: return false;
  }
  const bool video = first.mediaType == Effect::MediaType::Video ||
                     first.mediaType == Effect::MediaType::VideoAudio;
  return video ? options.video != 0 : options.audio != 0;
}

void ObjectListComponent::collectObjects() {
  objects_.clear();
  const Edit::Scene* scene = editService ? editService->currentScene().get() : nullptr;
  if (!scene) return;
  const int32_t frame = scene->cursorFrame;
  for (int32_t layer = 0; layer <= scene->lastUsedLayer(); ++layer) {
    // A layer beyond the table gives the empty slot.
    const Edit::LayerObjects& slot = scene->getLayerObjects(layer);
    // The search goes by the objects' ends, so the object found may still lie ahead of the cursor.
    // If it starts at 200 and the cursor is at 150, the cursor is in a gap and the start test
    // below drops it.
    const std::size_t position = Edit::lowerBoundObjectEnd(slot, frame);
    if (position >= slot.objects.size()) continue;
    const std::shared_ptr<Edit::Object>& object = slot.objects[position];
    if (object->start > frame || object->layer != layer || !isListed(*object)) continue;
    objects_.push_back(object);
  }
}

void ObjectListComponent::updateList() {
  collectObjects();
  // The counts alone are compared: three rows for three other objects are re-targeted in place.
  // The cast in that branch relies on list.items holding nothing but ObjectButtonControl rows,
  // which the other branch creates.
  if (objects_.size() == list.items.size()) {
    // Same number of rows: they keep their hover and press states.
    for (std::size_t i = 0; i < objects_.size(); ++i)
      static_cast<ObjectButtonControl&>(*list.items[i]).setObject(objects_[i]);
  } else {
    list.clearItems();
    for (const std::shared_ptr<Edit::Object>& object : objects_)
      list.items.push_back(std::make_unique<ObjectButtonControl>(*this, object));
  }
  // Needed in both cases, since re-targeted rows also have to be shown with their new contents.
  relayoutRows();
}

void ObjectListComponent::buildContextMenu(Window::BaseMenu& menu) {
  Edit::EditService* edit = editService;
  // With an empty selection there is nothing to edit, so pasting is offered alone, depending on
  // whether the clipboard holds something. Without an edit service just the separator and the
  // window's part remain.
  if (edit && edit->currentScene()->selection.empty()) {
    menu.appendItem("貼り付け", [] { Edit::EditCommand::pasteObjectAt(); },
                    !edit->clipboard.empty());
  } else if (edit) {
    edit->appendEditMenu(menu);
    menu.insertSeparator();
    edit->appendLayerRangeMenu(menu);
    edit->appendGroupMenu(menu);
  }
  menu.insertSeparator();
  createPopupMenu(menu);
}

void ObjectListComponent::procContextMenu(int32_t, int32_t) {
  Window::PopupMenu menu;
  buildContextMenu(menu);
  menu.show();
}

// The block ends the sub-menu's lifetime before the base class adds its own entries to the parent
// menu.
void ObjectListComponent::createPopupMenu(Window::BaseMenu& menu) {
  {
    Window::BaseMenu optionMenu(menu, kOptionMenu);
    auto addItems = [&](const auto& items) {
      for (const OptionItem& entry : items) {
        const Window::MenuItem item = optionMenu.insertItem(entry.text, [this, &entry] {
          // Any non-zero value counts as on, so a stored 5 turns into 0 and the next click makes
          // it 1. The tick is taken from the option each time the menu is built.
          int32_t& value = options.*entry.option;
          value = value ? 0 : 1;
          updateList();
        });
        if (QAction* action = item.action()) {
          action->setCheckable(true);
          action->setChecked(options.*entry.option != 0);
        }
      }
    };
    addItems(kKindItems);
    optionMenu.insertSeparator();
    addItems(kMediaItems);
  }
  ListToolWindow::createPopupMenu(menu);
}

}  // namespace Component
