// obj.effect runs a registered video filter with the values a script names (or the rest of
// the object's own chain), seeing and setting the script's view; obj.getaudio hands the
// sound around the frame to the script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "../system/log_capture.h"
#include "builtin/filter/bloom_filter.h"
#include "builtin/filter/blur_filter.h"
#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/diffusion_filter.h"
#include "builtin/filter/drop_shadow_filter.h"
#include "builtin/filter/glow_filter.h"
#include "effect/effect_item_number.h"
#include "effect/effect_service.h"
#include "gpu/direct3d_service.h"
#include "gpu/resource_buffer.h"
#include "media/audio/audio_buffer.h"
#include "render/render_service.h"
#include "script/script_confinement.h"
#include "script_render_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TestSupport::bytesAt;
using TestSupport::ScriptRenderTest;

// A video filter whose picture is "幅" pixels wide and 1 high, and which moves the object
// 5 to the right.
class WidthFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "テスト幅";
  WidthFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<WidthFilter>(); }
  Effect::OwnedImage filterVideo(Effect::EffectContext& context, Effect::OwnedImage) override {
    context.outputView.x += 5.0f;
    const int w = static_cast<int>(width.getValue(context));
    return Effect::adoptBuffer(std::make_unique<Media::ResourceBuffer>(w, 1));
  }
  Effect::EffectItemNumber width{items, "幅", 2, 1, 100, 1};
};

// A video filter whose picture is "辺" pixels square: a filter that enlarges its picture.
class SquareFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "テスト正方形";
  SquareFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<SquareFilter>(); }
  Effect::OwnedImage filterVideo(Effect::EffectContext& context, Effect::OwnedImage) override {
    const int length = static_cast<int>(side.getValue(context));
    return Effect::adoptBuffer(std::make_unique<Media::ResourceBuffer>(length, length));
  }
  Effect::EffectItemNumber side{items, "辺", 2, 1, 16384, 1};
};

// A video filter that makes "枚" pictures of its own work of "辺" pixels square one after
// another, the last "残す" of them alive together, and gives the last.
class PiecesFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "テスト途中";
  PiecesFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<PiecesFilter>(); }
  Effect::OwnedImage filterVideo(Effect::EffectContext& context, Effect::OwnedImage) override {
    const int length = static_cast<int>(side.getValue(context));
    const auto alive = static_cast<std::size_t>(kept.getValue(context));
    std::deque<std::unique_ptr<Media::ResourceBuffer>> pieces;
    for (int i = 0; i < static_cast<int>(count.getValue(context)); ++i) {
      pieces.push_back(std::make_unique<Media::ResourceBuffer>(length, length));
      if (pieces.size() > alive) pieces.pop_front();
    }
    return Effect::adoptBuffer(std::move(pieces.back()));
  }
  Effect::EffectItemNumber side{items, "辺", 2, 1, 16384, 1};
  Effect::EffectItemNumber count{items, "枚", 1, 1, 100, 1};
  Effect::EffectItemNumber kept{items, "残す", 1, 1, 100, 1};
};

class AudioOnlyFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "テスト音";
  AudioOnlyFilter() : EffectBase(kName, Effect::EffectType::Filter, 2, 2) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<AudioOnlyFilter>();
  }
};

class EffectFunctionsTest : public ScriptRenderTest {
 protected:
  EffectFunctionsTest() {
    Effect::EffectService* registry = Effect::EffectService::instance();
    registry->registerEffect<WidthFilter>();
    registry->registerEffect<SquareFilter>();
    registry->registerEffect<PiecesFilter>();
    registry->registerEffect<Effect::GlowFilter>();
    registry->registerEffect<Effect::BloomFilter>();
    registry->registerEffect<Effect::DiffusionFilter>();
    registry->registerEffect<Effect::DropShadowFilter>();
    registry->registerEffect<AudioOnlyFilter>();
    registry->registerEffect<Effect::BokashiFilter>();
    registry->registerEffect<Effect::BlurFilter>();
  }
  TestSupport::LogCapture log;
};

TEST_P(EffectFunctionsTest, ANamedFilterTakesTheValuesAndTheViewOfTheScript) {
  struct Case {
    const char* call;
    const char* result;  // "w,ox" afterwards
  };
  const Case cases[] = {
      {"obj.effect('テスト幅', '幅', 7)", "7,5"},
      {"obj.effect('テスト幅', '幅', '9')", "9,5"},
      {"obj.effect('テスト幅', '幅')", "2,5"},
      {"obj.ox = 3 obj.effect('テスト幅')", "2,8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(printed(std::string("obj.load('plane', 4, 4) ") + c.call +
                      " mes(obj.w .. ',' .. obj.ox)"),
              c.result);
  }
  EXPECT_THAT(log.texts("SCRIPT"), IsEmpty());
}

