/*
 * Ties a writer to its saved settings and guards the choice of its target file. loadConfig builds
 * the section, the order parameter and the binding in that order; a repeated call and the
 * destructor drop the binding first. chooseSavePath gives an empty path both for a cancelled
 * dialog and for a refused replacement, so callers need only one test.
 */
#include "output/output_plugin.h"

#include "edit/edit_service.h"
#include "edit/project_prompts.h"
#include "output/export_ui.h"
#include "system/dialog.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/ui_bridge.h"

namespace Plugin {
namespace {

constexpr const char* kReplacesASource =
    "このファイルはプロジェクトが素材として読み込んでいます。\n%s\n\n"
    "出力するとこのファイルは出力結果で置き換えられ、元の内容は失われます。置き換えますか？";

}  // namespace

OutputPlugin::OutputPlugin(std::string name, System::Filter filter, std::string information,
                           int32_t kinds)
    : name_(std::move(name)),
      filter_(std::move(filter)),
      information_(std::move(information)),
      kinds_(kinds) {}

OutputPlugin::~OutputPlugin() {
  binding_.reset();  // saves the section
  orderParameter_.reset();
}

void OutputPlugin::showSetting() {
  throw System::makeNotImplementedException("Plugin::OutputPlugin::showSetting");
}

std::string OutputPlugin::getSettingText() { return name_; }

void OutputPlugin::registerConfig(const std::string&) {}

void OutputPlugin::loadConfig(int32_t index) {
  // On a repeated call the old binding must go while the section and parameter it works on still
  // exist.
  binding_.reset();
  orderParameter_.reset();
  sectionName_ = "Output." + name_;
  section_ = std::make_unique<System::Config::Section>(sectionName_);
  // The third writer registered gets index 2, which stays its order unless the section holds
  // another value.
  orderParameter_ = std::make_unique<System::Config::Int>(*section_, "order", &order_, index);
  binding_ = std::make_unique<System::Config::Binding>(*section_,
                                                       Setting::ParameterIni::instance());
  binding_->load();
  // Being virtual, this reaches the writer's own override, which a call from the base constructor
  // could not.
  registerConfig(sectionName_);
}

std::string OutputPlugin::chooseSavePath() {
  System::stopPreviewPlayer();
  const std::string path =
      exportUi().chooseSavePath(name_, filter_, (kinds_ & kWriterSettings) != 0 ? this : nullptr);
  // The empty test comes first, so a cancelled dialog never reaches the project lookup.
  if (path.empty() || !exportReplacesASource(path)) return path;
  // The save dialog asked only whether to replace a file; this one is a source of the very
  // project being exported, which the export would destroy.
  constexpr const char* place = "Plugin::OutputPlugin::chooseSavePath";
  System::Log::info(place, "the export would replace a file the project reads : %s",
                    path.c_str());
  const std::string question = Edit::translatedWithPath(kReplacesASource, path);
  if (exportUi().confirm(question, Dialog::kApplicationCaption)) {
    System::Log::info(place, "the user agreed to replace it");
    return path;
  }
  System::Log::info(place, "the export was cancelled; the file stays as it was");
  return {};
}

bool exportReplacesASource(const std::string& path) {
  const Edit::EditService* edit = Edit::EditService::instance();
  // Without an edit service no project can be reading the file, so the answer is false and no
  // question follows.
  return edit && edit->project.readsFile(path);
}

}  // namespace Plugin
