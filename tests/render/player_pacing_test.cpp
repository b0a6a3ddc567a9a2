// How the preview player paces its requests against how long a frame takes to render: a
// renderer on the test's clock that takes a set time a frame. A renderer slower than the
// frame rate gets frames asked ahead, each one on time, in order, never twice; a renderer
// that keeps up gets every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <numeric>
#include <set>

#include "render/player_frame_source.h"
#include "render/player_test_support.h"
#include "render/render_service.h"
#include "render/render_video_worker.h"

namespace {

using TestSupport::FakeAudioSystem;
using TestSupport::FakeSound;
using TestSupport::PlayerWorld;

// Renders one frame after the other, each taking `secondsFor(frame)` of the test's clock
// from when it could begin (posted, the frame before it handed over). The picture is drawn
// by the real video worker when its time has come, so the player reads back a real frame.
class TimedRenderer : public Render::PlayerFrameSource {
 public:
  struct Log {
    std::vector<int> asked;
  };

  TimedRenderer(PlayerWorld& world, std::function<double(int)> secondsFor,
                std::shared_ptr<Log> log)
      : world_(world), secondsFor_(std::move(secondsFor)), log_(std::move(log)) {}

  void request(int frame, Rendered rendered) override {
    log_->asked.push_back(frame);
    jobs_.push_back({frame, std::move(rendered), world_.seconds()});
  }
  // The first job is the one being drawn: the renderer is never idle while one waits.
  void withdrawWaiting() override {
    if (jobs_.size() > 1) jobs_.erase(jobs_.begin() + 1, jobs_.end());
  }
  bool finish(std::chrono::milliseconds) override {
    jobs_.clear();
    return true;
  }
  std::size_t waitingCount() override { return jobs_.empty() ? 0 : jobs_.size() - 1; }
  double secondsPerFrame() override { return times_.typical(); }
  void forgetTimes() override { times_.clear(); }

  // Hands over every frame whose render is done by now.
  void handOverDone() {
    while (!jobs_.empty()) {
      Job& job = jobs_.front();
      const double seconds = secondsFor_(job.frame);
      const double done = std::max(job.posted, lastDone_) + seconds;
      if (done > world_.seconds()) return;
      Job finished = std::move(job);
      jobs_.pop_front();
      lastDone_ = done;
      times_.add(seconds);
      world_.world().video().requestRenderingFrame(
          5, finished.frame, [&finished](int frame, Media::RenderBuffer& buffer, Anchor::AnchorList*) {
            finished.rendered(frame, buffer);
          });
      world_.world().video().requestThread().waitAllTasks();
    }
  }

 private:
  struct Job {
    int frame;
    Rendered rendered;
    double posted;
  };
  PlayerWorld& world_;
  std::function<double(int)> secondsFor_;
  std::shared_ptr<Log> log_;
  std::deque<Job> jobs_;
  double lastDone_ = 0.0;
  Render::RenderTimes times_;
};

class PlayerPacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.emplace(std::make_unique<FakeAudioSystem>(sound_));
    world_->world().placeSolid(0, 0, kLastFrame);
  }
  void TearDown() override {
    player().setFrameSource(nullptr);
    world_.reset();
  }

  PlayerWorld& w() { return *world_; }
  Render::MoviePlayer& player() { return world_->player(); }

  // Plays the scene from its start on a renderer taking `secondsFor(frame)`, a tick every
  // 12 ms, until playback ends; false when it never ends.
  bool playOn(std::function<double(int)> secondsFor) {
    auto renderer = std::make_unique<TimedRenderer>(w(), std::move(secondsFor), log_);
    TimedRenderer& timed = *renderer;
    player().setFrameSource(std::move(renderer));
    player().play();
    for (int tick = 0; tick < 2000 && player().isPlaying(); ++tick) {
      w().advance(Render::MoviePlayer::kTimerIntervalMs / 1000.0);
      timed.handOverDone();
      // The sound asked for so far is made before the player looks: it is made on a thread
      // of the real clock, and one late on a loaded machine (or behind another test's work)
      // ran the voice dry on this clock, which restarted the sound and moved the picture's
      // start with it (3 frames shown of the 16 a slow renderer draws). The pacing of the
      // pictures is what is tested here.
      Render::RenderService::Get().audio().requestThread().waitAllTasks();
      player().onTimer();
    }
    return !player().isPlaying();
  }

  // How late each frame was shown, in seconds after its time.
  std::vector<double> lateness() {
    std::vector<double> late;
    for (const PlayerWorld::Shown& shown : w().shown)
      late.push_back(shown.clock - player().timeOfFrame(shown.frame));
    return late;
  }

  static constexpr int kLastFrame = 89;  // three seconds at 30 fps
  std::shared_ptr<FakeSound> sound_ = std::make_shared<FakeSound>();
  std::shared_ptr<TimedRenderer::Log> log_ = std::make_shared<TimedRenderer::Log>();
  std::optional<PlayerWorld> world_;
};