// The pictures a filter makes for a script count against the script's memory bound, as the
// images it loads do: a project's code cannot have a picture larger than its bound made by a
// filter that enlarges (two steps of 8000 would make one of 16384 x 16384, 2 GB). The refusal
// comes before the picture is made, and is the run's memory error, as for an image it loads:
// the bound is met for the rest of the run, whatever the script catches.
TEST_P(EffectFunctionsTest, AFilterMakesNoPictureLargerThanTheScriptsMemoryBound) {
  TestSupport::SmallMemory bound(24, 48);
  const struct {
    bool fromProject;
    int side;
    const char* outcome;  // whether obj.effect returned, and the width afterwards; or the error
  } cases[] = {
      // 2000 x 2000 at 8 bytes a pixel is 32 MB: over the project's bound, within the other.
      {true, 2000, "failed: script memory limit exceeded (24 MB)"},
      {false, 2000, "true 2000"},
      {false, 3000, "failed: script memory limit exceeded (48 MB)"},
      {true, 16384, "failed: script memory limit exceeded (24 MB)"},
      {true, 1000, "true 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fromProject ? "project: " : "installed: ") +
                 std::to_string(c.side));
    EXPECT_EQ(TestSupport::outcomeOf([&] {
                auto instance = engine_->createEffectInstance(filter_, context_);
                instance->projectCode = c.fromProject;
                instance->executeEffect("obj.load('plane', 4, 4) local ok = pcall(obj.effect, "
                                        "'テスト正方形', '辺', " +
                                        std::to_string(c.side) +
                                        ") mes(tostring(ok) .. ' ' .. obj.w)");
                return instance->scriptText;
              }),
              c.outcome);
  }
}

