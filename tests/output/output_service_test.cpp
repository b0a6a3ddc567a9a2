// The export run: registration, start, the save on the export worker, the end on the UI
// thread with its log line and notice, failures, the abort question and the progress.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "fake_export_source.h"
#include "output/export_ui.h"
#include "output/output_service.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/log_capture.h"
#include "system/service_holder.h"
#include "system/temp_folder.h"
#include "system/file.h"
#include <filesystem>

namespace {

using namespace std::chrono_literals;

enum class Outcome { Complete, Throw, ReturnFalse, WaitForAbort, TargetFails };

class ScriptedFile final : public Plugin::OutputFile {
 public:
  ScriptedFile(std::string path, bool notify, Outcome outcome, Plugin::ExportCaches& caches)
      : ScriptedFile(std::move(path), notify, outcome, caches,
                     std::make_shared<OutputTest::FakeExportSource>(OutputTest::smallScene(10))) {}

  bool save() override {
    progress().position = 50;
    progress().total = 200;
    saving = true;
    switch (outcome_) {
      case Outcome::Complete:
        return getVideoFrame(0, Plugin::kFrameBgr24, true) != nullptr;
      case Outcome::Throw:
        throw std::runtime_error("disk full");
      case Outcome::ReturnFalse:
        // As a still-picture writer does when its frame could not be made.
        return getVideoFrame(0, Plugin::kFrameBgr24, true) != nullptr;
      case Outcome::WaitForAbort:
        while (!isAborted()) std::this_thread::sleep_for(1ms);
        return true;
      case Outcome::TargetFails:
        // As the built-in writers fail when their file cannot be made (EACCES).
        throw System::PathFailure(System::kFileNotWritten, path(), System::hresultFromWin32(5));
    }
    return true;
  }

  std::atomic<bool> saving{false};

 private:
  ScriptedFile(std::string path, bool notify, Outcome outcome, Plugin::ExportCaches& caches,
               std::shared_ptr<OutputTest::FakeExportSource> source)
      : OutputFile(std::move(path), notify, OutputTest::smallScene(10), source, caches),
        outcome_(outcome) {
    // The writer that says it failed does so after its frame failed.
    if (outcome == Outcome::ReturnFalse) source->failVideo.insert(0);
  }

  Outcome outcome_;
};

class ScriptedWriter final : public Plugin::OutputPlugin {
 public:
  ScriptedWriter(std::string name, bool notify, Outcome outcome)
      : OutputPlugin(std::move(name), {{"Test (*.tst)", "*.tst"}}, {}, Plugin::kWriterVideo),
        notify_(notify),
        outcome_(outcome) {}

  std::shared_ptr<Plugin::OutputFile> openFile() override {
    const std::string path = chooseSavePath();
    if (path.empty()) return nullptr;
    auto file = std::make_shared<ScriptedFile>(
        path, notify_, outcome_, Plugin::OutputService::instance()->caches());
    lastFile = file;
    return file;
  }

  std::shared_ptr<ScriptedFile> lastFile;

 private:
  bool notify_;
  Outcome outcome_;
};

class OutputServiceRecordingUi final : public Plugin::ExportUi {
 public:
  std::string chooseSavePath(const std::string& title, const System::Filter&,
                             Plugin::OutputPlugin*) override {
    titles.push_back(title);
    return savePath;
  }
  void setStatus(const std::string& text, const std::string& detail, float) override {
    statuses.push_back(text + "|" + detail);
  }
  void enableMenus(bool enable) override { menus.push_back(enable); }
  bool confirm(const std::string& text, const std::string& caption) override {
    questions.push_back(text);
    // What the user does while the question is open, once.
    if (const std::function<void()> during = std::exchange(whileAsked, {})) during();
    return answer;
  }
  void closeWindow() override { ++closes; }
  void showNotice(const std::string& title, const std::string& text) override {
    notices.push_back(title + "|" + text);
  }

