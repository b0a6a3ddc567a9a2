/*
 * Holds a mask choice as three fields of which at most one is in force: a figure index, a scene id
 * or a path. Each selecting method resets the other two, and readers test figure first, then
 * scene, and treat what is left as a path. Text goes in through fromString, which hands over to
 * those methods, and comes out through toString. At render time preload and getMaskImage branch on
 * the same fields and share one time calculation, so both ask for the same scene frame.
 */
#include "effect/effect_item_mask_select.h"


#include "effect/edit_access.h"
#include "effect/effect_context.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_combo_file.h"
#include "effect/render_access.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/object_run_budget.h"
#include "system/log.h"

namespace Effect {

EffectItemMaskSelect::EffectItemMaskSelect(EffectItemList& items, std::string_view itemName,
                                           int initialFigure, const EffectItemCheck* fit)
    : EffectItem(items, ItemType::MaskSelect, itemName),
      list(EffectItemFigureSelect::getFigureList()),
      figure(initialFigure),
      fitLength(fit) {}

// The list and the fitLength check are not taken over; this item keeps its own.
void EffectItemMaskSelect::copyFrom(const EffectItem& other) {
  const auto& source = sameKind<EffectItemMaskSelect>(other);
  figure = source.figure;
  scene = source.scene;
  path = source.path;
}

bool EffectItemMaskSelect::equals(const EffectItem& other) const {
  const auto& source = sameKind<EffectItemMaskSelect>(other);
  return figure == source.figure && scene == source.scene && path == source.path;
}

// The copy constructor also copies the borrowed fitLength pointer, so the check it points to must
// outlive the clone too.
std::unique_ptr<EffectItem> EffectItemMaskSelect::clone() const {
  return std::make_unique<EffectItemMaskSelect>(*this);
}

std::string EffectItemMaskSelect::toString() const {
  if (choosesFile()) return path;
  if (scene < 0) {
    return std::string(list->nameOf(figure));
  }
  if (auto name = editAccess().sceneName(scene)) return *name;
  System::Log::warn("Effect::EffectItemMaskSelect::toString",
                    "mask scene (%d) no longer exists; written as no scene", scene);
  return {};
}

void EffectItemMaskSelect::fromString(std::string_view text) {
  if (text.empty()) return;
  if (list->contains(text)) {
    selectFigure(list->getValue(text));
  } else if (const auto id = editAccess().findSceneByName(text)) {
    selectScene(*id);
  } else {
    // The qualified name calls this class's version directly, without virtual dispatch.
    EffectItemMaskSelect::setFilePath(text);
  }
}

const std::string* EffectItemMaskSelect::getFilePath() const { return &path; }

std::string EffectItemMaskSelect::missingPictureFile() const {
  std::string file = pictureFile();
  return !file.empty() && !System::File::exists(file) ? file : std::string();
}

void EffectItemMaskSelect::setFilePath(std::string_view newPath) {
  // The tests run on the text as given, before variables are expanded, and a refusal leaves the
  // earlier choice whole.
  if (list->contains(newPath) || editAccess().findSceneByName(newPath) ||
      !(namesChoiceFile(newPath) || newPath.starts_with('*')))
    return;
  path = System::FileName::expandVariable(newPath);
  figure = -1;
  scene = -1;
}

ControlKind EffectItemMaskSelect::getControlKind() const { return ControlKind::MaskSelect; }

bool EffectItemMaskSelect::forgetScene(int32_t sceneId) {
  // Without the first test, an id of -1 would match a mask that has no scene.
  if (scene < 0 || scene != sceneId) return false;
  System::Log::warn("Effect::EffectItemMaskSelect::forgetScene",
                    "mask scene (%d) deleted; the mask is the first figure now", sceneId);
  selectFigure(-1);
  return true;
}

// With an empty list all three fields end up unset, which counts as a file choice with an empty
// path and gives no image.
void EffectItemMaskSelect::selectFigure(int index) {
  path.clear();
  scene = -1;
  if (list->entries.contains(index))
    figure = index;
  else
    figure = list->entries.empty() ? -1 : list->firstValue();
}

void EffectItemMaskSelect::selectScene(int32_t id) {
  if (id < 0 || !editAccess().sceneName(id)) {
    selectFigure(-1);
    return;
  }
  path.clear();
  scene = id;
  figure = -1;
}

// The fitted time is the elapsed share of the object times the mask scene's last frame in seconds.
// For an object from frame 100 to 199 at time 150, 50 of 100 frames have passed, so the result is
// half of that.
double EffectItemMaskSelect::sceneSeconds(double time, const ObjectFrames& object,
                                          const MediaTime::Timing& timing, bool fit,
                                          const std::optional<EditAccess::SceneSpan>& maskScene) {
  if (!timing.isUsable()) return 0.0;
  const double elapsed = timing.seconds(time - object.start);
  if (!fit || !maskScene) return elapsed;
  // The end frame belongs to the object, hence the added 1; converting to double first keeps the
  // subtraction out of integer arithmetic.
  const double length = timing.seconds(static_cast<double>(object.end) - object.start + 1.0);
  if (length <= 0.0 || !maskScene->timing.isUsable()) return 0.0;
  return maskScene->timing.seconds(maskScene->lastFrame) * elapsed / length;
}

// The timing is that of the scene being rendered, not the mask scene's; the mask scene's span is
// looked up only when fitting is on.
double EffectItemMaskSelect::sceneSecondsAt(const EffectContext& context) const {
  const bool fit = fitLength && fitLength->value;
  return sceneSeconds(context.time, context.objectFrames, editAccess().sceneTiming(context.scene), fit,
                      fit ? editAccess().sceneSpan(scene) : std::nullopt);
}

void EffectItemMaskSelect::preload(const EffectContext& context) const {
  RenderAccess& source = renderAccess();
  if (scene >= 0) {
    const double seconds = sceneSecondsAt(context);
    // Scene 0 is skipped because getMaskImage gives no image for it.
    if (scene != 0) source.preloadSceneFrame(scene, seconds);
  } else if (choosesFile() && !path.empty() && !choosesNamedBuffer()) {
    source.preloadImage(path);
  }
}

OwnedImage EffectItemMaskSelect::getMaskImage(const EffectContext& context, unsigned width,
                                              unsigned height) const {
  if (figure >= 0) {
    return renderAccess().drawFigure(figure, width, height);
  }
  RenderAccess& source = renderAccess();
  if (scene >= 0) {
    const double seconds = sceneSecondsAt(context);
    return scene == 0 ? OwnedImage() : source.sceneFrameImage(scene, seconds);
  }
  if (choosesNamedBuffer()) {
    if (!context.resourceCache) return {};
    // The leading "*" is only a marker: "*abc" looks up the buffer "abc".
    return source.namedBuffer(*context.resourceCache, path.substr(1));
  }
  if (path.empty()) return {};
  OwnedImage picture = source.fileImage(path);
  // A mask's picture that cannot be read fails work that must come out whole, an exported
  // frame, as an object's picture does; the preview goes on without the mask.
  if (!picture && System::ObjectRunBudget::failsWhole())
    throw System::makeFormattedException(
        "Effect::EffectItemMaskSelect::getMaskImage", "the mask's picture file could not be read.",
        "file = %s (it is not there, is damaged, or no reader takes it; the log says why)",
        path.c_str());
  return picture;
}

}  // namespace Effect
