// What the start does with the work an earlier end kept: the recovery backups it offers (and
// keeps until it has), and a resume file that does not load whole.
#include "edit/recovery_backup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../system/fake_ui_bridge.h"
#include "edit/crash_copy.h"
#include "edit/edit_service.h"
#include "edit/file_history.h"
#include "edit/resume_file.h"
#include "edit/undo_service.h"
#include "registry_fixture.h"
#include "scripted_edit_ui.h"
#include "system/event_service.h"
#include "system/crash_keep.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/quit_deadline.h"
#include "system/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RecoveryStart : public ChainFixture::RegistryFixture {
 protected:
  Undo::UndoService& undo() { return *Undo::UndoService::instance(); }
  std::vector<int> sceneIds() {
    std::vector<int> ids;
    for (const auto& scene : edit().project.getSortedScenes()) ids.push_back(scene->id);
    return ids;
  }
  // A project with the scenes `ids` besides the root, written as a recovery backup of the
  // kind `prefix` (marked for the next start), and the project emptied again.
  std::string keepAsBackup(std::initializer_list<int> ids, const char* prefix = "QuitBackup") {
    for (int id : ids) {
      auto scope = edit().beginUpdate();
      edit().project.getOrCreateScene(id);
      scope.close();
    }
    const std::string path = Edit::saveRecoveryBackup(edit().project, prefix, "test");
    edit().resetProject();
    return path;
  }
  static std::string backupFolder() { return System::FileName::getVariable("%Backup%"); }
  static std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> shownErrors() {
    Event::EventService::instance()->processEventCommands();
    std::vector<std::string> texts;
    for (const auto& box : bridge_.boxes) texts.push_back(box.text);
    return texts;
  }
  void start() { Event::EventService::instance()->startEvent().fire(); }
  // An edit of the user's: a scene added, the project unsaved.
  void addScene(int id) {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(id);
    scope.close();
    undo().markChanged();
  }
  // The files of the data folder whose names begin with `prefix`.
  static std::vector<std::string> dataFiles(const std::string& prefix) {
    const std::string folder = System::FileName::getVariable("%AppData%");
    std::vector<std::string> found;
    for (const std::string& name : folderNames(folder))
      if (name.rfind(prefix, 0) == 0) found.push_back(folder + "/" + name);
    return found;
  }

  TestSupport::FakeUiBridge bridge_;
};

TEST_F(RecoveryStart, ARecoveryBackupIsMarkedAndTheNewestOfThemIsListedFirst) {
  const std::string older = keepAsBackup({3}, "ExceptionBackup");
  // Names carry the time to the millisecond.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string newer = keepAsBackup({4});
  ASSERT_FALSE(older.empty());
  ASSERT_FALSE(newer.empty());
  // The name holds the writer's process id: two programs backing up in one millisecond on
  // one data folder never write one name.
  EXPECT_NE(newer.find("-" + std::to_string(::getpid()) + ".vlp2"), std::string::npos) << newer;
  EXPECT_TRUE(Edit::isOfferPending(older));
  EXPECT_EQ(Edit::pendingRecoveryBackups(), (std::vector<std::string>{newer, older}));
  // A mark whose backup is gone offers nothing.
  fs::remove(newer);
  EXPECT_EQ(Edit::pendingRecoveryBackups(), std::vector<std::string>{older});
}

// What the resume file holds when the start offers a backup (with resuming on).
enum class ResumeFile { None, Whole, Cut };

// The start asks about the newest backup it has not offered; each answer keeps the work, and
// a resume file the start did not open is kept aside, never written over.
struct OfferCase {
  const char* name;
  bool answer;
  const char* commandLineProject;  // under the install folder; empty: none
  ResumeFile resume = ResumeFile::None;
};

class RecoveryOffer : public RecoveryStart, public ::testing::WithParamInterface<OfferCase> {
 protected:
  // A resume file of another project (scene 7) than the backup's, whole or cut short; its
  // bytes.
  std::string writeResumeFile(ResumeFile kind) {
    {
      auto scope = edit().beginUpdate();
      edit().project.getOrCreateScene(7);
      scope.close();
    }
    Edit::saveResumeFile(edit().project);
    edit().resetProject();
    std::string bytes = readAll(Edit::getResumeFilePath());
    if (kind == ResumeFile::Cut) {
      bytes.resize(bytes.size() * 2 / 3);
      std::ofstream(Edit::getResumeFilePath(), std::ios::binary | std::ios::trunc) << bytes;
    }
    return bytes;
  }
};

