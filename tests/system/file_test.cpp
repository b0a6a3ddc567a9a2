#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string_view>

#include "system/exception.h"
#include "system/file.h"
#include "system/exception_text.h"
#include "system/save_writers.h"
#include "system/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using System::File;
using TestSupport::readWholeFile;
using TestSupport::whatOf;
using TestSupport::TempFolder;

std::string openFailureText(const std::string& path) {
  return "failed to open file.\n\n[Note]\n" + path + "\n\n[Place]\nSystem::File::open()";
}

// ---- open, read, write ---------------------------------------------------------------------

TEST(File, WritesAndReadsBackExactBlocks) {
  TempFolder folder;
  const std::string path = folder / "a.bin";
  {
    File file;
    file.open(path, File::WriteExclusive);
    file.write("0123456789", 10);
    file.write(std::string_view("abcdef"));
    EXPECT_EQ(file.position(), 16u);
  }
  File file;
  file.open(path, File::Read);
  EXPECT_EQ(file.size(), 16u);
  std::array<char, 4> block{};
  file.seek(8);
  file.readBlock(block.data(), block.size());
  EXPECT_EQ(std::string(block.data(), 4), "89ab");
  file.readBlock(block.data(), 0);  // nothing asked, nothing read
  EXPECT_EQ(file.position(), 12u);
}

TEST(File, OpenFailureNamesTheFile) {
  TempFolder folder;
  const std::string missing = folder / "100%s missing %d.txt";  // a note is never a format
  File file;
  EXPECT_EQ(whatOf([&] { file.open(missing, File::Read); }), openFailureText(missing));
  EXPECT_FALSE(file.isOpen());

  const std::string noFolder = folder / "no/such/folder/a.txt";
  EXPECT_EQ(whatOf([&] { file.open(noFolder, File::WriteExclusive); }),
            openFailureText(noFolder));
  // A folder cannot be opened as a file, not even for reading.
  EXPECT_EQ(whatOf([&] { file.open(folder.path(), File::Read); }),
            openFailureText(folder.path()));
  // An unknown mode fails like any refused open.
  const std::string existing = folder.writeFile("e.txt", "e");
  EXPECT_EQ(whatOf([&] { file.open(existing, 3); }), openFailureText(existing));
  EXPECT_FALSE(file.isOpen());
}

TEST(File, OnlyARegularFileIsOpenedForReading) {
  // A pipe nothing writes would hold the open (or the first read) for ever, and a device
  // may never end: both are refused at once. Writing to them is the writer's choice.
  TempFolder folder;
  const std::string pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Should the open wait for a writer after all, one comes after a while: the test fails
  // instead of hanging.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int tick = 0; tick < 100 && !done; ++tick)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  });
  File file;
  // (A file of the kernel's own file systems reads as a regular one, but may wait in its
  // reads for ever, as a trace pipe does.)
  for (const std::string& path : {std::string("/dev/zero"), pipe, std::string("/proc/self/status"),
                                  std::string("/proc/self/ns/net")}) {
    EXPECT_EQ(whatOf([&] { file.open(path, File::Read); }), openFailureText(path));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(File::isRegular(path)) << path;
  }
  const std::string regular = folder.writeFile("r.txt", "abc");
  EXPECT_TRUE(File::isRegular(regular));
  file.open(regular, File::Read);
  char read[3] = {};
  file.readBlock(read, 3);
  EXPECT_EQ(std::string(read, 3), "abc");
  EXPECT_FALSE(File::isRegular(folder.path()));
  EXPECT_FALSE(File::isRegular(folder / "missing"));
  done = true;
  rescue.join();
}

TEST(File, FailedOpenLeavesTheObjectWithoutAFile) {
  TempFolder folder;
  File file;
  file.open(folder.writeFile("a.txt", "abc"), File::Read);
  EXPECT_ANY_THROW(file.open(folder / "missing", File::Read));
  EXPECT_FALSE(file.isOpen());
}

TEST(File, ShortReadThrowsReadFault) {
  TempFolder folder;
  const std::string path = folder.writeFile("a.bin", std::string(100, 'x'));
  File file;
  file.open(path, File::Read);
  file.seek(90);
  std::array<char, 16> block{};
  EXPECT_EQ(whatOf([&] { file.readBlock(block.data(), block.size()); }),
            "The system cannot read from the specified device.\n\n[Place]\n"
            "System::File::readBlock()");
}

TEST(File, ReadWithoutAFileIsAFailedCall) {
  File file;
  char byte;
  EXPECT_EQ(whatOf([&] { file.readBlock(&byte, 1); }),
            "read() failed.\n\n[Note]\nBad file descriptor\n(code 0x80070009)\n\n[Place]\n"
            "System::File::readBlock()");
}

TEST(File, WriteToAFullDeviceIsAFailedCall) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  File file;
  file.open("/dev/full", File::WriteShared);
  EXPECT_EQ(whatOf([&] { file.write("abc", 3); }),
            "write() failed.\n\n[Note]\nNo space left on device\n(code 0x80070070)\n\n"
            "[Place]\nSystem::File::write()");
}

// Writes 16 bytes under a file size limit of 10: the block goes out only in part, and the
// rest is refused. Exits with 0 when the write failed with the refusal's own error, which
// says why the file stayed short.
[[noreturn]] void writeBeyondTheSizeLimit(const std::string& path) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{10, 10};
  setrlimit(RLIMIT_FSIZE, &limit);
  File file;
  file.open(path, File::WriteExclusive);
  const std::string text = whatOf([&] { file.write("0123456789abcdef", 16); });
  const bool expected = text ==
                        "write() failed.\n\n[Note]\nFile too large\n(code 0x8007001B)\n\n"
                        "[Place]\nSystem::File::write()";
  std::_Exit(expected ? 0 : 1);
}

