/*
 * Checks how a media input turns object frames into media seconds, and how it reacts to edits. The
 * effect under test reaches the outside through two global access pointers: one fake answers what
 * a media file contains, the other supplies object frames and records the resizes, history records
 * and tooltips asked of it. A fixture installs both before a test and removes them afterwards.
 * Playback tests build a context for a frame and read positions; edit tests send an event and then
 * compare the position item, the return value and the host's records. With both timings at 30
 * frames per second, 30 frames make one second throughout.
 */
#include "effect/media_input_effect_base.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/builtin_movements.h"
#include "effect/edit_access.h"
#include "effect/effect_base.h"
#include "effect/effect_event_param.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_number.h"
#include "effect/media_info_text.h"
#include "effect/media_access.h"
#include "effect/movement_registry.h"
#include "effect_test_support.h"

namespace {

using Effect::EffectEventParam;
using Effect::InputMovieEffect;
using TestSupport::FakeObject;

// A media input as the built-in movie input makes one: position, speed, file and loop.
class TestMovieInput : public Effect::EffectBase, public InputMovieEffect {
 public:
  // Bases are constructed before members, so position, speed, file and loop do not exist yet when
  // they are handed to InputMovieEffect. Its constructor may keep their addresses but must not
  // read them. EffectBase has to stay first, because the item members below are built with its
  // items list.
  explicit TestMovieInput(int mediaKind = Video)
      : EffectBase("テスト動画", Effect::EffectType::Input, 1, 1),
        InputMovieEffect({position, speed, &file, nullptr, &loop}, mediaKind) {}
  std::shared_ptr<EffectBase> create() const override { return nullptr; }

  Effect::EffectItemNumber position{items, "再生位置", 0.0, 0.0, 100000.0, 0.01};
  // In percent: 100 plays one media second per object second, and a negative value plays
  // backwards.
  Effect::EffectItemNumber speed{items, "再生速度", 100.0, -2000.0, 2000.0, 0.1};
  Effect::EffectItemFile file{items, "ファイル", ""};
  Effect::EffectItemCheck loop{items, "ループ再生", false};
};

class TestSceneInput : public Effect::EffectBase, public InputMovieEffect {
 public:
  // The third slot is null and the fourth holds the scene item, so the length has to come from a
  // scene instead of a file. There is no loop item either.
  TestSceneInput()
      : EffectBase("テストシーン", Effect::EffectType::Input, 3, 3),
        InputMovieEffect({position, speed, nullptr, &scene, nullptr}, Video) {}
  std::shared_ptr<EffectBase> create() const override { return nullptr; }

  Effect::EffectItemNumber position{items, "再生位置", 0.0, 0.0, 100000.0, 0.01};
  Effect::EffectItemNumber speed{items, "再生速度", 100.0, -2000.0, 2000.0, 0.1};
  // Id 0 stands for no scene, so a new input has no length until an id is set.
  Effect::EffectItemScene scene{items, "シーン", 0};
};

// Media files by path, as the input readers would describe them.
class FakeSource : public Effect::MediaAccess {
 public:
  // Hands out a copy of the entry, so a test that edits the map affects the next read, not
  // information already fetched. An unknown path yields nullopt, which stands for a file that
  // cannot be read.
  std::optional<Effect::MediaInputFile> getInputFile(const std::string& path,
                                                     int) const override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, Effect::MediaInputFile> files;
};

// The edit model at 30 frames per second, recording what the effect asks of it.
class FakeHost : public Effect::EditAccess {
 public:
  Effect::MediaTime::Timing sceneTiming(const Edit::Scene*) const override { return {30, 1}; }
  std::optional<Effect::ObjectFrames> objectFrames(const Edit::Object& object) const override {
    // The cast holds only for objects that come from TestSupport::makeObject, which are really
    // FakeObject instances. Any other Edit::Object here would be undefined behaviour.
    const auto& fake = reinterpret_cast<const FakeObject&>(object);
    return Effect::ObjectFrames{fake.start, fake.end, fake.midpoints};
  }
  Effect::MediaTime::Timing objectTiming(const Edit::Object&) const override { return {30, 1}; }
  std::optional<Effect::SceneLength> sceneLength(int id) const override {
    // Scene 5 is the one that exists: 900 frames at 30 per second, or 30 s.
    if (id == 5) return Effect::SceneLength{900, {30, 1}};
    return std::nullopt;
  }
  bool fixedMovieTimeRange() const override { return fixedRange; }
  void recordObjectUpdate(const EffectEventParam&) override { ++objectRecords; }
  void recordEffectUpdate(const EffectEventParam&) override { ++effectRecords; }
  void markChanged(const EffectEventParam&, bool layers) override {
    ++marks;
    // The bool adds 0 or 1, so this counts the marks that also concern layers.
    layerMarks += layers;
  }
  // Records the request and also applies it, so later reads of the object see the new length. Both
  // ends are inclusive, hence the 1: 300 frames from start 10 give end 309. With moveStart the end
  // stays put and the start moves instead.
  void resizeObject(const EffectEventParam& event, int32_t frames, bool moveStart) override {
    resizes.push_back({frames, moveStart});
    auto& fake = reinterpret_cast<FakeObject&>(*event.object);
    (moveStart ? fake.start = fake.end - frames + 1 : fake.end = fake.start + frames - 1);
  }
  void showToolTip(const std::string& text) override { toolTip = text; }
  void showSceneInfo(int id) override { sceneInfo = id; }

