/*
 * Adds an effect's handles to the preview's list while a frame renders, and turns events on those
 * handles into edits. updateAnchor decides whether the effect may show handles, saves the
 * context's time and view, and hands over to the derived setAnchor; setTrackAnchors is there for
 * effects whose position follows a track. On the way back, anchorEvent passes drags to the derived
 * moveAnchor and answers presses and double clicks through the edit access. The two directions
 * meet in the handle's id: below kCurrentPositionId it is a point index, which anchorPointFrame
 * turns into a frame.
 */
#include "effect/anchor_effect_base.h"

#include "effect/anchor_points.h"
#include "effect/render_access.h"
#include "effect/setting_window_access.h"
#include "system/exception.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"

namespace Effect {

namespace {
constexpr Anchor::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

AnchorEffectBase::AnchorEffectBase(const char* name, uint8_t effectType, uint8_t mediaType,
                                   uint8_t targetType, const char* label)
    : EffectBase(name, effectType, mediaType, targetType, label) {}

bool AnchorEffectBase::isFocus(const EffectContext& context) {
  return context.object && settingWindowAccess().isFocusObject(context.scene, *context.object);
}

// A hidden handle can still be hit, so the object stays draggable when its circle is not drawn.
int AnchorEffectBase::hiddenUnlessStaticFocus(const EffectContext& context) const {
  return isFocus(context) && !anyItemMoves(positionItems) ? 0 : Anchor::Flag::Hidden;
}

void AnchorEffectBase::setTrackAnchors(EffectContext& context, const EffectEntry& entry) {
  // Comes first, while the context still stands at the rendered frame; placing the points and
  // sampling the path move its time.
  setCurrentAnchor(context, entry, Anchor::kCurrentPositionId, 0);
  if (!isFocus(context) || !anyItemMoves(positionItems)) return;
  // The bound is inclusive because n sections have n + 1 points: two midpoints make three sections
  // and the handles 0 to 3.
  for (int point = 0; point <= context.sectionPosition.sectionCount; ++point)
    setSectionAnchor(context, entry, point, Anchor::Flag::PointAnchor);
  setTrajectoryAnchor(context, entry);
}

void AnchorEffectBase::updateAnchor(EffectContext& context, int width, int height) {
  if (lock || !context.anchorList || !context.object) return;
  const SettingWindowAccess& edit = settingWindowAccess();
  if (edit.isLayerLocked(context.scene, context.layerIndex)) return;
  // The list takes a shared pointer to the effect, which the object's chain supplies; a null entry
  // means the effect is not in that chain.
  const EffectEntry entry = edit.findEffectEntry(*context.object, *this);
  if (!entry) return;
  // Tested only for filters: other effects add handles on objects without the focus too, so that
  // these can be picked in the preview.
  if (isFilter() && !edit.isFocusObject(context.scene, *context.object)) return;
  // Sampling the trajectory and the points moves the context's time and view.
  const AnchorContextRestore restore(context);
  setAnchor(context, entry, width, height);
}

bool AnchorEffectBase::anchorEvent(Anchor::AnchorEvent& event) {
  SettingWindowAccess& edit = settingWindowAccess();
  switch (event.kind) {
    case Anchor::EventKind::Drag:
      moveAnchor(event);
      return true;
    case Anchor::EventKind::Press:
      if (event.id == Anchor::kClippingIconId)
        edit.toggleVisibleClippingObject();
      else if (event.id < Anchor::kCurrentPositionId)
        edit.setSettingFrame(anchorPointFrame(event.frames, event.id));
      // A press on the current position changes nothing here but still counts as handled.
      return true;
    case Anchor::EventKind::DoubleClick:
      if (event.id < Anchor::kCurrentPositionId && (event.flags & Anchor::Flag::PointAnchor))
        edit.setCursorFrame(anchorPointFrame(event.frames, event.id));
      return true;
    default:
      return false;
  }
}

Anchor::AnchorItem& AnchorEffectBase::addAnchorCircle(Anchor::AnchorList& list,
                                                      const Anchor::ObjectRef& object,
                                                      const EffectEntry& entry, int id,
                                                      const XMath::Vector& point,
                                                      const XMath::Matrix& matrix, int flags) {
  if (isFilter()) return list.addMediumCircle(object, entry, id, point, matrix, flags);
  return list.addLargeCircle(object, entry, id, point, matrix, flags);
}

// Not pure, so an effect that places its handles without setTrackAnchors need not define it; one
// that calls setTrackAnchors must override it.
void AnchorEffectBase::setCurrentAnchor(EffectContext&, const EffectEntry&, int, int) {
  throw System::makeNotImplementedException("Effect::AnchorEffectBase::setCurrentAnchor");
}

// setTrackAnchors gets here only for a focus object with a moving position, so a missing override
// stays unnoticed until then.
void AnchorEffectBase::setSectionAnchor(EffectContext&, const EffectEntry&, int, int) {
  throw System::makeNotImplementedException("Effect::AnchorEffectBase::setSectionAnchor");
}

void AnchorEffectBase::addAnchorPoint(Anchor::AnchorList& list, const EffectEntry& entry,
                                      const XMath::Vector& point, const XMath::Matrix& matrix) {
  const XMath::Vector projected = XMath::transform3(point, matrix);
  if (isFilter())
    list.addPoint(entry, projected, getStyleColor(Setting::Keys::Color::Anchor, kWhite));
  else
    list.addPoint(entry, projected, std::nullopt);
}

bool AnchorEffectBase::isAnchorEditable(const EffectContext& context) const {
  // The qualification is needed: inside the class the plain name finds this member and hides the
  // free function.
  return Effect::isAnchorEditable(positionItems, context);
}

Anchor::Color getStyleColor(const char* key, const Anchor::Color& fallback) {
  const Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings) return fallback;
  const System::IniFile::VALUE& value = settings->color.findValue(key);
  if (value.text.empty()) return fallback;
  // An exception from the conversion ends here, so an unreadable style entry costs only its colour
  // and not the frame's handles.
  try {
    return value.toRGBA();
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace Effect
