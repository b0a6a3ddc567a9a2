// Drives the editor the way its user does: the input bytes decode into a sequence of edits
// through the commands the menus, the timeline and the object setting window run, on a
// headless editor with the real built-in effects. After every step the model must hold
// together: no two objects of a layer share a frame, every layer table lists exactly its
// objects, groups and the selection agree with their objects, every moving number track is
// sized to its object's points, and the focus object stands in its scene. At the end of
// every run of undoable steps (a scene change ends one), undoing them all gives back the
// saved text of its start, redoing them all the saved text of its end, and the project
// saves, loads and saves again to the same text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "builtin/builtin_catalogue.h"
#include "edit/edit_command_flag.h"
#include "edit/edit_command_group.h"
#include "edit/edit_command_length.h"
#include "edit/edit_command_movement.h"
#include "edit/edit_command_object.h"
#include "edit/edit_command_section.h"
#include "edit/edit_command_split.h"
#include "edit/edit_limits.h"
#include "edit/edit_service.h"
#include "edit/edit_ui.h"
#include "edit/effect_command.h"
#include "edit/effect_edit_access.h"
#include "edit/group.h"
#include "edit/layer.h"
#include "edit/layer_objects.h"
#include "edit/layer_undo.h"
#include "edit/object.h"
#include "edit/project.h"
#include "edit/scene.h"
#include "edit/undo_item.h"
#include "edit/undo_service.h"
#include "effect/render_access.h"
#include "effect/edit_access.h"
#include "effect/effect_base.h"
#include "effect/effect_define.h"
#include "effect/effect_event_param.h"
#include "effect/effect_item.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"
#include "effect/effect_service.h"
#include "effect/movement_define.h"
#include "fuzz/edit_fuzz_world.h"
#include "fuzz/fuzz_support.h"
#include "system/event_service.h"
#include "system/file.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "system/temp_folder.h"

