// What a crash keeps: the copy of the unsaved work handed over beforehand is written, whole and
// marked for the next start's offer, by a fault or an abort on any thread (a stack run out on
// any of the program's threads too), and the process still ends by its signal; and standard
// error says what was kept and what could not be. Each case runs in a child process of its own
// (a crash ends it).
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <algorithm>
#include <vector>
#include <sstream>
#include <string>
#include <thread>

#include "system/crash_keep.h"
#include "system/end_fence.h"
#include "system/file.h"
#include "system/worker_thread.h"

// Named apart: the test programs are built from unity sources, which share the unnamed one.
namespace CrashKeepTest {

namespace fs = std::filesystem;

void fault() {
  volatile int* volatile nowhere = reinterpret_cast<int*>(std::uintptr_t{64});
  *nowhere = 1;
}

// Runs down the calling thread's stack.
void runOutOfStack() {
  struct Deep {
    static int down(int n) {
      volatile char block[4096];
      block[0] = static_cast<char>(n);
      return down(n + 1) + block[0];
    }
  };
  Deep::down(0);
}

System::CrashKeep::Held heldNow() { return System::CrashKeep::heldNow(); }

// Ended by the crash: by its signal, or by the report of a checker that took it.
bool endedByTheCrash(int status) {
  return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string kWork = "[project]\r\nfile=/home/user/p.vlp2\r\n" + std::string(300000, 'w');

struct CrashCase {
  const char* name;
  std::function<void()> crash;
  bool kept;  // false: nothing was handed over (dropped)
};

class CrashKeep : public ::testing::TestWithParam<CrashCase> {
 protected:
  void SetUp() override {
    style_ = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same folder in the child, which runs this test again up to the crash.
    const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    folder_ = fs::temp_directory_path() /
              ("velumo-crash-keep-" + std::to_string(child ? ::getppid() : ::getpid()) + "-" +
               GetParam().name);
    if (!child) {
      fs::remove_all(folder_);
      fs::create_directories(folder_);
    }
  }
  void TearDown() override {
    GTEST_FLAG_SET(death_test_style, style_);
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) fs::remove_all(folder_);
  }
  fs::path backup() const { return folder_ / "CrashBackup_2026-01-01_00-00-00-000-1.vlp2"; }

  fs::path folder_;

 private:
  std::string style_;
};

TEST_P(CrashKeep, TheWorkHandedOverIsWrittenAndTheCrashGoesOn) {
  const CrashCase& given = GetParam();
  const std::string path = backup().string();
  const std::string said =
      given.kept ? "its unsaved work was kept in " + path : std::string();
  EXPECT_EXIT(
      {
        System::CrashKeep::install();
        System::CrashKeep::prepare("an older copy", path, heldNow());
        System::CrashKeep::prepare(kWork, path, heldNow());
        if (!given.kept) System::CrashKeep::drop();
        given.crash();
        std::_Exit(0);
      },
      endedByTheCrash, said);
  if (given.kept) {
    EXPECT_TRUE(readAll(backup()) == kWork);
    EXPECT_TRUE(fs::exists(path + ".offer"));
  } else {
    EXPECT_FALSE(fs::exists(backup()));
  }
  // Nothing else: no temporary stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()),
            given.kept ? 2 : 0);
}

const CrashCase kCrashes[] = {
    {"FaultOnThisThread", fault, true},
    {"FaultOnAnotherThread", [] { std::thread(fault).join(); }, true},
    {"AbortOnAnotherThread", [] { std::thread([] { std::abort(); }).join(); }, true},
    {"AbortOnThisThread", [] { std::abort(); }, true},
    {"SegvSentByAnotherProcess", [] { ::kill(::getpid(), SIGSEGV); ::pause(); }, true},
    {"StackRunOut", runOutOfStack, true},
    // The program's own threads (render, audio, export, the copy's) take it as well.
    {"StackRunOutOnAWorkerThread",
     [] {
       Worker::WorkerThread worker("Deep");
       worker.addTask(1, runOutOfStack);
       worker.waitAllTasks();
     },
     true},
    // Everything was saved: the crash writes nothing.
    {"NothingUnsaved", fault, false},
    // The program's end raised its fence: its own thread's fault still keeps the work.
    {"FaultOfTheEndingThreadBehindTheFence", [] { System::EndFence::raise(); fault(); }, true},
};

