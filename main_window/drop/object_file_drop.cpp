#include "main_window/drop/object_file_drop.h"

#include "edit/edit_command_object.h"
#include "edit/edit_limits.h"
#include "effect/effect_service.h"
#include "system/dialog.h"
#include "system/file.h"

namespace Component::ObjectFileDrop {

bool isAliasFile(const std::string& path) {
  return System::FileName::getExtension(path) == "object";
}

bool canBecomeObject(const std::string& path) {
  if (isAliasFile(path)) return true;
  const Effect::EffectService* registry = Effect::EffectService::instance();
  return registry && registry->isObjectFile(path);
}

bool placeFiles(const std::vector<std::string>& files, int32_t layer, int32_t frame) {
  for (const std::string& path : files) {
    if (!Edit::isValidLayer(layer)) return false;
    if (isAliasFile(path)) {
      Edit::EditCommand::loadObject(path, layer++, frame);
      continue;
    }
    const Effect::EffectService* registry = Effect::EffectService::instance();
    const char* effectName = registry ? registry->getFileEffectName(path) : nullptr;
    if (!effectName) {
      Dialog::postError("%s", kUnsupportedFile);
      return false;
    }
    Edit::EditCommand::createObject(effectName, layer++, frame,
                                    Edit::EditCommand::fileInitializer(path));
  }
  return true;
}

}  // namespace Component::ObjectFileDrop