TEST(FileDeathTest, AWriteCutShortThrowsTheErrorThatCutIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  EXPECT_EXIT(writeBeyondTheSizeLimit(folder / "limited.bin"), ::testing::ExitedWithCode(0), "");
}

// ---- open modes ----------------------------------------------------------------------------

TEST(File, WriteModesTruncateOrCreate) {
  TempFolder folder;
  for (int mode : {File::WriteExclusive, File::WriteShared}) {
    const std::string existing = folder.writeFile("old.txt", "old contents");
    const std::string created = folder / ("new" + std::to_string(mode) + ".txt");
    File file;
    file.open(existing, mode);
    file.write("new", 3);
    file.close();
    EXPECT_EQ(readWholeFile(existing), "new") << mode;
    file.open(created, mode);
    file.close();
    EXPECT_TRUE(fs::exists(created)) << mode;
  }
}

TEST(File, ExclusiveWriterKeepsOtherWritersOutWithoutLosingItsData) {
  TempFolder folder;
  const std::string path = folder / "settings.ini";
  File first;
  first.open(path, File::WriteExclusive);
  first.write("kept", 4);
  File second;
  EXPECT_EQ(whatOf([&] { second.open(path, File::WriteExclusive); }), openFailureText(path));
  EXPECT_EQ(readWholeFile(path), "kept");  // the refused open truncated nothing
  // Readers are still let in.
  File reader;
  reader.open(path, File::Read);
  first.close();
  second.open(path, File::WriteExclusive);
  EXPECT_TRUE(second.isOpen());
}

TEST(File, OpenClosesTheFileItStillHolds) {
  TempFolder folder;
  const std::string path = folder / "a.txt";
  File file;
  file.open(path, File::WriteExclusive);
  // Its own earlier handle would keep the lock if it were not closed first.
  file.open(path, File::WriteExclusive);
  EXPECT_TRUE(file.isOpen());
}

TEST(File, SharedWriterLetsReadersFollow) {
  TempFolder folder;
  const std::string path = folder / "velumo2.log";
  File writer;
  writer.open(path, File::WriteShared);
  writer.write("line 1\n");
  File reader;
  reader.open(path, File::Read);
  std::array<char, 7> line{};
  reader.readBlock(line.data(), line.size());
  EXPECT_EQ(std::string(line.data(), line.size()), "line 1\n");
}

// How many of the pages of [from, from + length) of a file are in the page cache.
std::size_t cachedPages(const std::string& path, std::size_t from, std::size_t length) {
  File file;
  file.open(path, File::Read);
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file.descriptor(),
                     static_cast<off_t>(from));
  if (map == MAP_FAILED) return ~std::size_t{0};
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((length + page - 1) / page);
  const int status = ::mincore(map, length, resident.data());
  ::munmap(map, length);
  if (status != 0) return ~std::size_t{0};
  return static_cast<std::size_t>(
      std::count_if(resident.begin(), resident.end(), [](unsigned char b) { return b & 1; }));
}

// A long stream (an exported movie) keeps only its last stretches in the page cache: what was
// written three intervals back is on disk and dropped, so gigabytes of output do not fill as
// much new memory. A header rewritten in place afterwards, and every block, still read back.
TEST(File, ALongStreamLeavesItsEarlierStretchesOutOfTheCache) {
  TempFolder folder;
  struct statfs system {};
  ASSERT_EQ(::statfs(folder.path().c_str(), &system), 0);
  // In memory (tmpfs) the pages are the file; an overlay (a container's) need not pass the
  // writeback hint on to the file beneath it, whose pages then stay dirty and cached.
  constexpr decltype(system.f_type) kTmpfs = 0x01021994, kOverlay = 0x794c7630;
  if (system.f_type == kTmpfs || system.f_type == kOverlay)
    GTEST_SKIP() << "the test folder's file system keeps its pages whatever the hints say";
  const std::string path = folder / "movie.avi";
  constexpr std::size_t kBlock = 256 << 10;
  constexpr int kBlocks = 64;  // 16 MB in intervals of 1 MB
  std::vector<char> block(kBlock);
  {
    File file;
    file.open(path, File::WriteExclusive);
    file.setWritebackInterval(1 << 20);
    for (int i = 0; i < kBlocks; ++i) {
      std::fill(block.begin(), block.end(), static_cast<char>('a' + i % 26));
      file.write(block.data(), block.size());
    }
    // The first 14 MB are on disk and dropped: all but the last two stretches sent.
    EXPECT_LT(cachedPages(path, 0, 14 << 20), (14u << 20) / 4096 / 10);
    EXPECT_GT(cachedPages(path, 15 << 20, 1 << 20), 0u) << "the last stretch is still cached";
    file.seek(4);
    file.write("HEAD", 4);
  }
  const std::string bytes = readWholeFile(path);
  ASSERT_EQ(bytes.size(), kBlock * kBlocks);
  EXPECT_EQ(bytes.substr(0, 10), "aaaaHEADaa");
  for (int i = 0; i < kBlocks; ++i) {
    const std::size_t at = kBlock * static_cast<std::size_t>(i);
    ASSERT_EQ(bytes[at + kBlock - 1], 'a' + i % 26) << "block " << i;
  }
}

