// Creating, opening, saving and emptying the project.
#include "edit/project_session.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <string>
#include <string_view>

#include "edit/edit_service.h"
#include "edit/project_prompts.h"
#include "edit/scene.h"
#include "edit/scene_size_limit.h"
#include "edit/undo_service.h"
#include "effect/unread_file_notice.h"
#include "system/crash_keep.h"
#include "system/dialog.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/page_block.h"
#include "system/quit_deadline.h"
#include "system/translate_service.h"
#include "system/ui_bridge.h"

namespace Edit {
namespace {

void setStatusText(const char* text) { editUi().setStatusText(text); }

// Whether two paths name one file: the same text, or, when both exist, the same file by
// another way (a link, "..", a second name).
bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// Whether something follows the last separator.
bool namesFile(std::string_view path) {
  const auto separator = path.find_last_of("/\\");
  return !path.empty() && (separator == std::string_view::npos || separator + 1 < path.size());
}

}  // namespace

bool ProjectSession::createProject() {
  if (!confirmDiscard()) return false;
  SceneSettings settings{edit_.getSceneName(0), 1920, 1080, 30, 1, 44100, false};
  if (!editUi().editScene("プロジェクトを作成", settings)) return false;
  resetProject();
  System::Log::info("Edit::EditService::createProject", "create project file");
  auto scope = edit_.beginUpdate();
  scope.notifyScene = true;
  scope.sceneId = 0;
  edit_.setCurrentScene(0);
  Scene& scene = *edit_.currentScene();
  System::Log::info("Edit::EditService::createProject", "set current scnene [%s](%d)",
                    scene.name.c_str(), 0);
  // The project dialog sets the format, not the name: scene 0 stays "Root".
  SceneSettings format = settings;
  format.name = scene.name;
  applySceneSettings(scene, format);
  scope.close();
  backupHistory.updateTimer();
  return true;
}

ProjectLoadResult ProjectSession::loadProject(const std::string& path, bool confirm,
                                              bool adoptPath) {
  ProjectLoadResult result;
  const std::string openedPath = System::FileName::expandVariable(path);
  if (!System::File::exists(openedPath)) {
    Dialog::showError("%s", "指定のファイルが存在しません");
    return result;
  }
  if (confirm && !confirmDiscard()) return result;

  resetProject();
  // The files a project cannot read are told afresh for each project opened.
  Effect::UnreadFileNotice::projectOpened();
  System::Log::info("Edit::EditService::loadProject", "load project file : %s", path.c_str());
  setStatusText("Loading...");

  Project& project = edit_.project;
  auto scope = edit_.beginUpdate();
  scope.updateLayer = true;
  bool loaded = true;
  // Why the file was refused, in the user's words, when the reader knows it.
  std::string refusal;
  try {
    result.report = project.loadFile(openedPath);
    result.outcome = result.report.outcome;
  } catch (const LoadGivenUp&) {
    // A quit signal came during the read: the program ends in order, with nothing of the
    // file taken and nothing to tell. The resume file keeps what it holds: the empty project
    // left now is not what the user had.
    result.givenUp = true;
    keepResumeFile_ = true;
    loaded = false;
  } catch (const std::exception& exception) {
    System::Log::warn("Edit::EditService::loadProject", "load failed : %s\n%s", path.c_str(),
                      exception.what());
    if (const auto* tooLarge = dynamic_cast<const SceneTooLarge*>(&exception))
      refusal = tooLarge->userText();
    loaded = false;
  }
  // The file's text store (many small blocks, about 2 KB an object) was freed below the
  // model's own blocks, where the allocator keeps it: its pages go back to the system now,
  // so that a large project does not hold the memory of its text on top of its objects. The
  // heap's free top stays: the first frame's pictures take it at once.
  System::trimHeap(System::HeapTop::Keep);
  if (loaded) {
    // The file's own record of its path is kept for the resume file, so that a resumed
    // project saves to where the user keeps it. A file opened by the user is that place,
    // and media it names under the folder it was saved in may have moved with it.
    if (adoptPath) {
      project.updateEffectItemFilePath(openedPath);
      project.path = openedPath;
    }
  } else {
    // Nothing of a file that failed is taken over, least of all its path: a Save of the
    // empty project must not overwrite the file the user tried to open.
    project.reset();
    if (!result.givenUp) {
      std::string text = Translate::translateText(
          Translate::TranslateService::TextKind::Message, "プロジェクトの読み込みに失敗しました");
      if (!refusal.empty()) text += "\n" + refusal;
      Dialog::postError("%s", text.c_str());
    }
  }

  scope.notifyScene = true;
  result.sceneTold = true;
  scope.sceneId = project.currentSceneId;
  edit_.setCurrentScene(project.currentSceneId);
  // The tables were rebuilt for the scene the scope began with; the read one needs its own.
  scope.scene = edit_.currentScene();
  System::Log::info("Edit::EditService::loadProject", "set current scnene [%s](%d)",
                    scope.scene->name.c_str(), project.currentSceneId);
  setStatusText("");
  if (loaded) {
    projectHistory.add(project.path);
    tellWhenTooLargeToSave(result.report.bytes);
    tellUnreadMedia();
  }
  // A save over the file it came from would make what was lost final. A whole file brings
  // the mark it records (Project::damagedFile).
  if (result.outcome == ProjectLoad::Damaged && !project.path.empty())
    project.damagedFile = project.path;
  scope.close();
  // What is open now is what a file holds (or nothing): only edits from here on are work a
  // crash could lose.
  System::CrashKeep::drop();
  openedFile_ = loaded && result.whole() ? openedPath : std::string();
  openedAt_ = edit_.editGeneration();
  return result;
}

std::string ProjectSession::fileHoldingTheWork() const {
  return edit_.editGeneration() == openedAt_ ? openedFile_ : std::string();
}

void ProjectSession::tellUnreadMedia() {
  // Movies and pictures that would draw nothing, or a movie cut short, named in one box: the
  // preview goes on without them, and an export fails on the first one it meets.
  // Each movie asked is opened here, on the UI thread: a project of many movies is asked for
  // part of the window's bound, and what is left is said in the log (an export still fails
  // on such a movie, naming it).
  constexpr std::chrono::milliseconds kAskingBudget{250};
  static Effect::UnreadFileNotice notice;
  std::size_t unasked = 0;
  const std::vector<std::string> files =
      edit_.project.unreadMediaFiles(kAskingBudget, unasked);
  if (unasked > 0)
    System::Log::warn("Edit::EditService::loadProject",
                      "the media of %zu effects were not checked at the open, which took too "
                      "long: a movie or picture among them that draws nothing is named when an "
                      "export meets it.",
                      unasked);
  if (!files.empty())
    notice.tell(files,
                "動画・画像ファイルを読み込めませんでした。ファイルがないか、途中で切れているか、"
                "壊れているか、読み込めない形式です\n%s",
                "Edit::EditService::loadProject");
}

void ProjectSession::tellWhenTooLargeToSave(uint64_t fileBytes) {
  constexpr const char* place = "Edit::EditService::loadProject";
  // A file written with the keys at their defaults left out reads into a project whose
  // saved form is larger: some four times for usual objects, more than ten times for objects
  // of a bare effect name. Only a file past a thirty-second of the bound is measured; the
  // measure takes a few hundredths of a second, less than such a file takes to read.
  const uint64_t bound = System::IniFile::maxFileSize();
  if (fileBytes < bound / 32) return;
  uint64_t estimate = 0;
  try {
    estimate = edit_.project.estimateSavedSize(kSavedSizeSample);
  } catch (const std::exception& failure) {
    System::Log::warn(place, "the saved size could not be measured.\n%s", failure.what());
    return;
  }
  if (estimate < bound) return;
  System::Log::warn(place, "the project would be saved as about %llu bytes, more than the %llu "
                    "bytes a project file may hold : %s",
                    static_cast<unsigned long long>(estimate),
                    static_cast<unsigned long long>(bound), edit_.project.path.c_str());
  const auto megabytes = [](uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20);
  };
  Dialog::postError(
      "%s", Translate::formatMessage(
                "このプロジェクトは保存すると約%dMBになり、プロジェクトファイルの上限（%dMB）を"
                "超えるため、このままでは保存できません。\n"
                "保存するには、オブジェクトを減らすか、プロジェクトを複数に分けてください。",
                {megabytes(estimate), megabytes(bound)})
                .c_str());
}