TEST_P(RecoveryOffer, TheStartOffersTheBackupOnceAndKeepsEveryFileOfWork) {
  const OfferCase& given = GetParam();
  std::string commandLine;
  if (*given.commandLineProject) {
    {
      auto scope = edit().beginUpdate();
      edit().project.getOrCreateScene(9);
      scope.close();
    }
    commandLine = install_.path() + "/" + given.commandLineProject;
    ASSERT_TRUE(edit().saveProject(commandLine, true));
    edit().resetProject();
  }
  std::string resumeBytes;
  if (given.resume != ResumeFile::None) {
    edit().settings.editResume = 1;
    resumeBytes = writeResumeFile(given.resume);
  }
  const std::string backup = keepAsBackup({5});
  edit().setCommandLine({"velumo2", commandLine});
  // The settings keep no backups at all: the offered one stays all the same.
  edit().settings.autoBackupFileMax = 0;
  TestSupport::ScriptedEditUi ui;
  std::vector<std::string> questions;
  ui.onConfirm = [&](const std::string& text, const std::string&) {
    questions.push_back(text);
    return given.answer;
  };

  start();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(backup), std::string::npos) << questions[0];
  if (given.answer) {
    EXPECT_EQ(sceneIds(), (std::vector<int>{0, 5}));
    // Recovered work is unsaved work: nothing discards it without asking.
    EXPECT_TRUE(undo().modified());
  } else {
    const std::vector<int> opened =
        *given.commandLineProject ? std::vector<int>{0, 9} : std::vector<int>{0};
    EXPECT_EQ(sceneIds(), opened);
    EXPECT_FALSE(undo().modified());
  }
  EXPECT_TRUE(fs::exists(backup));
  // The user answered: the backup was offered.
  EXPECT_FALSE(Edit::isOfferPending(backup));

  if (given.resume != ResumeFile::None) {
    // The exit writes this run's project to the resume file; what the file held before is
    // in a file the user was told of.
    Event::EventService::instance()->exitEvent().fire();
    EXPECT_FALSE(edit().projectSession().exitSaveFailed);
    const std::vector<std::string> kept = dataFiles("resume_kept_");
    ASSERT_EQ(kept.size(), 1u) << "the resume file was not kept aside";
    EXPECT_EQ(readAll(kept[0]), resumeBytes);
    const std::vector<std::string> errors = shownErrors();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& text) {
      return text.find(kept[0]) != std::string::npos;
    })) << "the user is not told where the resume file went";
    EXPECT_NE(readAll(Edit::getResumeFilePath()), resumeBytes);
  }

  // The next start asks nothing: the backup was offered.
  edit().resetProject();
  start();
  EXPECT_EQ(questions.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RecoveryOffer,
    ::testing::Values(
        OfferCase{"Opened", true, ""}, OfferCase{"Declined", false, ""},
        OfferCase{"OpenedOverTheCommandLine", true, "given.vlp2"},
        OfferCase{"DeclinedTheCommandLineOpens", false, "given.vlp2"},
        OfferCase{"OpenedOverAnotherResumedProject", true, "", ResumeFile::Whole},
        OfferCase{"OpenedOverACutResumeFile", true, "", ResumeFile::Cut},
        OfferCase{"DeclinedTheCommandLineOpensOverTheResumeFile", false, "given.vlp2",
                  ResumeFile::Whole}),
    [](const auto& info) { return std::string(info.param.name); });

// A resume file written by an exit that had nothing unsaved holds what the user's own file
// holds: resumed, it is no unsaved work, and a start that opens another project writes over it
// at its exit. One written with unsaved work is unsaved work when resumed, and such a start
// keeps it aside.
class ResumedWork : public RecoveryStart, public ::testing::WithParamInterface<bool> {};

TEST_P(ResumedWork, OnlyAResumeFileOfSavedWorkIsWrittenOverUnopened) {
  const bool unsaved = GetParam();
  edit().settings.editResume = 1;
  {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(7);
    scope.close();
  }
  if (unsaved) undo().markChanged();
  else undo().markSaved();
  Event::EventService::instance()->exitEvent().fire();
  ASSERT_FALSE(edit().projectSession().exitSaveFailed);
  EXPECT_EQ(Edit::resumeHoldsOnlySavedWork(), !unsaved);
  const std::string resumeBytes = readAll(Edit::getResumeFilePath());

  edit().resetProject();
  start();
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 7}));
  EXPECT_EQ(undo().modified(), unsaved);

  // The next start opens a project of the command line instead.
  edit().resetProject();
  {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(9);
    scope.close();
  }
  const std::string given = install_.path() + "/given.vlp2";
  ASSERT_TRUE(edit().saveProject(given, true));
  edit().resetProject();
  edit().setCommandLine({"velumo2", given});
  start();
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 9}));
  const std::vector<std::string> kept = dataFiles("resume_kept_");
  if (unsaved) {
    ASSERT_EQ(kept.size(), 1u) << "unsaved work in the resume file was not kept aside";
    EXPECT_EQ(readAll(kept[0]), resumeBytes);
    EXPECT_FALSE(fs::exists(Edit::getResumeFilePath()));
  } else {
    EXPECT_TRUE(kept.empty()) << "a resume file of saved work was kept aside: " << kept[0];
    EXPECT_TRUE(shownErrors().empty());
    EXPECT_EQ(readAll(Edit::getResumeFilePath()), resumeBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Exits, ResumedWork, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WithUnsavedWork" : "WithNothingUnsaved");
});