  bool fixedRange = false;
  // sceneInfo begins at -1 because 0 is already a scene item value, so an untouched field cannot
  // be mistaken for a call.
  int objectRecords = 0, effectRecords = 0, marks = 0, layerMarks = 0, sceneInfo = -1;
  std::vector<std::pair<int, bool>> resizes;
  std::string toolTip;
};

// Length in seconds is frames * scale / rate, so 300 frames give 10 s. Audio fields are left at
// their defaults.
Effect::MediaInputFile videoFile(int64_t frames) {
  Effect::MediaInputFile file;
  file.hasVideo = true;
  file.videoFrames = frames;
  file.rate = 30;
  file.scale = 1;
  return file;
}

class MediaInputEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source.files["/media/ten.mp4"] = videoFile(300);  // 10 s
    source.files["/media/broken.mp4"] = videoFile(300);
    source.files["/media/broken.mp4"].rate = 0;  // a reader reporting no rate
    // The setters take plain pointers to fixture members, so TearDown must clear them before the
    // fixture is destroyed.
    Effect::setMediaAccess(&source);
    Effect::setEditAccess(&host);
    // Set directly, without an edit event, so the effect has to read the media information by
    // itself when it first needs it.
    effect.file.path = "/media/ten.mp4";
  }
  void TearDown() override {
    Effect::setMediaAccess(nullptr);
    Effect::setEditAccess(nullptr);
  }

  // The context of a frame of `object`.
  Effect::EffectContext at(const std::shared_ptr<Edit::Object>& object, int frame) {
    Effect::EffectContext context;
    // Frames are absolute rather than counted from the object's start: frame 130 of an object
    // starting at 100 is 1 s into it.
    context.frame = frame;
    context.time = frame;
    TestSupport::setFakeObject(context, object);
    return context;
  }
  // The kind decides what datum must hold: the former end or start frame for a cut, the object
  // before the edit for a split, the item for a changed item, the path for a set file. The param
  // keeps a raw object pointer, so the caller's shared_ptr must outlive it.
  EffectEventParam event(int kind, const std::shared_ptr<Edit::Object>& object,
                         decltype(EffectEventParam::datum) datum = {}) {
    EffectEventParam param;
    param.kind = kind;
    param.object = object.get();
    param.datum = std::move(datum);
    return param;
  }
  EffectEventParam splitEvent(const std::shared_ptr<Edit::Object>& part,
                              const std::shared_ptr<Edit::Object>& before) {
    // The part is the object being handled; the object before the split travels as datum, so the
    // effect can compare the two frame spans.
    return event(EffectEventParam::ObjectSplit, part,
                 static_cast<const Edit::Object*>(before.get()));
  }
  EffectEventParam itemEvent(const std::shared_ptr<Edit::Object>& object,
                             Effect::EffectItem& item) {
    return event(EffectEventParam::ItemChanged, object, &item);
  }
  // Turns the position into a playback range: value 0 is its start and value 1 its end, in
  // seconds. initPositionItem comes first to prepare the item for two values. Tests that skip this
  // helper use value 0 alone, as the start time.
  void useRange(double start, double end) {
    effect.initPositionItem();
    effect.position.setValue(start, 0);
    effect.position.setValue(end, 1);
  }

  FakeSource source;
  FakeHost host;
  TestMovieInput effect;
};

