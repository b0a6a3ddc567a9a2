// The project session's part in the program's life: made with the edit service, the command
// line, the start and exit events, and the end on an unhandled exception.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "edit/edit_service.h"
#include "edit/project_prompts.h"
#include "edit/project_session.h"
#include "edit/recovery_backup.h"
#include "edit/resume_file.h"
#include "edit/undo_service.h"
#include "system/crash_keep.h"
#include "system/dialog.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"
#include "system/quit_deadline.h"
#include "system/translate_service.h"

namespace Edit {
namespace {

constexpr const char* kExceptionPlace = "Edit::EditService::applicationException";
constexpr const char* kStartPlace = "Edit::EditService::onStart";
constexpr const char* kExitPlace = "Edit::EditService::onExit";

std::string toLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

ProjectSession::ProjectSession(EditService& edit) : edit_(edit) {
  // Both histories start with the largest maximum; the start applies the settings.
  projectHistory.load();
  backupHistory.load();
  // An automatic backup is a copy, not a save of the user's project: the project path, the
  // recent files and the modified flag stay as they are, so unsaved work is still asked
  // about before it is discarded. A tick after which no edit ended writes nothing.
  backupHistory.setSaveProject([this](const std::string& path) { edit_.project.saveFile(path); });
  backupHistory.setChangeCount([this] { return edit_.editGeneration(); });
  // A file the user saved or opened as their project may lie in the backup folder, under a
  // backup's name: trimming never deletes it.
  backupHistory.setUserFile([this](const std::string& path) {
    if (isSameFile(path, edit_.project.path) || isSameFile(path, commandLineProject_))
      return true;
    const auto& recent = projectHistory.entries;
    return std::any_of(recent.begin(), recent.end(),
                       [&](const std::string& entry) { return isSameFile(path, entry); });
  });
  listenerToken_ = std::make_shared<ProjectSession*>(this);
  if (Event::EventService* events = edit_.eventService) {
    std::weak_ptr<ProjectSession*> token = listenerToken_;
    events->startEvent().add([token] {
      if (const auto session = token.lock()) (*session)->onStart();
    });
    events->exitEvent().add([token] {
      if (const auto session = token.lock()) (*session)->onExit();
    });
  }
}

ProjectSession::~ProjectSession() {
  listenerToken_.reset();
  backupHistory.stopTimer();
  // Written at every end, changed or not: the file always holds the list as this run kept
  // it, numbered 1, 2, 3 ...
  projectHistory.save();
}

std::string ProjectSession::processCommandLine() const {
  std::string result;
  for (std::size_t i = 1; i < commandLine_.size(); ++i) {
    const std::string& argument = commandLine_[i];
    // Options begin with "-". A "/" begins an absolute path here, never an option.
    if (argument.empty() || argument.front() == '-') continue;
    const std::string path = System::FileName::expandVariable(argument);
    if (toLowerAscii(System::FileName::getExtension(path)) == "vlp2") result = argument;
  }
  return result;
}

void ProjectSession::onStart() {
  // Nothing the user made is open yet: the start's own work (the empty project, the
  // questions) is no edit a crash could lose.
  System::CrashKeep::drop();
  // What an earlier quit kept of unsaved work is offered before anything else opens; the
  // backups stay marked (and untrimmed) until the histories have their settings.
  const std::vector<std::string> recoveryBackups = pendingRecoveryBackups();
  const RecoveryOffer offer = offerRecoveryBackup(recoveryBackups);
  const std::string commandLinePath = processCommandLine();
  commandLineProject_ = commandLinePath;
  bool sceneTold = offer.sceneTold;
  if (offer.opened) {
    // Opened instead of the command line's project or the resume file.
  } else if (!commandLinePath.empty()) {
    sceneTold |= loadProject(commandLinePath, false, true).sceneTold;
  } else if (edit_.settings.editResume) {
    sceneTold |= resumeProject();
  }
  // A start that opened nothing (no project named, no resume file, a named file that is not
  // there) leaves the empty project: the window is told of its scene as of an opened one,
  // so that the scene list shows it and the preview draws its first frame.
  if (!sceneTold && edit_.eventService)
    edit_.eventService->sceneChanged().fire(edit_.project.currentSceneId);
  // The exit writes this run's project to the resume file: one this start did not open holds
  // work this run never had, and moves aside first.
  // A resume file that holds only what the user saved loses nothing when it is written over.
  // (A quit during the start leaves it as it is: this run does not write it.)
  if (edit_.settings.editResume && !System::quitAsked() &&
      (offer.opened || (!commandLinePath.empty() && !resumeHoldsOnlySavedWork())))
    keepUnopenedResumeFile();
  applyHistorySettings(projectHistory, backupHistory);
  // Only the backup asked about has been offered, and only once the user answered (a quit
  // signal or a start without a display leaves it offered at the next start, and so does a
  // quit during the start, which may have given up the backup's load); older ones are asked
  // about at later starts. Offered, it stays among the newest recovery backups the history
  // keeps.
  if (offer.answered && !System::quitAsked()) dropOfferMarks({recoveryBackups.front()});
  // From now on a crash keeps the unsaved work of the last edits.
  crashCopy_.start();
}

ProjectSession::RecoveryOffer ProjectSession::offerRecoveryBackup(
    const std::vector<std::string>& backups) {
  if (backups.empty()) return {};
  const std::string& newest = backups.front();
  System::Log::info(kStartPlace, "a recovery backup holds work an earlier end left unsaved : %s",
                    newest.c_str());
  const std::string question = translatedWithPath(
      "前回の終了時に保存されていなかった編集データを、次の回復用バックアップに残しました。\n%s\n\n"
      "このバックアップを開きますか？",
      newest);
  switch (askTranslated(question)) {
    case UserAnswer::Ok:
      break;
    case UserAnswer::Cancel:
      System::Log::info(kStartPlace, "the recovery backup was not opened; it stays : %s",
                        newest.c_str());
      return {.answered = true};
    case UserAnswer::None:
      System::Log::info(kStartPlace,
                        "nobody answered; the recovery backup is offered again at the next "
                        "start : %s",
                        newest.c_str());
      return {};
  }
  const ProjectLoadResult loaded = openBackup(newest, false);
  return {.answered = true, .opened = static_cast<bool>(loaded), .sceneTold = loaded.sceneTold};
}

ProjectLoadResult ProjectSession::openBackup(const std::string& path, bool confirm) {
  // The project keeps the path of the user's own file that the backup records, so that a
  // save goes there (or through Save As when it records none), never into the backup, which
  // the trimming of later backups deletes; until then the opened edits are unsaved work.
  ProjectLoadResult loaded = loadProject(path, confirm, false);
  if (loaded && edit_.undoService) edit_.undoService->markChanged();
  return loaded;
}

bool ProjectSession::resumeProject() {
  const std::string resumePath = getResumeFilePath();
  if (!System::File::exists(resumePath)) return false;
  // The resumed edits may exist only in the resume file, which the next exit overwrites.
  const ProjectLoadResult loaded = loadProject(resumePath, false, false);
  // A quit came during the read: the file stays where it is, as it is.
  if (loaded.givenUp) return loaded.sceneTold;
  // Unless the exit that wrote it had nothing unsaved (then the file holds what the user's own
  // file holds), they count as unsaved, so nothing discards them without asking.
  if (loaded && edit_.undoService && !(loaded.whole() && resumeHoldsOnlySavedWork()))
    edit_.undoService->markChanged();
  if (loaded.whole()) return true;
  // A resume file that did not load whole (not at all, or only in part) must not be
  // overwritten by what was read of it at the next exit.
  moveResumeFileAside("resume_damaged", "not read whole",
                      "再開用のファイルを読み込めなかったため、次の名前で残しました。\n%s");
  return loaded.sceneTold;
}

void ProjectSession::keepUnopenedResumeFile() {
  if (!System::File::exists(getResumeFilePath())) return;
  moveResumeFileAside("resume_kept", "not opened by this start",
                      "再開用のファイルは今回開かなかったため、上書きせずに次の名前で残しました。\n%s");
}

void ProjectSession::moveResumeFileAside(const char* kind, const char* reason,
                                         const char* told) {
  // Byte for byte, under a name that says why, and the user is told where.
  const std::string resumePath = getResumeFilePath();
  const std::string keptPath =
      withProcessId(System::FileName::makeTimeStampName("%AppData%/", kind, "vlp2"));
  if (::rename(resumePath.c_str(), keptPath.c_str()) != 0) {
    System::Log::error(kStartPlace, "the resume file could not be moved aside (%s); "
                       "it is not written at this exit : %s", std::strerror(errno),
                       resumePath.c_str());
    keepResumeFile_ = true;
    return;
  }
  // The mark spoke of the file moved aside; the next exit writes a new one.
  markResumeSaved(false);
  // Listed with the backups from now on, the newest of them, and trimmed with them.
  backupHistory.entries.push_front(keptPath);
  System::Log::warn(kStartPlace, "the resume file was %s; it is kept as %s",
                    reason, keptPath.c_str());
  Dialog::postError("%s", translatedWithPath(told, keptPath).c_str());
}

void ProjectSession::onExit() {
  backupHistory.stopTimer();
  // The copy made last stays for a crash during the end; the end drops it once it has kept
  // the work.
  crashCopy_.stop();
  if (!edit_.settings.editResume || exceptionExit) return;
  if (keepResumeFile_) {
    // The resume file this run did not open whole stays where it is: the work of this run
    // is not in it, and goes to a recovery backup.
    exitSaveFailed = edit_.undoService && edit_.undoService->modified();
    return;
  }
  if (crashCopy_.foundTooLarge()) {
    // The copy for a crash found the project as it stands too large to be written: so would
    // this save, after as long. The resume file stays as it was.
    exitSaveFailed = true;
    exitSaveTooLarge.store(true);
    lastSaveTooLarge = true;
    lastSaveFailure = Translate::translateText(
        Translate::TranslateService::TextKind::Message,
        Dialog::saveFailureReason(System::makeErrnoException("write", kExitPlace, EFBIG)));
    System::Log::error(kExitPlace, "the resume file was not written: the project is too large "
                       "to be written; it is left as it was : %s", getResumeFilePath().c_str());
    return;
  }
  const System::UserWorkSave saving;
  // The mark goes before the write: a resume file cut short, or one with unsaved work, never
  // passes for saved work.
  const bool unsaved = edit_.undoService && edit_.undoService->modified();
  markResumeSaved(false);
  if (!saveProject(getResumeFilePath(), false)) {
    exitSaveFailed = true;
    exitSaveTooLarge.store(lastSaveTooLarge);
    System::Log::error(kExitPlace, "the resume file could not be written%s : %s",
                       lastSaveTooLarge ? " (the project is too large to be written)" : "",
                       getResumeFilePath().c_str());
  } else if (!unsaved) {
    markResumeSaved(true);
  }
}

void ProjectSession::applicationException(const std::exception& exception) noexcept {
  // The program is ending already: each step that fails is logged and the next one still
  // runs, and nothing travels on to stop the orderly shut-down that follows.
  const auto step = [](const char* what, const auto& work) {
    try {
      work();
    } catch (const std::exception& failure) {
      System::Log::error(kExceptionPlace, "%s failed.\n%s", what, failure.what());
    } catch (...) {
      System::Log::error(kExceptionPlace, "%s failed.", what);
    }
  };
  exceptionExit = true;
  step("stopping the backup timer", [this] { backupHistory.stopTimer(); });
  step("showing the exception", [&exception] {
    // The program's own sentence is translated on its own: the whole text holds the
    // exception's, which no language file knows.
    const std::runtime_error shown(
        std::string(exception.what()) + "\n\n" +
        Translate::translateText(Translate::TranslateService::TextKind::Message,
                                 "プロジェクトをバックアップしてアプリケーションを終了します"));
    Dialog::showException(shown);
  });
  step("exception backup", [this] {
    const std::string backupPath = makeBackupFilePath("ExceptionBackup");
    System::Log::info(kExceptionPlace, "exception backup : %s", backupPath.c_str());
    // The resume file goes only once the backup holds the project: it is the last good
    // state while there is no other.
    if (saveProject(backupPath, true))
      System::File::removeFile(getResumeFilePath());
    else
      System::Log::error(kExceptionPlace, "exception backup failed : %s", backupPath.c_str());
  });
}

}  // namespace Edit