TEST(File, MovedFileHandsItsHandleOver) {
  TempFolder folder;
  File file;
  file.open(folder.writeFile("a.txt", "abc"), File::Read);
  File moved(std::move(file));
  EXPECT_FALSE(file.isOpen());
  ASSERT_TRUE(moved.isOpen());
  File assigned;
  assigned = std::move(moved);
  EXPECT_FALSE(moved.isOpen());
  char bytes[3];
  assigned.readBlock(bytes, 3);
  EXPECT_EQ(std::string(bytes, 3), "abc");
}

// ---- folders and deletion ------------------------------------------------------------------

TEST(File, CreateDirectoryMakesMissingParentsAndAcceptsExistingOnes) {
  TempFolder folder;
  const std::string deep = folder / "a/b/c";
  File::createDirectory(deep);
  EXPECT_TRUE(fs::is_directory(deep));
  File::createDirectory(deep);
  File::createDirectory(deep + "/");
  EXPECT_TRUE(fs::is_directory(deep));
}

// A folder that cannot be made is named, with why, in words: the path that stands in the
// way, not the one asked for, when a file blocks it.
TEST(File, CreateDirectoryFailuresNameTheFolderAndWhy) {
  TempFolder folder;
  const std::string blocker = folder.writeFile("file", "x");
  struct Case {
    std::string asked;
    std::string named;
    std::string why;
  };
  std::vector<Case> cases = {
      {blocker, blocker, "同じ名前のファイルがあります"},
      {blocker + "/below", blocker, "同じ名前のファイルがあります"},
  };
  // A folder without write access stops everyone but the superuser.
  if (geteuid() != 0) {
    const std::string locked = folder.makeFolder("locked");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({locked + "/x", locked + "/x", "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    try {
      File::createDirectory(c.asked);
      ADD_FAILURE() << "made";
    } catch (const System::PathFailure& failure) {
      EXPECT_EQ(std::string(failure.what()),
                "フォルダーを作成できませんでした。\n" + c.named + "\n" + c.why);
      EXPECT_EQ(failure.path(), c.named);
      EXPECT_NE(failure.code(), 0);
    }
  }
  if (geteuid() != 0) {
    const std::string locked = folder / "locked";
    // An existing folder below an unwritable one is still fine.
    fs::permissions(locked, fs::perms::owner_all);
    fs::create_directory(locked + "/there");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NO_THROW(File::createDirectory(locked + "/there"));
    fs::permissions(locked, fs::perms::owner_all);
  }
}

TEST(File, ExistsAndRemoveFile) {
  TempFolder folder;
  const std::string path = folder.writeFile("a.txt", "a");
  EXPECT_TRUE(File::exists(path));
  EXPECT_TRUE(File::removeFile(path));
  EXPECT_FALSE(File::exists(path));
  EXPECT_FALSE(File::removeFile(path));
}

TEST(File, DeleteGuardRemovesAnUnfinishedFileOnly) {
  TempFolder folder;
  const std::string failed = folder.writeFile("failed.png", "half");
  const std::string finished = folder.writeFile("finished.png", "whole");
  {
    File::DeleteGuard guard(&failed);
  }
  {
    File::DeleteGuard guard(&finished);
    guard.clear();
  }
  {
    const std::string missing = folder / "missing.png";
    File::DeleteGuard guard(&missing);  // nothing to delete, nothing reported
  }
  { File::DeleteGuard guard(nullptr); }
  EXPECT_FALSE(fs::exists(failed));
  EXPECT_TRUE(fs::exists(finished));
}

// ---- listings ------------------------------------------------------------------------------

std::vector<std::string> pathsOf(const std::vector<File::FileInfo>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

class FileListing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.writeFile("a.log", "12345");
    folder_.writeFile("B.LOG", "");
    folder_.writeFile("c.logx", "");
    folder_.writeFile("d.lo", "");
    folder_.writeFile("noext", "");
    folder_.writeFile(".hidden.log", "");
    folder_.writeFile("x.vlp2", "");
    folder_.writeFile("y.vlp", "");
    folder_.makeFolder("dir.log");
    folder_.makeFolder("dir.vlp2");
    fs::create_symlink(folder_ / "a.log", folder_ / "link.log");
    fs::create_symlink(folder_ / "gone", folder_ / "dead.log");
  }
  TempFolder folder_;
};

TEST_F(FileListing, FindFilesListsOnlyFilesWithTheExactExtensionLength) {
  struct Case {
    std::string namePattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"*.log", {".hidden.log", "B.LOG", "a.log", "link.log"}},
      {"*.vlp2", {"x.vlp2"}},
      {"*.vlp", {"y.vlp"}},
      {"a.*", {}},
      {"*.*", {}},
      {"*", {}},
      {"*.", {}},
      {"?.lo?", {"B.LOG", "a.log"}},
      {"*.txt", {}},
  };
  for (const auto& c : cases) {
    const auto files = File::findFiles(folder_ / c.namePattern);
    EXPECT_EQ(pathsOf(files), c.expected) << c.namePattern;
  }
}