// The mark of saved work names the resume file it was written for. What comes to the file or
// the mark after the exit that wrote them, and whether the mark still vouches for the file: a
// resume file it does not vouch for is unsaved work, and a start that opens another project
// keeps it aside byte for byte.
struct MarkCase {
  const char* name;
  void (*change)(RecoveryStart& test);
  bool vouched;
};

// The resume file stays as the exit wrote it and marked it.
void leaveTheResumeFileAsItIs(RecoveryStart&) {}

// Rewrites one byte in the middle of the file, of the same size; with `sameTime` the file's
// modification time is set back to what it was.
void changeOneByte(bool sameTime) {
  const std::string path = Edit::getResumeFilePath();
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string bytes = readAll(path);
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] ^= 0x01;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  if (sameTime) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
}

class SavedMark : public RecoveryStart, public ::testing::WithParamInterface<MarkCase> {
 public:
  // Writes a project with the scene `id` to the resume file, as another program would.
  void writeResumeWithScene(int id) {
    {
      auto scope = edit().beginUpdate();
      edit().project.getOrCreateScene(id);
      scope.close();
    }
    Edit::saveResumeFile(edit().project);
    edit().resetProject();
  }
};

TEST_P(SavedMark, VouchesOnlyForTheResumeFileItWasWrittenFor) {
  const MarkCase& given = GetParam();
  edit().settings.editResume = 1;
  {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(7);
    scope.close();
  }
  undo().markSaved();
  Event::EventService::instance()->exitEvent().fire();
  ASSERT_FALSE(edit().projectSession().exitSaveFailed);
  ASSERT_TRUE(Edit::resumeHoldsOnlySavedWork()) << "the exit left no mark of saved work";
  edit().resetProject();

  ASSERT_NO_FATAL_FAILURE(given.change(*this));
  EXPECT_EQ(Edit::resumeHoldsOnlySavedWork(), given.vouched);
  const std::string resumeBytes = readAll(Edit::getResumeFilePath());

  // A start with another project on the command line.
  {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(9);
    scope.close();
  }
  const std::string other = install_.path() + "/other.vlp2";
  ASSERT_TRUE(edit().saveProject(other, true));
  edit().resetProject();
  edit().setCommandLine({"velumo2", other});
  start();
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 9}));
  Event::EventService::instance()->exitEvent().fire();
  const std::vector<std::string> kept = dataFiles("resume_kept_");
  if (given.vouched) {
    EXPECT_TRUE(kept.empty()) << "a resume file of saved work was kept aside: " << kept[0];
    return;
  }
  ASSERT_EQ(kept.size(), 1u) << "a resume file the mark does not vouch for was written over";
  EXPECT_EQ(readAll(kept[0]), resumeBytes);
  const std::vector<std::string> errors = shownErrors();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& text) {
    return text.find(kept[0]) != std::string::npos;
  })) << "the user is not told where the resume file went";
  // Listed with the backups, the newest of them.
  EXPECT_EQ(edit().projectSession().backupHistory.getPath(0), kept[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SavedMark,
    ::testing::Values(
        MarkCase{"Untouched", leaveTheResumeFileAsItIs, true},
        // An older version, or another program, wrote an edit to the resume file after the
        // mark and left the mark as it was.
        MarkCase{"AnotherResumeFileWrittenAfterIt",
                 [](RecoveryStart& test) { static_cast<SavedMark&>(test).writeResumeWithScene(18); }, false},
        MarkCase{"OtherBytesOfTheSameSize", [](RecoveryStart&) { changeOneByte(false); }, false},
        // Only the digest tells these apart.
        MarkCase{"OtherBytesOfTheSameSizeAndTime", [](RecoveryStart&) { changeOneByte(true); }, false},
        // The older versions' mark is an empty file: it names no file.
        MarkCase{"TheOlderVersionsEmptyMark",
                 [](RecoveryStart&) { std::ofstream(Edit::resumeSavedMarkPath(), std::ios::trunc); }, false},
        MarkCase{"AMarkCutShort",
                 [](RecoveryStart&) {
                   const std::string text = readAll(Edit::resumeSavedMarkPath());
                   std::ofstream(Edit::resumeSavedMarkPath(), std::ios::trunc)
                       << text.substr(0, text.size() - 3);
                 },
                 false},
        // The same words in a file of the user's, reached through a link: a mark is never
        // read through one.
        MarkCase{"AMarkThatIsALink",
                 [](RecoveryStart&) {
                   const std::string mark = Edit::resumeSavedMarkPath();
                   const std::string users = mark + "-users-file";
                   fs::rename(mark, users);
                   fs::create_symlink(users, mark);
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResumeFileStampText, ReadsBackWhatItWritesAndRefusesTheRest) {
  const Edit::ResumeFileStamp stamp{123456789, 1765000000, 999999999, 0xfedcba9876543210ULL};
  EXPECT_EQ(Edit::ResumeFileStamp::fromText(stamp.toText()), stamp);
  const std::string whole = stamp.toText();
  for (const std::string& text :
       {std::string(), whole.substr(0, whole.size() - 1), whole.substr(whole.find('\n') + 1),
        "size=12x\n" + whole, "size=-1\n" + whole, "size=\n" + whole, whole + "no key\n"})
    EXPECT_FALSE(Edit::ResumeFileStamp::fromText(text)) << text;
  // A key this version does not know is passed over.
  EXPECT_EQ(Edit::ResumeFileStamp::fromText("inode=4\n" + whole), stamp);
}

// Nobody could answer the offer (a start without a display, a quit signal while the box was
// open): the backup stays offered, so no trimming takes it however many newer ones come.
TEST_F(RecoveryStart, AnOfferNobodyAnsweredIsMadeAgainAndItsBackupStays) {
  const std::string backup = keepAsBackup({5});
  edit().settings.autoBackupFileMax = 0;
  struct Start {
    const char* name;
    std::function<void()> run;
  };
  const Start unanswered[] = {
      {"without a UI", [this] { start(); }},
      {"closed by a quit",
       [this] {
         TestSupport::ScriptedEditUi ui;
         ui.onAsk = [](const std::string&, const std::string&) { return Edit::UserAnswer::None; };
         start();
       }},
  };
  for (const Start& each : unanswered) {
    SCOPED_TRACE(each.name);
    each.run();
    EXPECT_EQ(sceneIds(), std::vector<int>{0});
    EXPECT_TRUE(Edit::isOfferPending(backup));
  }
  // Newer recovery backups, offered already, as many as the history keeps.
  for (int i = 0; i < Edit::BackupHistory::kRecoveryBackupsKept; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Edit::dropOfferMarks({keepAsBackup({i + 10})});
  }
  edit().projectSession().backupHistory.load();
  start();
  EXPECT_TRUE(fs::exists(backup));

  TestSupport::ScriptedEditUi ui;
  std::vector<std::string> questions;
  ui.onConfirm = [&](const std::string& text, const std::string&) {
    questions.push_back(text);
    return false;
  };
  start();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(backup), std::string::npos) << questions[0];
  EXPECT_FALSE(Edit::isOfferPending(backup));
}

TEST_F(RecoveryStart, TrimmingKeepsEveryBackupNoStartHasOffered) {
  const std::string recovery = keepAsBackup({2});
  Edit::BackupHistory& backups = edit().projectSession().backupHistory;
  backups.load();
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    backups.autoBackupProject();
  }
  backups.setMaximum(1);
  // One automatic backup (the newest) beside the recovery backup, which does not count.
  const std::vector<std::string> list = backups.getList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.back(), recovery);
  EXPECT_NE(list.front().find("AutoBackup_"), std::string::npos);
  EXPECT_TRUE(fs::exists(recovery));

  // Once offered, it stays among the newest recovery backups, whatever the maximum.
  Edit::dropOfferMarks({recovery});
  backups.setMaximum(0);
  EXPECT_EQ(backups.getList(), std::vector<std::string>{recovery});
  EXPECT_TRUE(fs::exists(recovery));
  // As many newer ones, offered too, push it out.
  for (int i = 0; i < Edit::BackupHistory::kRecoveryBackupsKept; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Edit::dropOfferMarks({keepAsBackup({i + 10})});
  }
  backups.load();
  backups.setMaximum(0);
  EXPECT_EQ(backups.getList().size(),
            static_cast<std::size_t>(Edit::BackupHistory::kRecoveryBackupsKept));
  EXPECT_FALSE(fs::exists(recovery));
}

// Two recovery backups wait: the start asks about the newest; declined, the older one is
// asked about at the next start, and both stay.
TEST_F(RecoveryStart, EachWaitingBackupIsOfferedInTurn) {
  const std::string older = keepAsBackup({2});
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string newer = keepAsBackup({3});
  edit().settings.autoBackupFileMax = 0;
  TestSupport::ScriptedEditUi ui;
  std::vector<std::string> questions;
  ui.onConfirm = [&](const std::string& text, const std::string&) {
    questions.push_back(text);
    return false;
  };
  start();
  start();
  start();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[0].find(newer), std::string::npos) << questions[0];
  EXPECT_NE(questions[1].find(older), std::string::npos) << questions[1];
  EXPECT_TRUE(fs::exists(older));
  EXPECT_TRUE(fs::exists(newer));
}

