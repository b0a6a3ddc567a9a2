/*
 * Tests the extension first and asks the effect registry only about the remaining files, so alias
 * files are accepted even when there is no registry. placeFiles keeps the same order and turns
 * each accepted file into one edit command, loadObject or createObject.
 */
#include "main_window/drop/object_file_drop.h"

#include <filesystem>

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

namespace {

// The files past the last layer: those before them were placed, one message names the rest.
void reportLeftOut(std::vector<std::string>::const_iterator first,
                   std::vector<std::string>::const_iterator last) {
  constexpr std::ptrdiff_t kNamesShown = 10;
  std::string text = kNoLayerLeft;
  std::ptrdiff_t shown = 0;
  // With 12 files left over, ten names are listed and the last line reads "... (+2)".
  for (auto it = first; it != last && shown < kNamesShown; ++it, ++shown)
    text += "\n" + std::filesystem::path(*it).filename().string();
  if (const std::ptrdiff_t more = (last - first) - shown; more > 0)
    text += "\n... (+" + std::to_string(more) + ")";
  Dialog::postError("%s", text.c_str());
}

}  // namespace

bool placeFiles(const std::vector<std::string>& files, int32_t layer, int32_t frame) {
  for (auto it = files.begin(); it != files.end(); ++it) {
    const std::string& path = *it;
    // Tested before the file's type, so once the layers run out, unsupported files are listed
    // among those left out too. The range starts at the current file, which has not been placed.
    if (!Edit::isValidLayer(layer)) {
      reportLeftOut(it, files.end());
      return false;
    }
    if (isAliasFile(path)) {
      // The old value is passed and the layer then advances: three files dropped on layer 3 go to
      // 3, 4 and 5.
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