TEST_F(FileListing, EntryPathsSizesAndTimes) {
  const auto bare = File::findFiles(folder_ / "a.log");
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].path, "a.log");
  EXPECT_EQ(bare[0].size, 5u);
  struct stat info {};
  ASSERT_EQ(stat((folder_ / "a.log").c_str(), &info), 0);
  EXPECT_EQ(bare[0].lastWriteTime, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec);

  const auto withFolder = File::findFiles(folder_ / "a.log", "/elsewhere");
  ASSERT_EQ(withFolder.size(), 1u);
  EXPECT_EQ(withFolder[0].path, "/elsewhere/a.log");

  const auto full = File::findFilesByPattern(folder_ / "*.vlp2");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0].path, folder_ / "x.vlp2");
}

TEST_F(FileListing, MissingFolderListsNothing) {
  EXPECT_TRUE(File::findFiles(folder_ / "none/*.log").empty());
  EXPECT_TRUE(File::findFilesByPattern(folder_ / "none/*.log").empty());
  EXPECT_TRUE(File::findDirectories(folder_ / "none/*").empty());
}

TEST_F(FileListing, FindDirectoriesGivesBareNamesWithoutDotFolders) {
  folder_.makeFolder(".git");
  folder_.makeFolder("plain");
  fs::create_directory_symlink(folder_ / "plain", folder_ / "linked");
  struct Case {
    std::string namePattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"*", {"dir.log", "dir.vlp2", "linked", "plain"}},
      {"*.*", {"dir.log", "dir.vlp2", "linked", "plain"}},  // also names without a dot
      {"dir.*", {"dir.log", "dir.vlp2"}},
      {"PL*", {"plain"}},
      {".git", {}},
  };
  for (const auto& c : cases) {
    auto names = File::findDirectories(folder_ / c.namePattern);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expected) << c.namePattern;
  }
}

TEST(FileListingVariables, EntryPathsAreExpanded) {
  TempFolder install;
  install.makeFolder("data");
  System::FileName::resetVariableList(install.path());
  const std::string palette = install.writeFile("data/Default/a.palette", "");
  const auto files =
      File::findFiles(System::FileName::expandVariable("%Default%/*.palette"), "%Default%");
  System::FileName::resetVariableList();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, palette);
}

// ---- SafeFileWriter ------------------------------------------------------------------------

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SafeFileWriter, CommitReplacesTheFile) {
  TempFolder folder;
  const std::string path = folder.writeFile("velumo2.ini", "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    System::SafeFileWriter writer(path);
    writer.write("new ");
    writer.write("contents", 8);
    EXPECT_EQ(readWholeFile(path), "old");  // untouched until the commit
    writer.commit();
    writer.commit();  // a second commit changes nothing
  }
  EXPECT_EQ(readWholeFile(path), "new contents");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"velumo2.ini"});
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(SafeFileWriter, WithoutCommitTheOldFileStays) {
  TempFolder folder;
  const std::string path = folder.writeFile("project.vlp2", "old project");
  try {
    System::SafeFileWriter writer(path);
    writer.write("half of a new proj");
    throw std::runtime_error("failed half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(readWholeFile(path), "old project");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"project.vlp2"});
}

// A long stream is sent to disk while it is written (an exported movie): blocks written past
// the writeback interval, and a header rewritten in place at the start, all come out whole,
// whether the commit flushes the file to stable storage or only writes it back.
TEST(SafeFileWriter, ALongStreamWithRewritesComesOutWhole) {
  using Commit = System::SafeFileWriter::Commit;
  constexpr std::size_t kBlock = 1 << 20;
  constexpr int kBlocks = 40;  // past the interval at which writeback starts
  for (const Commit how : {Commit::Durable, Commit::Written, Commit::DurableOverExisting}) {
    SCOPED_TRACE(static_cast<int>(how));
    TempFolder folder;
    const std::string path = folder.writeFile("movie.avi", "the earlier export");
    std::vector<char> block(kBlock);
    {
      System::SafeFileWriter writer(path);
      writer.write("HEADER??");
      for (int i = 0; i < kBlocks; ++i) {
        std::fill(block.begin(), block.end(), static_cast<char>('a' + i % 26));
        writer.write(block.data(), block.size());
      }
      writer.file().seek(6);
      writer.write("OK");
      EXPECT_EQ(readWholeFile(path), "the earlier export");  // untouched until the commit
      writer.commit(how);
    }
    const std::string bytes = readWholeFile(path);
    ASSERT_EQ(bytes.size(), 8 + kBlock * kBlocks);
    EXPECT_EQ(bytes.substr(0, 8), "HEADEROK");
    for (int i = 0; i < kBlocks; ++i) {
      const std::size_t at = 8 + kBlock * static_cast<std::size_t>(i);
      ASSERT_EQ(bytes[at], 'a' + i % 26) << "block " << i;
      ASSERT_EQ(bytes[at + kBlock - 1], 'a' + i % 26) << "block " << i;
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"movie.avi"});
  }
}

// A target that already holds the very bytes stays the same file (not replaced, so nothing
// to flush); any other target is replaced as by commit(), and so is one too large to compare.
TEST(SafeFileWriter, CommitIfChangedLeavesATargetThatHoldsTheSameBytes) {
  const std::string large(System::SafeFileWriter::kLargestCompared + 1, 'x');
  struct Case {
    const char* name;
    std::optional<std::string> old;  // the target before, none: no target
    std::string written;
    bool replaced;
  };
  const Case cases[] = {
      {"same bytes", "[A]\r\nk=1\r\n", "[A]\r\nk=1\r\n", false},
      {"same size, other bytes", "[A]\r\nk=1\r\n", "[A]\r\nk=2\r\n", true},
      {"other size", "[A]\r\nk=1\r\n", "[A]\r\nk=10\r\n", true},
      {"no target", std::nullopt, "[A]\r\n", true},
      {"empty file again", "", "", false},
      {"too large to compare", large, large, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "velumo2.ini";
    if (c.old) folder.writeFile("velumo2.ini", *c.old);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before) == 0, c.old.has_value());
    {
      System::SafeFileWriter writer(path);
      writer.write(c.written);
      EXPECT_EQ(writer.commitIfChanged(), c.replaced);
      EXPECT_EQ(writer.commitIfChanged(), true);  // a second call changes nothing
    }
    EXPECT_EQ(readWholeFile(path), c.written);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"velumo2.ini"});
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The temporary file is made while the target still exists, so a replaced target has
    // another inode.
    if (c.old) EXPECT_EQ(after.st_ino == before.st_ino, !c.replaced);
  }
}