bool ProjectSession::saveProject(const std::string& path, bool silent) {
  // The user's work is being written: a quit meanwhile waits for it beside its own time (a
  // large project's save takes seconds; cut short, it would keep nothing).
  const System::UserWorkSave saving;
  System::Log::info("Edit::EditService::saveProject", "save project file : %s", path.c_str());
  if (!silent) setStatusText("Saving...");
  bool saved = true;
  try {
    edit_.project.saveFile(path);
    if (edit_.undoService) edit_.undoService->markSaved();
  } catch (const std::exception& failure) {
    Dialog::postSaveFailure("プロジェクトの保存に失敗しました", failure);
    lastSaveFailure = Translate::translateText(Translate::TranslateService::TextKind::Message,
                                               Dialog::saveFailureReason(failure));
    lastSaveTooLarge = System::failedWithErrno(failure, EFBIG);
    saved = false;
  }
  if (!silent) {
    setStatusText("");
    // Only a file that was written is a recent project: one that failed may not exist.
    if (saved) projectHistory.add(edit_.project.path);
    // The user's own file, also in the backup folder under a backup's name: never trimmed.
    if (saved) markWhenSavedIntoTheBackupFolder(path);
  }
  return saved;
}

bool ProjectSession::confirmSaveOverDamaged(const std::string& target) {
  const std::string& damaged = edit_.project.damagedFile;
  if (damaged.empty() || !sameFile(target, damaged)) return true;
  System::stopPreviewPlayer();
  return confirmWithUser("このプロジェクトは壊れたファイルから一部だけを読み込んだものです。\n\n"
                         "上書き保存すると、読み込めなかった部分はファイルから失われます。\n"
                         "上書き保存しますか？");
}

