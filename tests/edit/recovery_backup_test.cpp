// What the start does with the work an earlier end kept: the recovery backups it offers (and
// keeps until it has), and a resume file that does not load whole.
#include "edit/recovery_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../system/fake_ui_bridge.h"
#include "edit/edit_service.h"
#include "edit/resume_file.h"
#include "edit/undo_service.h"
#include "registry_fixture.h"
#include "scripted_edit_ui.h"
#include "system/event_service.h"
#include "system/file.h"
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

// The start asks about the newest backup it has not offered; each answer keeps the work.
struct OfferCase {
  const char* name;
  bool answer;
  const char* commandLineProject;  // under the install folder; empty: none
};

class RecoveryOffer : public RecoveryStart, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(RecoveryOffer, TheStartOffersTheBackupOnceAndKeepsItWhateverTheAnswer) {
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
    EXPECT_TRUE(undo().modified);
  } else {
    const std::vector<int> opened =
        *given.commandLineProject ? std::vector<int>{0, 9} : std::vector<int>{0};
    EXPECT_EQ(sceneIds(), opened);
    EXPECT_FALSE(undo().modified);
  }
  EXPECT_TRUE(fs::exists(backup));
  EXPECT_FALSE(Edit::isOfferPending(backup));

  // The next start asks nothing: the backup was offered.
  edit().resetProject();
  start();
  EXPECT_EQ(questions.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, RecoveryOffer,
                         ::testing::Values(OfferCase{"Opened", true, ""},
                                           OfferCase{"Declined", false, ""},
                                           OfferCase{"OpenedOverTheCommandLine", true, "given.vlp2"},
                                           OfferCase{"DeclinedTheCommandLineOpens", false,
                                                     "given.vlp2"}),
                         [](const auto& info) { return std::string(info.param.name); });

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

// A recovery backup the data folder cannot take goes to a folder other users may read: it is
// readable by its owner only, whatever the file-creation mask.
TEST_F(RecoveryStart, ABackupOutsideTheDataFolderIsTheOwnersAlone) {
  TestSupport::TempFolder elsewhere;
  const TestSupport::ScopedEnvironment tmpdir("TMPDIR", elsewhere.path().c_str());
  // A file where the backup folder was: no backup can be written there.
  fs::remove_all(backupFolder());
  std::ofstream(backupFolder()) << "in the way";
  const mode_t mask = ::umask(022);
  const std::string path = Edit::saveRecoveryBackupAnywhere(edit().project, "QuitBackup", "test");
  ::umask(mask);
  fs::remove(backupFolder());
  fs::create_directory(backupFolder());
  ASSERT_EQ(fs::path(path).parent_path(), fs::path(elsewhere.path())) << path;
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(TestSupport::readWholeFile(path).find("[project]"), std::string::npos);
}

}  // namespace