// A filter's pictures of its own work that live at once count together against the run's
// memory bound, each with the others and with the images the run holds: each here fits the
// bound of 24 MB alone, not beside the others. One made after the last was let go counts
// alone. A picture of 1100 x 1100 takes 9,680,000 bytes, the object image of 1000 x 1000
// 8,000,000; the filters that light a picture or
// give it a shadow make one of the picture's size, then larger ones beside it.
TEST_P(EffectFunctionsTest, AFiltersPicturesThatLiveTogetherCountTogether) {
  TestSupport::SmallMemory bound(24, 48);
  const struct {
    const char* script;
    bool fits;
  } cases[] = {
      {"obj.load('plane', 4, 4) obj.effect('テスト途中', '辺', 1100, '枚', 2, '残す', 2)", true},
      {"obj.load('plane', 4, 4) obj.effect('テスト途中', '辺', 1100, '枚', 3, '残す', 3)", false},
      {"obj.load('plane', 4, 4) obj.effect('テスト途中', '辺', 1100, '枚', 40, '残す', 1)", true},
      // Beside the object image of 8 MB that the run holds.
      {"obj.load('plane', 1000, 1000) obj.effect('テスト途中', '辺', 1100, '枚', 2, '残す', 2)",
       false},
      {"obj.load('plane', 1000, 1000) obj.effect('テスト途中', '辺', 1100)", true},
      // Repeated, the pictures of one call let go before the next.
      {"for i = 1, 10 do obj.load('plane', 4, 4) "
       "obj.effect('テスト途中', '辺', 1100, '枚', 2, '残す', 2) end",
       true},
      {"obj.load('figure', '四角形', 0xffffff, 1000) "
       "obj.effect('グロー', '強さ', 100, '拡散', 190, 'ぼかし', 50)",
       false},
      {"obj.load('figure', '四角形', 0xffffff, 1000) "
       "obj.effect('発光', '強さ', 100, '拡散', 190, 'サイズ固定', 0)",
       false},
      {"obj.load('figure', '四角形', 0xffffff, 1000) "
       "obj.effect('拡散光', '強さ', 100, '拡散', 190, 'サイズ固定', 0)",
       false},
      {"obj.load('figure', '四角形', 0xffffff, 1000) "
       "obj.effect('ドロップシャドウ', '拡散', 100, 'X', 180, 'Y', 180)",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string outcome = TestSupport::outcomeOf([&] {
      auto instance = engine_->createEffectInstance(filter_, context_);
      instance->projectCode = true;
      instance->executeEffect(std::string("collectgarbage() ") + c.script + " mes('made')");
      return instance->scriptText;
    });
    if (c.fits)
      EXPECT_EQ(outcome, "made");
    else
      EXPECT_THAT(outcome, ::testing::HasSubstr(Plugin::kMemoryExceeded));
  }
}

// The filters that make several pictures still light and shadow a picture of the frame's
// size at their usual values within the bound of a project's code.
TEST_P(EffectFunctionsTest, OrdinaryLightsAndShadowsOfAFrameSizedPictureFitTheBound) {
  const char* calls[] = {
      "obj.effect('グロー')",
      "obj.effect('グロー', '強さ', 100, '拡散', 100, 'ぼかし', 10)",
      "obj.effect('発光')",
      "obj.effect('拡散光')",
      "obj.effect('拡散光', '拡散', 100)",
      "obj.effect('ドロップシャドウ')",
      "obj.effect('ドロップシャドウ', '拡散', 50, 'X', 100, 'Y', 100)",
      "obj.effect('グロー') obj.effect('ドロップシャドウ') obj.effect('拡散光')",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    EXPECT_EQ(TestSupport::outcomeOf([&] {
                auto instance = engine_->createEffectInstance(filter_, context_);
                instance->projectCode = true;
                instance->executeEffect(
                    std::string("collectgarbage() obj.load('plane', 1920, 1080, 0xffffff) ") +
                    call + " mes('made')");
                return instance->scriptText;
              }),
              "made");
  }
}

// A large blur takes the device seconds: a run whose time runs out in it ends with its time
// and the part under way, the rest left out, not after the blur. The widest box blur of a large
// picture, pass by pass; and one pass of a radial blur, which reads thousands of texels for
// each pixel (a single draw that kept the device busy for minutes), reached late in the run
// and cut into bands of rows. An installed script's: a project's code has such pictures
// refused by its memory bound.
TEST_P(EffectFunctionsTest, ALargeBlurPastTheTimeEndsWithTheRun) {
  using namespace std::chrono_literals;
  const struct {
    const char* code;
    std::chrono::seconds budget;
    std::chrono::seconds processorBound;  // the budget and the part under way
  } cases[] = {
      {"obj.load('figure', '四角形', 0xffffff, 4000) "
       "for i = 1, 100 do pcall(obj.effect, 'ぼかし', '範囲', 1e9) end",
       1s, 4s},
      {"obj.load('figure', '四角形', 0xffffff, 3000) "
       "local c = os.clock() while os.clock() - c < 0.5 do end "
       "obj.effect('放射ブラー', '範囲', 100, 'サイズ固定', 1)",
       2s, 5s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const TestSupport::RunBudgetOf budget(c.budget);
    const auto started = std::chrono::steady_clock::now();
    const auto worked = TestSupport::threadProcessorTime();
    const std::string outcome = TestSupport::outcomeOf([&] {
      auto instance = engine_->createEffectInstance(filter_, context_);
      instance->executeEffect(std::string(c.code) + " mes('made')");
      return instance->scriptText;
    });
    // What the run left queued is the device's work too.
    Media::Direct3DService::Get().finish();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    const auto processor = TestSupport::threadProcessorTime() - worked;
    EXPECT_THAT(outcome, ::testing::HasSubstr(Plugin::ScriptRunBudget::kExceeded));
    // The device's work is counted by this thread's processor time: the software rasteriser
    // of the tests (LP_NUM_THREADS=0) draws on the thread that hands the work over, and other
    // work on the machine does not count in it. The wall's bound is only one against a run
    // that goes on.
    EXPECT_LT(processor, c.processorBound)
        << std::chrono::duration<double>(processor).count() << " s";
    EXPECT_LT(elapsed, 20s) << std::chrono::duration<double>(elapsed).count() << " s";
  }
}

TEST_P(EffectFunctionsTest, AnUnknownParameterIsLoggedAndTheOthersStillCount) {
  EXPECT_EQ(printed("obj.load('plane', 4, 4) obj.effect('テスト幅', '高さ', 7, '幅', 4) "
                    "mes(obj.w)"),
            "4");
  EXPECT_THAT(log.texts("SCRIPT"),
              ElementsAre("invalid filter effect param. effect=テスト幅 param=高さ"));
}

// The names a script gives go into the log cut to a couple of hundred bytes.
TEST_P(EffectFunctionsTest, LoggedNamesAreCut) {
  EXPECT_EQ(printed("obj.load('plane', 4, 4) obj.effect(string.rep('x', 100000)) "
                    "obj.effect('テスト幅', string.rep('y', 100000), 7) mes('done')"),
            "done");
  EXPECT_THAT(log.texts("SCRIPT"),
              ElementsAre("invalid filter effect. effect=" + std::string(200, 'x'),
                          "invalid filter effect param. effect=テスト幅 param=" +
                              std::string(200, 'y')));
}

TEST_P(EffectFunctionsTest, OnlyVideoFiltersRunAndTheImageStays) {
  for (const char* name : {"テスト音", "テスト入力", "標準描画", "どこにもない"}) {
    SCOPED_TRACE(name);
    log.clear();
    EXPECT_EQ(printed(std::string("obj.load('plane', 4, 4) obj.effect('") + name +
                      "') mes(obj.w)"),
              "4");
    EXPECT_THAT(log.texts("SCRIPT"),
                ElementsAre(std::string("invalid filter effect. effect=") + name));
  }
  // Without an image nothing runs.
  log.clear();
  EXPECT_EQ(printed("obj.effect('どこにもない') mes(obj.w)"), "0");
  EXPECT_THAT(log.texts("SCRIPT"), IsEmpty());
}

TEST_P(EffectFunctionsTest, WithoutANameTheFiltersAfterTheScriptRunOnTheImage) {
  auto object = placeScript("obj.load('plane', 4, 4, 0xffffff) obj.effect() obj.draw(10)");
  auto recolour = std::make_shared<TestSupport::RecolourFilter>();
  object->effects.push_back(recolour);
  const auto frame = renderScene();
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytesAt(*frame, 41, 23), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_GE(recolour->calls, 1);
}

TEST_P(EffectFunctionsTest, TheScenesSoundComesAsSamplesWithTheRate) {
  EXPECT_EQ(printed("local n, rate, t = obj.getaudio(nil, 'audiobuffer', 'pcm', 100) "
                    "mes(n .. ',' .. rate .. ',' .. #t .. ',' .. t[1])"),
            "100,48000,100,0");
  EXPECT_EQ(printed("local t = {} local n, rate, x = obj.getaudio(t, 'audiobuffer', 'pcm', 10) "
                    "mes(n .. ',' .. #t .. ',' .. tostring(x))"),
            "10,10,nil");
  EXPECT_EQ(printed("local n = obj.getaudio(nil, 'audiobuffer', 'spectrum', 16) mes(n)"), "16");
  EXPECT_EQ(printed("mes(select('#', obj.getaudio(nil, 'audiobuffer', 'pcm', 0)))"), "0");
  // A file without sound gives nothing.
  EXPECT_EQ(printed("mes(select('#', obj.getaudio(nil, 'a.png', 'pcm')))"), "0");
  EXPECT_THAT(printed("local ok, e = pcall(obj.getaudio, 5, 'audiobuffer', 'pcm') mes(e)"),
              ::testing::HasSubstr("bad argument #1"));
}

TEST_P(EffectFunctionsTest, TheSamplesGoIntoTheScriptsTableRaw) {
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"local t = form({}) local n = obj.getaudio(t, 'audiobuffer', 'pcm', 10) "
       "mes(n .. ',' .. #t .. ',' .. rawget(t, 10))",
       "10,10,0"},
      // Entries beyond the samples stay as they were.
      {"local t = form({5, 6, 7}) obj.getaudio(t, 'audiobuffer', 'pcm', 2) "
       "mes(rawget(t, 1) .. ',' .. rawget(t, 2) .. ',' .. rawget(t, 3))",
       "0,0,7"},
      {"local t = form({}) local n = obj.getaudio(t, 'audiobuffer', 'spectrum', 4) "
       "mes(n .. ',' .. #t)",
       "4,4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TestSupport::expectTheSameInEveryTableForm(
        [&](const std::string& script) { return printed(script); }, c.script, c.expected);
  }
}

