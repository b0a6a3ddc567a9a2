/*
 * Puts questions to the user through editUi() under one shared caption, and copies the values of a
 * scene dialog into a scene.
 */
#include "edit/project_prompts.h"

#include <string>

#include "edit/edit_ui.h"
#include "edit/scene.h"
#include "system/translate_service.h"

namespace Edit {
namespace {

constexpr const char* kConfirmCaption = "Velumo Kivrun2";

}  // namespace

bool confirmWithUser(const char* question) {
  return editUi().confirm(
      Translate::translateText(Translate::TranslateService::TextKind::Message, question),
      kConfirmCaption);
}

bool confirmTranslated(const std::string& question) {
  return editUi().confirm(question, kConfirmCaption);
}

UserAnswer askTranslated(const std::string& question) {
  return editUi().ask(question, kConfirmCaption);
}

std::string translatedWithPath(const char* text, const std::string& path) {
  std::string translated =
      Translate::translateText(Translate::TranslateService::TextKind::Message, text);
  // Searched after translation, so a language may place the path anywhere in its sentence. Plain
  // replacement keeps a percent sign inside the path literal; a translation without the marker is
  // returned without the path.
  const auto slot = translated.find("%s");
  if (slot != std::string::npos) translated.replace(slot, 2, path);
  return translated;
}

void applySceneSettings(Scene& scene, const SceneSettings& settings) {
  // Taken unchecked, even when empty: createProject first puts the scene's present name into the
  // settings to keep it.
  scene.name = settings.name;
  if (settings.width > 0) scene.width = settings.width;
  if (settings.height > 0) scene.height = settings.height;
  if (settings.rate > 0) scene.rate = settings.rate;
  if (settings.scale > 0) scene.scale = settings.scale;
  if (settings.audioRate > 0) scene.audioRate = settings.audioRate;
}

}  // namespace Edit