TEST_F(MediaInputEffectTest, NormalSpeedFromTheStart) {
  const auto object = TestSupport::makeObject(100, 399);
  auto context = at(object, 130);
  // (130 - 100) / 30 = 1 s at normal speed from position 0, so all three readings agree.
  EXPECT_DOUBLE_EQ(effect.getVideoPosition(context), 1.0);
  EXPECT_DOUBLE_EQ(effect.getAudioPosition(context), 1.0);
  EXPECT_DOUBLE_EQ(effect.getSpeedElapsedTime(context), 1.0);
}

TEST_F(MediaInputEffectTest, ReversePlaybackCountsDownFromTheRangeEnd) {
  useRange(2.0, 5.0);
  effect.speed.setValue(-100.0, 0);
  const auto object = TestSupport::makeObject(0, 89);
  auto first = at(object, 0);
  // Going backwards, the first frame shows the range's end, and 30 frames later the time is 5 - 1
  // = 4 s.
  EXPECT_DOUBLE_EQ(effect.getVideoPosition(first), 5.0);
  auto second = at(object, 30);
  EXPECT_DOUBLE_EQ(effect.getVideoPosition(second), 4.0);
  // The section speed is a signed factor, not the item's percentage: -100 becomes -1.0.
  EXPECT_DOUBLE_EQ(effect.getSectionSpeed(second), -1.0);
}

TEST_F(MediaInputEffectTest, LoopingWrapsAtTheRangeEnd) {
  useRange(0.0, 4.0);
  effect.loop.value = true;
  const auto object = TestSupport::makeObject(0, 299);  // 10 s
  // Frame 150 is 5 s, which wraps once to 5 - 4 = 1. Frame 270 is 9 s, which wraps twice to 9 - 8
  // = 1.
  const std::pair<int, double> cases[] = {{60, 2.0}, {150, 1.0}, {270, 1.0}};
  for (const auto& [frame, seconds] : cases) {
    auto context = at(object, frame);
    EXPECT_DOUBLE_EQ(effect.getVideoPosition(context), seconds) << frame;
  }
}

TEST_F(MediaInputEffectTest, NothingPlaysOutsideTheRange) {
  useRange(1.0, 3.0);
  const auto object = TestSupport::makeObject(0, 299);
  auto inside = at(object, 30);
  EXPECT_DOUBLE_EQ(effect.getAudioPosition(inside), 2.0);
  // 1 + 60 / 30 = 3 s is exactly the range's end, which already counts as outside. Sound gets a
  // position past the 10 s of media, so there is nothing to play, while the picture stays on the
  // last position.
  auto beyond = at(object, 60);
  EXPECT_DOUBLE_EQ(effect.getAudioPosition(beyond), 11.0);  // length + 1
  EXPECT_DOUBLE_EQ(effect.getVideoPosition(beyond), 3.0);   // the picture holds the end
  // With the offset the frame looked up is 90, giving 1 + 3 = 4 s: beyond the range but still
  // within the media, so it is not held at 3.
  beyond.frameOffset = 30;  // pre-loading may look up to the media's end
  EXPECT_DOUBLE_EQ(effect.getVideoPosition(beyond), 4.0);
}