// A settings file saved for the first time goes without the flush; one that replaces a file,
// or anything in the target's place, keeps it. The other kinds are what they say.
TEST(SafeFileWriter, TheFlushIsLeftOutOnlyForATargetThatIsCertainlyNew) {
  using Commit = System::SafeFileWriter::Commit;
  enum class Target { None, File, Folder, DanglingLink };
  struct Case {
    const char* name;
    Target target;
    Commit asked;
    Commit done;
  };
  const Case cases[] = {
      {"new file", Target::None, Commit::DurableOverExisting, Commit::Written},
      {"existing file", Target::File, Commit::DurableOverExisting, Commit::Durable},
      {"folder in its place", Target::Folder, Commit::DurableOverExisting, Commit::Durable},
      {"dangling link", Target::DanglingLink, Commit::DurableOverExisting, Commit::Durable},
      {"durable new file", Target::None, Commit::Durable, Commit::Durable},
      {"written back over a file", Target::File, Commit::Written, Commit::Written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "velumo2.ini";
    System::SafeFileWriter writer(path);
    if (c.target == Target::File) folder.writeFile("velumo2.ini", "[A]\r\n");
    if (c.target == Target::Folder) folder.makeFolder("velumo2.ini");
    if (c.target == Target::DanglingLink) fs::create_symlink(folder / "gone.ini", path);
    EXPECT_EQ(writer.effectiveCommit(c.asked), c.done);
  }
}

TEST(SafeFileWriter, NewFileGetsOrdinaryPermissions) {
  TempFolder folder;
  const std::string path = folder / "new.ini";
  const mode_t mask = umask(022);
  {
    System::SafeFileWriter writer(path);
    writer.write("x");
    writer.commit();
  }
  umask(mask);
  EXPECT_EQ(readWholeFile(path), "x");
  EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0644));
}

TEST(SafeFileWriter, FailuresThrowAndLeaveNoTemporaryFile) {
  TempFolder folder;
  const std::string missing = folder / "no/folder/a.ini";
  EXPECT_EQ(whatOf([&] { System::SafeFileWriter writer(missing); }), openFailureText(missing));

  // A folder in the target's place: the rename fails, and says so, however the bytes were
  // sent.
  const std::string blocked = folder.makeFolder("blocked.ini");
  folder.writeFile("blocked.ini/inside", "");
  using Commit = System::SafeFileWriter::Commit;
  for (const Commit how : {Commit::Durable, Commit::Written, Commit::DurableOverExisting}) {
    const std::string text = whatOf([&] {
      System::SafeFileWriter writer(blocked);
      writer.write("x");
      writer.commit(how);
    });
    EXPECT_EQ(text.substr(0, text.find('\n')), "rename() failed.") << text;
    EXPECT_NE(text.find("[Place]\nSystem::SafeFileWriter::commit()"), std::string::npos) << text;
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"blocked.ini"});
  }
}

// A save's temporary file says what it is and which process writes it; the commit leaves
// only the target.
TEST(SafeFileWriter, ItsTemporaryNamesASaveInProgressAndItsWriter) {
  TempFolder folder;
  const std::string path = folder / "resume.vlp2";
  System::SafeFileWriter writer(path);
  writer.write("x");
  const std::vector<std::string> names = namesIn(folder.path());
  ASSERT_EQ(names.size(), 1u);
  const std::string prefix = "resume.vlp2.velumo-save-" + std::to_string(getpid()) + "-";
  EXPECT_EQ(names[0].substr(0, prefix.size()), prefix) << names[0];
  writer.commit();
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"resume.vlp2"});
}