// A resume file that did not load whole, and what the start opened of it.
struct DamagedResumeCase {
  const char* name;
  // Writes the resume file; the scenes the start opens of it.
  std::vector<int> (*write)(RecoveryStart& test);
};

class DamagedResume : public RecoveryStart,
                      public ::testing::WithParamInterface<DamagedResumeCase> {
 public:
  using RecoveryStart::edit;
};

TEST_P(DamagedResume, IsKeptAsideWholeAndNeverOverwritten) {
  TestSupport::ScriptedEditUi ui;
  edit().settings.editResume = 1;
  const std::vector<int> opened = GetParam().write(*this);
  const std::string damaged = readAll(Edit::getResumeFilePath());

  start();
  EXPECT_EQ(sceneIds(), opened);
  const std::string dataFolder = System::FileName::getVariable("%AppData%");
  std::string kept;
  for (const std::string& name : folderNames(dataFolder))
    if (name.rfind("resume_damaged_", 0) == 0) kept = dataFolder + "/" + name;
  ASSERT_FALSE(kept.empty()) << "no damaged resume file kept";
  EXPECT_EQ(readAll(kept), damaged);
  const std::vector<std::string> errors = shownErrors();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& text) {
    return text.find(kept) != std::string::npos;
  })) << "the user is not told where the file went";

  // The exit writes the project it has to the resume file; the damaged one stays whole.
  Event::EventService::instance()->exitEvent().fire();
  EXPECT_EQ(readAll(kept), damaged);
  EXPECT_FALSE(edit().projectSession().exitSaveFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedResume,
    ::testing::Values(
        // A scene section without its id: nothing can be opened.
        DamagedResumeCase{"NotLoaded",
                          [](RecoveryStart&) {
                            std::ofstream(Edit::getResumeFilePath(), std::ios::binary)
                                << "[project]\r\n[scene.0]\r\nscene=0\r\nvideo.width=640\r\n"
                                   "[scene.1]\r\nname=Second\r\n";
                            return std::vector<int>{0};
                          }},
        // Cut short inside its closing record: what was read opens, as unsaved work.
        DamagedResumeCase{"CutShort",
                          [](RecoveryStart& test) {
                            auto& self = static_cast<DamagedResume&>(test);
                            {
                              auto scope = self.edit().beginUpdate();
                              self.edit().project.getOrCreateScene(4);
                              scope.close();
                            }
                            Edit::saveResumeFile(self.edit().project);
                            self.edit().resetProject();
                            const std::string whole = readAll(Edit::getResumeFilePath());
                            std::ofstream(Edit::getResumeFilePath(), std::ios::binary)
                                << whole.substr(0, whole.size() - 3);
                            return std::vector<int>{0, 4};
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecoveryStart, AnExitWhoseResumeFileCannotBeWrittenSaysSo) {
  edit().settings.editResume = 1;
  // A folder where the resume file goes: the rename over it fails.
  fs::create_directories(Edit::getResumeFilePath() + "/in-the-way");
  Event::EventService::instance()->exitEvent().fire();
  EXPECT_TRUE(edit().projectSession().exitSaveFailed);
}

// Where a quit's recovery backup goes when the data folder cannot take it: each folder in turn,
// every refusal said with its folder and reason, and no more tries once one folder took it or
// once the failure is one that no other folder cures (the project written passes the size the
// reader takes).
struct BackupPlaces {
  const char* name;
  bool tooLarge;
  // The folders after the data folder: "missing" (no such folder), "file" (a file in the
  // way), "good" (takes it).
  std::vector<std::string> fallbacks;
  // Where it went: the index of the fallback, or -1 for nowhere.
  int keptIn;
  // The errors of the refusals, in turn: the data folder's first.
  std::vector<int> errors;
};

class RecoveryBackupPlaces : public RecoveryStart,
                             public ::testing::WithParamInterface<BackupPlaces> {};

TEST_P(RecoveryBackupPlaces, EachFolderIsTriedUntilOneTakesItAndEachRefusalSaysWhy) {
  const BackupPlaces& row = GetParam();
  {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(3);
    scope.close();
  }
  // The data folder's backup folder cannot be made: a file stands in its place. (Too large,
  // the project is refused by the data folder itself.)
  if (!row.tooLarge) {
    fs::remove_all(backupFolder());
    std::ofstream(backupFolder(), std::ios::binary) << "in the way";
  }
  const fs::path base = fs::path(backupFolder()).parent_path();
  std::vector<std::string> folders;
  for (const std::string& kind : row.fallbacks) {
    const fs::path folder = base / (kind + std::to_string(folders.size()));
    if (kind == "file") std::ofstream(folder, std::ios::binary) << "in the way";
    if (kind == "good") fs::create_directories(folder);
    folders.push_back(folder.string());
  }
  std::optional<System::IniFile::ScopedMaxFileSize> limit;
  if (row.tooLarge) limit.emplace(16);
  const Edit::RecoveryBackupResult kept =
      Edit::saveRecoveryBackupAnywhere(edit().project, "QuitBackup", "test", folders);

  std::vector<std::string> reasons;
  for (std::size_t n = 0; n < kept.refused.size(); ++n) {
    reasons.push_back(kept.refused[n].reason);
    EXPECT_EQ(kept.refused[n].folder, n == 0 ? backupFolder() : folders[n - 1]);
    EXPECT_NE(kept.refusalText().find(kept.refused[n].folder + ": " + kept.refused[n].reason),
              std::string::npos);
  }
  std::vector<std::string> expected;
  for (int error : row.errors)
    expected.push_back(System::systemMessage(System::hresultFromWin32(System::win32FromErrno(error))));
  EXPECT_EQ(reasons, expected);
  if (row.keptIn < 0) {
    EXPECT_EQ(kept.path, "");
  } else {
    ASSERT_EQ(fs::path(kept.path).parent_path(), fs::path(folders[row.keptIn]));
    Edit::Project reopened;
    reopened.loadFile(kept.path);
    EXPECT_NE(reopened.findScene(3), nullptr);
  }
  // Nothing was written in the folders after the one that took it, or after a refusal that
  // no folder cures.
  for (std::size_t n = 0; n < folders.size(); ++n) {
    if (fs::is_directory(folders[n]) && static_cast<int>(n) != row.keptIn) {
      EXPECT_TRUE(fs::is_empty(folders[n])) << folders[n];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RecoveryBackupPlaces,
    ::testing::Values(
        BackupPlaces{"NoFolderTakesIt", false, {"missing", "file"}, -1,
                     {ENOTDIR, ENOENT, ENOTDIR}},
        BackupPlaces{"TheFirstThatTakesItKeepsIt", false, {"missing", "good", "good"}, 1,
                     {ENOTDIR, ENOENT}},
        // Too large for the data folder is too large everywhere: one try, said once.
        BackupPlaces{"TooLargeIsTriedOnce", true, {"good", "good"}, -1, {EFBIG}}),
    [](const auto& info) { return std::string(info.param.name); });

// A recovery backup the data folder cannot take goes to a folder other users may read: it is
// readable by its owner only, whatever the file-creation mask.
TEST_F(RecoveryStart, ABackupOutsideTheDataFolderIsTheOwnersAlone) {
  TestSupport::TempFolder elsewhere;
  const TestSupport::ScopedEnvironment tmpdir("TMPDIR", elsewhere.path().c_str());
  // A file where the backup folder was: no backup can be written there.
  fs::remove_all(backupFolder());
  std::ofstream(backupFolder()) << "in the way";
  const mode_t mask = ::umask(022);
  const std::string path =
      Edit::saveRecoveryBackupAnywhere(edit().project, "QuitBackup", "test").path;
  ::umask(mask);
  fs::remove(backupFolder());
  fs::create_directory(backupFolder());
  ASSERT_EQ(fs::path(path).parent_path(), fs::path(elsewhere.path())) << path;
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(TestSupport::readWholeFile(path).find("[project]"), std::string::npos);
}

// The copy a crash writes follows the unsaved edits: made after them, written by the crash
// handler where the next start offers it (with the edit in it), and dropped once nothing is
// unsaved.
TEST_F(RecoveryStart, ACrashKeepsTheLastEditWhereTheNextStartOffersIt) {
  System::CrashKeep::drop();
  start();
  Edit::CrashCopy& copy = edit().projectSession().crashCopy();
  // Nothing unsaved yet: no copy.
  copy.tick();
  copy.waitForCopy();
  EXPECT_FALSE(System::CrashKeep::prepared());
  {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(6);
    scope.close();
  }
  undo().markChanged();
  copy.tick();
  copy.waitForCopy();
  ASSERT_TRUE(System::CrashKeep::prepared());
  ASSERT_TRUE(System::CrashKeep::writeForTest(SIGSEGV));
  const std::vector<std::string> offered = Edit::pendingRecoveryBackups();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_NE(offered[0].find("/CrashBackup_"), std::string::npos) << offered[0];
  EXPECT_TRUE(Edit::isRecoveryBackup(offered[0]));
  // The crash's copy opens with the edit.
  edit().resetProject();
  ASSERT_TRUE(edit().projectSession().openBackup(offered[0], false));
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 6}));
  // Saved, nothing is left for a crash to keep.
  ASSERT_TRUE(edit().saveProject(install_.path() + "/saved.vlp2", false));
  copy.tick();
  EXPECT_FALSE(System::CrashKeep::prepared());
}

// What a crash says on standard error never claims more than its copy holds: an edit made
// after the copy, or before any copy was ready, is named as not kept, with the copy's time or
// the folder of the automatic backups.
struct CrashSaysCase {
  const char* name;
  bool copied;     // the copy was made after the first edit
  bool editAfter;  // another edit came after it
  bool automaticBackup;  // the timer wrote one before the edit
  const char* said;
};

class CrashSays : public RecoveryStart, public ::testing::WithParamInterface<CrashSaysCase> {};

TEST_P(CrashSays, TheCrashSaysWhatItsCopyHolds) {
  const CrashSaysCase& given = GetParam();
  System::CrashKeep::drop();
  start();
  Edit::CrashCopy& copy = edit().projectSession().crashCopy();
  if (given.automaticBackup) edit().projectSession().backupHistory.autoBackupProject();
  copy.tick();
  copy.waitForCopy();
  addScene(6);
  if (given.copied) {
    copy.tick();
    copy.waitForCopy();
    ASSERT_TRUE(System::CrashKeep::prepared());
  }
  if (given.editAfter) addScene(7);
  ::testing::internal::CaptureStderr();
  const bool written = System::CrashKeep::writeForTest(SIGSEGV);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, given.copied);
  EXPECT_THAT(said, ::testing::ContainsRegex(given.said));
  if (given.editAfter) EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("unsaved work was")));
  System::CrashKeep::drop();
}