bool ProjectSession::saveProjectAs() {
  System::stopPreviewPlayer();
  Project& project = edit_.project;
  std::string chosen = project.path;
  if (!editUi().chooseSavePath(chosen)) return false;
  const std::string target = System::FileName::expandVariable(chosen);
  if (!confirmSaveOverDamaged(target)) return false;
  const std::string earlierPath = project.path;
  const bool moves = target != earlierPath;
  // The file records its own path, so the project takes the new one for the write; only a
  // save that succeeded keeps it (and shows it in the title and the recent projects).
  const auto setPath = [this, &project](const std::string& newPath, bool tellTitle) {
    auto scope = edit_.beginUpdate();
    scope.notifyScene = tellTitle;
    scope.sceneId = project.currentSceneId;
    project.path = newPath;
    scope.close();
  };
  if (moves) setPath(target, false);
  const bool saved = writeOverDamagedAgreed(target, [&] { return saveProject(target, false); });
  if (moves) setPath(saved ? target : earlierPath, saved);
  return saved;
}

bool ProjectSession::saveProjectOverwrite() {
  const std::string& path = edit_.project.path;
  if (!namesFile(path)) return saveProjectAs();
  if (!confirmSaveOverDamaged(path)) return false;
  return writeOverDamagedAgreed(path, [&] { return saveProject(path, false); });
}

bool ProjectSession::writeOverDamagedAgreed(const std::string& target,
                                           const std::function<bool()>& save) {
  std::string& mark = edit_.project.damagedFile;
  if (mark.empty() || !sameFile(target, mark)) return save();
  // The user agreed: the file written there is whole and records no mark. A save that failed
  // left the damaged file as it was, and the mark stays.
  const std::string kept = std::exchange(mark, {});
  const bool saved = save();
  if (!saved) mark = kept;
  return saved;
}

void ProjectSession::resetProject() {
  auto scope = edit_.beginUpdate();
  if (edit_.undoService) edit_.undoService->markSaved();
  crashCopy_.projectReplaced();
  edit_.clipboard.clear();
  // The tables of the old scene are emptied by the reset; the scope ends on the new one.
  edit_.project.reset();
  scope.notifyScene = true;
  scope.sceneId = 0;
  edit_.setCurrentScene(0);
  scope.scene = edit_.currentScene();
  System::Log::info("Edit::EditService::resetProject", "set current scnene [%s](%d)",
                    scope.scene->name.c_str(), 0);
  scope.close();
}

bool ProjectSession::confirmDiscard() {
  if (!edit_.undoService || !edit_.undoService->modified()) return true;
  System::stopPreviewPlayer();
  return confirmWithUser("現在の編集データは破棄されますがよろしいですか？");
}

}  // namespace Edit