  std::string savePath = "/tmp/export.tst";
  bool answer = true;
  std::function<void()> whileAsked;
  int closes = 0;
  std::vector<std::string> titles, statuses, questions, notices;
  std::vector<bool> menus;
};

class OutputServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { Plugin::setExportUi(&ui_); }
  void TearDown() override { Plugin::setExportUi(nullptr); }

  // The writers: 0 completes with a notice, 1 completes without, 2 throws, 3 returns
  // false, 4 runs until it is aborted.
  Plugin::OutputService& service() {
    if (!service_) {
      Plugin::OutputService::PluginList writers = {
          std::make_shared<ScriptedWriter>("notify", true, Outcome::Complete),
          std::make_shared<ScriptedWriter>("quiet", false, Outcome::Complete),
          std::make_shared<ScriptedWriter>("throws", true, Outcome::Throw),
          std::make_shared<ScriptedWriter>("false", true, Outcome::ReturnFalse),
          std::make_shared<ScriptedWriter>("abortable", true, Outcome::WaitForAbort)};
      service_.emplace(std::move(writers));
      Plugin::OutputService::instance()->setEndListener([this](bool completed) {
        ended_ = true;
        completed_ = completed;
      });
    }
    return *Plugin::OutputService::instance();
  }

  ScriptedWriter& writer(int index) {
    return static_cast<ScriptedWriter&>(*service().plugins()[static_cast<std::size_t>(index)]);
  }

  // Runs the UI thread's commands until the export has ended.
  void runUntilEnded() {
    Event::EventService& events = *Event::EventService::instance();
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (!ended_ && std::chrono::steady_clock::now() < limit) {
      pollfd watch{events.commandDescriptor(), POLLIN, 0};
      ::poll(&watch, 1, 10);
      try {
        events.processEventCommands();
      } catch (const std::exception&) {
        // A rethrown worker exception would leave the loop; none is expected here.
      }
    }
    ASSERT_TRUE(ended_) << "the export never ended";
  }

  std::vector<std::string> infoTexts() const { return log_.texts("INFO"); }

  TestSupport::LogCapture log_;
  OutputServiceRecordingUi ui_;
  System::ServiceHolder<Event::EventService> events_;
  std::optional<System::ServiceHolder<Plugin::OutputService>> service_;
  bool ended_ = false;
  bool completed_ = false;
};

}  // namespace