const CrashSaysCase kCrashSays[] = {
    {"CopyAfterTheLastEdit", true, false, false, "its unsaved work was kept in .*/CrashBackup_"},
    {"EditAfterTheCopy", true, true, false,
     "its work as it stood at [0-9:]+ was kept in .*/CrashBackup_.*; the edits made after "
     "[0-9:]+ could not be kept"},
    // Only an automatic backup that exists is named.
    {"NoCopyYet", false, true, false,
     "its unsaved edits could not be kept: no copy of them was ready yet.*\\. No automatic "
     "backup exists\n"},
    {"NoCopyYetAfterAnAutomaticBackup", false, true, true,
     "its unsaved edits could not be kept: no copy of them was ready yet.*\\. The last "
     "automatic backup is in .*/Backup/AutoBackup_[-_0-9]+\\.vlp2\n"},
};

// A crash where nothing was edited since the work came from a file says nothing of edits it
// could not keep: while the start asks about a recovery backup, and right after that backup
// opened (it stays offered, and is the work).
class CrashWithNothingEdited : public RecoveryStart, public ::testing::WithParamInterface<bool> {};

TEST_P(CrashWithNothingEdited, SaysNothing) {
  const bool opened = GetParam();
  System::CrashKeep::drop();
  const std::string backup = keepAsBackup({5}, "CrashBackup");
  TestSupport::ScriptedEditUi ui;
  std::string said = "(not asked)";
  bool written = true;
  const auto crash = [&] {
    ::testing::internal::CaptureStderr();
    written = System::CrashKeep::writeForTest(SIGSEGV);
    said = ::testing::internal::GetCapturedStderr();
  };
  ui.onConfirm = [&](const std::string&, const std::string&) {
    if (!opened) crash();
    return opened;
  };
  start();
  if (opened) {
    ASSERT_EQ(sceneIds(), (std::vector<int>{0, 5}));
    crash();
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(said, "");
}

INSTANTIATE_TEST_SUITE_P(Starts, CrashWithNothingEdited, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "RightAfterTheOfferedBackupOpened"
                                             : "WhileTheOfferIsAsked";
                         });