// What saves of the target left when their program was killed goes at the next save of it;
// the temporary of a save still under way in another program, those of other targets and
// every file that merely looks like one stay.
TEST(SafeFileWriter, ASaveRemovesTheTemporariesItsTargetsDeadWritersLeft) {
  TempFolder folder;
  const std::string target = folder / "a.vlp2";
  // Made while no dead writer's file is there: each save begins with the clean-up.
  TestSupport::ChildSave running(target);
  TestSupport::ChildSave unwaited(target);
  const std::string killed = TestSupport::leaveKilledSave(target);
  const std::string otherTarget = TestSupport::leaveKilledSave(folder / "b.vlp2");
  // Ended, but its parent has not yet taken its status.
  unwaited.kill();
  const std::string marked = "a.vlp2.velumo-save-";
  const std::string deadPid =
      killed.substr(marked.size(), killed.find('-', marked.size()) - marked.size());
  ASSERT_FALSE(running.temporary().empty());
  ASSERT_FALSE(killed.empty());
  ASSERT_FALSE(unwaited.temporary().empty());
  struct Leftover {
    std::string name;
    bool removed;
  };
  const std::vector<Leftover> leftovers = {
      {running.temporary(), false},
      {killed, true},
      {unwaited.temporary(), true},
      {otherTarget, false},
      // This process's id, but a process that started at another time: the writer whose id
      // this process took over is gone.
      {"a.vlp2.velumo-save-" + std::to_string(getpid()) + "-1.abc123", true},
      // The user's own files.
      {"a.vlp2.abc123", false},
      {"a.vlp2.velumo-save-" + deadPid + "-1.abc1234", false},
      {"a.vlp2.velumo-save-" + deadPid + ".abc123", false},
      {"a.vlp2.velumo-save-x-1.abc123", false},
      {"a.vlp2.velumo-save-" + deadPid + "-1.abc123.txt", false},
  };
  for (const Leftover& leftover : leftovers)
    if (!fs::exists(folder / leftover.name)) folder.writeFile(leftover.name, "mine");
  // A folder of a dead writer's name is no temporary file.
  folder.makeFolder("a.vlp2.velumo-save-" + deadPid + "-2.abc123");

  System::SafeFileWriter writer(target);
  writer.write("saved");
  writer.commit();

  for (const Leftover& leftover : leftovers)
    EXPECT_EQ(fs::exists(folder / leftover.name), !leftover.removed) << leftover.name;
  EXPECT_TRUE(fs::is_directory(folder / ("a.vlp2.velumo-save-" + deadPid + "-2.abc123")));
  EXPECT_EQ(TestSupport::readWholeFile(target), "saved");
}

// ---- long names --------------------------------------------------------------------------

// Whether `text` is whole UTF-8: no character cut apart.
bool isWholeUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    at += length;
  }
  return true;
}

std::string repeated(std::string_view unit, std::size_t count, std::string_view end = {}) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text + std::string(end);
}

// Every name a folder takes saves, up to the 255 bytes of the file system, in any script:
// its temporary fits beside it. The leftovers of killed saves of such a name are still found
// by the next save of it and by the start's clean-up, and never those of a live save or of
// another long name that begins the same way.
TEST(SafeFileWriter, EveryLegalNameSavesAndItsLeftoversAreFound) {
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"200 bytes", std::string(195, 'p') + ".vlp2"},
      {"the longest name kept whole", std::string(199, 'p') + ".vlp2"},
      {"one byte longer", std::string(200, 'p') + ".vlp2"},
      {"233 bytes of Japanese", repeated("あ", 76, ".vlp2")},
      {"255 bytes", std::string(250, 'q') + ".vlp2"},
      {"255 bytes of Japanese", repeated("あ", 85)},
      {"four-byte characters across the cut", "a" + repeated("\xF0\x9F\x98\x80", 62, ".avi")},
      {"two-byte characters across the cut", repeated("\xC3\xA9", 120, ".png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.name.size(), 255u);
    TempFolder folder;
    const std::string target = folder.writeFile(c.name, "the earlier file");
    // Another target whose name differs only at its end.
    std::string otherName = c.name;
    otherName.back() = otherName.back() == 'x' ? 'y' : 'x';
    const std::string other = folder / otherName;

    TestSupport::ChildSave running(target);
    const std::string killed = TestSupport::leaveKilledSave(target);
    const std::string otherKilled = TestSupport::leaveKilledSave(other);
    ASSERT_FALSE(running.temporary().empty());
    ASSERT_FALSE(killed.empty());
    ASSERT_FALSE(otherKilled.empty());
    for (const std::string& temporary : {running.temporary(), killed, otherKilled}) {
      EXPECT_LE(temporary.size(), 255u) << temporary;
      EXPECT_TRUE(isWholeUtf8(temporary)) << temporary;
    }
    EXPECT_EQ(readWholeFile(target), "the earlier file");

    {
      System::SafeFileWriter writer(target);
      writer.write("saved");
      writer.commit();
    }
    EXPECT_EQ(readWholeFile(target), "saved");
    EXPECT_FALSE(fs::exists(folder / killed)) << "the save left its target's leftover";
    EXPECT_TRUE(fs::exists(folder / running.temporary())) << "a live save's file went";
    EXPECT_TRUE(fs::exists(folder / otherKilled)) << "another target's file went";
    // The start's clean-up of a whole folder knows the long names too.
    EXPECT_EQ(System::SafeFileWriter::removeLeftovers(folder.path()), 1u);
    EXPECT_FALSE(fs::exists(folder / otherKilled));
    EXPECT_TRUE(fs::exists(folder / running.temporary()));
  }
}

// ---- links ----------------------------------------------------------------------------------

