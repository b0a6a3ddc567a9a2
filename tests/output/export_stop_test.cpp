// The user's stop of an export drawn by the render engine: the frames in flight are given up,
// so the writer ends its file with the frames written at once, even while the frame in
// progress holds its thread in a drawing nothing can interrupt; the export itself ends (its
// menus back, a new export possible) once that drawing is done, off the UI thread.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "../system/log_capture.h"
#include "../system/thread_test_support.h"
#include "avi_save_fixture.h"
#include "media/avi/avi_file_reader.h"
#include "media/input/input_file.h"
#include "output/export_ui.h"
#include "output/output_service.h"
#include "render/render_test_support.h"
#include "system/hand_over.h"
#include "system/event_service.h"
#include "system/service_holder.h"
#include "system/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// An input that notes every frame it is drawn for and, from frame `heldFrom` on, holds its
// drawing (on the object thread, where nothing gives it up) until the test lets it go.
class HeldInput : public TestSupport::SolidInput {
 public:
  explicit HeldInput(int heldFrom) : heldFrom_(heldFrom) {}

  Effect::OwnedImage inputVideo(Effect::EffectContext& context) override {
    {
      std::lock_guard lock(mutex_);
      frames_.insert(context.frame);
    }
    if (context.frame >= heldFrom_) {
      System::handOver();
      inside_ = true;
      letGo_.wait();
      inside_ = false;
    }
    return SolidInput::inputVideo(context);
  }

  std::set<int> frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  bool inside() const { return inside_; }
  void letGo() { letGo_.open(); }

 private:
  const int heldFrom_;
  std::mutex mutex_;
  std::set<int> frames_;
  std::atomic<bool> inside_{false};
  TestSupport::Gate letGo_;
};

class StopUi final : public Plugin::ExportUi {
 public:
  void setStatus(const std::string& text, const std::string&, float) override {
    std::lock_guard lock(mutex);
    status = text;
  }
  void enableMenus(bool enable) override { menusEnabled = enable; }
  bool confirm(const std::string&, const std::string&) override {
    ++questions;
    return true;
  }
  void closeWindow() override { ++closes; }

  std::mutex mutex;
  std::string status;
  bool menusEnabled = true;
  int questions = 0;
  int closes = 0;
};

// The frame count the program's own AVI reader finds; -1 when it cannot open the file.
int framesOurReaderFinds(const std::string& path) {
  if (!std::filesystem::exists(path)) return -1;
  Plugin::AviFileReader reader;
  const auto file = reader.openFile(path);
  if (!file) return -1;
  const int count = file->description().frameCount;
  for (int frame = 0; frame < count; ++frame)
    if (!file->readVideo(frame)) return -1;
  return count;
}

class ExportStopTest : public ::testing::Test {
 protected:
  ExportStopTest() {
    world_.scene().width = 64;
    world_.scene().height = 48;
    world_.placeSolid(0, 0, 9, held_);
    Plugin::setExportUi(&ui_);
  }
  ~ExportStopTest() override {
    held_->letGo();  // a failed assertion leaves no drawing held for the world's end
    Plugin::setExportUi(nullptr);
  }

  // Runs the UI thread's commands until the export has ended or `limit` passed.
  bool runUntilEnded(std::chrono::milliseconds limit) {
    Event::EventService& events = *Event::EventService::instance();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ended_ && std::chrono::steady_clock::now() < end) {
      pollfd watch{events.commandDescriptor(), POLLIN, 0};
      ::poll(&watch, 1, 10);
      events.processEventCommands();
    }
    return ended_;
  }

  TestSupport::LogCapture log_;
  TestSupport::RenderWorld world_;
  System::ServiceHolder<Event::EventService> events_;
  TestSupport::TempFolder folder_{"velumo-export-stop"};
  std::shared_ptr<HeldInput> held_ = std::make_shared<HeldInput>(2);
  StopUi ui_;
  bool ended_ = false;
};

// Frame 2's drawing is held when the user confirms the stop: the file at the target is the
// whole AVI of frames 0 and 1 while that drawing still runs; the frames asked ahead of it
// are never drawn; the export goes on running (its menus grey, so no second export starts
// onto its thread) and the footer says it is stopping, until the held drawing ends and the
// export ends as the user's stop; a close asked meanwhile closes the window then.
TEST_F(ExportStopTest, TheFileIsWholeWhileTheFrameInProgressIsStillHeld) {
  System::ServiceHolder<Plugin::OutputService> service{Plugin::OutputService::PluginList{}};
  Plugin::OutputService& run = *Plugin::OutputService::instance();
  run.setEndListener([this](bool) { ended_ = true; });
  Plugin::AviFileSave avi;
  const std::string target = folder_ / "stopped.avi";
  auto file = std::make_shared<Plugin::AviFileSaveFile>(target, avi, Plugin::currentExportScene(),
                                                        Plugin::makeRenderExportSource(),
                                                        run.caches());
  run.startOutputFile(file);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return held_->inside(); }))
      << "frame 2 was never drawn";
  ASSERT_TRUE(TestSupport::waitUntil([&] { return file->progress().position.load() == 2; }));

  run.confirmAbort();
  EXPECT_TRUE(file->isAborted());
  // The window's close while the stop ends asks nothing; the window closes at the end.
  run.closeRequested();
  EXPECT_EQ(ui_.questions, 1);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return framesOurReaderFinds(target) == 2; }))
      << "the stopped file never became whole";
  EXPECT_TRUE(held_->inside()) << "the frame in progress still runs";

  // Until the held drawing is done, the export runs on: nothing else starts on its thread.
  EXPECT_FALSE(runUntilEnded(50ms));
  EXPECT_TRUE(run.isRunning());
  EXPECT_FALSE(ui_.menusEnabled);
  EXPECT_EQ(ui_.closes, 0);
  {
    std::lock_guard lock(ui_.mutex);
    EXPECT_EQ(ui_.status, "ファイル出力を中断しています");
  }

  held_->letGo();
  ASSERT_TRUE(runUntilEnded(30s)) << "the export never ended";
  EXPECT_TRUE(ui_.menusEnabled);
  EXPECT_EQ(ui_.closes, 1);
  EXPECT_EQ(framesOurReaderFinds(target), 2);
  // Frames 3 to 5 were asked for ahead of frame 2, and given up before they began.
  EXPECT_EQ(held_->frames(), (std::set<int>{0, 1, 2}));
  const auto infos = log_.texts("INFO");
  EXPECT_NE(std::find(infos.begin(), infos.end(),
                      "export file cancel : stopped by the user, the frames written so far "
                      "are kept in " + target),
            infos.end());
  EXPECT_EQ(log_.texts("ERROR"), std::vector<std::string>{});
}

}  // namespace
