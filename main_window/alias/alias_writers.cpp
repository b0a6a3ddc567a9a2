/*
 * Both entry points return on a null pointer, then hand saveAlias a caption suffix, a file kind
 * and a callback that does the writing. saveAlias loops over dialog, path and overwrite question
 * until a path is settled, then writes and reloads. The callbacks capture by reference, which
 * works because saveAlias calls them before it returns.
 */
#include "main_window/alias/alias_writers.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "edit/alias_file.h"
#include "edit/edit_ui.h"
#include "edit/object.h"
#include "effect/effect_base.h"
#include "effect/effect_service.h"
#include "main_window/alias/alias_dialog.h"
#include "system/dialog.h"
#include "system/log.h"
#include "ui/dialogs/dialog_item.h"

namespace Component {
namespace {

constexpr const char* kPlace = "Component::saveAlias";

// Asks for the name until it is free or may be replaced, writes the file, and reads the
// aliases again (also after a failed write, so the menus match the folder).
void saveAlias(const std::string& suffix, const char* kind,
               const std::function<void(const std::string& path)>& write) {
  // Declared outside the loop so that each further round of the dialog opens with what the user
  // typed last.
  std::string name;
  std::string label;
  std::string path;
  for (;;) {
    Dialog::AliasDialog dialog(suffix);
    if (!dialog.open(name, label)) return;
    try {
      path = Edit::makeAliasFilePath(name, kind);
    } catch (const std::exception& failure) {
      // A name for which no path can be made goes to the log, and the dialog opens again.
      System::Log::warn(kPlace, "%s", failure.what());
      continue;
    }
    std::error_code error;
    // The error_code overload reports failure through its argument instead of throwing, which
    // matters here because the call stands outside the try block.
    if (!std::filesystem::exists(path, error)) break;
    if (Edit::editUi().confirm(Dialog::translateDialogText(
                                   "同名のエイリアスが存在しています\n上書きしますか？"),
                               Dialog::kApplicationCaption))
      break;
  }
  try {
    System::Log::verbose("System::IniFile::Save::Save", "saveFile : %s", path.c_str());
    write(path);
  } catch (const std::exception& failure) {
    System::Log::error(kPlace, "%s", failure.what());
    Dialog::showError("エイリアスの保存に失敗しました");
  }
  if (Effect::EffectService* registry = Effect::EffectService::instance())
    registry->reloadAlias(name, label);
}

}  // namespace

void saveObjectAlias(const std::shared_ptr<Edit::Object>& object, bool withFrame) {
  if (!object) return;
  const std::string suffix =
      Dialog::translateDialogText(withFrame ? "オブジェクト" : "全体");
  saveAlias(suffix, "object", [&](const std::string& path) {
    Edit::saveObjectAliasFile(path, *object, withFrame);
  });
}

void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect) {
  if (!effect) return;
  saveAlias(effect->getDisplayName(), "effect", [&](const std::string& path) {
    Edit::saveEffectAliasFile(path, *effect);
  });
}

}  // namespace Component