// A sound input whose samples need a script movement on the engine of the test's runs, as a
// track moved by a script does: the audio pass takes that engine's lock.
class ScriptMovedSound : public Effect::EffectBase {
 public:
  explicit ScriptMovedSound(Plugin::LuaBase& engine)
      : EffectBase("テスト台本音", Effect::EffectType::Input, Effect::MediaType::Audio,
                   Effect::TargetType::Audio),
        engine_(engine) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<ScriptMovedSound>(engine_);
  }
  Effect::OwnedAudio inputAudio(Effect::EffectContext& context) override {
    TestSupport::MovementFixture movement;
    try {
      movement.instance(engine_, context)->executeMovement("return 1");
      moved = true;
    } catch (const std::exception& failure) {
      const std::lock_guard lock(mutex_);
      failure_ = failure.what();
    }
    ended = true;
    return {};
  }
  std::string failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
  }
  std::atomic<bool> moved{false};
  std::atomic<bool> ended{false};

 private:
  Plugin::LuaBase& engine_;
  mutable std::mutex mutex_;
  std::string failure_;
};

// The run that asks for the scene's sound holds the engine's lock; the audio pass it waits
// for needs the same lock. The wait ends with the run's budget, the run fails with a script
// error, and the pass finishes once the engine is free.
TEST_P(EffectFunctionsTest, WaitingForTheScenesSoundEndsWithTheRunsBudget) {
  using namespace std::chrono_literals;
  auto sound = std::make_shared<ScriptMovedSound>(*engine_);
  world_.placeEffect(0, 0, 100, sound)->effects.push_back(std::make_shared<TestSupport::SilentAudioOutput>());
  std::string what;
  std::chrono::steady_clock::duration took{};
  {
    const TestSupport::RunBudgetOf budget(300ms);
    const auto start = std::chrono::steady_clock::now();
    what = TestSupport::whatOf([&] { run("obj.getaudio(nil, 'audiobuffer', 'pcm', 10)"); });
    took = std::chrono::steady_clock::now() - start;
  }
  EXPECT_THAT(what, ::testing::HasSubstr("not ready within the script's run time"));
  // The budget and a wide margin for a loaded machine; without the bound it never ends.
  EXPECT_LT(took, 300ms + 10s);
  Render::RenderService::Get().audio().requestThread().waitAllTasks();
  // The pass ran to its end. Its movement's own time runs while it waits for the engine: on a
  // busy machine it may end by that time rather than run, but never wait past it.
  EXPECT_TRUE(sound->ended);
  if (!sound->moved)
    EXPECT_THAT(sound->failure(), ::testing::HasSubstr(Plugin::ScriptRunBudget::kExceeded));
  EXPECT_EQ(printed("mes('next')"), "next");
}

