#include "system/logger.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "system/file.h"
#include "system/format.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/one_line_text.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "system/temp_folder.h"
#include "system/thread_test_support.h"
#include "system/unread_stream.h"

namespace {

namespace fs = std::filesystem;
using Setting::ParameterIni;
using Setting::SettingService;
using System::Logger;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using TestSupport::TempFolder;

constexpr const char* kStyle =
    "[Layout]\nSettingItemHeight=18\nExplorerHeaderHeight=26\nListItemHeight=19\n";
const std::regex kLogFileName(R"(velumo2_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3}\.log)");

struct View {
  std::vector<std::string> levels;  // newest first
  std::vector<std::string> texts;   // newest first
  int32_t counter = 0;
};

// What reached the captured standard error once its writer wrote every line handed to it.
std::string capturedStandardError() {
  EXPECT_TRUE(Logger::flushStandardError(std::chrono::seconds(30)));
  return testing::internal::GetCapturedStderr();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program's folder is a temporary one with a data folder; the services are created in
// the program's order (settings, then logger) and released in reverse.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.makeFolder("data");
    install_.writeFile("style.conf", kStyle);
    System::FileName::resetVariableList(install_.path());
  }
  void TearDown() override {
    stop();
    System::FileName::resetVariableList();
  }

  // [Logger] lines for velumo2.ini, read when the logger is created.
  void configure(const std::string& loggerLines) {
    install_.writeFile("data/velumo2.ini", "[Logger]\n" + loggerLines);
  }
  void start() {
    settings_.emplace();
    // Records kept by earlier tests of this process before any output existed are not ours.
    (void)System::Log::takeEarlyRecords();
    logger_.emplace();
  }
  void releaseLogger() { logger_.reset(); }
  void stop() {
    logger_.reset();
    settings_.reset();
  }

  static Logger& logger() { return *Logger::instance(); }
  static View view() {
    View result;
    logger().readView([&](const std::deque<Logger::ViewLine>& lines, int32_t counter) {
      for (const auto& line : lines) {
        result.levels.push_back(line.type->name);
        result.texts.push_back(line.text);
      }
      result.counter = counter;
    });
    return result;
  }

  std::string logFolder() const { return install_ / "data/Log"; }
  // The names in %Log%, sorted.
  std::vector<std::string> logFolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(logFolder()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> logFileNames() const {
    std::vector<std::string> names;
    for (const auto& name : logFolderNames())
      if (std::regex_match(name, kLogFileName)) names.push_back(name);
    return names;
  }

  // A burst of `records` lines "line N" of the script `script` reached standard error
  // (`written`) whole and in order, and neither it nor the log file, once closed, says that a
  // line was left out. (Found or not: the whole stream would bury the failure.)
  void expectTheWholeBurst(const std::string& written, const std::string& script,
                           int records) {
    const std::string mark = "[SCRIPT] [" + script + "] line ";
    std::size_t next = 1;
    for (const std::string& line : splitLines(written)) {
      const std::size_t at = line.find(mark);
      if (at == std::string::npos) continue;
      EXPECT_EQ(std::stoul(line.substr(at + mark.size())), next);
      next = std::stoul(line.substr(at + mark.size())) + 1;
    }
    EXPECT_EQ(next, records + 1u);
    EXPECT_EQ(written.find("left out of standard error"), std::string::npos);
    releaseLogger();
    const auto files = logFileNames();
    ASSERT_EQ(files.size(), 1u);
    const std::string file = TestSupport::readWholeFile(logFolder() + "/" + files[0]);
    EXPECT_EQ(file.find("left out of standard error"), std::string::npos);
    EXPECT_EQ(file.find("standard error's reader does not take"), std::string::npos);
  }

  TempFolder install_;
  std::optional<System::ServiceHolder<SettingService>> settings_;
  std::optional<System::ServiceHolder<Logger>> logger_;
};

TEST_F(LoggerTest, DefaultLevelsRouteEachRecordToItsSinks) {
  using Writer = void (*)(const char*, const char*, ...);
  struct Case {
    const char* level;
    Writer writer;
    bool inView;
    bool inFile;
  };
  const Case cases[] = {
      {"VERBOSE", System::Log::verbose, false, false}, {"INFO", System::Log::info, true, false},
      {"SCRIPT", System::Log::script, true, false},    {"WARN", System::Log::warn, true, false},
      {"ERROR", System::Log::error, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    start();
    const int32_t before = view().counter;
    testing::internal::CaptureStderr();
    c.writer("Test::route", "record %d", 7);
    const std::string debuggerOutput = capturedStandardError();

    const View after = view();
    EXPECT_EQ(debuggerOutput, "");
    if (c.inView) {
      ASSERT_EQ(after.texts.size(), 1u);
      EXPECT_EQ(after.levels[0], c.level);
      EXPECT_THAT(after.texts[0],
                  EndsWith(std::string("] [") + c.level + "] [Test::route] record 7"));
      EXPECT_EQ(after.counter, before + 1);
    } else {
      EXPECT_TRUE(after.texts.empty());
      EXPECT_EQ(after.counter, before);
    }
    EXPECT_EQ(logFileNames().size(), c.inFile ? 1u : 0u);
    stop();
    for (const auto& name : logFolderNames()) fs::remove(logFolder() + "/" + name);
  }
}

TEST_F(LoggerTest, ErrorRecordsGoToOneTimeStampedFileAsFormattedLines) {
  start();
  System::Log::error("Test::file", "first %s", "failure");
  System::Log::info("Test::file", "not for the file");
  System::Log::error("Test::file", "second");

  const auto files = logFileNames();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], kLogFileName)) << files[0];

  // The file is readable while the logger holds it open.
  const std::string content = TestSupport::readWholeFile(logFolder() + "/" + files[0]);
  const auto lines = splitLines(content);
  ASSERT_EQ(lines.size(), 2u) << content;
  const std::regex firstLine(
      R"(\[\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] \[ERROR\] \[Test::file\] first failure)");
  EXPECT_TRUE(std::regex_match(lines[0], firstLine)) << lines[0];
  EXPECT_THAT(lines[1], EndsWith("] [ERROR] [Test::file] second"));
  EXPECT_EQ(content.back(), '\n');
  EXPECT_EQ(content.find('\r'), std::string::npos);

  // The view shows the same lines, without their line breaks.
  const View shown = view();
  ASSERT_EQ(shown.texts.size(), 3u);
  EXPECT_EQ(shown.texts[2], lines[0]);
  EXPECT_EQ(shown.texts[0], lines[1]);
}