TEST_F(MediaInputEffectTest, SplitKeepsTheMediaTimeContinuous) {
  const auto before = TestSupport::makeObject(0, 149);
  const auto second = TestSupport::makeObject(60, 149);
  auto param = splitEvent(second, before);
  EXPECT_TRUE(effect.handleEditEvent(param));
  // The second part starts 60 frames into the old object, so its media must start 2 s later.
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(0), 2.0);
  EXPECT_EQ(host.effectRecords, 0);  // the split command records the effects itself

  // A fresh effect is needed, as the one above already had its position moved to 2.0.
  TestMovieInput first;
  first.file.path = "/media/ten.mp4";
  const auto firstPart = TestSupport::makeObject(0, 59);
  auto firstParam = splitEvent(firstPart, before);
  EXPECT_TRUE(first.handleEditEvent(firstParam));
  EXPECT_DOUBLE_EQ(first.position.getDisplayValue(0), 0.0);
}

TEST_F(MediaInputEffectTest, SplitOfAPlaybackRangeSharesTheRange) {
  useRange(1.0, 9.0);
  const auto before = TestSupport::makeObject(0, 239);
  const auto firstPart = TestSupport::makeObject(0, 89);
  auto param = splitEvent(firstPart, before);
  EXPECT_TRUE(effect.updatePositionOnEdit(param));
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(0), 1.0);
  // The 8 s range matched the 240 frames before the split. The first part keeps 90 of them, or 3
  // s, so its range ends at 1 + 3 = 4.
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(1), 4.0);
}

TEST_F(MediaInputEffectTest, ReverseEndTrimKeepsTheStartOfANoMovePosition) {
  effect.speed.setValue(-100.0, 0);
  const auto object = TestSupport::makeObject(0, 149);
  auto param = event(EffectEventParam::EndCut, object, 299);
  EXPECT_TRUE(effect.updatePositionOnEdit(param));
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(0), 0.0);
  // Unlike a split, a trim leaves recording the effect to the handler, so one record is expected
  // even though the position stays at 0.
  EXPECT_EQ(host.effectRecords, 1);
}

TEST_F(MediaInputEffectTest, ReverseTrimsMoveThePlaybackRange) {
  useRange(2.0, 8.0);
  effect.speed.setValue(-100.0, 0);
  // The end cut from frame 179 to 89: the object now plays 8 s down to 5 s.
  const auto object = TestSupport::makeObject(0, 89);
  auto param = event(EffectEventParam::EndCut, object, 179);
  EXPECT_TRUE(effect.updatePositionOnEdit(param));
  // In reverse the object's end plays the range's start, so cutting the end raises value 0 and
  // leaves value 1: 90 frames cover 3 s, and 8 - 3 = 5. Cutting the start lowers value 1 instead.
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(0), 5.0);
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(1), 8.0);
  // The start cut from frame 0 to 30: the object now begins at 7 s.
  auto& fake = reinterpret_cast<FakeObject&>(*object);
  // The same object and effect carry on from the first cut, so the expected range builds on 5 to
  // 8. The event brings the former start, 0.
  fake.start = 30;
  auto cut = event(EffectEventParam::StartCut, object, 0);
  EXPECT_TRUE(effect.updatePositionOnEdit(cut));
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(0), 5.0);
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(1), 7.0);
}

TEST_F(MediaInputEffectTest, TrimmingOnlyShortensToTheMedia) {
  struct Case {
    int start, end, formerEnd;
    std::vector<std::pair<int, bool>> resizes;
  };
  // 10 s of media from 0 at 30 fps fills 300 frames.
  const Case cases[] = {
      {0, 399, 499, {{300, false}}},  // still longer than the media: cut to it
      {0, 199, 299, {}},              // inside the media: left as cut
  };
  // Both cases shorten the object, from 500 to 400 frames and from 300 to 200. Only the first
  // still exceeds the 300 frames of media and is resized, with its start kept.
  for (const Case& c : cases) {
    host.resizes.clear();
    const auto object = TestSupport::makeObject(c.start, c.end);
    auto param = event(EffectEventParam::EndCut, object, c.formerEnd);
    EXPECT_TRUE(effect.updatePositionOnEdit(param));
    EXPECT_EQ(host.resizes, c.resizes) << c.end;
  }
  EXPECT_EQ(host.objectRecords, 0);  // a trim records the object itself
}