// A save onto a symbolic link writes the file the link names, beside which its temporary
// goes; the link stays. A chain is followed to its end, and a dangling link makes the file it
// names; a loop fails at once with the system's reason.
TEST(SafeFileWriter, ASaveOntoALinkWritesTheFileTheLinkNames) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link name -> what it names
    std::optional<std::string> written;  // the file that must hold the save, none: it fails
    int error = 0;
  };
  const Case cases[] = {
      {"relative link to another folder", {{"a/link.avi", "../real/prev.avi"}}, "real/prev.avi"},
      {"absolute link", {{"a/link.avi", "@/real/prev.avi"}}, "real/prev.avi"},
      {"chain of links",
       {{"a/link.avi", "second.avi"}, {"a/second.avi", "../real/prev.avi"}},
       "real/prev.avi"},
      {"dangling link", {{"a/link.avi", "../real/new.avi"}}, "real/new.avi"},
      {"loop", {{"a/link.avi", "other.avi"}, {"a/other.avi", "link.avi"}}, std::nullopt, ELOOP},
      {"link to itself", {{"a/link.avi", "link.avi"}}, std::nullopt, ELOOP},
      {"dangling into a missing folder", {{"a/link.avi", "../gone/x.avi"}}, std::nullopt, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.makeFolder("a");
    folder.makeFolder("real");
    const std::string real = folder.writeFile("real/prev.avi", "earlier");
    fs::permissions(real, static_cast<fs::perms>(0640));
    for (const auto& [link, named] : c.links)
      fs::create_symlink(named.front() == '@' ? folder.path() + named.substr(1) : named,
                         folder / link);
    const std::string link = folder / "a/link.avi";
    const auto save = [&] {
      System::SafeFileWriter writer(link);
      writer.write("new export");
      writer.commit();
    };
    if (c.written) {
      ASSERT_NO_THROW(save());
      EXPECT_EQ(readWholeFile(folder / *c.written), "new export");
      EXPECT_TRUE(fs::is_symlink(link));
      // The file keeps its permissions; nothing is left beside either.
      if (*c.written == "real/prev.avi")
        EXPECT_EQ(fs::status(real).permissions(), static_cast<fs::perms>(0640));
      EXPECT_EQ(namesIn(folder / "real").size(), *c.written == "real/prev.avi" ? 1u : 2u);
      EXPECT_EQ(namesIn(folder / "a").size(), c.links.size());
    } else {
      try {
        save();
        ADD_FAILURE() << "saved";
      } catch (const System::Exception& failure) {
        EXPECT_EQ(System::errnoFromHresult(failure.code()), c.error) << failure.what();
      }
      EXPECT_EQ(readWholeFile(real), "earlier");
      EXPECT_EQ(namesIn(folder / "a").size(), c.links.size());
      EXPECT_EQ(namesIn(folder / "real").size(), 1u);
    }
  }
}

// A link another user put into a shared folder that keeps entries to their owners (/tmp) is
// not followed: it would send this user's save into a file of that user's choosing.
TEST(SafeFileWriter, AStrangersLinkInASharedFolderIsReplacedNotFollowed) {
  TempFolder folder;
  const std::string shared = folder.makeFolder("shared");
  fs::permissions(shared, static_cast<fs::perms>(01777));
  const std::string victim = folder.writeFile("victim.txt", "mine");
  const std::string link = folder / "shared/backup.vlp2";
  fs::create_symlink(victim, link);
  // Only the superuser can give a link away.
  if (::lchown(link.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give the link away";
  {
    System::SafeFileWriter writer(link);
    writer.write("backup");
    writer.commit();
  }
  EXPECT_EQ(readWholeFile(victim), "mine");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(readWholeFile(link), "backup");
}

// While owner-only files are asked for, a made or replaced file is the owner's alone and a
// link at the target is replaced; afterwards files get the usual permissions again.
TEST(SafeFileWriter, OwnerOnlyFilesAreReadableByTheirOwnerAlone) {
  TempFolder folder;
  const mode_t mask = umask(022);
  const std::string linked = folder.writeFile("linked.txt", "theirs");
  fs::create_symlink(linked, folder / "link.vlp2");
  const std::string replaced = folder.writeFile("old.vlp2", "old");
  fs::permissions(replaced, static_cast<fs::perms>(0644));
  const auto save = [](const std::string& path) {
    System::SafeFileWriter writer(path);
    writer.write("work");
    writer.commit();
  };
  {
    const System::OwnerOnlyFiles ownerOnly;
    for (const std::string& path : {folder / "new.vlp2", replaced, folder / "link.vlp2"}) {
      SCOPED_TRACE(path);
      save(path);
      EXPECT_FALSE(fs::is_symlink(path));
      EXPECT_EQ(readWholeFile(path), "work");
      EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0600));
    }
  }
  save(folder / "later.vlp2");
  umask(mask);
  EXPECT_EQ(readWholeFile(linked), "theirs");
  EXPECT_EQ(fs::status(folder / "later.vlp2").permissions(), static_cast<fs::perms>(0644));
}

// ---- the list of unfinished saves ------------------------------------------------------------

// The data folder of a test: %AppData% points into a folder of its own while it lives.
class ListedSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.makeFolder("data");
    System::FileName::resetVariableList(install_.path());
  }
  void TearDown() override { System::FileName::resetVariableList(); }
  std::string list() const { return readWholeFile(System::SafeFileWriter::listPath()); }
  // The last entry's removal leaves no list in the data folder.
  static bool listGone() { return !fs::exists(System::SafeFileWriter::listPath()); }

  TempFolder install_;
};

// A listed save names its temporary in the data folder's list while it runs and takes it off
// when it ends, committed or not.
TEST_F(ListedSaves, AListedSaveIsListedWhileItRuns) {
  TempFolder exports;
  const std::string target = exports / "movie.avi";
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    {
      System::SafeFileWriter writer(target, System::SafeFileWriter::Temporary::Listed);
      writer.write("frames");
      const std::vector<std::string> names = namesIn(exports.path());
      ASSERT_EQ(names.size(), commit ? 1u : 2u);
      const std::string temporary = *std::find_if(names.begin(), names.end(), [](const auto& n) {
        return n != "movie.avi";
      });
      EXPECT_EQ(list(), exports / temporary + "\n");
      if (commit) {
        writer.commit();
        EXPECT_TRUE(listGone()) << list();
      }
    }
    EXPECT_TRUE(listGone()) << list();
    EXPECT_EQ(namesIn(exports.path()), std::vector<std::string>{"movie.avi"});
  }
}