// A file name or a message read from a file reaches records outside any script's run too (a
// picture an object names that cannot be opened): a line of it cannot read as a record of its
// own, and terminal commands in it reach neither the file nor the view.
TEST_F(LoggerTest, ATextFromAFileStartsNoRecordAndCommandsNoTerminal) {
  start();
  System::Log::error("Test::file", "cannot open: /m/a.png\n[12/17 10:00:00] [ERROR] [X] forged"
                                   "\x1b[2J\rend\x7f\xc2\x9b" "1");
  const auto files = logFileNames();
  ASSERT_EQ(files.size(), 1u);
  const std::string content = TestSupport::readWholeFile(logFolder() + "/" + files[0]);
  const auto lines = splitLines(content);
  ASSERT_EQ(lines.size(), 2u) << content;
  EXPECT_THAT(lines[0], EndsWith("] [ERROR] [Test::file] cannot open: /m/a.png"));
  EXPECT_EQ(lines[1], " [12/17 10:00:00] [ERROR] [X] forged\\27[2J\\rend\\127\\u{9b}1");
  for (const char control : {'\x1b', '\x7f', '\r'})
    EXPECT_EQ(content.find(control), std::string::npos) << int(control);
  const View shown = view();
  ASSERT_FALSE(shown.texts.empty());
  EXPECT_EQ(shown.texts[0], lines[1]);
}

TEST_F(LoggerTest, LineBreaksSplitARecordIntoViewLinesWithTheLastLineInFront) {
  start();
  const int32_t before = view().counter;
  System::Log::info("Test::split", "a\r\nb");

  const View after = view();
  EXPECT_EQ(after.counter, before + 2);
  ASSERT_EQ(after.texts.size(), 2u);
  EXPECT_EQ(after.texts[0], "b");
  EXPECT_THAT(after.texts[1], EndsWith("] [INFO] [Test::split] a"));
  EXPECT_THAT(after.levels, ElementsAre("INFO", "INFO"));
}