TEST_F(PlayerPacingTest, ARendererSlowerThanTheFramesGetsFramesAheadEachShownOnTime) {
  struct Case {
    double seconds;  // a frame's render; the frame period is 1/30 s
  };
  for (const Case c : {Case{0.05}, Case{0.08}, Case{0.15}}) {
    SCOPED_TRACE(c.seconds);
    w().shown.clear();
    log_->asked.clear();
    w().scene().cursorFrame = 0;
    ASSERT_TRUE(playOn([&c](int) { return c.seconds; }));

    // Asked forward, never twice: the movie is read on instead of from a key frame again.
    EXPECT_TRUE(std::is_sorted(log_->asked.begin(), log_->asked.end()));
    EXPECT_EQ(std::set<int>(log_->asked.begin(), log_->asked.end()).size(), log_->asked.size());
    // Shown in order, none early, none as late as half a frame.
    const std::vector<int> shown = w().shownFrames();
    EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<int>()) ==
                shown.end());
    const std::vector<double> late = lateness();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_GE(late[i], 0.0) << shown[i];
      EXPECT_LT(late[i], player().timeOfFrame(1) / 2) << shown[i];
    }
    // The renderer was kept busy: about as many frames as it can draw in three seconds.
    EXPECT_GE(static_cast<double>(shown.size()), 0.8 * 3.0 / c.seconds);
    EXPECT_EQ(w().scene().cursorFrame, kLastFrame);
  }
}

TEST_F(PlayerPacingTest, ARendererThatKeepsUpGetsEveryFrameOnTime) {
  ASSERT_TRUE(playOn([](int) { return 0.02; }));
  std::vector<int> every(kLastFrame + 1);
  std::iota(every.begin(), every.end(), 0);
  EXPECT_EQ(w().shownFrames(), every);
  EXPECT_EQ(log_->asked, every);
  const std::vector<double> late = lateness();
  ASSERT_EQ(late.size(), every.size());
  for (std::size_t i = 0; i < every.size(); ++i) {
    EXPECT_GE(late[i], 0.0) << i;
    EXPECT_LT(late[i], 0.013) << i;
  }
}

// The scene turns heavy halfway: the frames asked for while the renders kept up that would
// come late are withdrawn, and the rest go on ahead of time.
TEST_F(PlayerPacingTest, RendersThatTurnSlowWithdrawTheFramesThatWouldComeLate) {
  ASSERT_TRUE(playOn([](int frame) { return frame < 45 ? 0.01 : 0.12; }));
  const std::vector<int> shown = w().shownFrames();
  EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<int>()) ==
              shown.end());
  EXPECT_EQ(std::set<int>(log_->asked.begin(), log_->asked.end()).size(), log_->asked.size());
  // Every frame up to the change, then frames apart.
  ASSERT_GE(shown.size(), 46u);
  for (int frame = 0; frame <= 45; ++frame) EXPECT_EQ(shown[frame], frame);
  int late = 0;
  for (double seconds : lateness()) late += seconds >= player().timeOfFrame(1) / 2 ? 1 : 0;
  EXPECT_LE(late, 3);
  EXPECT_GE(shown.size(), 46u + 10u);
}

}  // namespace
