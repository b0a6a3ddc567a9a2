#pragma once
// What the effects ask of the object setting window, which lies above the effect framework,
// and of the edit model behind the preview's handles:
//   - the row of an item in its effect's block, and an action the row runs while the
//     pointer rests on it (the media inputs show their file's information that way);
//   - one of a few named entries chosen by the user (a row's preset button);
//   - for the anchor effects: which object has the focus, whether a layer is locked, where
//     an effect stands in its object's chain, the object's clipping flag and first effect,
//     the anchor display settings, and the edits a handle asks for (cursor frame, the
//     setting window's frame, the clipping-view switch) or refuses (the mouse cursor).
// The setting window implements it and the program installs it at start-up.
//
// Without one (the headless default, as in tools and most tests) items have no rows and a
// hover action finds no row; nothing is ever chosen; no effect is found in any chain, so no
// handle is added, nothing has the focus, no layer is locked, the settings keep their
// defaults, and the edits a handle asks for do nothing.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/effect_item.h"
#include "effect/outer_types.h"

namespace Effect {

class EffectBase;

// The edit settings the anchors read, with their defaults.
struct AnchorSettings {
  bool objectMoveSnap = true;         // AnchorObjectMoveSnap
  bool displayMovePoint = true;       // DisplayObjectMovePoint: dots along a trajectory
  bool displayCenterAnchor = false;   // DisplayObjectCenterAnchor: objects shown as circles
};

class SettingWindowAccess {
 public:
  virtual ~SettingWindowAccess() = default;

  // --- Rows (UI thread, while a block is built) ------------------------------------------
  // The row of `item`, whose control is of `kind`, inside the effect's block.
  virtual std::shared_ptr<Component::EffectItemBaseControl> createControl(
      ControlKind kind, Window::WindowControlContainer& parent, Component::EffectSetting& block,
      EffectItem& item);
  // Gives the row of `item` in `block` an action that runs while the pointer rests on it;
  // false when the block shows no row of the item.
  virtual bool setHoverAction(Component::EffectSetting& block, const EffectItem& item,
                              std::function<void()> action);

  // --- Preset menus (UI thread) ----------------------------------------------------------
  // Shows the entries and waits until the user chose one or dismissed them; the chosen
  // entry's index, or nothing.
  virtual std::optional<std::size_t> choose(const std::vector<std::string>& entries);

  // --- The preview's handles -------------------------------------------------------------
  // Whether the object is the scene's focus object.
  virtual bool isFocusObject(const Edit::Scene* scene, const Edit::Object& object) const;
  // Whether the layer is locked; a layer outside the scene's table is an unlocked empty one.
  virtual bool isLayerLocked(const Edit::Scene* scene, int layerIndex) const;
  // The shared entry of `effect` in the object's chain, or null when it is not there.
  virtual std::shared_ptr<EffectBase> findEffectEntry(const Edit::Object& object,
                                                      const EffectBase& effect) const;
  // The first effect of the object's chain, or null.
  virtual std::shared_ptr<EffectBase> getFirstEffect(const Edit::Object& object) const;
  // Whether the object clips the one below it.
  virtual bool isClippingObject(const Edit::Object& object) const;
  virtual AnchorSettings getSettings() const;
  // The index of the point the object setting window is editing.
  virtual int getSettingPointIndex() const;
  // UI thread: whether that window shows the end of its section too (its section view mode
  // 2), so the preview colours the next point's handle as the section's end.
  virtual bool settingShowsSectionEnd() const;

  // UI thread, inside the preview's edit-update scope:
  // Moves the cursor to a frame.
  virtual void setCursorFrame(int frame);
  // Moves the object setting window to a frame.
  virtual void setSettingFrame(int frame);
  // Toggles the render setting that shows clipping objects (an edit command that logs
  // itself and asks for a redraw).
  virtual void toggleVisibleClippingObject();
  // Shows the "not allowed" mouse cursor over the preview: the drag was refused.
  virtual void showRefusedCursor();
};

// Installs the access (nullptr: the headless default again). UI thread, while no setting
// window is built and no frame renders.
void setSettingWindowAccess(SettingWindowAccess* access);
// The installed access, or the headless one.
SettingWindowAccess& settingWindowAccess();

// The hover action of the media inputs: asks `effect` for its information (an edit event
// of kind 100 without scope, object or item). False when the block shows no row of `item`.
bool requestInfoOnHover(Component::EffectSetting& block, EffectBase& effect,
                        const EffectItem& item);

}  // namespace Effect