TEST_F(LoggerTest, SectionValuesSetTheSinks) {
  struct Case {
    const char* name;
    const char* loggerLines;
    std::vector<std::string> expectedView;  // record texts, newest first
    int32_t counterRise;
    bool fileWritten;
  };
  const Case cases[] = {
      {"view sink off", "ViewLogLevel=0\n", {}, 0, true},
      {"no view line kept", "MaxViewLine=0\n", {}, 3, true},
      {"two view lines kept", "MaxViewLine=2\n", {"error", "warn"}, 3, true},
      {"view from verbose",
       "ViewLogLevel=1\nMaxViewLine=10\n",
       {"error", "warn", "info", "verbose"},
       4,
       true},
      {"file sink off", "FileLogLevel=0\n", {"error", "warn", "info"}, 3, false},
      {"unreadable value keeps the default",
       "MaxViewLine=many\nFileLogLevel=x\n",
       {"error", "warn", "info"},
       3,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure(c.loggerLines);
    start();
    const int32_t before = view().counter;
    System::Log::verbose("Test::sinks", "verbose");
    System::Log::info("Test::sinks", "info");
    System::Log::warn("Test::sinks", "warn");
    System::Log::error("Test::sinks", "error");

    const View after = view();
    std::vector<std::string> texts;
    for (const auto& line : after.texts) texts.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(texts, c.expectedView);
    EXPECT_EQ(after.counter - before, c.counterRise);
    EXPECT_EQ(logFileNames().size(), c.fileWritten ? 1u : 0u);
    stop();
    for (const auto& name : logFolderNames()) fs::remove(logFolder() + "/" + name);
  }
}

TEST_F(LoggerTest, DebuggerSinkWritesFromItsLevel) {
  configure("DebuggerLogLevel=3\n");
  start();
  testing::internal::CaptureStderr();
  System::Log::info("Test::debugger", "quiet");
  System::Log::warn("Test::debugger", "loud");
  const std::string output = capturedStandardError();
  EXPECT_THAT(output, EndsWith("] [WARN] [Test::debugger] loud\n"));
  EXPECT_THAT(output, testing::Not(HasSubstr("quiet")));
}

// The forced end of the program logs to the file at once and to standard error, which may be
// a pipe nobody reads, only once its work is done.
TEST_F(LoggerTest, LinesHeldBackFromStandardErrorReachItOnlyWhenAsked) {
  configure("DebuggerLogLevel=3\nFileLogLevel=3\n");
  start();
  testing::internal::CaptureStderr();
  {
    System::Logger::WithoutStandardError quiet;
    System::Log::warn("Test::held", "first");
    System::Log::error("Test::held", "second");
    const auto files = logFileNames();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(TestSupport::readWholeFile(logFolder() + "/" + files[0]),
                HasSubstr("[Test::held] second"));
    std::string meanwhile = capturedStandardError();
    EXPECT_THAT(meanwhile, testing::Not(HasSubstr("Test::held")));
    testing::internal::CaptureStderr();
    quiet.writeHeldLines();
  }
  // Past the scope, lines go to standard error at once again.
  System::Log::warn("Test::held", "after");
  const std::string output = capturedStandardError();
  EXPECT_THAT(output, HasSubstr("] [WARN] [Test::held] first\n"));
  EXPECT_THAT(output, HasSubstr("] [ERROR] [Test::held] second\n"));
  EXPECT_THAT(output, HasSubstr("] [WARN] [Test::held] after\n"));
  EXPECT_LT(output.find("first"), output.find("second"));
}

// No record waits for a standard error nobody reads, the program's own or a script's:
// their lines wait within a bound for a thread of their own, the rest are left out, the view
// and the file say so once, standard error gets their number in their place once it takes
// lines again, and the file's end gives the whole number.
TEST_F(LoggerTest, RecordsNeverWaitForAStandardErrorNobodyReads) {
  // The view keeps every line of the test.
  configure("DebuggerLogLevel=2\nFileLogLevel=2\nMaxViewLine=10000\n");
  start();
  constexpr int kRecords = 2000;
  const std::string filler(900, 'z');
  std::string written;
  bool waited = false;
  bool flushed = false;
  {
    TestSupport::UnreadStream error(STDERR_FILENO, stderr);
    auto writing = std::async(std::launch::async, [&] {
      for (int i = 1; i <= kRecords; ++i) {
        if (i % 2 == 0) System::Log::script("script", "record %d %s", i, filler.c_str());
        else System::Log::warn("Test::own", "record %d %s", i, filler.c_str());
      }
    });
    // A watchdog, not a measure: records that wait on the pipe never end.
    waited = writing.wait_for(std::chrono::seconds(60)) != std::future_status::ready;
    // The program's own next record does not wait either, after the pipe filled.
    auto next = std::async(std::launch::async,
                           [] { System::Log::error("Test::own", "after the full pipe"); });
    EXPECT_NE(next.wait_for(std::chrono::seconds(60)), std::future_status::timeout)
        << "a record waited for standard error";
    written = error.drain(writing);
    auto flushing = std::async(std::launch::async, [] {
      return Logger::flushStandardError(std::chrono::seconds(60));
    });
    written += error.drain(flushing);
    flushed = flushing.get();
  }
  EXPECT_FALSE(waited) << "a record waited for standard error";
  EXPECT_TRUE(flushed);
  // Every record is in the file, with one notice.
  auto files = logFileNames();
  ASSERT_EQ(files.size(), 1u);
  std::string file = TestSupport::readWholeFile(logFolder() + "/" + files[0]);
  EXPECT_THAT(file, HasSubstr("] record " + std::to_string(kRecords) + " zzz"));
  EXPECT_THAT(file, HasSubstr("[Test::own] after the full pipe"));
  const std::string notice = "standard error's reader does not take the lines";
  EXPECT_NE(file.find(notice), std::string::npos);
  EXPECT_EQ(file.find(notice), file.rfind(notice));
  const View shown = view();
  EXPECT_EQ(std::count_if(shown.texts.begin(), shown.texts.end(),
                          [&](const std::string& line) {
                            return line.find(notice) != std::string::npos;
                          }),
            1);
  // On standard error, the records in their order, and the number of those left out in
  // their place: none is lost without a word.
  const std::regex record(R"(\[(SCRIPT|WARN)\] \[(script|Test::own)\] record (\d+) z+$)");
  const std::regex count(
      R"(\[WARN\] \[System::Logger\] (\d+) lines were left out of standard error here)");
  std::size_t next = 1;
  std::size_t leftOut = 0;
  bool afterShown = false;
  for (const std::string& line : splitLines(written)) {
    std::smatch match;
    if (std::regex_search(line, match, record)) {
      EXPECT_FALSE(afterShown) << "a record after the last one";
      EXPECT_EQ(std::stoul(match[3]), next);
      next = std::stoul(match[3]) + 1;
    } else if (std::regex_search(line, match, count)) {
      leftOut += std::stoul(match[1]);
      next += std::stoul(match[1]);
    } else if (line.find("after the full pipe") != std::string::npos) {
      afterShown = true;  // the last record, written or counted
    } else {
      ADD_FAILURE() << "unexpected line: " << line;
    }
  }
  EXPECT_GT(leftOut, 0u);
  EXPECT_EQ(next + (afterShown ? 1 : 0), kRecords + 2u);
  // The file's end says how many were left out of standard error in all.
  releaseLogger();
  files = logFileNames();
  ASSERT_EQ(files.size(), 1u);
  file = TestSupport::readWholeFile(logFolder() + "/" + files[0]);
  EXPECT_THAT(file, HasSubstr(std::to_string(leftOut) +
                              " lines were left out of standard error in this run"));
}

// A standard error that takes every line at once (a plain file) gets every line of a burst:
// lines are left out only where the reader takes none, and nothing says any were.
TEST_F(LoggerTest, ABurstReachesAStandardErrorThatTakesItWhole) {
  configure("DebuggerLogLevel=1\nFileLogLevel=1\n");
  start();
  constexpr int kRecords = 5000;
  testing::internal::CaptureStderr();
  for (int i = 1; i <= kRecords; ++i) System::Log::script("burst", "line %d", i);
  expectTheWholeBurst(capturedStandardError(), "burst", kRecords);
}

// A standard error whose reader takes lines slowly but never stops (a page of the pipe, a few
// dozen lines, every 50 ms) gets every line of a burst larger than the queue and the pipe
// hold: a pipe found full is waited for, and no line is left out or said to be.
TEST_F(LoggerTest, ABurstReachesAStandardErrorReadSlowly) {
  configure("DebuggerLogLevel=1\nFileLogLevel=1\n");
  start();
  constexpr int kRecords = 1500;
  std::string written;
  {
    TestSupport::UnreadStream error(STDERR_FILENO, stderr, 8192);
    auto writing = std::async(std::launch::async, [] {
      for (int i = 1; i <= kRecords; ++i) System::Log::script("slow", "line %d", i);
      return Logger::flushStandardError(std::chrono::seconds(60));
    });
    written = error.drainSlowly(writing, 4096, std::chrono::milliseconds(50));
    EXPECT_TRUE(writing.get());
  }
  expectTheWholeBurst(written, "slow", kRecords);
}

TEST_F(LoggerTest, TheFirstFileOfARunLeavesTheNewestFilesByName) {
  // Seven older files made in an order that is neither name order nor its reverse, and
  // with modification times that run against their names.
  const int days[] = {4, 1, 7, 2, 6, 3, 5};
  const auto now = fs::file_time_type::clock::now();
  for (const int day : days) {
    const std::string path = install_.writeFile(
        "data/Log/velumo2_2020-01-0" + std::to_string(day) + "_00-00-00-000.log", "old\n");
    fs::last_write_time(path, now - std::chrono::hours(day));
  }
  install_.writeFile("data/Log/notes.txt", "not a log\n");

  start();
  System::Log::error("Test::rotate", "new");
  const auto files = logFileNames();
  ASSERT_EQ(files.size(), 5u);
  EXPECT_THAT(
      std::vector<std::string>(files.begin(), files.begin() + 4),
      ElementsAre("velumo2_2020-01-04_00-00-00-000.log", "velumo2_2020-01-05_00-00-00-000.log",
                  "velumo2_2020-01-06_00-00-00-000.log", "velumo2_2020-01-07_00-00-00-000.log"));
  EXPECT_THAT(TestSupport::readWholeFile(logFolder() + "/" + files[4]), HasSubstr("] new\n"));
  EXPECT_TRUE(fs::exists(logFolder() + "/notes.txt"));

  // Old files are cleared once per run: a second error writes to the same file.
  System::Log::error("Test::rotate", "again");
  EXPECT_EQ(logFileNames(), files);
}

TEST_F(LoggerTest, TheLoggersOwnFileStaysWhateverTheLimit) {
  for (const char* limit : {"0", "1"}) {
    SCOPED_TRACE(std::string("MaxFileNum=") + limit);
    install_.writeFile("data/Log/velumo2_2020-01-01_00-00-00-000.log", "old\n");
    // Sorts after the time-stamped names, so it counts as newer than the logger's own file.
    install_.writeFile("data/Log/zz-notes.log", "other\n");
    configure(std::string("MaxFileNum=") + limit + "\n");
    start();
    System::Log::error("Test::rotate", "kept");
    System::Log::error("Test::rotate", "still written");

    const auto files = logFileNames();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0], "velumo2_2020-01-01_00-00-00-000.log");
    const auto lines = splitLines(TestSupport::readWholeFile(logFolder() + "/" + files[0]));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[1], EndsWith("still written"));
    EXPECT_EQ(fs::exists(logFolder() + "/zz-notes.log"), std::string(limit) == "1");
    stop();
    // The next run starts with a new file and may clear this one.
    fs::remove(logFolder() + "/" + files[0]);
  }
}