// A sound input that writes records of its own each time the scene's sound is made (as an
// object whose file cannot be opened or whose audio script prints does).
class RecordingSound : public Effect::EffectBase {
 public:
  RecordingSound()
      : EffectBase("テスト記録音", Effect::EffectType::Input, Effect::MediaType::Audio,
                   Effect::TargetType::Audio) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<RecordingSound>();
  }
  Effect::OwnedAudio inputAudio(Effect::EffectContext&) override {
    for (int i = 0; i < kRecords; ++i)
      System::Log::write(System::Log::ERROR, "Test::RecordingSound",
                         "SOUND-RECORD " + std::string(900, 's'));
    ++passes;
    return {};
  }
  static constexpr int kRecords = 20;
  std::atomic<int> passes{0};
};

// The scene's sound a run asks for is made on the audio worker's threads, for the run: the
// records that work writes count against the run's one bound of records, however many
// times the run asks, and what was left out is said once.
TEST_P(EffectFunctionsTest, RecordsTheScenesSoundWritesForARunShareItsBound) {
  auto sound = std::make_shared<RecordingSound>();
  world_.placeEffect(0, 0, 100, sound)
      ->effects.push_back(std::make_shared<TestSupport::SilentAudioOutput>());
  log.clear();
  printed("for i = 1, 100 do obj.getaudio(nil, 'audiobuffer', 'pcm', 1) end mes('done')");
  Render::RenderService::Get().audio().requestThread().waitAllTasks();
  // Each pass writes 20 records of about a kilobyte: a hundred of them are twice the bound.
  ASSERT_GE(sound->passes.load() * RecordingSound::kRecords * 900,
            static_cast<int>(Plugin::ScriptRunBudget::kMostDebugPrinted));
  std::size_t bytes = 0;
  std::size_t notices = 0;
  for (const auto& record : log.records()) {
    if (record.text.find("SOUND-RECORD") != std::string::npos)
      bytes += record.place.size() + record.text.size() + System::Log::CausedRecords::kLineFrame;
    if (record.text.find("were left out of the log past its bound") != std::string::npos)
      ++notices;
  }
  EXPECT_LE(bytes, Plugin::ScriptRunBudget::kMostDebugPrinted);
  EXPECT_GT(bytes, Plugin::ScriptRunBudget::kMostDebugPrinted / 2);
  EXPECT_EQ(notices, 1u);
}

INSTANTIATE_TEST_SUITE_P(Engines, EffectFunctionsTest, ::testing::Values("lua", "luajit"),
                         TestSupport::engineName);

}  // namespace