TEST_F(MediaInputEffectTest, FixedTimeRangeLeavesARangeAsItIsOnTrims) {
  host.fixedRange = true;
  useRange(1.0, 9.0);
  const auto object = TestSupport::makeObject(30, 239);
  auto param = event(EffectEventParam::StartCut, object, 0);
  // The 30 frames cut amount to 1 s, yet with the fixed range the handler reports nothing done and
  // the start stays at 1.0.
  EXPECT_FALSE(effect.updatePositionOnEdit(param));
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(0), 1.0);
}

TEST_F(MediaInputEffectTest, SpeedEditsFitTheObjectDownToTenPercent) {
  struct Case {
    double speed;
    std::vector<std::pair<int, bool>> resizes;
  };
  // At 200 % the 10 s last 5 s, or 150 frames; at 10 % they last 100 s, or 3000 frames. Below 10 %
  // no fit is made.
  const Case cases[] = {{200.0, {{150, false}}}, {10.0, {{3000, false}}}, {9.9, {}}};
  for (const Case& c : cases) {
    host.resizes.clear();
    const auto object = TestSupport::makeObject(0, 299);
    effect.speed.setValue(c.speed, 0);
    auto param = itemEvent(object, effect.speed);
    // A speed edit reports itself as handled exactly when it resized the object; otherwise it
    // returns false.
    EXPECT_EQ(effect.handleEditEvent(param), !c.resizes.empty()) << c.speed;
    EXPECT_EQ(host.resizes, c.resizes) << c.speed;
  }
}

TEST_F(MediaInputEffectTest, ANewFileResetsThePositionAndFitsTheObject) {
  effect.position.setValue(3.0, 0);
  const auto object = TestSupport::makeObject(10, 20);
  auto param = event(EffectEventParam::FileSet, object, std::string("/media/ten.mp4"));
  EXPECT_TRUE(effect.handleEditEvent(param));
  EXPECT_DOUBLE_EQ(effect.position.getDisplayValue(0), 0.0);
  EXPECT_EQ(host.resizes, (std::vector<std::pair<int, bool>>{{300, false}}));
  EXPECT_EQ(host.marks, 0);  // the file-set command records and marks itself

  effect.speed.setValue(9.9, 0);
  host.resizes.clear();
  auto change = itemEvent(object, effect.file);
  // A changed file counts as handled even when the speed is too slow for a fit, unlike a speed
  // edit at the same 9.9 %.
  EXPECT_TRUE(effect.handleEditEvent(change));
  EXPECT_TRUE(host.resizes.empty());
}

TEST_F(MediaInputEffectTest, AnUnusableFileIsCleared) {
  // Two ways to be unusable: the first path has no entry at all, the second is found but its rate
  // of 0 gives no length.
  for (const char* path : {"/media/missing.mp4", "/media/broken.mp4"}) {
    effect.file.path = path;
    const auto object = TestSupport::makeObject(0, 99);
    auto param = itemEvent(object, effect.file);
    EXPECT_FALSE(effect.handleEditEvent(param)) << path;
    EXPECT_EQ(effect.file.path, "") << path;
    EXPECT_TRUE(host.resizes.empty());
    // The stored information must go together with the path, or the effect would still claim to
    // have video.
    EXPECT_FALSE(effect.mediaInfo().hasVideo);
  }
}

TEST_F(MediaInputEffectTest, OtherItemsAndNoHostAreLeftToTheUsualHandling) {
  const auto object = TestSupport::makeObject(0, 99);
  auto param = itemEvent(object, effect.position);
  EXPECT_FALSE(effect.handleEditEvent(param));
  Effect::setEditAccess(nullptr);
  // datum holds a base-class pointer, so the speed item is cast to EffectItem first. With a host
  // this edit would fit the 100-frame object to the media; without one it must be declined.
  param.datum = static_cast<Effect::EffectItem*>(&effect.speed);
  EXPECT_FALSE(effect.handleEditEvent(param));
  EXPECT_TRUE(host.resizes.empty());
}