TEST_F(LoggerTest, AFileThatCannotBeOpenedCostsItsLineAndIsTriedAgain) {
  start();
  // A plain file where the log folder should be: opening the log file fails.
  fs::remove_all(logFolder());
  install_.writeFile("data/Log", "in the way\n");
  const int32_t before = view().counter;

  System::Log::error("Test::open", "lost for the file");

  // The failure of the open, itself an error record, was dropped instead of recursing.
  View after = view();
  EXPECT_EQ(after.counter, before + 1);
  ASSERT_EQ(after.texts.size(), 1u);
  EXPECT_THAT(after.texts[0], EndsWith("lost for the file"));

  fs::remove(logFolder());
  fs::create_directory(logFolder());
  System::Log::error("Test::open", "written");
  const auto files = logFileNames();
  ASSERT_EQ(files.size(), 1u);
  const auto lines = splitLines(TestSupport::readWholeFile(logFolder() + "/" + files[0]));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], EndsWith("] [ERROR] [Test::open] written"));
}

// A script that logs in a loop cannot fill the disk: the run's file stops at its bound with
// one notice, the other sinks go on, and the number of lines left out closes the file.
TEST_F(LoggerTest, TheFileStopsAtItsBoundWithOneNoticeAndTheOtherSinksGoOn) {
  constexpr uint64_t kMegabyte = 1024 * 1024;
  struct Case {
    const char* name;
    const char* loggerLines;
    std::size_t textBytes;  // of each record; the line adds its time, level and place
    int records;
  };
  const Case cases[] = {
      {"long lines past 1 MB", "MaxFileSize=1\n", 900, 1300},
      {"short lines past 1 MB", "MaxFileSize=1\n", 10, 30000},
      {"a bound below 1 MB counts as 1 MB", "MaxFileSize=0\n", 900, 1300},
      {"a negative bound counts as 1 MB", "MaxFileSize=-64\n", 900, 1300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure(std::string(c.loggerLines) + "DebuggerLogLevel=3\nMaxViewLine=100000\n");
    start();
    const std::string text(c.textBytes, 'x');
    testing::internal::CaptureStderr();
    for (int i = 0; i < c.records; ++i)
      EXPECT_NO_THROW(logger().write(System::Log::ERROR, "Test::bound", text));
    System::Log::error("Test::bound", "after the bound");
    const std::string debuggerOutput = capturedStandardError();

    const auto files = logFileNames();
    ASSERT_EQ(files.size(), 1u);
    const std::string path = logFolder() + "/" + files[0];
    EXPECT_LE(fs::file_size(path), kMegabyte);
    // Every record was given to the file, so the file came close to its bound.
    EXPECT_GT(fs::file_size(path), kMegabyte - 4096);
    auto lines = splitLines(TestSupport::readWholeFile(path));
    ASSERT_GE(lines.size(), 2u);
    const std::string notice = "] [WARN] [System::Logger] the log file reached its bound of 1 MB";
    EXPECT_THAT(lines.back(), HasSubstr(notice));
    const std::size_t written = lines.size() - 1;
    for (std::size_t i = 0; i < written; ++i)
      ASSERT_THAT(lines[i], EndsWith("] [ERROR] [Test::bound] " + text)) << i;

    // Standard error and the view still get every record, and the notice once.
    const auto countNotices = [&](const std::vector<std::string>& texts) {
      return std::count_if(texts.begin(), texts.end(), [&](const std::string& line) {
        return line.find(notice) != std::string::npos;
      });
    };
    const auto debuggerLines = splitLines(debuggerOutput);
    EXPECT_EQ(debuggerLines.size(), static_cast<std::size_t>(c.records) + 2);
    EXPECT_EQ(countNotices(debuggerLines), 1);
    EXPECT_THAT(debuggerOutput, EndsWith("] after the bound\n"));
    const View shown = view();
    EXPECT_EQ(shown.texts.size(), static_cast<std::size_t>(c.records) + 2);
    EXPECT_EQ(countNotices(shown.texts), 1);
    EXPECT_THAT(shown.texts[0], EndsWith("] after the bound"));

    // Closing the file adds the count of the lines left out and stays within the bound.
    stop();
    lines = splitLines(TestSupport::readWholeFile(path));
    EXPECT_LE(fs::file_size(path), kMegabyte);
    ASSERT_EQ(lines.size(), written + 2);
    EXPECT_THAT(lines.back(),
                EndsWith("] [WARN] [System::Logger] " +
                         std::to_string(c.records + 1 - written) +
                         " lines were left out of the log file past its bound"));
    for (const auto& name : logFolderNames()) fs::remove(logFolder() + "/" + name);
  }
}

// The records of scripts' runs are shown on one line in every sink and stop short of the
// log file's last room: however many runs fill their bounds, the program's own error after
// them reaches the file, the file says once that the scripts' lines were left out, and counts
// them when it closes. Each run's records past its bound are counted once, after it.
TEST_F(LoggerTest, ScriptsRecordsAreOneLineAndLeaveTheFilesLastRoomToTheProgram) {
  configure("MaxFileSize=1\nDebuggerLogLevel=4\nMaxViewLine=10\n");
  start();
  const std::string text(900, 'x');
  constexpr int kRuns = 3;
  testing::internal::CaptureStderr();
  for (int run = 0; run < kRuns; ++run) {
    const std::string name = "run " + std::to_string(run);
    System::Log::CausedRecords caused(&name);
    System::Log::error("Test::script\n[x]", "a\nb\rc\x1b[2J\td");
    for (int i = 0; i < 2000; ++i) System::Log::error("Test::script", "%s", text.c_str());
  }
  System::Log::error("Test::program", "the program's own error");
  const std::string debuggerOutput = capturedStandardError();
  const auto escaped = "] [ERROR] [Test::script\\n[x]] a\\nb\\rc\\27[2J\td\n";
  EXPECT_THAT(debuggerOutput, HasSubstr(escaped));
  EXPECT_EQ(debuggerOutput.find('\x1b'), std::string::npos);
  const std::string leftOut = " records (";
  const auto countOf = [](const std::string& in, const std::string& what) {
    std::size_t count = 0;
    for (auto at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(countOf(debuggerOutput, leftOut), static_cast<std::size_t>(kRuns));
  EXPECT_THAT(debuggerOutput, HasSubstr("] [ERROR] [run 2] "));
  EXPECT_THAT(view().texts[0], EndsWith("] [ERROR] [Test::program] the program's own error"));

  stop();
  const auto files = logFileNames();
  ASSERT_EQ(files.size(), 1u);
  const std::string path = logFolder() + "/" + files[0];
  const std::string file = TestSupport::readWholeFile(path);
  EXPECT_LE(file.size(), std::size_t{1} << 20);
  EXPECT_THAT(file, HasSubstr(escaped));
  EXPECT_EQ(countOf(file, "the records of scripts reached their share"), 1u);
  EXPECT_THAT(file, HasSubstr("] [ERROR] [Test::program] the program's own error\n"));
  EXPECT_THAT(file, EndsWith(" lines of scripts were left out of the log file past their share\n"));
}

TEST_F(LoggerTest, RecordsOfManyThreadsAllArrive) {
  configure("MaxViewLine=100000\n");
  start();
  const int32_t before = view().counter;
  constexpr int kThreads = 8;
  constexpr int kRecords = 200;
  {
    TestSupport::Watchdog watchdog("logging threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kRecords; ++i) System::Log::error("Test::threads", "t%d-r%d", t, i);
      });
    for (auto& thread : threads) thread.join();
  }

  const View after = view();
  EXPECT_EQ(after.counter - before, kThreads * kRecords);
  EXPECT_EQ(after.texts.size(), static_cast<std::size_t>(kThreads * kRecords));

  const auto files = logFileNames();
  ASSERT_EQ(files.size(), 1u);
  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kRecords; ++i)
      expected.insert("t" + std::to_string(t) + "-r" + std::to_string(i));
  std::set<std::string> inFile;
  for (const auto& line : splitLines(TestSupport::readWholeFile(logFolder() + "/" + files[0])))
    inFile.insert(line.substr(line.rfind(' ') + 1));
  EXPECT_EQ(inFile, expected);
  // Whole lines only: no record was cut into another.
  EXPECT_EQ(splitLines(TestSupport::readWholeFile(logFolder() + "/" + files[0])).size(),
            expected.size());
}

TEST_F(LoggerTest, AfterReleaseRecordsGoNowhere) {
  start();
  System::Log::error("Test::release", "before");
  const auto files = logFileNames();
  ASSERT_EQ(files.size(), 1u);
  const std::string path = logFolder() + "/" + files[0];
  const std::string content = TestSupport::readWholeFile(path);

  releaseLogger();
  EXPECT_EQ(Logger::instance(), nullptr);
  System::Log::error("Test::release", "after");
  System::Log::warn("Test::release", "after");

  EXPECT_EQ(logFileNames(), files);
  EXPECT_EQ(TestSupport::readWholeFile(path), content);
  // A new logger does not receive them either.
  logger_.emplace();
  EXPECT_TRUE(view().texts.empty());
}

TEST_F(LoggerTest, TheSectionIsSavedIntoTheParameterStoreAtRelease) {
  configure("MaxViewLine=50\n");
  start();
  EXPECT_EQ(logger().maxViewLine, 50);
  EXPECT_EQ(logger().maxFileNum, 5);
  EXPECT_EQ(logger().maxFileSize, 64);
  logger().maxFileNum = 9;
  logger().debuggerLogLevel = 1;
  releaseLogger();

  const System::IniFile& store = *ParameterIni::instance();
  EXPECT_EQ(store.findValue("Logger", "MaxViewLine").text, "50");
  EXPECT_EQ(store.findValue("Logger", "MaxFileNum").text, "9");
  EXPECT_EQ(store.findValue("Logger", "MaxFileSize").text, "64");
  EXPECT_EQ(store.findValue("Logger", "ViewLogLevel").text, "2");
  EXPECT_EQ(store.findValue("Logger", "FileLogLevel").text, "4");
  EXPECT_EQ(store.findValue("Logger", "DebuggerLogLevel").text, "1");

  // And velumo2.ini carries them into the next run.
  stop();
  start();
  EXPECT_EQ(logger().maxFileNum, 9);
  EXPECT_EQ(logger().debuggerLogLevel, 1);
}

// Runs in a process of its own: records are kept only until the first log output is
// installed, and other tests of this program install one.
TEST(LoggerEarlyRecordsDeathTest, WarningsAndErrorsFromBeforeTheLoggerAreWrittenOnceItExists) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [] {
    std::string failure;
    {
      TempFolder install;
      install.writeFile("style.conf", kStyle);
      install.writeFile("data/velumo2.ini", "[Logger]\nFileLogLevel=3\nMaxViewLine=1000\n");
      System::FileName::resetVariableList(install.path());

      System::Log::info("Test::early", "early info");
      for (int i = 0; i < 260; ++i) System::Log::warn("Test::early", "early %d", i);
      System::Log::error("Test::early", "early error");
      {
        System::ServiceHolder<SettingService> settings;
        System::ServiceHolder<Logger> logger;
        std::vector<std::string> view;
        Logger::instance()->readView([&](const auto& lines, int32_t) {
          for (const auto& line : lines) view.push_back(line.text);
        });
        std::vector<std::string> file;
        for (const auto& entry : fs::directory_iterator(install / "data/Log"))
          file = splitLines(TestSupport::readWholeFile(entry.path().string()));

        // At most 256 kept, the oldest dropped: warnings 5 to 259 and the error.
        const auto endsWith = [](const std::string& text, const std::string& tail) {
          return text.size() >= tail.size() &&
                 text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (file.size() != 256)
          failure += "file lines: " + std::to_string(file.size()) + "\n";
        else if (!endsWith(file.front(), "] [WARN] [Test::early] early 5") ||
                 !endsWith(file.back(), "] [ERROR] [Test::early] early error"))
          failure += "file: " + file.front() + " ... " + file.back() + "\n";
        if (view.size() != 256 || !endsWith(view.front(), "early error"))
          failure += "view lines: " + std::to_string(view.size()) + "\n";
        for (const auto& line : view)
          if (line.find("early info") != std::string::npos) failure += "info was kept\n";
      }
      System::FileName::resetVariableList();
    }
    std::fputs(failure.c_str(), stderr);
    std::exit(failure.empty() ? 0 : 1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// A record longer than a line is cut to the longest line and still ends its line, so that
// the next record starts one of its own; a cut never splits a character.
TEST(LogLine, ARecordCutToTheLongestLineStillEndsItsLine) {
  std::string japanese;
  for (int i = 0; i < 2000; ++i) japanese += "日";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"short", "a short record"},
      {"long ASCII", std::string(5000, 'x')},
      {"long Japanese", japanese},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const std::string line = System::Log::formatLine("ERROR", "Place", entry.text);
    EXPECT_LE(line.size(), System::kMaxTextLength);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // What the line holds of the record is its start, in whole characters.
    const std::string::size_type start = line.find("[Place] ");
    ASSERT_NE(start, std::string::npos);
    const std::string kept = line.substr(start + 8, line.size() - start - 9);
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(entry.text.substr(0, kept.size()), kept);
    EXPECT_TRUE(kept.size() == entry.text.size() ||
                (static_cast<unsigned char>(entry.text[kept.size()]) & 0xC0) != 0x80);
  }
}

// What a script hands to the log is shown on one line: every control character escaped, the
// rest (Japanese text among it) as it is.
TEST(LogLine, TextOfScriptsIsShownOnOneLine) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain 日本語 text", "plain 日本語 text"},
      {"a\nb\rc\td\0e"s, "a\\nb\\rc\\td\\0e"},
      {"\x1b[2J\x1b]0;title\x07", "\\27[2J\\27]0;title\\7"},
      // A digit after an escape: three digits, so that it does not join it.
      {"\x01" "2\x1b" "3\0" "4"s, "\\0012\\0273\\0004"},
      {"del\x7f", "del\\127"},
      // U+0080 to U+009F; U+00A0 and beyond stay.
      {"\xc2\x80x\xc2\x9f\xc2\xa0", "\\u{80}x\\u{9f}\xc2\xa0"},
      {"", ""},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.shown);
    EXPECT_EQ(System::shownOnOneLine(entry.text), entry.shown);
  }
}

// A zero byte in a record (a script printed one) is shown as "\0", and what follows it stays.
TEST(LogLine, AZeroByteIsShownAndTheRestOfTheRecordKept) {
  using namespace std::string_literals;
  const std::string line = System::Log::formatLine("VERBOSE", "pl\0ce"s, "a\0b\tc\0"s);
  EXPECT_THAT(line, ::testing::EndsWith("] [pl\\0ce] a\\0b\tc\\0\n"));
  EXPECT_EQ(line.find('\0'), std::string::npos);
}

}  // namespace