INSTANTIATE_TEST_SUITE_P(Crashes, CrashKeep, ::testing::ValuesIn(kCrashes),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that cannot take the copy: the crash says so, leaves no part behind and still ends
// as a crash.
TEST(CrashKeepFolder, AFolderThatCannotTakeTheCopyIsSaidAndTheCrashGoesOn) {
  const std::string path = "/proc/velumo-no-such-folder/CrashBackup_x.vlp2";
  EXPECT_EXIT(
      {
        System::CrashKeep::install();
        System::CrashKeep::prepare(kWork, path, heldNow());
        fault();
      },
      endedByTheCrash, "its unsaved work could not be written to " + path + " \\(no such folder\\)");
}

// The places a crash tries, in the quit backup's order: a backup folder that is there but
// refuses the copy (a folder nobody may write in, root included; a full disk) passes it on to
// the next place, as the quit's backup does. Only the backup folder's copy is marked for the
// next start's offer (no start looks elsewhere); no temporary stays in any place.
struct PlacesCase {
  const char* name;
  // Each place: "refuses" (a folder even root cannot write in), "full" (its write fails
  // part-way), "good".
  std::vector<const char*> places;
  int keptIn;  // -1: nowhere
  const char* said;
};

const PlacesCase kPlaces[] = {
    {"FullBackupFolderPassesItOn", {"full", "good", "good"}, 1,
     "its unsaved work was kept in PLACE1 \\(the backup folder could not take it: PLACE0, "
     "no space left\\)\n"},
    {"RefusingBackupFolderPassesItOn", {"refuses", "full", "good"}, 2,
     "its unsaved work was kept in PLACE2 \\(the backup folder could not take it: PLACE0, "
     "no such folder; PLACE1, no space left\\)\n"},
    {"TheBackupFolderTakesItFirst", {"good", "good"}, 0, "its unsaved work was kept in PLACE0\n"},
    {"NoPlaceTakesIt", {"refuses", "full"}, -1,
     "its unsaved work could not be written to PLACE0 \\(no such folder\\), nor to PLACE1 "
     "\\(no space left\\)"},
};

class CrashKeepPlaces : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(CrashKeepPlaces, TheFirstPlaceThatTakesTheWholeCopyKeepsIt) {
  const PlacesCase& given = GetParam();
  const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
  const fs::path base = fs::temp_directory_path() /
                        ("velumo-crash-places-" +
                         std::to_string(child ? ::getppid() : ::getpid()) + "-" + given.name);
  if (!child) {
    fs::remove_all(base);
    fs::create_directories(base);
  }
  std::vector<System::CrashKeep::Place> places;
  std::vector<fs::path> folders;
  int full = 0;
  for (std::size_t i = 0; i < given.places.size(); ++i) {
    const std::string kind = given.places[i];
    fs::path folder = base / std::to_string(i);
    // /proc/self/fdinfo is there, and no one makes a file in it.
    if (kind == "refuses") folder = "/proc/self/fdinfo";
    else if (!child) fs::create_directories(folder);
    // The cut writes are the first ones: a full folder comes before any good one here.
    if (kind == "full") full = static_cast<int>(i) + 1;
    folders.push_back(folder);
    places.push_back({(folder / ("CrashBackup_x-" + std::to_string(i) + ".vlp2")).string(),
                      i == 0});
  }
  std::string said = given.said;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::string name = "PLACE" + std::to_string(i);
    for (std::string::size_type at; (at = said.find(name)) != std::string::npos;)
      said.replace(at, name.size(), places[i].path);
  }
  EXPECT_EXIT(
      {
        System::CrashKeep::install();
        System::CrashKeep::cutWritesForTest(full);
        System::CrashKeep::prepare(kWork, places, heldNow());
        fault();
      },
      endedByTheCrash, ::testing::ContainsRegex(said));
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (given.places[i] == std::string("refuses")) continue;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folders[i]))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    if (static_cast<int>(i) == given.keptIn) {
      const std::string name = fs::path(places[i].path).filename().string();
      expected.push_back(name);
      if (places[i].offered) expected.push_back(name + ".offer");
      EXPECT_TRUE(readAll(places[i].path) == kWork);
      EXPECT_EQ(fs::status(places[i].path).permissions(),
                fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(names, expected) << folders[i];
  }
  if (!child) fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Places, CrashKeepPlaces, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// The backup folder and another folder of a crash's copies, made for a test and removed after.
struct CutCopyFolders {
  explicit CutCopyFolders(const std::string& name)
      : base(fs::temp_directory_path() / (name + std::to_string(::getpid()))) {
    fs::remove_all(base);
    fs::create_directories(backup);
    fs::create_directories(elsewhere);
  }
  ~CutCopyFolders() { fs::remove_all(base); }
  CutCopyFolders(const CutCopyFolders&) = delete;
  CutCopyFolders& operator=(const CutCopyFolders&) = delete;
  const fs::path base;
  const fs::path backup = base / "Backup";
  const fs::path elsewhere = base / "tmp";
};

// A crash's copy written whole, whose program was killed before it renamed it, is work the
// next start keeps: as an offered recovery backup in the backup folder, under its own name
// elsewhere; a copy cut short beside it is removed.
TEST(CrashKeepCutCopies, AWholeCopyKilledBeforeItsNameIsKept) {
  const CutCopyFolders folders("velumo-crash-whole-");
  const fs::path& backup = folders.backup;
  const fs::path& elsewhere = folders.elsewhere;
  const std::string whole = "[project]\r\n[scene.0]\r\nname=Root\r\n[end]\r\nobjects=0\r\n";
  // Written by a process that is gone: whole in each folder, and one cut short.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const auto temporary = [](const fs::path& folder, const char* random) {
      std::string name = System::SafeFileWriter::temporaryPattern(
          (folder / System::CrashKeep::kCutCopyTarget).string());
      name.replace(name.size() - 6, 6, random);
      return name;
    };
    std::ofstream(temporary(backup, "wholeA"), std::ios::binary) << whole;
    std::ofstream(temporary(elsewhere, "wholeB"), std::ios::binary) << whole;
    std::ofstream(temporary(backup, "cutCCC"), std::ios::binary) << whole.substr(0, 30);
    std::_Exit(0);
  }
  ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
  const auto named = [](const fs::path& folder, const std::string& prefix,
                        const std::string& suffix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix) && name.ends_with(suffix)) found.push_back(entry.path());
    }
    return found;
  };
  EXPECT_EQ(System::CrashKeep::removeCutCopies(backup.string(), {elsewhere.string()}), 1u)
      << "only the cut one goes";
  const std::vector<fs::path> offered = named(backup, "CrashBackup_", ".vlp2");
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(readAll(offered[0]), whole);
  EXPECT_TRUE(fs::exists(offered[0].string() + ".offer")) << "not offered at the next start";
  const std::vector<fs::path> kept = named(elsewhere, "velumo2-CrashBackup_", ".vlp2");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readAll(kept[0]), whole);
  EXPECT_TRUE(named(backup, "velumo2-CrashBackup.vlp2", "").empty()) << "a temporary is left";
  EXPECT_TRUE(named(elsewhere, "velumo2-CrashBackup.vlp2", "").empty()) << "a temporary is left";
}