namespace {

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(OutputServiceTest, WritersRegisterInOrderWithTheirSections) {
  Plugin::OutputService& run = service();
  ASSERT_EQ(run.plugins().size(), 5u);
  EXPECT_EQ(run.plugins()[0]->sectionName(), "Output.notify");
  EXPECT_EQ(run.plugins()[4]->order(), 4);
  EXPECT_TRUE(contains(infoTexts(), "register output plugin [abortable]"));
}

TEST_F(OutputServiceTest, AFailingRegistrationIsLeftOutAndTheOthersGoOn) {
  Plugin::OutputService& run = service();
  run.registerPlugin("Test::Broken", []() -> std::shared_ptr<Plugin::OutputPlugin> {
    throw std::runtime_error("no table");
  });
  run.registerPlugin(std::make_shared<ScriptedWriter>("after", true, Outcome::Complete));
  ASSERT_EQ(run.plugins().size(), 6u);
  EXPECT_EQ(run.plugins()[5]->name(), "after");
  EXPECT_EQ(run.plugins()[5]->order(), 5) << "the failed one takes no index";
  bool reported = false;
  for (const auto& record : log_.records())
    reported |= record.text.find("failed to register output plugin. [Test::Broken]\n\nno table") !=
                std::string::npos;
  EXPECT_TRUE(reported);
}

TEST_F(OutputServiceTest, EndingsByOutcome) {
  struct Case {
    int writer;
    const char* logText;
    bool notice;
    bool completed;
  };
  const Case cases[] = {
      {0, "export file complete", true, true},
      {1, "export file complete", false, true},  // stills show no balloon
      // an exception is never "complete", nor is a writer that says it failed
      {2, "export file failed : nothing was written to /tmp/export.tst", false, false},
      {3, "export file failed : nothing was written to /tmp/export.tst", false, false},
  };
  for (const Case& c : cases) {
    ended_ = false;
    ui_.notices.clear();
    ui_.menus.clear();
    log_.clear();
    service().outputFile(c.writer);
    EXPECT_TRUE(service().isRunning());
    runUntilEnded();
    EXPECT_FALSE(service().isRunning());
    const auto texts = infoTexts();
    EXPECT_TRUE(contains(texts, "export file start : /tmp/export.tst")) << c.writer;
    EXPECT_TRUE(contains(texts, c.logText)) << c.writer;
    EXPECT_EQ(ui_.notices.size(), c.notice ? 1u : 0u) << c.writer;
    if (c.notice) {
      EXPECT_EQ(ui_.notices[0], "Velumo Kivrun2|ファイル出力が完了しました");
    }
    EXPECT_EQ(completed_, c.completed) << c.writer;
    EXPECT_EQ(ui_.menus, (std::vector<bool>{false, true})) << c.writer;
    ASSERT_FALSE(ui_.statuses.empty());
    EXPECT_EQ(ui_.statuses.back(), "|") << "the footer is cleared at the end";
  }
  // The failures reached the user in boxes; the writer that only said it failed with the
  // reason its frame failed.
  bool shown = false;
  bool why = false;
  for (const auto& record : log_.records()) {
    shown |= record.text.find("output file failed.") != std::string::npos;
    why |= record.text.find("output file failed.\nvideo frame failed") != std::string::npos;
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(why);
}

// A target that cannot be written is told in words, with the path and why, in the
// program's own box: no exception box, no call name first.
TEST_F(OutputServiceTest, ATargetThatCannotBeWrittenIsToldInWords) {
  service().registerPlugin(std::make_shared<ScriptedWriter>("target", true, Outcome::TargetFails));
  service().outputFile(5);
  runUntilEnded();
  EXPECT_FALSE(completed_);
  bool inWords = false;
  for (const auto& record : log_.records()) {
    inWords |= record.text == "show error dialog.\nファイルを書き込めませんでした。\n"
                              "/tmp/export.tst\nアクセスが拒否されました";
    EXPECT_EQ(record.text.find("show exception dialog."), std::string::npos) << record.text;
  }
  EXPECT_TRUE(inWords);
}

TEST_F(OutputServiceTest, AbortAsksOnceAndEndsAsCancel) {
  service().outputFile(4);
  ScriptedFile& file = *writer(4).lastFile;
  while (!file.saving) std::this_thread::sleep_for(1ms);
  service().updateProgress();
  EXPECT_EQ(ui_.statuses.back(), "ファイル出力中|25.00% (50/200)");

  ui_.answer = false;
  service().confirmAbort();
  EXPECT_FALSE(file.isAborted()) << "Cancel goes on";
  ui_.answer = true;
  service().confirmAbort();
  EXPECT_TRUE(file.isAborted());
  service().confirmAbort();  // after OK nothing is asked again
  EXPECT_EQ(ui_.questions.size(), 2u);
  EXPECT_EQ(ui_.questions[0], "ファイル出力を中断しますか？");
  runUntilEnded();
  EXPECT_TRUE(contains(infoTexts(), "export file cancel : stopped by the user, the frames "
                                    "written so far are kept in /tmp/export.tst"));
  EXPECT_TRUE(ui_.notices.empty());
  EXPECT_FALSE(completed_);
}

// The window's close while the stop's question is open waits for the answer: a stop closes
// the window once the export has ended; "go on" makes the close again at once, and that close
// asks its own question. Either way the open question is not asked a second time over itself.
TEST_F(OutputServiceTest, ACloseWhileTheStopIsAskedWaitsForTheAnswer) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stop" : "go on");
    ended_ = false;
    ui_.questions.clear();
    ui_.closes = 0;
    service().outputFile(4);
    const std::shared_ptr<ScriptedFile> file = writer(4).lastFile;
    while (!file->saving) std::this_thread::sleep_for(1ms);

    ui_.answer = stop;
    ui_.whileAsked = [this] {
      service().closeRequested();
      service().closeRequested();  // the user closes twice: one close is kept
    };
    service().confirmAbort();
    EXPECT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(file->isAborted(), stop);
    if (stop) {
      EXPECT_EQ(ui_.closes, 0) << "the window closed before the export ended";
    } else {
      EXPECT_EQ(ui_.closes, 1);
      // The close made again asks its own question; its stop ends the export.
      ui_.answer = true;
      service().closeRequested();
      EXPECT_EQ(ui_.questions.size(), 2u);
      EXPECT_TRUE(file->isAborted());
    }
    runUntilEnded();
    EXPECT_EQ(ui_.closes, 1);
    EXPECT_FALSE(service().isRunning());
  }
}

