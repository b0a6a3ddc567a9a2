/*
 * Gives the effect framework one object through which to ask about scenes and objects and to
 * request edits, without that framework depending on the edit service. The class declares no edit
 * data of its own, only three helper members held by value, so they live exactly as long as it
 * does. The queries are const, and those that may have no answer return an optional; the requests
 * that change something are non-const.
 */
#pragma once
// The edit model's whole answer to the effect framework (Effect::EditAccess), installed
// once by the program: the menu entries, preset colours, legacy tracks and scenes go to
// Edit::EffectEditAccess, the media inputs' edits to Edit::MediaInputEditHost.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "edit/effect_edit_access.h"
#include "edit/length_fits_later.h"
#include "edit/media_input_edit_host.h"
#include "effect/edit_access.h"

namespace Edit {

class EditService;

class EditModelAccess : public Effect::EditAccess {
 public:
  // The service must outlive the access.
  explicit EditModelAccess(EditService& service);

  void createObject(std::string_view effectName, int layer, int frame) override;
  // afterEffect is a plain pointer, so the call hands over no ownership of that effect, while the
  // object is shared.
  void setEffect(const std::shared_ptr<Object>& object, std::string_view effectName,
                 Effect::EffectBase* afterEffect, bool replace) override;
  void loadObject(const std::string& path, int layer, int frame) override;
  void loadEffect(const std::shared_ptr<Object>& object, const std::string& path,
                  Effect::EffectBase* afterEffect, bool replace) override;
  void runPresetColorUpdate(const std::function<void()>& change) override;
  std::string convertLegacyTrack(std::string_view legacyText) override;
  // The optional can tell a missing scene from one with an empty name; EditService::getSceneName
  // returns "" for both.
  std::optional<std::string> sceneName(int32_t sceneId) const override;
  // Zero is a real scene id, so only an empty optional can mean that nothing was found.
  std::optional<int32_t> findSceneByName(std::string_view name) const override;
  std::optional<SceneSpan> sceneSpan(int32_t sceneId) const override;

  Effect::MediaTime::Timing sceneTiming(const Scene* scene) const override;
  std::optional<Effect::ObjectFrames> objectFrames(const Object& object) const override;
  Effect::MediaTime::Timing objectTiming(const Object& object) const override;
  std::optional<Effect::SceneLength> sceneLength(int sceneId) const override;
  bool fixedMovieTimeRange() const override;
  void recordObjectUpdate(const Effect::EffectEventParam& event) override;
  void recordEffectUpdate(const Effect::EffectEventParam& event) override;
  void markChanged(const Effect::EffectEventParam& event, bool layers) override;
  void resizeObject(const Effect::EffectEventParam& event, int32_t frames,
                    bool moveStart) override;
  void fitLengthLater(const Effect::EffectEventParam& event, LengthMeasure measure,
                      std::function<bool()> unchanged) override;
  bool fitsSlowly(const Object& object) const override;
  void showToolTip(const std::string& text) override;
  void showSceneInfo(int sceneId) override;

 private:
  EffectEditAccess effects_;
  MediaInputEditHost media_;
  // Declared last, so it is destroyed first, while effects_ and media_ still exist.
  LengthFitsLater lengthFits_;
};

}  // namespace Edit