// A project too large to be written is found so once: no later copy is tried in that run (a
// crash says why there is none), and the exit does not write the unchanged project again to
// fail as long: the resume file stays as it was.
TEST_F(RecoveryStart, AProjectTooLargeToBeWrittenIsFoundSoOnce) {
  System::CrashKeep::drop();
  start();
  edit().settings.editResume = 1;
  const std::string resumeBytes = "[project]\r\nthe earlier resume file\r\n";
  std::ofstream(Edit::getResumeFilePath(), std::ios::binary) << resumeBytes;
  Edit::CrashCopy& copy = edit().projectSession().crashCopy();
  const auto edited = [&](int scene) {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(scene);
    scope.close();
    undo().markChanged();
  };
  {
    const System::IniFile::ScopedMaxFileSize limit(16);
    edited(6);
    copy.tick();
    copy.waitForCopy();
    EXPECT_FALSE(System::CrashKeep::prepared());
    EXPECT_TRUE(copy.foundTooLarge());
    ::testing::internal::CaptureStderr();
    System::CrashKeep::writeForTest(SIGSEGV);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("could not be kept: the project is too large to be written"));
    // The exit: the project as the copy found it is not written again.
    const auto spent = System::UserWorkSave::timeSpent();
    Event::EventService::instance()->exitEvent().fire();
    EXPECT_EQ(System::UserWorkSave::timeSpent(), spent);
    EXPECT_TRUE(edit().projectSession().exitSaveFailed);
    EXPECT_TRUE(edit().projectSession().exitSaveTooLarge.load());
    EXPECT_EQ(readAll(Edit::getResumeFilePath()), resumeBytes);
  }
  // Nor is a copy tried again in this run, edits or not.
  edited(7);
  copy.start();
  copy.tick();
  copy.waitForCopy();
  EXPECT_FALSE(System::CrashKeep::prepared());
  EXPECT_FALSE(copy.foundTooLarge());  // not of the project as it stands now
  System::CrashKeep::drop();
}