// The program's end stops a running export without asking: the export is dropped (the
// user never said to keep its frames) and its end is logged with the reason, although the
// end notice never reaches the ended loop.
TEST_F(OutputServiceTest, TheProgramsEndDropsARunningExportAndLogsTheCancel) {
  service().outputFile(4);
  const std::shared_ptr<ScriptedFile> file = writer(4).lastFile;
  while (!file->saving) std::this_thread::sleep_for(1ms);
  service().stop();
  EXPECT_TRUE(file->dropsWritten());
  EXPECT_FALSE(service().isRunning());
  EXPECT_TRUE(contains(infoTexts(), "export file cancel : the program is ending, nothing was "
                                    "written to /tmp/export.tst"));
  EXPECT_TRUE(ended_);
  EXPECT_FALSE(completed_);
  EXPECT_TRUE(ui_.questions.empty()) << "nobody is asked";
}

TEST_F(OutputServiceTest, NothingStartsWhileAnExportRunsOrWhenTheDialogIsCancelled) {
  service().outputFile(4);
  auto running = service().currentOutputFile();
  service().outputFile(0);
  EXPECT_EQ(ui_.titles.size(), 1u) << "no second dialog";
  EXPECT_EQ(service().currentOutputFile(), running);
  running->setAbort(Plugin::OutputFile::Abort::KeepWritten);
  runUntilEnded();

  log_.clear();
  ui_.savePath.clear();
  service().outputFile(0);
  EXPECT_FALSE(service().isRunning());
  EXPECT_TRUE(infoTexts().empty()) << "a cancelled dialog logs nothing";
}

TEST_F(OutputServiceTest, AnIndexOutsideTheListIsRefused) {
  for (int index : {-1, 5}) {
    try {
      service().outputFile(index);
      FAIL() << index;
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find("not found output plugin."), std::string::npos);
    }
  }
}

}  // namespace

namespace {

TEST(OutputServiceFolderTest, BuiltInWritersFirstThenThePluginFolder) {
  TestSupport::LogCapture log;
  TestSupport::TempFolder install("velumo-output-folder");
  install.makeFolder("data/Plugin");
  std::filesystem::create_symlink(VELUMO_FAKE_OUTPUT_PLUGIN, install / "data/Plugin/fake.vlo2");
  install.writeFile("data/Plugin/broken.vlo2", "not a shared object");
  System::FileName::resetVariableList(install.path());
  {
    Plugin::OutputService service;
    std::vector<std::string> names;
    for (const auto& plugin : service.plugins()) names.push_back(plugin->name());
    EXPECT_EQ(names, (std::vector<std::string>{"AVIファイル出力", "PNGファイル出力",
                                               "JPEGファイル出力", "Fake Writer"}));
    EXPECT_EQ(service.plugins()[3]->order(), 3);
  }
  bool reported = false;
  for (const auto& record : log.records())
    reported |= record.text.find("failed to register output plugin. "
                                 "[Plugin::ExternalOutputPlugin]") != std::string::npos;
  EXPECT_TRUE(reported) << "the broken library is reported and skipped";
  System::FileName::resetVariableList();
}

}  // namespace
