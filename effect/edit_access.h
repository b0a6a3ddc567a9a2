#pragma once
// What the effect framework asks of the edit model, which lies above it:
//   - the edit commands that effect and alias menu entries run, the edit under which a
//     preset colour's new name reaches the colour items, and legacy track texts;
//   - the project's scenes for the items that choose one (the mask selection): a scene's
//     name, the scene of a name, and how long a scene plays;
//   - the media inputs' edits: the frames and frame rate of the objects an edit names, the
//     length of a referenced scene, the undo records and scope marks of an edit, resizing
//     an object, and the information tooltips.
// The edit model implements it and the program installs it at start-up.
//
// Without one (the headless default, a run without an edit model) a menu entry's command
// and a legacy track are refused with "not implement.", a preset-colour change runs on its
// own, outside any edit, and the project has no scenes; the render side takes a scene of 30
// frames per second, a referenced scene counts as absent, no object is known to the edit
// model, so the media inputs leave every edit event to the usual handling, and no tooltip
// is shown.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "effect/media_time.h"
#include "effect/outer_types.h"
#include "effect/section_position.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectBase;
struct EffectEventParam;

// The frame count and frame rate of a scene.
struct SceneLength {
  int64_t frames = 0;
  MediaTime::Timing timing;
};

class EditAccess {
 public:
  virtual ~EditAccess() = default;

  // --- Menu entries and preset colours (UI thread) -------------------------------------
  // A new object on the current scene carrying the named effect.
  virtual void createObject(std::string_view effectName, int layer, int frame);
  // The named effect put on an existing object.
  virtual void setEffect(const std::shared_ptr<Edit::Object>& object, std::string_view effectName,
                         EffectBase* afterEffect, bool replace);
  // A new object read from an alias file (an expanded path).
  virtual void loadObject(const std::string& path, int layer, int frame);
  // The effects of an alias file added to an existing object.
  virtual void loadEffect(const std::shared_ptr<Edit::Object>& object, const std::string& path,
                          EffectBase* afterEffect, bool replace);
  // Runs `change` (which alters what colour items show) inside an edit whose close
  // refreshes the setting windows and tells the edit-data listeners.
  virtual void runPresetColorUpdate(const std::function<void()>& change);
  // A number track's text from a legacy object file, rewritten into the current form.
  virtual std::string convertLegacyTrack(std::string_view legacyText);

  // --- Scenes (UI thread, or a render worker under the shared edit lock) ----------------
  // The name of the scene with that id, or nothing when there is no such scene.
  virtual std::optional<std::string> sceneName(int32_t sceneId) const;
  // The id of the first scene, in the project's scene order, whose name is exactly `name`.
  virtual std::optional<int32_t> findSceneByName(std::string_view name) const;
  // The largest end frame of the scene's objects and the scene's frame rate.
  struct SceneSpan {
    int32_t lastFrame = 0;
    MediaTime::Timing timing;
  };
  virtual std::optional<SceneSpan> sceneSpan(int32_t sceneId) const;

  // --- The media inputs' edits -----------------------------------------------------------
  // The frame rate of the scene a render context names (may be null).
  virtual MediaTime::Timing sceneTiming(const Edit::Scene* scene) const;
  // The frames of an object an edit event names (the midpoints borrowed from the object);
  // nothing when the edit model does not hold the object, and then the event is left to
  // the usual handling.
  virtual std::optional<ObjectFrames> objectFrames(const Edit::Object& object) const;
  // The frame rate of the object's scene.
  virtual MediaTime::Timing objectTiming(const Edit::Object& object) const;
  // The scene with that id, or nothing when there is none.
  virtual std::optional<SceneLength> sceneLength(int sceneId) const;
  // The edit setting that keeps a playback range as it is when its object is trimmed.
  virtual bool fixedMovieTimeRange() const;
  // Inside the event's edit scope: records the object's frames, or the effect's item
  // values, for undo.
  virtual void recordObjectUpdate(const EffectEventParam& event);
  virtual void recordEffectUpdate(const EffectEventParam& event);
  // Marks the scope so that its close refreshes the setting window and fires the change
  // events; with `layers` it also rebuilds the layer tables.
  virtual void markChanged(const EffectEventParam& event, bool layers);
  // Gives the event's object `frames` frames by moving its start (`moveStart`) or its end,
  // staying clear of the neighbouring objects.
  virtual void resizeObject(const EffectEventParam& event, int32_t frames, bool moveStart);
  // A fit of the object's length whose measure runs project code for longer than the window
  // waits (a text's script blocks): `measure` gives the length in frames, or nothing when
  // it cannot be known, on a thread of its own (inside a section that a newer request
  // gives up), with only what it captured. The length is then set as the event's kind
  // says (a start cut moves the start), once the object's scene is shown and the object is
  // in it, its length is the one it had when asked and `unchanged` (asked on the UI
  // thread) says that what was measured is the object's (an undo may take the text back,
  // a redo bring it again); until then it is kept. It joins the undo step of the edit that
  // asked for it while that step is the newest, and is a step of its own after another. A
  // newer request for one object gives the older one up, so that keys typed into a slow
  // text cost one measure after the last.
  // Headless: nothing is measured.
  using LengthMeasure = std::function<std::optional<int32_t>()>;
  virtual void fitLengthLater(const EffectEventParam& event, LengthMeasure measure,
                              std::function<bool()> unchanged);
  // Whether a fit of the object is measured that way now, or its last such measure took
  // longer than the window waits: the next fit goes there at once.
  virtual bool fitsSlowly(const Edit::Object& object) const;
  // A tooltip at the mouse cursor, one cursor height below it.
  virtual void showToolTip(const std::string& text);
  // The information tooltip of the scene with that id.
  virtual void showSceneInfo(int sceneId);
};

// Installs the access (nullptr: the headless default again). UI thread, while no menu and
// no render worker runs.
void setEditAccess(EditAccess* access);
// The installed access, or the headless one.
EditAccess& editAccess();

}  // namespace Effect