// A project found too large to be written says nothing of the next one: once the user opens
// another project from a file and edits it, a crash keeps that edit (its copy is small), and
// never says the project is too large.
TEST_F(RecoveryStart, AnotherProjectOpenedAfterOneTooLargeIsKeptByACrash) {
  System::CrashKeep::drop();
  start();
  Edit::CrashCopy& copy = edit().projectSession().crashCopy();
  {
    const System::IniFile::ScopedMaxFileSize limit(16);
    addScene(6);
    copy.tick();
    copy.waitForCopy();
  }
  ASSERT_TRUE(copy.foundTooLarge());
  // The user opens a small project of their own and edits it.
  const std::string small = install_.path() + "/small.vlp2";
  edit().resetProject();
  ASSERT_TRUE(edit().saveProject(small, false));
  ASSERT_TRUE(edit().loadProject(small, false, true).whole());
  addScene(8);
  copy.tick();
  copy.waitForCopy();
  EXPECT_TRUE(System::CrashKeep::prepared()) << "the small project's edit has no copy";
  ::testing::internal::CaptureStderr();
  const bool kept = System::CrashKeep::writeForTest(SIGSEGV);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(kept) << said;
  EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("too large")));
  System::CrashKeep::drop();
}

// A crash right after the user's save, before the copy's timer looks again, has nothing
// unsaved to keep: it writes no backup for the next start to offer and says nothing of
// unsaved work.
TEST_F(RecoveryStart, ACrashRightAfterASaveKeepsAndSaysNothing) {
  System::CrashKeep::drop();
  start();
  Edit::CrashCopy& copy = edit().projectSession().crashCopy();
  addScene(6);
  copy.tick();
  copy.waitForCopy();
  ASSERT_TRUE(System::CrashKeep::prepared());
  ASSERT_TRUE(edit().saveProject(install_.path() + "/saved.vlp2", false));
  ASSERT_FALSE(undo().modified());
  ::testing::internal::CaptureStderr();
  const bool kept = System::CrashKeep::writeForTest(SIGSEGV);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(kept);
  EXPECT_EQ(said, "");
  EXPECT_TRUE(Edit::pendingRecoveryBackups().empty());
  System::CrashKeep::drop();
}