// An undo or a file the row refuses puts another path into the item without an edit event:
// the information read before belongs to the other file, and is read again.
TEST_F(MediaInputEffectTest, TheInformationFollowsAPathPutBackWithoutAnEvent) {
  source.files["/media/five.mp4"] = videoFile(150);  // 5 s
  const struct {
    const char* path;
    bool plays;
    double length;
  } steps[] = {{"/media/ten.mp4", true, 10.0},
               {"/media/five.mp4", true, 5.0},
               {"/media/unknown.mp4", false, 0.0},
               {"/media/ten.mp4", true, 10.0}};
  // One effect goes through all the steps, so information left from the previous path would show
  // up as a wrong length. The unknown path must give 0 rather than keep 5 s, and the return to the
  // first path must read its 10 s again.
  for (const auto& step : steps) {
    effect.file.path = step.path;
    EXPECT_EQ(effect.updateMediaInfo(), step.plays) << step.path;
    EXPECT_DOUBLE_EQ(effect.mediaInfo().length, step.length) << step.path;
  }
}

TEST_F(MediaInputEffectTest, SceneInputLengthComesFromTheScene) {
  TestSceneInput scene;
  EXPECT_FALSE(scene.updateMediaInfo());  // scene id 0
  scene.scene.value = 7;                  // no such scene
  EXPECT_FALSE(scene.updateMediaInfo());
  scene.scene.value = 5;
  EXPECT_TRUE(scene.updateMediaInfo());
  EXPECT_DOUBLE_EQ(scene.mediaInfo().length, 30.0);
  const auto object = TestSupport::makeObject(0, 9);
  EffectEventParam param = event(EffectEventParam::ShowInfo, object);
  EXPECT_TRUE(scene.handleEditEvent(param));
  // For a scene input the request goes to the host as a scene id instead of a tooltip text.
  EXPECT_EQ(host.sceneInfo, 5);
}

TEST_F(MediaInputEffectTest, MediaInformationTooltip) {
  // A reference into the map, so the changes below reach the fake source. They are made before the
  // effect first reads this file.
  Effect::MediaInputFile& file = source.files["/media/ten.mp4"];
  file.width = 1920;
  file.height = 1080;
  // 30000 / 1001 gives the 29.97003 in the text. The 300 frames now last 10.01 s, which the
  // tooltip shows as whole seconds.
  file.rate = 30000;
  file.scale = 1001;
  file.pixelFormat = 107;
  file.hasAudio = true;
  file.audioRate = 44100;
  file.channels = 2;
  file.sampleFormat = 1;
  file.bitsPerSample = 16;
  file.pluginName = "テスト入力";
  const auto object = TestSupport::makeObject(0, 9);
  auto param = event(EffectEventParam::ShowInfo, object);
  effect.handleEditEvent(param);
  EXPECT_EQ(host.toolTip,
            "/media/ten.mp4\nTotalTime: 00:00:10\nVideo: 1920 x 1080 / 29.97003fps / YUY2\n"
            "Audio: 44.1khz / 2ch / PCM16bit\nPlugin: テスト入力");
  // Without readable media information the tooltip falls back to the path alone, with no empty
  // Video or Audio lines.
  effect.file.path = "/media/missing.mp4";
  effect.handleEditEvent(param);
  EXPECT_EQ(host.toolTip, "/media/missing.mp4");
}

TEST(MediaInfoTextTest, FormatNames) {
  const std::pair<int, const char*> pixels[] = {{87, "RGB32bit"}, {88, "RGB24bit"},
                                                {107, "YUY2"},      {13, "YCC6"},
                                                {11, "RGBA64bit(RU64)"}, {10, "RGBA64bit(RF64)"},
                                                {28, ""}};
  // Unknown codes such as 28 must give an empty string, not null: EXPECT_STREQ treats the two as
  // different.
  for (const auto& [code, name] : pixels) EXPECT_STREQ(Effect::pixelFormatName(code), name);
  EXPECT_STREQ(Effect::sampleFormatName(1), "PCM");
  EXPECT_STREQ(Effect::sampleFormatName(3), "PCM(float)");
  EXPECT_STREQ(Effect::sampleFormatName(2), "");
}

}  // namespace