// A crash's copy cut off by a kill leaves its temporary behind; a later start removes it once
// its process is gone, and one of an earlier version's ("<backup>.crash-part") as well. The
// temporary of a process that still runs (another program's crash writing now) stays, and so
// does every file the name does not make a crash's temporary.
TEST(CrashKeepCutCopies, AStartRemovesTheCutCopiesOfProcessesThatAreGone) {
  const CutCopyFolders folders("velumo-crash-cut-");
  const fs::path& backup = folders.backup;
  const fs::path& elsewhere = folders.elsewhere;
  // Two crashes killed while they wrote: one into the backup folder, one elsewhere (the
  // backup folder full).
  for (const int cut : {0, 1}) {
    const pid_t crashing = ::fork();
    ASSERT_GE(crashing, 0);
    if (crashing == 0) {
      // The second one's backup folder refuses it (no one makes a file there).
      const fs::path first = cut == 0 ? backup : fs::path("/proc/self/fdinfo");
      System::CrashKeep::cutWritesForTest(cut + 1, true);
      std::vector<System::CrashKeep::Place> places = {
          {(first / "CrashBackup_x.vlp2").string(), true},
          {(elsewhere / "velumo2-CrashBackup_x.vlp2").string(), false}};
      System::CrashKeep::prepare(kWork, places, heldNow());
      System::CrashKeep::writeForTest(SIGSEGV);
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(crashing, &status, 0), crashing);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  // What an earlier version left, of a process that is gone (the child above) and of one that
  // runs (this one); a file of the user's.
  const pid_t gone = ::fork();
  if (gone == 0) std::_Exit(0);
  ::waitpid(gone, nullptr, 0);
  const fs::path earlier = backup / ("CrashBackup_2026-01-01_00-00-00-000-" +
                                     std::to_string(gone) + ".vlp2.crash-part");
  const fs::path running = backup / ("CrashBackup_2026-01-01_00-00-00-000-" +
                                     std::to_string(::getpid()) + ".vlp2.crash-part");
  const fs::path users = backup / "notes.crash-part";
  for (const fs::path& file : {earlier, running, users}) std::ofstream(file) << "part";
  // This process's own temporary, as a crash writing now would have it.
  std::string live = System::SafeFileWriter::temporaryPattern(
      (elsewhere / System::CrashKeep::kCutCopyTarget).string());
  live.replace(live.size() - 6, 6, "abcdef");
  std::ofstream(live) << "part";
  const auto names = [](const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  ASSERT_EQ(names(backup).size(), 4u);    // the cut copy and the three above
  ASSERT_EQ(names(elsewhere).size(), 2u);  // the cut copy and the live one

  EXPECT_EQ(System::CrashKeep::removeCutCopies(backup.string(), {elsewhere.string()}), 3u);
  EXPECT_EQ(names(backup), (std::vector<std::string>{running.filename().string(),
                                                     users.filename().string()}));
  EXPECT_EQ(names(elsewhere), (std::vector<std::string>{fs::path(live).filename().string()}));
}

// What standard error says the crash kept never claims more than the copy holds: edits made
// after it, or before any copy was ready, are named as not kept, with the copy's time and where
// the last automatic backup is. Nothing unsaved: nothing is said.
struct SaidCase {
  const char* name;
  int editsBeforeTheCopy;  // -1: no copy
  int editsAfterTheCopy;
  System::CrashKeep::NoCopy why;
  bool saved;  // dropped after the edits
  // The last automatic backup: a file in the folder, or none.
  bool automaticBackup;
  const char* said;
};

const SaidCase kSaid[] = {
    {"CopyHoldsEveryEdit", 2, 0, System::CrashKeep::NoCopy::Unknown, false, true,
     "its unsaved work was kept in PATH\n"},
    {"EditsAfterTheCopy", 1, 2, System::CrashKeep::NoCopy::Unknown, false, true,
     "its work as it stood at [0-9:]+ was kept in PATH; the edits made after [0-9:]+ could "
     "not be kept\n"},
    // No automatic backup is named where none exists.
    {"NoCopyYet", -1, 1, System::CrashKeep::NoCopy::Unknown, false, false,
     "its unsaved edits could not be kept: no copy of them was ready yet.*\\. No automatic "
     "backup exists\n"},
    {"NoCopyYetButAnAutomaticBackup", -1, 1, System::CrashKeep::NoCopy::Unknown, false, true,
     "its unsaved edits could not be kept: no copy of them was ready yet.*\\. The last "
     "automatic backup is in AUTOMATIC\n"},
    {"TooLargeForACopy", -1, 1, System::CrashKeep::NoCopy::TooLarge, false, false,
     "its unsaved edits could not be kept: the project is too large to be written\\. No "
     "automatic backup exists\n"},
    // Nothing is said.
    {"SavedAfterTheEdits", 1, 1, System::CrashKeep::NoCopy::Unknown, true, true, nullptr},
};

// The cases by their index, named by the table (the fixture wants a CrashCase).
const CrashCase kSaidRows[] = {{"0", nullptr, true}, {"1", nullptr, true}, {"2", nullptr, true},
                               {"3", nullptr, true}, {"4", nullptr, true}, {"5", nullptr, true}};

class CrashKeepSays : public CrashKeep {};

TEST_P(CrashKeepSays, WhatIsSaidIsWhatWasKept) {
  const std::string path = backup().string();
  const std::string folder = folder_.string();
  const SaidCase& given = kSaid[std::stoi(GetParam().name)];
  std::string said = given.said ? given.said : "";
  for (std::string::size_type at; (at = said.find("PATH")) != std::string::npos;)
    said.replace(at, 4, path);
  const std::string automatic = folder + "/AutoBackup_2026-01-01_00-00-00-000-1.vlp2";
  for (std::string::size_type at; (at = said.find("AUTOMATIC")) != std::string::npos;)
    said.replace(at, 9, automatic);
  EXPECT_EXIT(
      {
        System::CrashKeep::install();
        System::CrashKeep::setLastAutomaticBackup(given.automaticBackup ? automatic : "");
        for (int i = 0; i < given.editsBeforeTheCopy; ++i) System::CrashKeep::editBegun();
        if (given.editsBeforeTheCopy >= 0) System::CrashKeep::prepare(kWork, path, heldNow());
        for (int i = 0; i < given.editsAfterTheCopy; ++i) System::CrashKeep::editBegun();
        System::CrashKeep::setNoCopy(given.why);
        if (given.saved) System::CrashKeep::drop();
        fault();
      },
      endedByTheCrash,
      given.said ? ::testing::Matcher<const std::string&>(::testing::ContainsRegex(said))
                 : ::testing::Not(::testing::HasSubstr("velumo2:")));
  EXPECT_EQ(fs::exists(backup()), given.editsBeforeTheCopy >= 0 && !given.saved);
}


INSTANTIATE_TEST_SUITE_P(Said, CrashKeepSays, ::testing::ValuesIn(kSaidRows),
                         [](const auto& info) {
                           return std::string(kSaid[std::stoi(info.param.name)].name);
                         });

// A mark the start's offer cannot be made (no inode left, or something in its place): the
// crash still keeps the work and says the next start will not offer it, naming the mark.
TEST(CrashKeepMark, AMarkThatCannotBeMadeIsSaid) {
  const fs::path folder = fs::temp_directory_path() /
                          ("velumo-crash-mark-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "CrashBackup_x.vlp2.offer");
  const std::string path = (folder / "CrashBackup_x.vlp2").string();
  EXPECT_EXIT(
      {
        System::CrashKeep::install();
        System::CrashKeep::prepare(kWork, path, heldNow());
        fault();
      },
      endedByTheCrash, "its mark could not be made: " + path + ".offer\n(.|\n)*was kept in");
  EXPECT_TRUE(readAll(path) == kWork);
  fs::remove_all(folder);
}

// A standard error nobody reads, a pipe left full: the crash keeps the work and ends as the
// crash it is, not held by what it has to say (an alarm ends a crash that is held).
TEST(CrashKeepUnreadStandardError, TheWorkIsKeptAndTheCrashEnds) {
  const fs::path folder = fs::temp_directory_path() /
                          ("velumo-crash-unread-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "CrashBackup_x.vlp2").string();
  EXPECT_EXIT(
      {
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(3);
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'x');
        while (::write(ends[1], block.data(), block.size()) > 0) {
        }
        ::fcntl(ends[1], F_SETFL, 0);
        ::dup2(ends[1], STDERR_FILENO);
        ::alarm(20);
        System::CrashKeep::install();
        System::CrashKeep::prepare(kWork, path, heldNow());
        std::abort();
      },
      [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }, "");
  EXPECT_TRUE(readAll(path) == kWork);
  EXPECT_TRUE(fs::exists(path + ".offer"));
  fs::remove_all(folder);
}

// A copy asked for before a save lands after it: it is stale and not taken.
TEST(CrashKeepCopy, ACopyAskedForBeforeASaveIsNotTaken) {
  const System::CrashKeep::Held held = heldNow();
  System::CrashKeep::drop();
  EXPECT_FALSE(System::CrashKeep::prepare(kWork, "/nowhere/CrashBackup_x.vlp2", held));
  EXPECT_FALSE(System::CrashKeep::prepared());
  EXPECT_TRUE(System::CrashKeep::prepare(kWork, "/nowhere/CrashBackup_x.vlp2", heldNow()));
  EXPECT_TRUE(System::CrashKeep::prepared());
  System::CrashKeep::drop();
}

// A drop gives the copies' memory back.
TEST(CrashKeepCopy, ADropGivesTheMemoryBack) {
  const auto inUse = [] {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  System::CrashKeep::drop();
  const std::size_t before = inUse();
  constexpr std::size_t kSize = 16 << 20;
  System::CrashKeep::prepare(std::string(kSize, 'a'), "/nowhere/a.vlp2", heldNow());
  System::CrashKeep::prepare(std::string(kSize, 'b'), "/nowhere/b.vlp2", heldNow());
  System::CrashKeep::drop();
  EXPECT_LT(inUse(), before + kSize / 2);
}

}  // namespace CrashKeepTest