INSTANTIATE_TEST_SUITE_P(Copies, CrashSays, ::testing::ValuesIn(kCrashSays),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (was_) ::setenv(name_, was_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

// A backup folder that cannot take the copy: a file in its place, or a folder that is there
// but refuses every file (a link to a folder even root cannot write in, as a read-only or full
// one would). The copy goes where the quit's backup would go instead, and a crash writes it
// there and says where.
class CrashCopyElsewhere : public RecoveryStart, public ::testing::WithParamInterface<bool> {};

TEST_P(CrashCopyElsewhere, ACopyForACrashGoesElsewhereWhenTheBackupFolderCannotTakeIt) {
  const bool folderRefuses = GetParam();
  System::CrashKeep::drop();
  start();
  fs::remove_all(backupFolder());
  if (folderRefuses) fs::create_directory_symlink("/proc/self/fdinfo", backupFolder());
  else std::ofstream(backupFolder()) << "not a folder";
  const std::string elsewhere = install_.path() + "/elsewhere";
  fs::create_directories(elsewhere);
  const ScopedVariable tmpdir("TMPDIR", elsewhere);
  Edit::CrashCopy& copy = edit().projectSession().crashCopy();
  {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(6);
    scope.close();
  }
  undo().markChanged();
  copy.tick();
  copy.waitForCopy();
  ASSERT_TRUE(System::CrashKeep::prepared());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(System::CrashKeep::writeForTest(SIGSEGV));
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> kept;
  for (const std::string& name : folderNames(elsewhere))
    if (name.rfind("velumo2-CrashBackup_", 0) == 0 && name.size() > 5 &&
        name.compare(name.size() - 5, 5, ".vlp2") == 0)
      kept.push_back(elsewhere + "/" + name);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(said.find("was kept in " + kept[0]), std::string::npos) << said;
  // No start looks there for a mark: none is left.
  EXPECT_FALSE(fs::exists(kept[0] + ".offer"));
  EXPECT_EQ(folderNames(elsewhere).size(), 1u);
  fs::remove(backupFolder());
  fs::create_directory(backupFolder());
  edit().resetProject();
  ASSERT_TRUE(edit().projectSession().openBackup(kept[0], false));
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 6}));
  System::CrashKeep::drop();
}

INSTANTIATE_TEST_SUITE_P(BackupFolders, CrashCopyElsewhere, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "AFolderThatRefusesEveryFile" : "AFileInItsPlace";
                         });

// A save while the copy is being made: the copy lands after the save's drop and is stale, and
// a crash then has nothing to keep.
TEST_F(RecoveryStart, ASaveWhileTheCopyIsMadeLeavesNoCopyArmed) {
  System::CrashKeep::drop();
  start();
  Edit::CrashCopy& copy = edit().projectSession().crashCopy();
  {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(6);
    scope.close();
  }
  undo().markChanged();
  {
    // The copy asked for waits for the edit lock held here.
    auto scope = edit().beginUpdate();
    copy.tick();
    undo().markSaved();
    copy.tick();
    scope.close();
  }
  copy.waitForCopy();
  EXPECT_FALSE(System::CrashKeep::prepared());
}

// The user's own save counts as the writing of their work: a quit meanwhile waits for it
// beside its own time.
TEST_F(RecoveryStart, AUsersSaveIsWorkTheEndWaitsFor) {
  const auto before = System::UserWorkSave::timeSpent();
  ASSERT_TRUE(edit().saveProject(install_.path() + "/saved.vlp2", false));
  EXPECT_GT(System::UserWorkSave::timeSpent(), before);
}

}  // namespace