namespace {

using FuzzSupport::fail;
using ObjectPtr = std::shared_ptr<Edit::Object>;

// The input bytes, taken one decision at a time; an exhausted input answers 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return offset_ < size_; }
  uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  // A number in lo .. hi.
  int range(int lo, int hi) {
    const unsigned word = unsigned{byte()} << 8 | byte();
    return lo + static_cast<int>(word % static_cast<unsigned>(hi - lo + 1));
  }
  template <class T>
  const T* pick(const std::vector<T>& list) {
    return list.empty() ? nullptr : &list[static_cast<size_t>(range(0, int(list.size()) - 1))];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// The figure names the drawing layer would give, without the drawing layer.
class FuzzFigures : public Effect::RenderAccess {
 public:
  FuzzFigures() {
    const char* const names[] = {"背景", "円", "四角形", "三角形"};
    for (int index = 0; index < 4; ++index) figures_->setItem(index, names[index]);
  }
  std::vector<std::string> fontFamilies() const override { return {"DejaVu Sans"}; }
  bool isFontInstalled(std::string_view family) const override { return family == "DejaVu Sans"; }
  std::shared_ptr<Effect::EffectItemSelect::SharedList> figureList() const override {
    return figures_;
  }

 private:
  std::shared_ptr<Effect::EffectItemSelect::SharedList> figures_ =
      Effect::EffectItemSelect::createSharedList();
};

// A user who answers every question the way the input says: the next answers are set before
// each command that asks.
class FuzzUser : public Edit::EditUi {
 public:
  bool confirm(const std::string&, const std::string&) override { return agree; }
  bool inputText(const std::string&, std::string& text) override {
    text = textAnswer;
    return agree;
  }
  bool editScene(const std::string&, Edit::SceneSettings& settings) override {
    if (!agree) return false;
    settings = scene;
    return true;
  }
  std::optional<int> askFrameLength(const std::string&, int) override {
    if (!agree) return std::nullopt;
    return frames;
  }
  std::optional<double> askNumber(const std::string&, const std::string&, double, double,
                                  double) override {
    if (!agree) return std::nullopt;
    return number;
  }

  bool agree = true;
  std::string textAnswer;
  Edit::SceneSettings scene;
  int frames = 1;
  double number = 0;
};

// The editor's services without a window, made once per process in the program's order.
class Editor {
 public:
  Editor() {
    Effect::setRenderAccess(&figures_);
    Effect::EffectService::setCatalogue(Effect::builtinCatalogue());
    events_.emplace();
    registry_.emplace();
    undo_.emplace();
    edit_.emplace();
    Effect::setEditAccess(&access_);
    Edit::setEditUi(&user);
    // A file that exists for the file items, and a path that names none.
    existing = folder_.path() + "/picture.png";
    missing = folder_.path() + "/gone/nothing.wav";
    {
      System::File file;
      file.open(existing, System::File::WriteExclusive);
      file.write(reinterpret_cast<const uint8_t*>("not really a picture"), 20);
    }
    saved_ = folder_.path() + "/saved.vlp2";
    again_ = folder_.path() + "/again.vlp2";
    const Effect::EffectService& registry = *Effect::EffectService::instance();
    for (const auto& entry : registry.getEffectDefines()) {
      if (entry.second.getEffectType() == Effect::EffectType::Output)
        continue;
      effectNames.push_back(entry.first);
      if (entry.second.getEffectType() == Effect::EffectType::Filter)
        filterNames.push_back(entry.first);
    }
    std::sort(filterNames.begin(), filterNames.end());
    std::sort(effectNames.begin(), effectNames.end());
    for (const Effect::MovementDefine* movement : registry.getMovementList())
      movementNames.emplace_back(movement->getName());
  }
  ~Editor() {
    Edit::setEditUi(nullptr);
    Effect::setEditAccess(nullptr);
    edit_.reset();
    undo_.reset();
    registry_.reset();
    events_.reset();
    Effect::EffectService::setCatalogue({});
    Effect::setRenderAccess(nullptr);
  }

  Edit::EditService& edit() { return *Edit::EditService::instance(); }
  Undo::UndoService& undo() { return *Undo::UndoService::instance(); }
  Edit::Scene& scene() { return *edit().currentScene(); }

  // The whole project's saved text.
  std::string savedText() {
    edit().project.saveFile(saved_);
    return TestSupport::readWholeFile(saved_);
  }
  // The saved project loads into a project that saves the same text.
  void checkReload(const std::string& text) {
    Edit::Project reloaded;
    try {
      reloaded.loadFile(saved_);
    } catch (const std::exception& exception) {
      std::fprintf(stderr, "%s\n--- saved\n%s\n", exception.what(), text.c_str());
      fail("a saved project does not load");
    }
    reloaded.saveFile(again_);
    reloaded.reset();
    const std::string again = TestSupport::readWholeFile(again_);
    if (again == text) return;
    std::fprintf(stderr, "--- saved\n%s\n--- saved again\n%s\n", text.c_str(), again.c_str());
    fail("a saved project does not read back the same");
  }

  FuzzUser user;
  std::vector<std::string> effectNames;
  std::vector<std::string> filterNames;  // what a filter block's name button switches to
  std::vector<std::string> movementNames;
  std::string existing, missing;

 private:
  FuzzSupport::ProgramFolder folder_{"velumo-edit-sequence-fuzz"};  // first: removed last
  System::ServiceHolder<Setting::ParameterIni> parameters_;
  FuzzFigures figures_;
  std::optional<System::ServiceHolder<Event::EventService>> events_;
  std::optional<System::ServiceHolder<Effect::EffectService>> registry_;
  std::optional<System::ServiceHolder<Undo::UndoService>> undo_;
  std::optional<System::ServiceHolder<Edit::EditService>> edit_;
  Edit::EffectEditAccess access_;
  std::string saved_, again_;
};

Editor& editor() {
  static Editor instance;
  return instance;
}

// --- the model's invariants ------------------------------------------------------------

// An object as a file must give it (frames, midpoints, a chain), and every moving number
// sized to its points.
void checkObjectShape(const Edit::Object& object) {
  FuzzSupport::checkObject(object);
  for (const auto& effect : object.effects) {
    for (Effect::EffectItem* item : effect->items) {
      auto* track = dynamic_cast<Effect::EffectItemNumber*>(item);
      if (!track) continue;
      if (track->values.empty()) fail("number track without values");
      if (!track->movement()) continue;
      auto sized = std::unique_ptr<Effect::EffectItem>(track->clone());
      auto& copy = dynamic_cast<Effect::EffectItemNumber&>(*sized);
      copy.resizeValues(object.pointCount());
      if (copy.values.size() != track->values.size()) {
        std::fprintf(stderr, "%s / %s: %zu values, %d points\n", effect->name,
                     track->name.c_str(), track->values.size(), object.pointCount());
        fail("number track not sized to its object's points");
      }
    }
  }
}

void checkScene(const Edit::Scene& scene) {
  std::unordered_set<const Edit::Object*> onScene;
  int32_t lastLayer = 0, lastFrame = 0;
  for (int layer = 0; layer < scene.layerCount(); ++layer) {
    const Edit::LayerObjects& slot = scene.getLayerObjects(layer);
    if (!slot.layer) fail("layer slot without its record");
    std::vector<const Edit::Object*> objects;
    for (const auto& object : slot.objects) {
      if (object->layer != layer) fail("a layer table lists an object of another layer");
      if (!onScene.insert(object.get()).second) fail("an object listed twice");
      checkObjectShape(*object);
      objects.push_back(object.get());
      lastLayer = std::max(lastLayer, layer);
      lastFrame = std::max(lastFrame, object->end);
    }
    std::sort(objects.begin(), objects.end(),
              [](const Edit::Object* a, const Edit::Object* b) { return a->start < b->start; });
    for (size_t i = 1; i < objects.size(); ++i)
      if (objects[i]->start <= objects[i - 1]->end) fail("objects overlap");
  }
  if (scene.lastUsedLayer() != lastLayer || scene.lastFrame() != lastFrame)
    fail("the last used layer or last frame is stale");
  size_t selectedFlags = 0;
  for (const Edit::Object* object : onScene) {
    if (object->selected) ++selectedFlags;
    if (object->group && !object->group->members.count(const_cast<Edit::Object*>(object)))
      fail("a grouped object missing from its group");
  }
  for (const Edit::Object* object : onScene)
    if (object->group)
      for (Edit::Object* member : object->group->members)
        if (member->group != object->group) fail("a group member belongs to another group");
  for (const auto& object : scene.selection.objects) {
    if (!onScene.count(object.get())) fail("a selected object is not on the scene");
    if (!object->selected) fail("a selected object without its selected flag");
  }
  if (selectedFlags != scene.selection.objects.size())
    fail("selected flags and the selection differ");
  if (scene.focusObject && !onScene.count(scene.focusObject.get()))
    fail("the focus object is not on its scene");
}

// --- the steps -------------------------------------------------------------------------

std::vector<ObjectPtr> objectsOf(const Edit::Scene& scene) {
  std::vector<ObjectPtr> objects;
  scene.forEachObject([&](Edit::Object& object) { objects.push_back(object.shared_from_this()); });
  return objects;
}

ObjectPtr pickObject(Bytes& in) {
  const auto objects = objectsOf(editor().scene());
  const ObjectPtr* object = in.pick(objects);
  return object ? *object : nullptr;
}

std::shared_ptr<Effect::EffectBase> pickEffect(Bytes& in, const Edit::Object& object) {
  const auto* effect = in.pick(object.effects);
  return effect ? *effect : nullptr;
}

// A filter block of the object setting window below its first block: what its menu can
// delete and its name button can switch.
std::shared_ptr<Effect::EffectBase> pickFilterBlock(Bytes& in, const Edit::Object& object) {
  std::vector<std::shared_ptr<Effect::EffectBase>> filters;
  for (size_t i = 1; i < object.effects.size(); ++i)
    if (object.effects[i]->effectType == Effect::EffectType::Filter)
      filters.push_back(object.effects[i]);
  const auto* effect = in.pick(filters);
  return effect ? *effect : nullptr;
}

// One drag of the timeline: one undo step around scopes that change the object in place.
template <class Change>
void dragStep(const ObjectPtr& object, bool layers, Change&& change) {
  Editor& e = editor();
  e.undo().beginStep();
  e.undo().pushObjectUpdate(object);
  {
    Edit::UpdateSection scope = e.edit().beginUpdate();
    scope.updateLayer = layers;
    scope.notifyObject = true;
    change(scope);
    scope.close();
  }
  e.undo().commit();
}

void moveObject(Bytes& in) {
  const ObjectPtr object = pickObject(in);
  if (!object) return;
  const int layers = in.range(-2, 2), frames = in.range(-60, 60);
  const int64_t layer = int64_t{object->layer} + layers;
  const int64_t start = int64_t{object->start} + frames, end = int64_t{object->end} + frames;
  if ((layers == 0 && frames == 0) ||
      !editor().scene().canPlaceObject(layer, start, end, object.get()))
    return;
  dragStep(object, true, [&](Edit::UpdateSection& scope) {
    if (layers != 0) scope.scene->moveObjectToLayer(object, static_cast<int>(layer));
    object->start = static_cast<int32_t>(start);
    object->end = static_cast<int32_t>(end);
    scope.scene->markSort(*object);
    if (object->controlFlag) scope.scene->markRange(*object);
  });
}

void trimObject(Bytes& in) {
  const ObjectPtr object = pickObject(in);
  if (!object) return;
  const bool atStart = in.byte() & 1;
  const int delta = in.range(-40, 40);
  if (delta == 0) return;
  const auto& marks = object->boundaries;
  int64_t start = object->start, end = object->end;
  if (atStart) {
    start += delta;
    const int64_t firstPoint = marks.empty() ? end : object->start + int64_t{marks.front()} - 1;
    if (start < 0 || start > firstPoint) return;
  } else {
    end += delta;
    const int64_t lastPoint = marks.empty() ? start : start + int64_t{marks.back()} + 1;
    if (end < lastPoint) return;
  }
  if (!editor().scene().canPlaceObject(object->layer, start, end, object.get())) return;
  dragStep(object, true, [&](Edit::UpdateSection& scope) {
    if (atStart) {
      for (int32_t& offset : object->boundaries) offset -= delta;
      object->start = static_cast<int32_t>(start);
    } else {
      object->end = static_cast<int32_t>(end);
    }
    scope.scene->markSort(*object);
  });
}

void moveMidpoint(Bytes& in) {
  const ObjectPtr object = pickObject(in);
  if (!object || object->boundaries.empty()) return;
  const size_t index = static_cast<size_t>(in.range(0, int(object->boundaries.size()) - 1));
  const int delta = in.range(-20, 20);
  const int64_t lower = index == 0 ? 1 : int64_t{object->boundaries[index - 1]} + 1;
  const int64_t upper = index + 1 < object->boundaries.size()
                            ? int64_t{object->boundaries[index + 1]} - 1
                            : int64_t{object->end} - object->start - 1;
  const int64_t moved = int64_t{object->boundaries[index]} + delta;
  if (delta == 0 || moved < lower || moved > upper) return;
  dragStep(object, false, [&](Edit::UpdateSection&) {
    object->boundaries[index] = static_cast<int32_t>(moved);
  });
}

// The layer header's edits: one scope with one undo step each.
void layerEdit(Bytes& in) {
  Editor& e = editor();
  const int kind = in.range(0, 3);
  const int layer = in.range(0, 9);
  static const bool trace = std::getenv("EDIT_SEQUENCE_TRACE") != nullptr;
  if (trace) std::fprintf(stderr, "layer edit %d on %d\n", kind, layer);
  Edit::UpdateSection scope = e.edit().beginUpdate();
  scope.notifyObject = true;
  scope.notifyLayer = true;
  scope.updateLayer = kind >= 2;
  scope.beginUndo();
  Edit::Scene& scene = *scope.scene;
  if (kind < 2) {
    const std::shared_ptr<Edit::Layer> record = scene.ensureLayer(layer).layer;
    e.undo().pushLayerUpdate(record);
    if (kind == 0)
      record->locked = !record->locked;
    else
      record->hidden = !record->hidden;
  } else if (kind == 2) {
    Edit::insertLayerWithUndo(scene, e.undo(), layer);
  } else {
    Edit::deleteLayerWithUndo(scene, e.undo(), layer);
  }
  scope.close();
}

void reorderEffect(Bytes& in) {
  const ObjectPtr object = pickObject(in);
  if (!object) return;
  const auto effect = pickEffect(in, *object);
  const bool up = in.byte() & 1;
  Editor& e = editor();
  e.undo().beginStep();
  e.undo().pushObjectEffect(object);
  {
    Edit::UpdateSection scope = e.edit().beginUpdate();
    if (up)
      object->moveEffectUp(effect.get());
    else
      object->moveEffectDown(effect.get());
    scope.close();
  }
  e.undo().commit();
}

void switchEffect(Bytes& in) {
  const ObjectPtr object = pickObject(in);
  if (!object) return;
  const auto effect = pickEffect(in, *object);
  const bool on = in.byte() & 1;
  switch (in.range(0, 5)) {
    case 0: Edit::EditCommand::setEnableEffect(object, effect, on); break;
    case 1: Edit::EditCommand::setLockEffect(object, effect, on); break;
    case 2: Edit::EditCommand::setEnableObject({object}, on); break;
    case 3: Edit::EditCommand::setLockObject({object}, on); break;
    case 4: Edit::EditCommand::setEnableCameraObject(object, on); break;
    default: Edit::EditCommand::setEnableClippingObject(object, on); break;
  }
}

std::string fuzzText(Bytes& in) {
  static const char* const words[] = {"", "0", "1", "-1", "100", "1e9", "abc", "ffffff",
                                      "<s40>テキスト", "2,3,4", "nan", "-2147483648"};
  // What a text field can give: valid UTF-8, with the characters the file format uses.
  static const char* const pieces[] = {"=", "[", "]", ",", ";", "\\", "\"", "\t", "\n",
                                       "\r", " ", "あ", "%", "#", "\\n", "x"};
  std::string text = words[in.range(0, int(std::size(words)) - 1)];
  const int extra = in.range(0, 3);
  for (int i = 0; i < extra; ++i) text += pieces[in.byte() % std::size(pieces)];
  return text;
}

// An item's value set as its row in the object setting window sets it: one scope with the
// effect recorded, then the item-change notice to the effect when the item asks for one.
void setItemValue(Bytes& in) {
  const ObjectPtr object = pickObject(in);
  if (!object) return;
  const auto effect = pickEffect(in, *object);
  if (!effect || effect->items.empty()) return;
  Effect::EffectItem& item =
      *effect->items[static_cast<size_t>(in.range(0, int(effect->items.size()) - 1))];
  const int choice = in.range(0, 3);
  const std::string text = fuzzText(in);
  const int index = in.range(0, 4);
  const double number = in.range(-3000, 3000) / 7.0;
  const uint32_t rgb = uint32_t{in.byte()} << 16 | uint32_t{in.byte()} << 8 | in.byte();
  Editor& e = editor();
  Edit::UpdateSection scope = e.edit().beginUpdate();
  scope.notifyObject = true;
  scope.object = object;
  scope.beginUndo();
  e.undo().pushEffectUpdate(effect);
  if (auto* track = dynamic_cast<Effect::EffectItemNumber*>(&item)) {
    track->setValue(number, std::min(index, int(track->values.size()) - 1));
  } else if (auto* colour = dynamic_cast<Effect::EffectItemColor*>(&item)) {
    colour->setRgb(rgb);
  } else if (item.getFilePath()) {
    item.setFilePath(choice == 0 ? e.existing : choice == 1 ? e.missing : text);
  } else {
    item.fromString(text);
  }
  if (item.notify) {
    Effect::EffectEventParam param;
    param.kind = Effect::EffectEventParam::ItemChanged;
    param.scope = &scope;
    param.object = object.get();
    param.effect = effect;
    param.datum = &item;
    effect->editEvent(param);
  }
  scope.close();
}

void setMovement(Bytes& in) {
  const ObjectPtr object = pickObject(in);
  if (!object) return;
  std::vector<Effect::EffectItemNumber*> tracks;
  for (const auto& effect : object->effects)
    for (Effect::EffectItem* item : effect->items)
      if (auto* track = dynamic_cast<Effect::EffectItemNumber*>(item)) tracks.push_back(track);
  Effect::EffectItemNumber* const* track = in.pick(tracks);
  if (!track) return;
  const int kind = in.range(0, 2);
  if (kind == 0) {
    const std::string* name = in.pick(editor().movementNames);
    if (name) Edit::EditCommand::setMovement(object, **track, *name);
  } else if (kind == 1) {
    Edit::EditCommand::toggleMovementFlag(object, **track, 1 << in.range(0, 2));
  } else {
    std::vector<double> parameters(static_cast<size_t>(in.range(0, 3)));
    for (double& value : parameters) value = in.range(-100, 100);
    Edit::EditCommand::setMovementSettings(object, **track, parameters);
  }
}

void select(Bytes& in) {
  Editor& e = editor();
  const int kind = in.range(0, 3);
  if (kind == 3) {
    e.edit().clearSelection(true);
    return;
  }
  const ObjectPtr object = pickObject(in);
  if (!object) return;
  if (kind == 0)
    e.edit().setFocusObject(object);
  else if (kind == 1)
    e.edit().selectObject(object, true);
  else
    e.edit().clickSelectObject(nullptr, object, true);
}

// --- the runs of undoable steps ----------------------------------------------------------

// The focus, the selection and the clipboard are the user's own state, not the project's:
// undo leaves them alone, so the compared texts are taken without them.
void putAside() {
  Editor& e = editor();
  e.edit().setFocusObject(nullptr);
  e.edit().clearSelection(false);
}

struct Run {
  std::string start;
};

Run beginRun() {
  Editor& e = editor();
  putAside();
  Undo::UndoHistory& history = e.scene().undoHistory;
  history.steps.clear();
  history.states.clear();
  history.undone = 0;
  return Run{e.savedText()};
}

void endRun(const Run& run) {
  Editor& e = editor();
  putAside();
  const std::string end = e.savedText();
  e.checkReload(end);
  Undo::UndoHistory& history = e.scene().undoHistory;
  const uint64_t applied = history.steps.size() - history.undone;
  for (uint64_t i = 0; i < applied; ++i) {
    if (!e.undo().canUndo()) fail("a step went missing from the history");
    e.undo().undo();
    checkScene(e.scene());
  }
  putAside();
  const std::string undone = e.savedText();
  if (undone != run.start) {
    std::fprintf(stderr, "--- start\n%s\n--- all undone\n%s\n", run.start.c_str(), undone.c_str());
    fail("undoing every step does not give back the start");
  }
  for (uint64_t i = 0; i < applied; ++i) {
    if (!e.undo().canRedo()) fail("a step went missing from the history");
    e.undo().redo();
    checkScene(e.scene());
  }
  putAside();
  const std::string redone = e.savedText();
  if (redone != end) {
    std::fprintf(stderr, "--- end\n%s\n--- all redone\n%s\n", end.c_str(), redone.c_str());
    fail("redoing every step does not give back the end");
  }
}

// Scene edits are not undone: each ends the run of steps before it and starts a new one.
void sceneEdit(Bytes& in, Run& run) {
  Editor& e = editor();
  endRun(run);
  const int kind = in.range(0, 3);
  // The dialog's name field requires a name and takes one line.
  std::string name = fuzzText(in);
  name = name.substr(0, name.find_first_of("\r\n"));
  e.user.scene.name = name.empty() ? "S" : name;
  e.user.scene.width = in.range(1, 600);
  e.user.scene.height = in.range(1, 400);
  e.user.scene.rate = in.range(1, 120);
  e.user.scene.scale = in.range(1, 4);
  e.user.scene.audioRate = in.range(8000, 96000);
  e.user.agree = in.byte() != 0;
  const int id = in.range(0, 4);
  try {
    if (kind == 0)
      e.edit().createSceneLikeCurrent();
    else if (kind == 1)
      e.edit().deleteScene(id);
    else if (kind == 2)
      e.edit().settingScene(e.scene().id);
    else if (e.edit().getScene(id))
      e.edit().updateScene(id);
  } catch (const std::exception&) {
    // Refused (no such scene): the model stays as it was.
  }
  e.user.agree = true;
  checkScene(e.scene());
  run = beginRun();
}

void step(Bytes& in, Run& run) {
  namespace Command = Edit::EditCommand;
  Editor& e = editor();
  const int op = in.byte() % 24;
  // EDIT_SEQUENCE_TRACE=1 names each step on standard error, to read a finding by.
  static const bool trace = std::getenv("EDIT_SEQUENCE_TRACE") != nullptr;
  if (trace) std::fprintf(stderr, "step %d\n", op);
  switch (op) {
    case 0:
    case 1: {
      const std::string* name = in.pick(e.effectNames);
      const int layer = in.range(0, 6), frame = in.range(0, 400);
      if (name) Command::createObject(*name, layer, frame);
      break;
    }
    case 2: select(in); break;
    case 3: Command::deleteObject(); break;
    case 4: moveObject(in); break;
    case 5: trimObject(in); break;
    case 6: Command::splitObject(in.range(0, 400)); break;
    case 7: {
      const ObjectPtr object = pickObject(in);
      const int frame = in.range(0, 400);
      if (!object)
        Command::createSectionAtFrame(frame);
      else
        Command::createSection(object, object->start + frame % (object->end - object->start + 1));
      break;
    }
    case 8: moveMidpoint(in); break;
    case 9: {
      const ObjectPtr object = pickObject(in);
      const int point = in.range(0, 4);
      if (object) Command::deleteSection(object, point);
      break;
    }
    case 10: Command::setGroup(); break;
    case 11: Command::clearGroup(); break;
    case 12: layerEdit(in); break;
    case 13: sceneEdit(in, run); break;
    case 14: {
      // The add-filter menu puts an effect behind a block or at its kind's place; a block's
      // name button switches a filter for another.
      const ObjectPtr object = pickObject(in);
      if (!object) break;
      const bool replace = in.byte() & 1;
      const std::string* name = in.pick(replace ? e.filterNames : e.effectNames);
      const auto after = replace || (in.byte() & 1) ? pickFilterBlock(in, *object) : nullptr;
      if (name && (!replace || after)) Command::setEffect(object, *name, after.get(), replace);
      break;
    }
    case 15: {
      const ObjectPtr object = pickObject(in);
      const auto filter = object ? pickFilterBlock(in, *object) : nullptr;
      if (filter) Command::removeEffect(object, filter.get());
      break;
    }
    case 16: reorderEffect(in); break;
    case 17: switchEffect(in); break;
    case 18:
    case 19: setItemValue(in); break;
    case 20: setMovement(in); break;
    case 21:
      switch (in.range(0, 3)) {
        case 0: Command::copyObject(); break;
        case 1: Command::cutObject(); break;
        case 2: Command::duplicateObject(); break;
        default: Command::pasteObject(in.range(0, 6), in.range(0, 400)); break;
      }
      break;
    case 22:
      if (in.byte() & 1) {
        if (e.undo().canUndo()) e.undo().undo();
      } else if (e.undo().canRedo()) {
        e.undo().redo();
      }
      break;
    default:
      e.user.frames = in.range(-5, 300);
      if (in.byte() & 1)
        Command::changeObjectLength();
      else
        Command::insertNullFrame(in.range(0, 400));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Editor& e = editor();
  e.edit().resetProject();
  e.edit().clipboard.clear();
  Bytes in(data, size);
  Run run = beginRun();
  // Few enough steps that the history never trims one (it keeps 100).
  for (int count = 0; count < 64 && in.more(); ++count) {
    try {
      step(in, run);
    } catch (const std::exception&) {
      // A refused command (an effect that does not fit, a full layer table) changes nothing.
    }
    checkScene(e.scene());
  }
  endRun(run);
  e.edit().resetProject();
  e.edit().clipboard.clear();
  return 0;
}