// What exports killed part-way left anywhere on disk goes at the next start, and the earlier
// file stays byte for byte; a live export's temporary stays listed. The list is untrusted:
// an entry that names anything but a dead writer's temporary file removes nothing.
TEST_F(ListedSaves, TheStartRemovesWhatKilledExportsLeftAndNothingElse) {
  using Temporary = System::SafeFileWriter::Temporary;
  TempFolder exports;
  const std::string earlier = "an earlier export\n" + std::string(5000, 'e');
  const std::string target = exports.writeFile("prev.avi", earlier);
  const std::string killed = exports / TestSupport::leaveKilledSave(target, Temporary::Listed);
  const std::string longTarget = exports.writeFile(repeated("あ", 80, ".avi"), earlier);
  const std::string longKilled =
      exports / TestSupport::leaveKilledSave(longTarget, Temporary::Listed);
  TestSupport::ChildSave running(exports / "live.avi", Temporary::Listed);
  ASSERT_FALSE(running.temporary().empty());
  const std::string live = exports / running.temporary();
  ASSERT_TRUE(fs::exists(killed));
  ASSERT_TRUE(fs::exists(longKilled));

  // Entries a damaged or hostile list may hold, each of a dead writer's name.
  const std::string userFile = exports.writeFile("user.avi", "the user's");
  const std::string linkTarget = exports.writeFile("linked.avi", "linked");
  const std::string deadName = "x.avi.velumo-save-999999999-1.abcdef";
  const std::string link = exports / ("link" + deadName);
  fs::create_symlink(linkTarget, link);
  const std::string folderEntry = exports.makeFolder("dir" + deadName);
  const std::string otherMark = exports.writeFile("y.avi.velumo-save-x-1.abcdef", "mine");
  std::string list = this->list();
  list += userFile + "\n" + link + "\n" + folderEntry + "\n" + otherMark + "\n" +
          "relative/" + deadName + "\n" + std::string(3000, '/') + "\n" + "\n" +
          exports / ("cut" + deadName);  // a last line cut short by a kill
  std::ofstream(System::SafeFileWriter::listPath(), std::ios::binary) << list;

  EXPECT_EQ(System::SafeFileWriter::removeListedLeftovers(), 2u);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(longKilled));
  EXPECT_EQ(readWholeFile(target), earlier);
  EXPECT_EQ(readWholeFile(longTarget), earlier);
  EXPECT_TRUE(fs::exists(live));
  EXPECT_EQ(readWholeFile(userFile), "the user's");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readWholeFile(linkTarget), "linked");
  EXPECT_TRUE(fs::is_directory(folderEntry));
  EXPECT_EQ(readWholeFile(otherMark), "mine");
  // Only the live export stays listed; once it is killed the next start takes it too.
  EXPECT_EQ(this->list(), live + "\n");
  running.reap();
  EXPECT_EQ(System::SafeFileWriter::removeListedLeftovers(), 1u);
  EXPECT_FALSE(fs::exists(live));
  EXPECT_TRUE(listGone()) << this->list();
}

// A program run by root cleans up only its own: another user's file under a dead writer's
// temporary name, in a folder everybody writes to and that keeps entries to their owners,
// stays, whether the list names it or the clean-up of its folder comes upon it; root's own
// leftover beside it goes.
TEST_F(ListedSaves, AnotherUsersFileIsNeverRemoved) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kNobody = 65534;
  TempFolder shared;
  ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
  const std::string theirs =
      shared.writeFile("theirs.vlp2.velumo-save-999999999-0.ABCDEF", "their work");
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  const std::string ours =
      shared / TestSupport::leaveKilledSave(shared / "ours.vlp2",
                                            System::SafeFileWriter::Temporary::Listed);
  std::ofstream(System::SafeFileWriter::listPath(), std::ios::binary | std::ios::app)
      << theirs << "\n";

  EXPECT_EQ(System::SafeFileWriter::removeListedLeftovers(), 1u);
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_EQ(readWholeFile(theirs), "their work");
  // Not listed again: it is never the program's to remove.
  EXPECT_TRUE(listGone()) << list();
  EXPECT_EQ(System::SafeFileWriter::removeLeftovers(shared.path()), 0u);
  EXPECT_EQ(System::SafeFileWriter::removeLeftovers(shared.path(), "theirs.vlp2"), 0u);
  EXPECT_EQ(readWholeFile(theirs), "their work");
}

// A list far past its bounds is read only up to them: the start neither stalls nor fails.
TEST_F(ListedSaves, AnOversizedListIsReadWithinItsBounds) {
  TempFolder exports;
  const std::string killed =
      exports / TestSupport::leaveKilledSave(exports / "a.avi",
                                             System::SafeFileWriter::Temporary::Listed);
  std::string list = this->list();
  for (int i = 0; i < 20000; ++i) list += exports / ("n" + std::to_string(i)) + "\n";
  std::ofstream(System::SafeFileWriter::listPath(), std::ios::binary) << list;
  EXPECT_EQ(System::SafeFileWriter::removeListedLeftovers(), 1u);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(listGone()) << this->list();
}

}  // namespace
