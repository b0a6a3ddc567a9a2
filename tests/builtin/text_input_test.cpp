// "テキスト": script blocks run through the scripting host and replaced by what they print;
// the picture of the text with its alignment's centre and its decoration; the timeline
// name; characters drawn one by one as pieces of the object, in place or along the
// object's movement path, and appearing at the display speed; and the object's length
// fitted to the time the text takes to appear.
#include "builtin/input/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "builtin/camera/camera_option.h"
#include "builtin/control/camera_control.h"
#include "builtin/control/group_control.h"
#include "builtin/filter/angle_clip_filter.h"
#include "builtin/filter/bevel_filter.h"
#include "builtin/filter/bloom_filter.h"
#include "builtin/filter/blur_filter.h"
#include "builtin/filter/blur_direction_filter.h"
#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/border_blur_filter.h"
#include "builtin/filter/border_filter.h"
#include "builtin/filter/chroma_key_filter.h"
#include "builtin/filter/clip_filter.h"
#include "builtin/filter/color_change_filter.h"
#include "builtin/filter/color_filter.h"
#include "builtin/filter/color_key_filter.h"
#include "builtin/filter/color_shift_filter.h"
#include "builtin/filter/diffusion_filter.h"
#include "builtin/filter/drop_shadow_filter.h"
#include "builtin/filter/edge_filter.h"
#include "builtin/filter/glow_filter.h"
#include "builtin/filter/gradation_filter.h"
#include "builtin/filter/light_filter.h"
#include "builtin/filter/line_clip_filter.h"
#include "builtin/filter/mosaic_filter.h"
#include "builtin/filter/noise_reduction_filter.h"
#include "builtin/filter/polar_filter.h"
#include "builtin/filter/shape_filter.h"
#include "builtin/filter/resize_filter.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/update_section.h"
#include "effect/builtin_movements.h"
#include "effect/effect_event_param.h"
#include "effect/effect_service.h"
#include "effect/edit_access.h"
#include "effect/script_host.h"
#include "effect/unread_file_notice.h"
#include "system/event_service.h"
#include "gpu/text/text_draw.h"
#include "pieces_test_support.h"
#include "system/log_capture.h"
#include "system/object_run_budget.h"
#include "system/text.h"
#include "tests/system/fake_ui_bridge.h"

namespace {

using Effect::EffectEventParam;
using Effect::TextInput;
using TestSupport::CpuImage;

// A scripting host whose blocks are answered from a table, counting the runs; a script
// that is not in the table fails.
class TableScriptHost : public Effect::ScriptHost {
 public:
  std::string runTextBlock(Effect::ScriptEffect&, Effect::EffectContext* context,
                           const std::string& script) override {
    scripts.push_back(script);
    contexts.push_back(context);
    const auto found = answers.find(script);
    if (found == answers.end()) throw std::runtime_error("attempt to call a nil value");
    return found->second(static_cast<int>(scripts.size()));
  }
  std::map<std::string, std::function<std::string(int run)>> answers;
  std::vector<std::string> scripts;
  std::vector<const Effect::EffectContext*> contexts;
};

class TextScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { Effect::setScriptHost(&host); }
  void TearDown() override { Effect::setScriptHost(nullptr); }

  std::string expand(const std::string& content) {
    effect.text.value = content;
    return effect.expandScripts(nullptr);
  }

  TableScriptHost host;
  TextInput effect;
};

TEST_F(TextScriptTest, AnEqualsBlockPrintsItsExpression) {
  host.answers["mes(1+1)"] = [](int) { return "2"; };
  EXPECT_EQ(expand("a<?=1+1?>b"), "a2b");
  EXPECT_EQ(host.scripts, (std::vector<std::string>{"mes(1+1)"}));
}

TEST_F(TextScriptTest, BlocksRunInOrderAndCopiesShowTheFirstRun) {
  host.answers["mes(n)"] = [](int run) { return std::to_string(run); };
  host.answers["x=1"] = [](int) { return ""; };
  // Both copies of a block run, but the first run's text already stands in both places.
  EXPECT_EQ(expand("<?=n?>-<?x=1?>-<?=n?>"), "1--1");
  EXPECT_EQ(host.scripts, (std::vector<std::string>{"mes(n)", "x=1", "mes(n)"}));
}

TEST_F(TextScriptTest, TextsWithoutWholeBlocksStayAsTheyAre) {
  for (const char* content : {"plain", "<? never closed", "?> <?", "a <?> b", ""}) {
    EXPECT_EQ(expand(content), content) << content;
  }
  EXPECT_TRUE(host.scripts.empty());
  // The shortest block is empty, and runs.
  host.answers[""] = [](int) { return "e"; };
  EXPECT_EQ(expand("[<?" "?>]"), "[e]");
}

TEST_F(TextScriptTest, AFailingBlockLeavesAnEmptyPlaceAndOneWarning) {
  TestSupport::LogCapture log;
  host.answers["mes(1)"] = [](int) { return "1"; };
  EXPECT_EQ(expand("a<?boom()?>b<?=1?>"), "ab1");
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "WARN");
  EXPECT_EQ(records[0].place, "Effect::TextInput::expandScript");
  EXPECT_EQ(records[0].text, "script exception: attempt to call a nil value");
}

// A block whose engine a run stuck in a call holds: the preview's text goes on without it,
// as without a failing block, but an exported frame (a render worker's work that is never
// given up) fails rather than lose the block's text.
TEST_F(TextScriptTest, ABlockWhoseEngineIsHeldFailsOnlyWorkThatIsNeverGivenUp) {
  host.answers["held()"] = [](int) -> std::string {
    throw System::ObjectRunBudget::HeldElsewhere("script engine held by a run stuck in a call.");
  };
  const System::ObjectRunBudget::Cancel preview;
  {
    const System::ObjectRunBudget::Cancellable previewsFrame(&preview);
    EXPECT_EQ(expand("a<?held()?>b"), "ab");
  }
  EXPECT_EQ(expand("a<?held()?>b"), "ab") << "outside the render workers (the text's length)";
  const System::ObjectRunBudget::Cancellable exportedFrame(nullptr);
  EXPECT_THROW(expand("a<?held()?>b"), System::ObjectRunBudget::HeldElsewhere);
}

// Until a scripting host is installed, blocks leave nothing in the text.
TEST(TextScriptHeadlessTest, BlocksPrintNothing) {
  TextInput effect;
  effect.text.value = "a<?=1+1?>b";
  EXPECT_EQ(effect.expandScripts(nullptr), "ab");
}

TEST(TextDisplayNameTest, TheTimelineShowsTheTextOnOneLine) {
  const std::string hundred(100, 'x');
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", "テキスト"},
      {"Hello", "Hello"},
      {hundred, hundred},
      {std::string(150, 'y'), std::string(100, 'y') + "..."},
      {"a\nb\tc\r\nd", "a\u23CEb c \u23CEd"},
      {std::string(99, 'z') + "あい", std::string(99, 'z') + "あ..."},
      // A character outside the basic plane is not cut in half.
      {std::string(99, 'z') + "\U0001F600", std::string(99, 'z') + "..."},
  };
  for (const auto& c : cases) {
    TextInput effect;
    effect.text.value = c.text;
    EXPECT_EQ(effect.getDisplayName(), c.shown) << c.text;
  }
}

TEST(TextDisplayNameTest, ANewTextIsShownAfterTheChange) {
  TextInput effect;
  effect.text.value = "first";
  EXPECT_EQ(effect.getDisplayName(), "first");
  effect.text.value = "second";
  EffectEventParam event;
  event.kind = EffectEventParam::ItemChanged;
  event.datum = static_cast<Effect::EffectItem*>(&effect.text);
  EXPECT_FALSE(effect.editEvent(event));
  EXPECT_EQ(effect.getDisplayName(), "second");
}

TEST(TextItemStateTest, ThePathChoiceOnlyShowsForSeparateCharacters) {
  TextInput effect;
  effect.updateItemState();
  EXPECT_FALSE(effect.alongPath.shown);
  effect.perCharacter.value = true;
  effect.updateItemState();
  EXPECT_TRUE(effect.alongPath.shown);
}

// A filter that hands its piece on and keeps where and how each piece was to be drawn.
class CharacterRecorder : public Effect::EffectBase {
 public:
  struct Piece {
    int index, count;
    Effect::OutputView view;
    bool positionApplied;
    int width, height;
  };
  CharacterRecorder() : EffectBase("テスト文字記録", Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<CharacterRecorder>();
  }
  Effect::OwnedImage filterVideo(Effect::EffectContext& context,
                                 Effect::OwnedImage image) override {
    pieces.push_back({context.partIndex, context.partCount, context.outputView,
                      context.positionApplied, static_cast<int>(image->width()),
                      static_cast<int>(image->height())});
    return image;
  }
  std::vector<Piece> pieces;
};

const Effect::LinearMove& linearMove() {
  static const Effect::LinearMove movement;
  return movement;
}

// Makes a track move straight from `from` to `to` over its object.
void moveStraight(Effect::EffectItemNumber& track, double from, double to) {
  track.setMovementKind(&linearMove());
  track.values.assign(2, 0);
  track.setValue(from, 0);
  track.setValue(to, 1);
}

class TextRenderTest : public TestSupport::PiecesRenderTest {
 protected:
  // An object of frames 0 to 60 showing `content` through a recording output, with a
  // recorder after it.
  void placeText(const std::string& content) {
    text_ = std::make_shared<TextInput>();
    text_->text.value = content;
    text_->font.fromString("DejaVu Sans");
    object_ = world_->placeEffect(layer_++, 0, 60, text_);
    output_ = std::make_shared<TestSupport::AnchorRecordingOutput>();
    object_->effects.push_back(output_);
    recorder_ = std::make_shared<CharacterRecorder>();
    object_->effects.push_back(recorder_);
  }
  // The text input run at a frame, as the object task runs it.
  Effect::OwnedImage input(int frame = 0) {
    if (!target_) target_ = std::make_unique<Media::RenderBuffer>(64, 48);
    context_ = chainContext(object_, *target_);
    context_.frame = frame;
    context_.time = frame;
    context_.setObject(object_, object_->frames());
    return text_->inputVideo(context_);
  }
  // The characters' pieces of a run at a frame.
  std::vector<CharacterRecorder::Piece> pieces(int frame = 0) {
    recorder_->pieces.clear();
    output_->requests.clear();
    EXPECT_FALSE(input(frame)) << "separate characters make no picture";
    return recorder_->pieces;
  }

  static int countPixels(const CpuImage& image, const std::function<bool(const TestSupport::Rgba&)>& test) {
    int count = 0;
    for (const TestSupport::Rgba& p : image.pixels) count += test(p);
    return count;
  }

  std::unique_ptr<Media::RenderBuffer> target_;  // made once the world is there
  std::shared_ptr<TextInput> text_;
  std::shared_ptr<Edit::Object> object_;
  std::shared_ptr<TestSupport::AnchorRecordingOutput> output_;
  std::shared_ptr<CharacterRecorder> recorder_;
  Effect::EffectContext context_;
  int layer_ = 0;  // each text on a layer of its own
};

TEST_F(TextRenderTest, AnEmptyTextHasNoPicture) {
  for (const char* content : {"", "\n\n", "<?=1?>"}) {
    placeText(content);
    EXPECT_FALSE(input()) << content;
  }
}

// A frame's blocks run with the frame's context, and the picture shows what they printed.
TEST_F(TextRenderTest, BlocksPrintIntoThePicture) {
  TableScriptHost host;
  host.answers["mes(1+1)"] = [](int) { return "2"; };
  Effect::setScriptHost(&host);
  placeText("<?=1+1?>");
  const Effect::OwnedImage printed = input(12);
  Effect::setScriptHost(nullptr);
  ASSERT_EQ(host.contexts.size(), 1u);
  EXPECT_EQ(host.contexts[0], &context_);
  placeText("2");
  const Effect::OwnedImage plain = input();
  ASSERT_TRUE(printed);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(TestSupport::imagesNear(TestSupport::download(*printed), TestSupport::download(*plain)));
}

// While a test lives, one object's work may take `time` in all.
struct WholeRun {
  explicit WholeRun(std::chrono::milliseconds time) { System::ObjectRunBudget::setWholeRun(time); }
  ~WholeRun() { System::ObjectRunBudget::setWholeRun(saved); }
  const std::chrono::milliseconds saved = System::ObjectRunBudget::wholeRun();
};

// Every text, whether its blocks printed it or the user typed it, is laid out and drawn
// within the object's time, as the blocks' runs are: past it, the preview's frame goes on
// without the text and says so in the log and once in a box naming the object, an exported
// frame (which must be whole) fails with the reason, naming the object, and a frame given up
// says nothing.
TEST_F(TextRenderTest, EveryTextIsLaidOutWithinTheObjectsTime) {
  const std::string printed(64, 'A');
  TableScriptHost host;
  host.answers["mes(long)"] = [&](int) { return printed; };
  Effect::setScriptHost(&host);
  // No time at all: the layout stops at its first look.
  const WholeRun noTime(std::chrono::milliseconds(0));
  enum class Frame { Preview, Exported, GivenUp };
  const struct {
    const char* what;
    std::string content;
    Frame frame;
    bool picture, warned, fails;
  } cases[] = {
      {"the preview's frame", "<?mes(long)?>", Frame::Preview, false, true, false},
      {"an exported frame", "<?mes(long)?>", Frame::Exported, false, false, true},
      {"a frame given up", "<?mes(long)?>", Frame::GivenUp, false, false, false},
      {"the user's own text", printed, Frame::Preview, false, true, false},
      {"the user's own text exported", printed, Frame::Exported, false, false, true},
      {"the user's own text given up", printed, Frame::GivenUp, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    placeText(c.content);
    System::ObjectRunBudget::Cancel cancel;
    if (c.frame == Frame::GivenUp) cancel.raise();
    const System::ObjectRunBudget::Cancellable section(c.frame == Frame::Exported ? nullptr
                                                                                  : &cancel);
    const System::ObjectRunBudget objectsWork;
    TestSupport::LogCapture log;
    TestSupport::FakeUiBridge bridge;
    Effect::UnreadFileNotice::projectOpened();
    const std::string named = "layer " + std::to_string(object_->layer + 1) + ": ";
    Effect::OwnedImage picture;
    bool failed = false;
    try {
      picture = input();
      // Drawn again, as the preview draws every frame: the box comes once.
      if (c.warned) input();
    } catch (const std::exception& failure) {
      failed = true;
      EXPECT_NE(std::string(failure.what()).find("took longer to lay out and draw"),
                std::string::npos)
          << failure.what();
      EXPECT_NE(std::string(failure.what()).find(named), std::string::npos) << failure.what();
    }
    EXPECT_EQ(failed, c.fails);
    EXPECT_EQ(static_cast<bool>(picture), c.picture);
    Event::EventService::instance()->processEventCommands();
    ASSERT_EQ(bridge.boxes.size(), c.warned ? 1u : 0u);
    if (c.warned) EXPECT_NE(bridge.boxes[0].text.find(named), std::string::npos);
    const std::vector<std::string> warnings = log.texts("WARN");
    EXPECT_EQ(warnings.size(), c.warned ? 2u : 0u);
    if (c.warned && !warnings.empty())
      EXPECT_NE(warnings[0].find("took longer to lay out and draw"), std::string::npos)
          << warnings[0];
  }
  Effect::setScriptHost(nullptr);
}

// The picture of every text, whether its blocks printed it or the user typed it, has at most
// a 4K frame's pixels and sides no longer than the largest image's: a few characters (a
// position tag far off, a long line of large characters) would otherwise make a picture of
// hundreds of megabytes. A text past those bounds is drawn whole into a smaller picture that
// the output shows as large as the text is; one that would lose more than that much of its
// sharpness is not drawn: the preview's frame goes on without it and says so, an exported
// frame fails with the reason. A large heading is drawn as it is.
TEST_F(TextRenderTest, ThePictureOfEveryTextIsBounded) {
  // The object's time is not what is looked at: twenty glyphs at the largest size took longer
  // than it in the sanitized build on a loaded machine, and said so in a box.
  const WholeRun roomy(std::chrono::minutes(2));
  // A few bytes that reach 100 000 pixels right and down.
  const std::string far = "a<p99999,99999>b";
  // Two lines of 40 characters of size 400: about 16 000 x 900 pixels.
  const std::string wide = "<s400>" + std::string(40, 'W') + "\n" + std::string(40, 'W');
  // A scrolling banner: 123 characters on one line at size 300, about 20 000 pixels wide.
  std::string banner;
  for (int n = 0; n <= 145; n += 5) banner += std::string(n < 10 ? "00" : n < 100 ? "0" : "") +
                                              std::to_string(n) + " ";
  banner += "END";
  ASSERT_EQ(banner.size(), 123u);
  TableScriptHost host;
  host.answers["mes(wide)"] = [&](int) { return wide; };
  host.answers["mes(far)"] = [&](int) { return far; };
  host.answers["mes(1+1)"] = [](int) { return "2"; };
  Effect::setScriptHost(&host);
  const struct {
    const char* what;
    std::string content;
    double size;
    bool separate, exported, picture, warned, fails;
  } cases[] = {
      {"printed far off, the preview's frame", "<?mes(far)?>", 40, false, false, false, true,
       false},
      {"printed far off, an exported frame", "<?mes(far)?>", 40, false, true, false, false, true},
      {"typed far off, the preview's frame", far, 40, false, false, false, true, false},
      {"typed far off, an exported frame", far, 40, false, true, false, false, true},
      {"a large printed text", "<?mes(wide)?>", 40, false, false, true, false, false},
      {"a large typed text", wide, 40, false, false, true, false, false},
      {"a banner", banner, 300, false, true, true, false, false},
      {"a heading", "Chapter One", 300, false, false, true, false, false},
      {"a small printed text", "<?=1+1?>", 40, false, false, true, false, false},
      // Each character in a picture of its own, cut from atlases within the bounds.
      {"separate characters past the bounds", "<s1000>" + std::string(20, 'W'), 40, true, false,
       false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    placeText(c.content);
    text_->size.setValue(c.size, 0);
    text_->perCharacter.value = c.separate;
    System::ObjectRunBudget::Cancel cancel;
    const System::ObjectRunBudget::Cancellable section(c.exported ? nullptr : &cancel);
    const System::ObjectRunBudget objectsWork;
    TestSupport::LogCapture log;
    TestSupport::FakeUiBridge bridge;
    Effect::UnreadFileNotice::projectOpened();
    Effect::OwnedImage picture;
    bool failed = false;
    // The object as the user finds it: its layer and its text.
    const std::string named = "layer " + std::to_string(object_->layer + 1) + ": " + c.content;
    try {
      picture = input();
      // Drawn again, as the preview draws every frame: said once.
      if (c.warned) input();
    } catch (const std::exception& failure) {
      failed = true;
      EXPECT_NE(std::string(failure.what()).find("makes a picture larger"), std::string::npos)
          << failure.what();
      EXPECT_NE(std::string(failure.what()).find(named), std::string::npos) << failure.what();
    }
    EXPECT_EQ(failed, c.fails);
    // A text that is not drawn is said in the window, once.
    Event::EventService::instance()->processEventCommands();
    ASSERT_EQ(bridge.boxes.size(), c.warned ? 1u : 0u);
    if (c.warned) EXPECT_NE(bridge.boxes[0].text.find(named), std::string::npos);
    EXPECT_EQ(static_cast<bool>(picture), c.picture);
    if (c.separate) EXPECT_EQ(recorder_->pieces.size(), 20u);
    // In the log for every frame, beside the box's own line.
    int said = 0;
    for (const std::string& warning : log.texts("WARN"))
      said += warning.find("makes a picture larger") != std::string::npos;
    EXPECT_EQ(said, c.warned ? 2 : 0);
    if (!picture) continue;
    const int64_t width = picture->width();
    const int64_t height = picture->height();
    EXPECT_LE(width * height, TextInput::kMostPicturePixels);
    EXPECT_LE(std::max(width, height), int64_t{TextInput::kMostPictureSide});
    // Shown as large as the text measures, the whole of it (none cut at the image's side).
    Media::TextDraw measured;
    const std::u16string laidOut = System::utf8ToUtf16(c.content);
    measured.text = laidOut.c_str();
    measured.baseFamily = u"DejaVu Sans";
    measured.baseSize = static_cast<float>(c.size);
    measured.measure();
    const double scale = context_.outputView.scaleX;
    EXPECT_FLOAT_EQ(context_.outputView.scaleY, context_.outputView.scaleX);
    if (c.content == banner || c.content == wide) {
      EXPECT_GT(scale, 1.0) << "the case is past the bounds";
      EXPECT_NEAR(static_cast<double>(width) * scale, measured.imageWidth(), scale + 1.0);
      EXPECT_NEAR(static_cast<double>(height) * scale, measured.imageHeight(), scale + 1.0);
      if (c.content != banner) continue;
      // The last character is in the picture: ink reaches its right end, but for the side
      // bearing of the last glyph (less than a fifth of the line's height).
      const CpuImage pixels = TestSupport::download(*picture);
      int inkRight = -1;
      for (int y = 0; y < pixels.height; ++y)
        for (int x = pixels.width - 1; x > inkRight; --x)
          if (pixels.get(x, y)[3] > 0.5f) inkRight = x;
      EXPECT_GT(inkRight, pixels.width - pixels.height / 5);
    } else if (c.content != "<?mes(wide)?>") {
      EXPECT_EQ(scale, 1.0) << "drawn as it is";
    }
  }
  Effect::setScriptHost(nullptr);
}

// Texts past the bounds of one picture that go straight to the frame: the frame shows them as
// it shows a text within the bounds holding the same glyphs at the same places (the first part
// of the same text), pixel for pixel, wherever they are scrolled, turned or zoomed; past where
// such a text reaches, they are as sharp as it is.
// What a frame's failure says; empty for a frame drawn.
std::string failureText(const TestSupport::RenderWorld::Result& result) {
  if (!result.failure) return {};
  try {
    std::rethrow_exception(result.failure);
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

class LargeTextTest : public TextRenderTest {
 protected:
  void SetUp() override {
    TextRenderTest::SetUp();
    resize(kFrameWidth, kFrameHeight);
    // The shadow, the glow and the blur blur through the blur's prototype, and a change of
    // colour keys through the chroma key's.
    Effect::EffectService::instance()->registerEffect<Effect::BokashiFilter>();
    Effect::EffectService::instance()->registerEffect<Effect::ChromaKeyFilter>();
  }
  struct Placing {
    double size;
    int alignment;          // "文字揃え"
    double shiftX, shiftY;  // the text's pixel at the frame's top left corner, before turning
    double rotation = 0.0;  // degrees
    double zoom = 100.0;    // percent
    double tilt = 0.0;      // degrees about the X axis: in perspective
  };
  // The frame of `content` placed so, through `filters` (none: the picture goes straight to
  // the frame); the object leaves the scene afterwards.
  CpuImage frameOf(const std::string& content, const Placing& placing,
                   const std::vector<std::shared_ptr<Effect::EffectBase>>& filters = {}) {
    placeText(content);
    object_->effects.pop_back();
    for (const auto& filter : filters) object_->effects.push_back(filter);
    text_->size.setValue(placing.size, 0);
    text_->alignment.value = placing.alignment;
    const double zoom = placing.zoom / 100.0;
    // Top left aligned: the position is the text's corner.
    output_->x.setValue(-kFrameWidth / 2.0 - placing.shiftX * zoom, 0);
    output_->y.setValue(-kFrameHeight / 2.0 - placing.shiftY * zoom, 0);
    output_->rotationZ.setValue(placing.rotation, 0);
    output_->rotationX.setValue(placing.tilt, 0);
    output_->zoom.setValue(placing.zoom, 0);
    const std::shared_ptr<Media::ImageBuffer> frame = renderFrame(0);
    object_->effects.clear();
    return frame ? TestSupport::pictureOf(*frame) : CpuImage();
  }
  // A camera on a layer of its own before the texts to come, at `x` across and `z` deep,
  // looking at (targetX, 0, targetZ) from itself, rolled by `roll` degrees, with a field of
  // view of `fov` degrees (0 keeps the default).
  struct CameraPlacing {
    double x = 0, z = -1024, targetX = 0, targetZ = 0, roll = 0, fov = 0;
  };
  std::shared_ptr<Edit::Object> placeCamera(const CameraPlacing& at) {
    auto camera = std::make_shared<Effect::CameraControl>();
    camera->x.setValue(at.x, 0);
    camera->z.setValue(at.z, 0);
    camera->targetX.setValue(at.targetX, 0);
    camera->targetZ.setValue(at.targetZ, 0);
    camera->roll.setValue(at.roll, 0);
    camera->fieldOfView.setValue(at.fov, 0);
    return world_->placeEffect(layer_++, 0, 60, camera);
  }
  // The frame of a banner of `content` at `size`, its top left corner 300 pixels left of the
  // frame's, straight to the frame but for what `dress` then gives the text (filters, a
  // turn); the object leaves the scene afterwards.
  CpuImage bannerFrame(const std::string& content, const std::function<void()>& dress = {},
                       double size = 300) {
    placeText(content);
    object_->effects.pop_back();
    text_->size.setValue(size, 0);
    output_->x.setValue(-kFrameWidth / 2.0 - 300, 0);
    output_->y.setValue(-kFrameHeight / 2.0, 0);
    if (dress) dress();
    const std::shared_ptr<Media::ImageBuffer> frame = renderFrame(0);
    object_->effects.clear();
    return frame ? TestSupport::pictureOf(*frame) : CpuImage();
  }
  // A frame of a banner past the bound shows the pixels of the frame of a shorter one, within
  // the bound, that holds the same first glyphs and shows.
  static void expectThePixelsOfOneWithin(const CpuImage& past, const CpuImage& within) {
    ASSERT_EQ(past.width, kFrameWidth);
    ASSERT_EQ(within.width, kFrameWidth);
    EXPECT_GT(TestSupport::coverage(within), 100.0f);
    EXPECT_LE(largestDifference(past, within), 1.0f / 255) << "the same pixels";
  }
  static float largestDifference(const CpuImage& a, const CpuImage& b) {
    float most = 0.0f;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
      for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(a.pixels[i][c] - b.pixels[i][c]));
    return most;
  }
  // Pixels on a glyph's edge per pixel inside one: a picture drawn smaller and shown larger
  // has wider edges.
  static double edgeShare(const CpuImage& image) {
    double edge = 0, solid = 0;
    for (const TestSupport::Rgba& p : image.pixels) {
      if (p[3] >= 0.95f) ++solid;
      else if (p[3] > 0.05f) ++edge;
    }
    return solid > 0 ? edge / solid : 0.0;
  }
  // An outline of `size` in red.
  static std::shared_ptr<Effect::BorderFilter> redBorder(double size) {
    auto filter = std::make_shared<Effect::BorderFilter>();
    filter->size.setValue(size, 0);
    filter->color.setRgb(0xFF0000);
    return filter;
  }
  // A clipping of the four sides, kept in place or centred on the object.
  struct Cuts {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool centred = false;
  };
  static std::shared_ptr<Effect::ClipFilter> clipping(const Cuts& cuts) {
    auto filter = std::make_shared<Effect::ClipFilter>();
    filter->left.setValue(cuts.left, 0);
    filter->top.setValue(cuts.top, 0);
    filter->right.setValue(cuts.right, 0);
    filter->bottom.setValue(cuts.bottom, 0);
    filter->moveCenter.value = cuts.centred;
    return filter;
  }
  static constexpr int kFrameWidth = 320;
  static constexpr int kFrameHeight = 180;
};

// Lines of "0123456789 " repeated to `length` characters: any part of 22 characters holds
// every glyph of the whole, so the part's picture has the whole's margins.
std::string repeatedDigits(std::size_t length) {
  std::string line;
  while (line.size() < length) line += "0123456789 ";
  line.resize(length);
  return line;
}

std::string creditRoll(int lines) {
  std::string roll;
  for (int n = 0; n < lines; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "%sCredit line %05d  Name Surname", n ? "\n" : "", n);
    roll += line;
  }
  return roll;
}

TEST_F(LargeTextTest, ALargeTextShowsAsSharpAsASmallOneWhereverItIs) {
  const std::string banner = repeatedDigits(483);        // size 300: about 85 000 x 435
  const std::string line = std::string(20000, 'x');      // size 10: about 120 000 x 15
  const std::string roll = creditRoll(5000);             // size 30: about 470 x 175 000
  const std::string shortRoll = creditRoll(1000);        // size 40: about 620 x 47 000
  const struct {
    const char* what;
    const std::string& content;
    std::string within;  // the first part of it, within the bounds; empty: none reaches
    Placing placing;
  } cases[] = {
      {"a banner at its start", banner, repeatedDigits(40), {300, 0, 0, 0}},
      {"a banner scrolled", banner, repeatedDigits(60), {300, 0, 8000, 100}},
      {"a banner turned", banner, repeatedDigits(40), {300, 0, 200, 0, 10}},
      {"a banner zoomed out", banner, repeatedDigits(60), {300, 0, 500, 0, 0, 40}},
      {"a banner zoomed in", banner, repeatedDigits(40), {300, 0, 4000, 150, 0, 250}},
      {"a banner tilted back", banner, repeatedDigits(40), {300, 0, 1000, 0, 0, 100, 40}},
      {"a banner near its end", banner, "", {300, 0, 80000, 100}},
      {"a long line at a small size", line, std::string(300, 'x'), {10, 0, 0, 0}},
      {"a long line near its end", line, "", {10, 0, 110000, 0}},
      {"a credit roll at its start", roll, creditRoll(40), {30, 0, 0, 0}},
      {"a credit roll scrolled", roll, creditRoll(60), {30, 0, 100, 1200}},
      {"a credit roll near its end", roll, "", {30, 0, 0, 170000}},
      {"a shorter roll at a larger size", shortRoll, creditRoll(40), {40, 0, 0, 300}},
  };
  // The sharpness of a text within the bounds, of each kind.
  std::map<const std::string*, double> sharpness;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuImage frame = frameOf(c.content, c.placing);
    if (frame.width != kFrameWidth) continue;  // the frame failed, said above
    EXPECT_GT(TestSupport::coverage(frame), 100.0f) << "the text is drawn";
    if (!c.within.empty()) {
      const CpuImage within = frameOf(c.within, c.placing);
      // The same pixels, but for the last bits of the working format where the picture is
      // sampled between its texels (its texture coordinates span another width).
      EXPECT_LE(largestDifference(frame, within), 0.5f / 255) << "the same pixels";
      if (!sharpness.contains(&c.content)) sharpness[&c.content] = edgeShare(within);
    } else if (sharpness.contains(&c.content)) {
      EXPECT_LT(edgeShare(frame), sharpness[&c.content] * 1.4) << "as sharp";
    }
  }
}

TEST_F(LargeTextTest, WhatATextClaimsTakesNoMoreThanWhatShows) {
  // A few bytes that reach 100 000 pixels right and down, and a title far larger than the
  // frame: the picture is the part in the 64 x 48 frame, with the glyphs across its edges
  // drawn whole (two lines' height around it).
  const struct {
    std::string content;
    int64_t claimed;  // pixels of the whole picture, at least
  } cases[] = {{"a<p99999,99999>b", int64_t{99999} * 99999},
               {"<s1000>" + std::string(40, 'W'), int64_t{40000} * 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    placeText(c.content);
    object_->effects.pop_back();
    Media::TextDraw measured;
    const std::u16string laidOut = System::utf8ToUtf16(c.content);
    measured.text = laidOut.c_str();
    measured.baseFamily = u"DejaVu Sans";
    measured.baseSize = 40.0f;
    measured.measure();
    ASSERT_GE(int64_t{measured.imageWidth()} * measured.imageHeight(), c.claimed);
    float tallest = 0.0f;
    for (const Media::TextDraw::Line& line : measured.lines)
      tallest = std::max(tallest, line.height);
    const auto reach = static_cast<uint32_t>(std::ceil(4.0f * tallest)) + 16u;
    TestSupport::LogCapture log;
    const Effect::OwnedImage picture = input();
    ASSERT_TRUE(picture);
    EXPECT_LE(picture->width(), 64u + reach);
    EXPECT_LE(picture->height(), 48u + reach);
    EXPECT_TRUE(log.texts("WARN").empty());
  }
}

// A text with a filter after it that needs the whole picture (a radial blur, here of no range)
// is drawn smaller past the bound (here about 0.6 of its 26 000 pixels); the filters measure in
// the text's own pixels, so a drop shadow 100 pixels down lies as far under a long banner as
// under a short text: 20 frame pixels at a fifth.
TEST_F(TextRenderTest, ADropShadowLiesAsFarUnderATextDrawnSmallerAsUnderASmallOne) {
  constexpr int kFrameWidth = 320;
  constexpr int kFrameHeight = 180;
  resize(kFrameWidth, kFrameHeight);
  const auto shadowBelowText = [this](const std::string& content) {
    placeText(content);
    object_->effects.pop_back();
    auto radial = std::make_shared<Effect::BlurFilter>();
    radial->range.setValue(0, 0);
    object_->effects.push_back(radial);
    auto shadow = std::make_shared<Effect::DropShadowFilter>();
    shadow->x.setValue(0, 0);
    shadow->y.setValue(100, 0);
    shadow->spread.setValue(0, 0);
    shadow->density.setValue(100, 0);
    shadow->color.setRgb(0x00FF00);
    object_->effects.push_back(shadow);
    text_->size.setValue(300, 0);
    output_->x.setValue(-kFrameWidth / 2.0, 0);
    output_->y.setValue(-kFrameHeight / 2.0, 0);
    output_->zoom.setValue(20, 0);
    const std::shared_ptr<Media::ImageBuffer> frame = renderFrame(0);
    object_->effects.clear();
    if (!frame) return -1000;
    // The lowest row of the text's white and of the shadow's green.
    const CpuImage picture = TestSupport::pictureOf(*frame);
    int textBottom = -1, shadowBottom = -1;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const TestSupport::Rgba& p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
        if (p[0] > 0.7f && p[1] > 0.7f && p[2] > 0.7f) textBottom = y;
        if (p[1] > 0.5f && p[0] < 0.3f) shadowBottom = y;
      }
    return textBottom < 0 || shadowBottom < 0 ? -1000 : shadowBottom - textBottom;
  };
  const int small = shadowBelowText(repeatedDigits(20));
  const int drawnSmaller = shadowBelowText(repeatedDigits(150));
  EXPECT_NEAR(small, 20, 1);
  EXPECT_NEAR(drawnSmaller, small, 1);
}

// Each character of a title past the bounds of one picture is drawn in its own picture, as
// large as the text is, and the characters cover the frame as the whole text does.
TEST_F(LargeTextTest, ATitlePastTheBoundsDrawsEveryCharacterOnItsOwn) {
  const auto title = [this](double size, bool separate) {
    placeText("HELLO WORLD");
    if (!separate) object_->effects.pop_back();
    text_->size.setValue(size, 0);
    text_->alignment.value = 4;
    text_->perCharacter.value = separate;
    const std::shared_ptr<Media::ImageBuffer> frame = renderFrame(0);
    std::vector<CharacterRecorder::Piece> pieces = recorder_->pieces;
    object_->effects.clear();
    return std::pair{frame ? TestSupport::pictureOf(*frame) : CpuImage(), pieces};
  };
  const auto [small, smallPieces] = title(100, true);
  const auto [large, largePieces] = title(1000, true);
  const auto [whole, noPieces] = title(1000, false);
  ASSERT_EQ(smallPieces.size(), 11u);
  ASSERT_EQ(largePieces.size(), smallPieces.size());
  for (std::size_t k = 0; k < largePieces.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(largePieces[k].index, smallPieces[k].index);
    // Ten times as large, but for the margins around the glyph, which do not grow.
    EXPECT_NEAR(largePieces[k].width, smallPieces[k].width * 10, smallPieces[k].width);
    EXPECT_NEAR(largePieces[k].height, smallPieces[k].height * 10, smallPieces[k].height);
  }
  // The middle of the title in the frame, as the whole text shows it there.
  const float covered = TestSupport::coverage(whole);
  EXPECT_GT(covered, 1000.0f);
  EXPECT_NEAR(TestSupport::coverage(large) / covered, 1.0f, 0.05f);
}

// A long title in separate characters at the largest size draws only the characters that can
// show, also through filters that read around each point (a shadow, a blur): each glyph of
// 1000 points takes long to draw, and a thousand of them would take the object's time many
// times over. The exported frame (which fails on a text stopped for its time) comes out, with
// the first character in the frame.
TEST_F(LargeTextTest, SeparateCharactersOutsideTheFrameAreNotDrawn) {
  const struct {
    const char* what;
    std::function<std::shared_ptr<Effect::EffectBase>()> filter;
  } cases[] = {
      {"straight to the frame", nullptr},
      {"with a drop shadow",
       [] {
         auto shadow = std::make_shared<Effect::DropShadowFilter>();
         shadow->x.setValue(200, 0);
         return shadow;
       }},
      {"with a blur",
       [] {
         auto blur = std::make_shared<Effect::BokashiFilter>();
         blur->range.setValue(20, 0);
         return blur;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    placeText("<s1000>" + std::string(1000, 'W'));
    object_->effects.pop_back();
    if (c.filter) object_->effects.push_back(c.filter());
    text_->perCharacter.value = true;
    // The frame shows the middle rows of its first character.
    output_->x.setValue(-kFrameWidth / 2.0, 0);
    output_->y.setValue(-kFrameHeight / 2.0 - 500, 0);
    const TestSupport::RenderWorld::Result result = world_->render(0);
    EXPECT_FALSE(result.failure) << failureText(result);
    if (result.image)
      EXPECT_GT(TestSupport::coverage(TestSupport::pictureOf(*result.image)), 1000.0f);
    object_->effects.clear();
  }
}

// A text past the bound under filters that read only around each point (a shadow, a blur, a
// border, a colour change, keys, edges, lights, streaks, a colour shift, a sharpening, a
// mosaic whose tiles lie where they lie on the whole text) is drawn where it shows with as
// much around it as they read, at its own scale: its frame shows the pixels of a shorter text
// within the bound under the same filters, also far past the bound (where it was not drawn at
// all) and turned.
TEST_F(LargeTextTest, ATextPastTheBoundUnderFiltersThatReadAroundEachPointShowsThePixelsOfOneWithinIt) {
  using Filters = std::vector<std::shared_ptr<Effect::EffectBase>>;
  const auto shadow = [] {
    auto filter = std::make_shared<Effect::DropShadowFilter>();
    filter->x.setValue(30, 0);
    filter->y.setValue(-20, 0);
    filter->spread.setValue(6, 0);
    filter->density.setValue(80, 0);
    filter->color.setRgb(0x00FF00);
    return filter;
  };
  const auto blur = [] {
    auto filter = std::make_shared<Effect::BokashiFilter>();
    filter->range.setValue(8, 0);
    return filter;
  };
  const auto border = [] { return redBorder(6); };
  const auto colour = [] {
    auto filter = std::make_shared<Effect::ColorFilter>();
    filter->hue.setValue(120, 0);
    return filter;
  };
  // The shadow's green keyed out, its edges softened over 3 pixels round each.
  const auto chromaKey = [] {
    auto filter = std::make_shared<Effect::ChromaKeyFilter>();
    filter->keyColor.setRgb(0x00FF00);
    filter->keyColor.none = false;
    filter->borderCorrection.setValue(3, 0);
    return filter;
  };
  // The text's white keyed out, its edges softened over 5 pixels round each.
  const auto colourKey = [] {
    auto filter = std::make_shared<Effect::ColorKeyFilter>();
    filter->keyColor.setRgb(0xFFFFFF);
    filter->keyColor.none = false;
    filter->borderCorrection.setValue(5, 0);
    return filter;
  };
  // The shadow's green turned blue, its edges softened over 2 pixels round each.
  const auto colourChange = [] {
    auto filter = std::make_shared<Effect::ColorChangeFilter>();
    filter->beforeColor.setRgb(0x00FF00);
    filter->beforeColor.none = false;
    filter->afterColor.setRgb(0x0000FF);
    filter->borderCorrection.setValue(2, 0);
    return filter;
  };
  const auto edges = [] { return std::make_shared<Effect::EdgeFilter>(); };
  const auto bevel = [](double width) {
    auto filter = std::make_shared<Effect::BevelFilter>();
    filter->width.setValue(width, 0);
    filter->angle.setValue(30, 0);
    return filter;
  };
  const auto noiseReduction = [] {
    auto filter = std::make_shared<Effect::NoiseReductionFilter>();
    filter->range.setValue(3, 0);
    filter->threshold.setValue(120, 0);
    return filter;
  };
  const auto diffusion = [] {
    auto filter = std::make_shared<Effect::DiffusionFilter>();
    filter->spread.setValue(20, 0);
    return filter;
  };
  const auto colourShift = [] {
    auto filter = std::make_shared<Effect::ColorShiftFilter>();
    filter->shift.setValue(7.5, 0);
    filter->angle.setValue(30, 0);
    return filter;
  };
  const auto mosaic = [] {
    auto filter = std::make_shared<Effect::MosaicFilter>();
    filter->size.setValue(20, 0);
    return filter;
  };
  const auto streak = [] {
    auto filter = std::make_shared<Effect::BlurDirectionFilter>();
    filter->range.setValue(30, 0);
    filter->angle.setValue(50, 0);
    return filter;
  };
  const auto light = [](bool backlight) {
    auto filter = std::make_shared<Effect::LightFilter>();
    filter->spread.setValue(20, 0);
    filter->backlight.value = backlight;
    filter->color.setRgb(0xFFC040);
    return filter;
  };
  const auto sharpen = [] {
    auto filter = std::make_shared<Effect::ShapeFilter>();
    filter->strength.setValue(200, 0);
    filter->range.setValue(6, 0);
    return filter;
  };
  // The coverage's border blurred, twice as far across as down.
  const auto coverageBlur = [] {
    auto filter = std::make_shared<Effect::BorderBlurFilter>();
    filter->range.setValue(12, 0);
    filter->aspect.setValue(50, 0);
    filter->alphaBorder.value = true;
    return filter;
  };
  // Three layers of light, each wider than the one before.
  const auto bloom = [] {
    auto filter = std::make_shared<Effect::BloomFilter>();
    filter->spread.setValue(30, 0);
    filter->spreadSpeed.setValue(60, 0);
    filter->threshold.setValue(50, 0);
    return filter;
  };
  const auto mosaicOf = [](double size) {
    auto filter = std::make_shared<Effect::MosaicFilter>();
    filter->size.setValue(size, 0);
    return filter;
  };
  const auto streakOf = [](double range, double angle) {
    auto filter = std::make_shared<Effect::BlurDirectionFilter>();
    filter->range.setValue(range, 0);
    filter->angle.setValue(angle, 0);
    return filter;
  };
  const auto colourShiftOf = [](double shift, double angle) {
    auto filter = std::make_shared<Effect::ColorShiftFilter>();
    filter->shift.setValue(shift, 0);
    filter->angle.setValue(angle, 0);
    return filter;
  };
  const auto lightOf = [](double spread, bool backlight) {
    auto filter = std::make_shared<Effect::LightFilter>();
    filter->spread.setValue(spread, 0);
    filter->backlight.value = backlight;
    filter->color.setRgb(0xFFC040);
    return filter;
  };
  const auto bloomOf = [](double spread, double speed) {
    auto filter = std::make_shared<Effect::BloomFilter>();
    filter->spread.setValue(spread, 0);
    filter->spreadSpeed.setValue(speed, 0);
    filter->threshold.setValue(50, 0);
    return filter;
  };
  const auto diffusionOf = [](double spread) {
    auto filter = std::make_shared<Effect::DiffusionFilter>();
    filter->spread.setValue(spread, 0);
    return filter;
  };
  const auto sharpenOf = [](double range) {
    auto filter = std::make_shared<Effect::ShapeFilter>();
    filter->strength.setValue(800, 0);
    filter->range.setValue(range, 0);
    return filter;
  };
  const auto bevelAt = [](double width, double angle) {
    auto filter = std::make_shared<Effect::BevelFilter>();
    filter->width.setValue(width, 0);
    filter->angle.setValue(angle, 0);
    return filter;
  };
  const std::string farPast = repeatedDigits(483);  // size 300: about 85 000 x 435
  const std::string nearer = repeatedDigits(150);   // about 26 000 x 435: drawn smaller before
  const struct {
    const char* what;
    Filters filters;
    const std::string& content;
    std::string within;
    Placing placing;
  } cases[] = {
      {"a drop shadow, at the start", {shadow()}, farPast, repeatedDigits(40), {300, 0, 0, 0}},
      {"a drop shadow, scrolled", {shadow()}, farPast, repeatedDigits(60), {300, 0, 8000, 100}},
      {"a blur, nearer the bound", {blur()}, nearer, repeatedDigits(40), {300, 0, 0, 0}},
      {"a border and a blur, scrolled", {border(), blur()}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      // Read from copies shrunk by 2 and by 3, the part's blocks where the whole's are, on
      // shorter texts whose widths the shrink does not divide as it does not the banner's (at
      // size 100, the banner about 28 000 x 145).
      {"a border past the texels, scrolled", {redBorder(50)}, farPast, repeatedDigits(30),
       {100, 0, 1001, 20}},
      {"a wider border, scrolled", {redBorder(81)}, farPast, repeatedDigits(31),
       {100, 0, 999, 23}},
      {"a shadow, then a border past the texels", {shadow(), redBorder(50)}, farPast,
       repeatedDigits(32), {100, 0, 1001, 0}},
      {"a colour change after a shadow, turned", {shadow(), colour()}, nearer,
       repeatedDigits(40), {300, 0, 200, 0, 10}},
      {"a chroma key of a shadow's colour", {shadow(), chromaKey()}, farPast, repeatedDigits(40),
       {300, 0, 0, 0}},
      {"a colour key of the text's colour, scrolled", {shadow(), colourKey()}, farPast,
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a change of a shadow's colour, scrolled", {shadow(), colourChange()}, farPast,
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"an edge extraction, scrolled", {edges()}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      {"a raised edge after a blur", {blur(), bevel(6)}, farPast, repeatedDigits(40),
       {300, 0, 0, 0}},
      // The frame shows the text's last rows: the part is less than twice the steps tall, and
      // takes the whole's steps, not its own half height.
      {"a wide raised edge, the text's foot", {bevel(100)}, farPast, repeatedDigits(60),
       {300, 0, 8000, 260}},
      {"a noise reduction after a shadow, scrolled", {shadow(), noiseReduction()}, farPast,
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a diffusion light", {diffusion()}, nearer, repeatedDigits(40), {300, 0, 0, 60}},
      {"a colour shift, scrolled", {colourShift()}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      // The tiles lie about the picture's middle: centred, the banner's middle shows the
      // glyphs of a text of 43 digits (20 cycles of "0123456789 " in from either end), a
      // fraction of a pixel apart that the tiles' means do not show, and its tiles where that
      // text's lie. The part's own middle is elsewhere: there the tiles differ by most of a
      // glyph's ink.
      {"a mosaic, about the text's middle", {mosaic()}, farPast, repeatedDigits(43),
       {300, 1, -100, 50}},
      {"a directional blur, scrolled", {streak()}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      {"a light", {light(false)}, farPast, repeatedDigits(40), {300, 0, 0, 0}},
      {"a light from behind, scrolled", {light(true)}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      {"a bloom, scrolled", {bloom()}, farPast, repeatedDigits(60), {300, 0, 8000, 100}},
      {"a sharpening after a shadow", {shadow(), sharpen()}, farPast, repeatedDigits(40),
       {300, 0, 0, 0}},
      {"a blur of the coverage's border, scrolled", {coverageBlur()}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      // Wide settings (the mosaic at the largest its item allows), and angles off the axes.
      {"the largest mosaic, about the text's middle", {mosaicOf(2000)}, farPast,
       repeatedDigits(43), {300, 1, -100, 50}},
      {"a directional blur at 45 degrees", {streakOf(150, 45)}, farPast,
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a directional blur at 179.9 degrees", {streakOf(150, 179.9)}, farPast,
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a wide colour shift at 45 degrees", {colourShiftOf(300, 45)}, farPast,
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a wide light from behind", {lightOf(120, true)}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      {"a wide bloom", {bloomOf(150, 60)}, farPast, repeatedDigits(60), {300, 0, 8000, 100}},
      {"a wide diffusion light", {diffusionOf(120)}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      {"a wide sharpening", {sharpenOf(12)}, farPast, repeatedDigits(60),
       {300, 0, 8000, 100}},
      {"a wide raised edge at 45 degrees, scrolled", {bevelAt(40, 45)}, farPast,
       repeatedDigits(60), {300, 0, 8000, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuImage frame = frameOf(c.content, c.placing, c.filters);
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_GT(TestSupport::coverage(frame), 100.0f) << "the text is drawn";
    const CpuImage within = frameOf(c.within, c.placing, c.filters);
    EXPECT_LE(largestDifference(frame, within), 1.0f / 255) << "the same pixels";
  }
}

// A resize scales the picture about its middle, between the text's pixels and the frame's: a
// banner past the bound under it, also after a shadow and before an outline, shows the pixels
// of a shorter text within the bound under the same filters, enlarged or shrunk, X and Y
// apart, without interpolation, to a size in pixels (the shorter text by the same shares), at
// its start or scrolled. Each is placed so that its first glyphs lie where the other's do
// after the resize. Before, the banner was not drawn.
TEST_F(LargeTextTest, ATextPastTheBoundUnderAResizeShowsThePixelsOfOneWithinIt) {
  using Filters = std::vector<std::shared_ptr<Effect::EffectBase>>;
  // A zoom and X and Y in percent; or X and Y in percent of the banner's size, which the
  // banner's resize takes in pixels.
  struct Resize {
    double zoom = 100, x = 100, y = 100;
    bool nearest = false, pixels = false;
  };
  const auto resize = [](const Resize& r) {
    auto filter = std::make_shared<Effect::ResizeFilter>();
    filter->zoom.setValue(r.zoom, 0);
    filter->x.setValue(r.x, 0);
    filter->y.setValue(r.y, 0);
    filter->nearest.value = r.nearest;
    filter->pixelSize.value = r.pixels;
    return filter;
  };
  const auto shadow = [] {
    auto filter = std::make_shared<Effect::DropShadowFilter>();
    filter->x.setValue(30, 0);
    filter->y.setValue(-20, 0);
    filter->spread.setValue(6, 0);
    filter->color.setRgb(0x00FF00);
    return filter;
  };
  const auto streak = [] {
    auto filter = std::make_shared<Effect::BlurDirectionFilter>();
    filter->range.setValue(40, 0);
    filter->angle.setValue(45, 0);
    return filter;
  };
  // The size of the picture of `content` at `size`.
  const auto measured = [](const std::string& content, double size) {
    auto draw = std::make_unique<Media::TextDraw>();
    const std::u16string laidOut = System::utf8ToUtf16(content);
    draw->text = laidOut.c_str();
    draw->baseFamily = u"DejaVu Sans";
    draw->baseSize = static_cast<float>(size);
    draw->measure();
    return std::pair{static_cast<double>(draw->imageWidth()),
                     static_cast<double>(draw->imageHeight())};
  };
  const auto widthOf = [&](const std::string& content, double size) {
    return measured(content, size).first;
  };
  const struct {
    const char* what;
    Resize resize;
    Filters before, after;
    double shiftX, shiftY;  // the scaled text's pixel at the frame's top left corner
    double size = 300;
    std::size_t length = 483;  // the banner's: at size 300, about 88 000 x 350
    double rotation = 0, zoom = 100;  // the output's
  } cases[] = {
      {"enlarged, at the start", {150}, {}, {}, 0, 0},
      {"enlarged, scrolled", {150}, {}, {}, 9000, 150},
      {"shrunk, scrolled", {60}, {}, {}, 4000, 0},
      // Small enough to lie within the bound whole, drawn in part all the same.
      {"shrunk to a twentieth", {5}, {}, {}, 50, 0},
      // A smaller text whose scaled whole lies within the bound of a grown picture, and a banner
      // of it past the text's bound: the part a hundredth as tall as what shows. (Across too,
      // the scaled banner's start would lie a million pixels off the object's position, where
      // a float places it an eighth of a pixel off.)
      {"enlarged a hundredfold down", {100, 100, 10000}, {}, {}, 100, -1200, 25, 1200},
      {"X and Y apart", {100, 150, 80}, {}, {}, 6000, 60},
      {"without interpolation", {200, 100, 100, true}, {}, {}, 8001, 200},
      // A tenth across and half down, in pixels of a banner whose width holds a tenth in whole
      // pixels; the shorter text by the same shares in percent.
      {"to a size in pixels", {100, 10, 50, false, true}, {}, {}, 100, 0},
      {"a shadow before, an outline after", {150}, {shadow()}, {redBorder(6)}, 6000, 0},
      {"by a zoom that does not divide, scrolled", {66.7}, {}, {}, 5001, 30},
      {"down only", {100, 100, 40}, {}, {}, 2000, 0},
      {"enlarged, then its start cut", {150}, {}, {clipping({150, 0, 0, 0})}, 0, 0},
      {"enlarged, then a directional blur", {150}, {}, {streak()}, 9000, 150},
      // The output zooms the scaled text about its position.
      {"shrunk, the output zoomed threefold", {50}, {}, {}, 2000, 150, 300, 483, 0, 300},
      {"enlarged, the output zoomed to a third", {250}, {}, {}, 3000, 0, 300, 483, 0, 33.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double size = c.size;
    // Or a little longer, to a width that holds the share in whole pixels.
    std::string banner = repeatedDigits(c.length);
    for (std::size_t length = c.length; c.resize.pixels && length < c.length + 100; ++length) {
      banner = repeatedDigits(length);
      const double pixels = widthOf(banner, size) * c.resize.x / 100.0;
      if (pixels == std::round(pixels)) break;
    }
    const auto [bannerWidth, height] = measured(banner, size);
    const Resize shares = c.resize.pixels ? Resize{100, c.resize.x, c.resize.y} : c.resize;
    Resize asked = c.resize;
    if (c.resize.pixels) {
      asked.x = bannerWidth * c.resize.x / 100.0;
      asked.y = height * c.resize.y / 100.0;
      ASSERT_EQ(asked.x, std::round(asked.x));
      ASSERT_EQ(asked.y, std::round(asked.y));
    }
    const double scale = shares.zoom * shares.x / 10000.0;
    const double scaleY = shares.zoom * shares.y / 10000.0;
    // A shorter text that reaches past the frame's right and that the resize scales within the
    // bound of a grown picture (which it would draw smaller); after a shadow, one whose width
    // the scale takes to whole pixels as it does the banner's, the shadow's growth alike.
    std::string within;
    for (std::size_t length = 20; length < 80 && within.empty(); ++length) {
      const double width = widthOf(repeatedDigits(length), size);
      const double apart = (bannerWidth - width) * scale;
      const double grown = c.before.empty() ? 0 : 60;
      const double scaledPixels = (width + grown) * scale * (height + grown) * scaleY;
      if (width * scale > c.shiftX + kFrameWidth * 100 / c.zoom + 200 &&
          (c.before.empty() || std::abs(apart - std::round(apart)) < 1e-9) &&
          scaledPixels < 4096.0 * 2048 && (width + grown) * scale < 16384)
        within = repeatedDigits(length);
    }
    ASSERT_FALSE(within.empty());
    // The resize keeps the middle where it was (to the rounding of the new width): the scaled
    // text's start lies half the width it lost to the left of the text's.
    const auto placing = [&](const std::string& content) {
      const double width = widthOf(content, size);
      return Placing{size,        0,     c.shiftX + (width - std::round(width * scale)) / 2.0,
                     c.shiftY,    c.rotation, c.zoom};
    };
    const auto filters = [&](const Resize& r) {
      Filters all = c.before;
      all.push_back(resize(r));
      all.insert(all.end(), c.after.begin(), c.after.end());
      return all;
    };
    const CpuImage shorter = frameOf(within, placing(within), filters(shares));
    ASSERT_EQ(shorter.width, kFrameWidth);
    EXPECT_GT(TestSupport::coverage(shorter), 100.0f) << "the text is drawn";
    const CpuImage frame = frameOf(banner, placing(banner), filters(asked));
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_GT(TestSupport::coverage(frame), 100.0f) << "the banner is drawn";
    EXPECT_LE(largestDifference(frame, shorter), 1.0f / 255) << "the same pixels";
  }
}

// The value a script gives a track, whatever the item's range.
class ScriptedValue : public Effect::MovementBase {
 public:
  explicit ScriptedValue(double value) : MovementBase("スクリプトの値", -1), value_(value) {}
  double getValue(const Effect::EffectItemNumber&, const Effect::SectionPosition&,
                  const Effect::EffectContext&) const override {
    return value_;
  }

 private:
  double value_;
};

// A script can give a size or a radius far past its item's range, where the filter's own
// whole number of pixels wraps round: the part of a banner past the bound holds as much around
// what shows as the filter then reads, and shows the pixels of a shorter text within the bound
// under the same filter. Before, the part held nothing around it, and the tiles and boxes at
// the frame's edges took in less.
TEST_F(LargeTextTest, AFilterGivenAValueFarPastItsRangeReadsNoFartherThanThePartHolds) {
  // Taken to a whole number of pixels in 32 bits, each of these is the small number after it.
  const ScriptedValue tiles(-4294967276.0);        // 20
  const ScriptedValue spread(-4294967271.0);       // 25
  const ScriptedValue steps(-4294967290.0);        // 6
  const ScriptedValue window(-4294967293.0);       // 3
  const ScriptedValue sharpening(-4294967289.0);   // 7
  const ScriptedValue halo(-4294967246.0);         // 50
  const auto scripted = [](Effect::EffectItemNumber& track, const ScriptedValue& value) {
    track.setMovementKind(&value);
  };
  const std::string banner = repeatedDigits(483);  // size 300: about 85 000 x 435
  const struct {
    const char* what;
    std::function<std::shared_ptr<Effect::EffectBase>()> filter;
    std::string within;
    Placing placing;
  } cases[] = {
      {"a mosaic, about the text's middle",
       [&] {
         auto filter = std::make_shared<Effect::MosaicFilter>();
         scripted(filter->size, tiles);
         return filter;
       },
       repeatedDigits(43), {300, 1, -100, 50}},
      {"a light from behind, scrolled",
       [&] {
         auto filter = std::make_shared<Effect::LightFilter>();
         scripted(filter->spread, spread);
         filter->backlight.value = true;
         filter->color.setRgb(0xFFC040);
         return filter;
       },
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a raised edge, scrolled",
       [&] {
         auto filter = std::make_shared<Effect::BevelFilter>();
         scripted(filter->width, steps);
         filter->angle.setValue(30, 0);
         return filter;
       },
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a blur, scrolled",
       [&] {
         auto filter = std::make_shared<Effect::BokashiFilter>();
         scripted(filter->range, spread);
         return filter;
       },
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a drop shadow under the text, scrolled",
       [&] {
         auto filter = std::make_shared<Effect::DropShadowFilter>();
         // Right under the text: only the softening reaches past it.
         filter->x.setValue(0, 0);
         filter->y.setValue(0, 0);
         scripted(filter->spread, halo);
         filter->color.setRgb(0x00FF00);
         return filter;
       },
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a glow, scrolled",
       [&] {
         auto filter = std::make_shared<Effect::GlowFilter>();
         filter->strength.setValue(40, 0);
         scripted(filter->spread, halo);
         return filter;
       },
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a diffusion light, scrolled",
       [&] {
         auto filter = std::make_shared<Effect::DiffusionFilter>();
         scripted(filter->spread, spread);
         return filter;
       },
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a noise reduction, scrolled",
       [&] {
         auto filter = std::make_shared<Effect::NoiseReductionFilter>();
         scripted(filter->range, window);
         filter->threshold.setValue(120, 0);
         return filter;
       },
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a sharpening, scrolled",
       [&] {
         auto filter = std::make_shared<Effect::ShapeFilter>();
         filter->strength.setValue(200, 0);
         scripted(filter->range, sharpening);
         return filter;
       },
       repeatedDigits(60), {300, 0, 8000, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuImage frame = frameOf(banner, c.placing, {c.filter()});
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_GT(TestSupport::coverage(frame), 100.0f) << "the text is drawn";
    const CpuImage within = frameOf(c.within, c.placing, {c.filter()});
    EXPECT_LE(largestDifference(frame, within), 1.0f / 255) << "the same pixels";
  }
}

// A resize that takes a side to less than half a pixel leaves nothing of the picture: a banner
// past the bound squeezed so shows nothing, as a shorter text within the bound does, however
// little of it the frame shows. Before, the part kept a row or a column of one pixel.
TEST_F(LargeTextTest, ABannerPastTheBoundSqueezedToNothingShowsNothing) {
  const struct {
    const char* what;
    double zoom, x, y;
  } cases[] = {
      {"flat down", 100, 100, 0.1},
      {"flat down, widened", 100, 400, 0.05},
      {"to nearly nothing", 0.001, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto squeezed = [&] {
      auto filter = std::make_shared<Effect::ResizeFilter>();
      filter->zoom.setValue(c.zoom, 0);
      filter->x.setValue(c.x, 0);
      filter->y.setValue(c.y, 0);
      return std::vector<std::shared_ptr<Effect::EffectBase>>{filter};
    };
    // The text's middle row, where a squeezed row would lie, crosses the frame.
    const Placing placing{300, 0, 0, 130};
    const CpuImage shorter = frameOf(repeatedDigits(40), placing, squeezed());
    ASSERT_EQ(shorter.width, kFrameWidth);
    EXPECT_EQ(TestSupport::coverage(shorter), 0.0f);
    const CpuImage frame = frameOf(repeatedDigits(483), placing, squeezed());
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_EQ(TestSupport::coverage(frame), 0.0f) << "nothing of the banner shows";
  }
}

// A clipping cuts the whole text's edges, not the part's, and a gradient, a slanted cut and a
// fan lie about the whole text's middle: a banner or a roll past the bound under them shows
// the pixels of a shorter text within the bound under the same filters, its cut edges where
// the shorter one's are, kept in place or centred on the object, after an outline that grew
// the whole or before a shadow, and the gradient or the cut where it lies on the shorter one
// (across the side both have alike). Before, the text was not drawn.
TEST_F(LargeTextTest, ATextPastTheBoundUnderAClippingOrAGradientShowsThePixelsOfOneWithinIt) {
  using Filters = std::vector<std::shared_ptr<Effect::EffectBase>>;
  const auto border = [] { return redBorder(6); };
  const auto shadow = [] {
    auto filter = std::make_shared<Effect::DropShadowFilter>();
    filter->x.setValue(30, 0);
    filter->y.setValue(-20, 0);
    filter->spread.setValue(4, 0);
    filter->color.setRgb(0x00FF00);
    return filter;
  };
  // A gradient from red to blue 200 pixels wide, turned `angle` degrees (0: down the
  // picture), its centre `x` right of the middle.
  const auto gradient = [](double angle, double x) {
    auto filter = std::make_shared<Effect::GradationFilter>();
    filter->angle.setValue(angle, 0);
    filter->width.setValue(200, 0);
    filter->centerX.setValue(x, 0);
    filter->startColor.setRgb(0xFF0000);
    filter->endColor.setRgb(0x0000FF);
    return filter;
  };
  // A cut along a line across, softened over 20 pixels, 20 pixels below the middle.
  const auto lineCut = [] {
    auto filter = std::make_shared<Effect::LineClipFilter>();
    filter->angle.setValue(0, 0);
    filter->blur.setValue(20, 0);
    filter->centerY.setValue(20, 0);
    return filter;
  };
  // A fan of a half turn about a point 30 pixels right of the middle, its side down the
  // picture, softened over 10 pixels.
  const auto fanCut = [] {
    auto filter = std::make_shared<Effect::AngleClipFilter>();
    filter->baseAngle.setValue(90, 0);
    filter->rangeAngle.setValue(180, 0);
    filter->blur.setValue(10, 0);
    filter->centerX.setValue(30, 0);
    return filter;
  };
  const std::string banner = repeatedDigits(483);  // size 300: about 85 000 x 435
  const std::string roll = creditRoll(5000);         // size 30: about 470 x 175 000
  const struct {
    const char* what;
    Filters filters;
    const std::string& content;
    std::string within;  // begins with the same glyphs
    Placing placing;
  } cases[] = {
      {"a banner's start cut", {clipping({150, 0, 0, 0})}, banner, repeatedDigits(40),
       {300, 0, 0, 0}},
      {"a banner cut on three sides, centred, scrolled", {clipping({100, 100, 0, 50, true})}, banner,
       repeatedDigits(60), {300, 0, 8000, 100}},
      {"a roll cut at its top and right", {clipping({0, 120, 200, 0})}, roll, creditRoll(40),
       {30, 0, 0, 0}},
      {"a roll cut at its top, centred", {clipping({0, 300, 0, 0, true})}, roll, creditRoll(40),
       {30, 0, 0, 0}},
      {"an outline, then a cut", {border(), clipping({150, 0, 0, 0})}, banner, repeatedDigits(40),
       {300, 0, 0, 0}},
      {"a cut, centred, then a shadow", {clipping({150, 0, 0, 0, true}), shadow()}, banner,
       repeatedDigits(40), {300, 0, 0, 0}},
      {"a gradient down a banner, scrolled", {gradient(0, 0)}, banner, repeatedDigits(60),
       {300, 0, 8000, 100}},
      {"a gradient across a roll, off its middle", {gradient(90, 60)}, roll, creditRoll(40),
       {30, 0, 0, 0}},
      {"a cut, then a gradient across a roll", {clipping({0, 0, 150, 0}), gradient(90, 0)}, roll,
       creditRoll(40), {30, 0, 0, 0}},
      {"a cut along a banner's middle, scrolled", {lineCut()}, banner, repeatedDigits(60),
       {300, 0, 8000, 100}},
      {"a half-turn fan down a roll's middle, after an outline", {border(), fanCut()}, roll,
       creditRoll(40), {30, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuImage within = frameOf(c.within, c.placing, c.filters);
    ASSERT_EQ(within.width, kFrameWidth);
    EXPECT_GT(TestSupport::coverage(within), 100.0f) << "the text is drawn";
    const CpuImage frame = frameOf(c.content, c.placing, c.filters);
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_LE(largestDifference(frame, within), 1.0f / 255) << "the same pixels";
  }
}

// A position tag can take a text's picture a hundred million pixels wide, where a float holds
// the whole's size and centre only to 8 pixels: the edges and blocks that a clipping and a
// large border find from the part's place in such a whole are still the shorter text's, to
// the pixel, after a filter that grew or cut the whole. Before, they landed pixels off.
TEST_F(LargeTextTest, AClippingFindsTheEdgesOfATextAHundredMillionPixelsWide) {
  using Filters = std::vector<std::shared_ptr<Effect::EffectBase>>;
  const std::string within = repeatedDigits(22);
  // The same glyphs, then one a hundred million pixels further right.
  const std::string far = within + "<p100000000,0>0";
  const struct {
    const char* what;
    Filters filters;
  } cases[] = {
      {"an outline, then a cut", {redBorder(6), clipping({150, 0, 0, 0})}},
      {"two cuts of the start", {clipping({153, 0, 0, 0}), clipping({101, 0, 0, 0})}},
      {"a cut, then a border past the texels", {clipping({151, 0, 0, 0}), redBorder(50)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuImage shorter = frameOf(within, {100, 0, 0, 0}, c.filters);
    ASSERT_EQ(shorter.width, kFrameWidth);
    EXPECT_GT(TestSupport::coverage(shorter), 100.0f) << "the text is drawn";
    const CpuImage frame = frameOf(far, {100, 0, 0, 0}, c.filters);
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_LE(largestDifference(frame, shorter), 1.0f / 255) << "the same pixels";
  }
}

// A text whose position tag takes it a billion and a half pixels wide shows its start as a
// shorter text does, straight, turned or under filters that find the whole's edges: the part
// that shows is found about the point the output turns about, in doubles. Before, the frame's
// floats placed that point tens of pixels off, and the part missed what showed.
TEST_F(LargeTextTest, ATextABillionPixelsWideShowsItsStartAsAShorterOne) {
  using Filters = std::vector<std::shared_ptr<Effect::EffectBase>>;
  const std::string within = repeatedDigits(22);
  // The same glyphs, then one a billion and a half pixels further right.
  const std::string far = within + "<p1500000000,0>0";
  const struct {
    const char* what;
    Filters filters;
    Placing placing;
  } cases[] = {
      {"straight", {}, {100, 0, 0, 0}},
      {"turned and scrolled", {}, {100, 0, 300, 10, 10}},
      {"an outline, then a cut", {redBorder(6), clipping({150, 0, 0, 0})}, {100, 0, 0, 0}},
      {"a cut, then a border past the texels", {clipping({151, 0, 0, 0}), redBorder(50)},
       {100, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuImage shorter = frameOf(within, c.placing, c.filters);
    ASSERT_EQ(shorter.width, kFrameWidth);
    EXPECT_GT(TestSupport::coverage(shorter), 100.0f) << "the text is drawn";
    const CpuImage frame = frameOf(far, c.placing, c.filters);
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_LE(largestDifference(frame, shorter), 1.0f / 255) << "the same pixels";
  }
}

// A glow spreads the light of each point as far as its spread: a banner past the bound under
// it shows what a shorter text within the bound shows under the same glow, a halo or streaks,
// at its largest, its size fixed or its light alone. Where the light passes white, the part's
// and the whole's last bits differ (light amplified from the text's own last bits); the frame
// shows white there in both. Before, the banner was not drawn.
TEST_F(LargeTextTest, ATextPastTheBoundUnderAGlowShowsWhatOneWithinItShows) {
  struct Glow {
    double strength = 40, spread = 50, threshold = 80, blur = 1;
    int shape = Effect::GlowFilter::kNormal;
    bool fixedSize = false, lightOnly = false;
  };
  const auto glow = [](const Glow& g) {
    auto filter = std::make_shared<Effect::GlowFilter>();
    filter->strength.setValue(g.strength, 0);
    filter->spread.setValue(g.spread, 0);
    filter->threshold.setValue(g.threshold, 0);
    filter->blur.setValue(g.blur, 0);
    filter->shape.value = g.shape;
    filter->fixedSize.value = g.fixedSize;
    filter->lightOnly.value = g.lightOnly;
    return std::vector<std::shared_ptr<Effect::EffectBase>>{filter};
  };
  // What the frame shows of a pixel: its colour within black and white.
  const auto shown = [](CpuImage image) {
    for (TestSupport::Rgba& p : image.pixels)
      for (int c = 0; c < 4; ++c) p[c] = std::clamp(p[c], 0.0f, 1.0f);
    return image;
  };
  const std::string banner = repeatedDigits(483);  // size 300: about 85 000 x 435
  const struct {
    const char* what;
    Glow glow;
  } cases[] = {
      {"at its defaults", {}},
      {"at a low threshold", {40, 60, 5, 10}},
      {"at its largest", {500, 500, 0, 50}},
      {"as streaks", {100, 120, 5, 4, Effect::GlowFilter::kCross6}},
      {"its size fixed", {100, 60, 5, 10, Effect::GlowFilter::kNormal, true}},
      {"its light alone", {100, 60, 5, 10, Effect::GlowFilter::kCross4, false, true}},
  };
  // 1500 pixels in: the shorter text reaches past the frame's right by more than the largest
  // glow spreads.
  const Placing scrolled{300, 0, 1500, 100};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuImage within = frameOf(repeatedDigits(16), scrolled, glow(c.glow));
    ASSERT_EQ(within.width, kFrameWidth);
    EXPECT_GT(TestSupport::coverage(within), 100.0f) << "the glow is drawn";
    const CpuImage frame = frameOf(banner, scrolled, glow(c.glow));
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_LE(largestDifference(shown(frame), shown(within)), 1.0f / 255) << "the same pixels";
  }
}

// What the filters draw from a text past the bound reaches the frame also where the text itself
// does not: the shadow or blur of a banner scrolled just past the frame's side, of a credit
// roll just below it. The frame shows the pixels of a shorter text within the bound that
// begins or ends at the same place, under the same filters.
TEST_F(LargeTextTest, WhatFiltersDrawFromATextPastTheBoundShowsWhereTheTextDoesNot) {
  using Filters = std::vector<std::shared_ptr<Effect::EffectBase>>;
  const auto shadow = [](double x, double y) {
    auto filter = std::make_shared<Effect::DropShadowFilter>();
    filter->x.setValue(x, 0);
    filter->y.setValue(y, 0);
    filter->spread.setValue(4, 0);
    filter->density.setValue(80, 0);
    filter->color.setRgb(0x00FF00);
    return filter;
  };
  const auto blur = [] {
    auto filter = std::make_shared<Effect::BokashiFilter>();
    filter->range.setValue(40, 0);
    return filter;
  };
  // The same line over and over: the last lines of a long roll are those of a short one.
  const auto sameLines = [](int lines) {
    std::string roll;
    for (int n = 0; n < lines; ++n) roll += n ? "\nCredit line  Name Surname" : "Credit line  Name Surname";
    return roll;
  };
  const std::string banner = repeatedDigits(483);  // size 300: about 85 000 x 435
  const std::string roll = sameLines(5000);         // size 30: about 400 x 175 000
  const struct {
    const char* what;
    Filters filters;
    const std::string& content;
    std::string within;  // ends with the same glyphs
    Placing placing;
  } cases[] = {
      // The banner's start 100 pixels right of the frame: its shadow 300 left shows at the
      // right.
      {"a banner's shadow, the banner past the frame's right side", {shadow(-300, 0)}, banner,
       repeatedDigits(43), {300, 0, -420, 0}},
      // The roll's first line 40 pixels below the frame: its shadow 150 up shows at the bottom.
      {"a roll's shadow, the roll past the frame's bottom", {shadow(0, -150)}, roll,
       sameLines(40), {30, 0, 0, -220}},
      // The banner's end 10 pixels left of the frame: its blur fades in at the left.
      {"a banner's blur, the banner just past the frame's left side", {blur()}, banner,
       repeatedDigits(43), {300, 2, 10, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CpuImage within = frameOf(c.within, c.placing, c.filters);
    ASSERT_EQ(within.width, kFrameWidth);
    EXPECT_GT(TestSupport::coverage(within), 1.0f) << "the filters reach the frame";
    const CpuImage frame = frameOf(c.content, c.placing, c.filters);
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_LE(largestDifference(frame, within), 1.0f / 255) << "the same pixels";
  }
}

// A shadow cast far (1000 pixels right and down) from a tall text past the bound: the frame
// shows the text as sharp as a shorter text within the bound under the same shadow. The user
// sees the long text soften as soon as its shadow is moved far from it.
TEST_F(LargeTextTest, AShadowCastFarFromATextPastTheBoundKeepsItSharp) {
  const auto lines = [](int count) {
    std::string block;
    for (int n = 0; n < count; ++n) block += (n ? "\n" : "") + repeatedDigits(60);
    return block;
  };
  auto shadow = std::make_shared<Effect::DropShadowFilter>();
  shadow->x.setValue(1000, 0);
  shadow->y.setValue(1000, 0);
  shadow->spread.setValue(0, 0);
  shadow->color.setRgb(0x00FF00);
  // Size 100: about 3500 x 23 000 past the bound, and 3500 x 1600 within it.
  const Placing placing{100, 0, 1100, 1100};
  const CpuImage frame = frameOf(lines(200), placing, {shadow});
  ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
  const CpuImage within = frameOf(lines(14), placing, {shadow});
  EXPECT_GT(TestSupport::coverage(within), 100.0f);
  EXPECT_LE(largestDifference(frame, within), 1.0f / 255) << "the same pixels";
}

// The filters that read only around each point say how far, on each side: a glow as far as its
// light spreads and is softened, a large border (one that reads a copy of the picture shrunk in
// blocks from its corner) a few blocks further, as it cuts a part to start on the whole's
// blocks; a clipping and a gradient, which find the whole's edges and middle from a part, say
// so too. A colour shift and a directional blur read between the pixels either side of where
// they land, one pixel further. A shadow drawn as an object of its own, a fade towards the
// picture's own border and a polar transform need the whole picture. A resize says how it
// scales the picture instead, and how far its new pixels read.
TEST_F(LargeTextTest, FiltersSayHowFarTheyReadAroundEachPointOrThatTheyNeedTheWholePicture) {
  const auto border = [](double size) {
    auto filter = std::make_shared<Effect::BorderFilter>();
    filter->size.setValue(size, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto shadow = [](double x, double y, double spread, bool separate) {
    auto filter = std::make_shared<Effect::DropShadowFilter>();
    filter->x.setValue(x, 0);
    filter->y.setValue(y, 0);
    filter->spread.setValue(spread, 0);
    filter->separateObject.value = separate;
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto chromaKey = [](double correction) {
    auto filter = std::make_shared<Effect::ChromaKeyFilter>();
    filter->borderCorrection.setValue(correction, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto colourKey = [](double correction) {
    auto filter = std::make_shared<Effect::ColorKeyFilter>();
    filter->borderCorrection.setValue(correction, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto bevel = [](double width) {
    auto filter = std::make_shared<Effect::BevelFilter>();
    filter->width.setValue(width, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto noiseReduction = [](double range) {
    auto filter = std::make_shared<Effect::NoiseReductionFilter>();
    filter->range.setValue(range, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto diffusion = [](double spread) {
    auto filter = std::make_shared<Effect::DiffusionFilter>();
    filter->spread.setValue(spread, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto colourShift = [](double shift, double angle) {
    auto filter = std::make_shared<Effect::ColorShiftFilter>();
    filter->shift.setValue(shift, 0);
    filter->angle.setValue(angle, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto mosaic = [](double size) {
    auto filter = std::make_shared<Effect::MosaicFilter>();
    filter->size.setValue(size, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto streak = [](double range, double angle) {
    auto filter = std::make_shared<Effect::BlurDirectionFilter>();
    filter->range.setValue(range, 0);
    filter->angle.setValue(angle, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto light = [](double spread) {
    auto filter = std::make_shared<Effect::LightFilter>();
    filter->spread.setValue(spread, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto sharpen = [](double range) {
    auto filter = std::make_shared<Effect::ShapeFilter>();
    filter->range.setValue(range, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto borderBlur = [](double range, double aspect, bool coverage) {
    auto filter = std::make_shared<Effect::BorderBlurFilter>();
    filter->range.setValue(range, 0);
    filter->aspect.setValue(aspect, 0);
    filter->alphaBorder.value = coverage;
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  const auto bloom = [](double spread, double speed) {
    auto filter = std::make_shared<Effect::BloomFilter>();
    filter->spread.setValue(spread, 0);
    filter->spreadSpeed.setValue(speed, 0);
    return std::shared_ptr<Effect::EffectBase>(filter);
  };

  // A resize by `zoom`, X and Y in percent, or X and Y in pixels.
  const auto resize = [](double zoom, double x, double y, bool nearest, bool pixels) {
    auto filter = std::make_shared<Effect::ResizeFilter>();
    filter->zoom.setValue(zoom, 0);
    filter->x.setValue(x, 0);
    filter->y.setValue(y, 0);
    filter->nearest.value = nearest;
    filter->pixelSize.value = pixels;
    return std::shared_ptr<Effect::EffectBase>(filter);
  };
  // A resize reads nothing around each point alone: it scales the picture, and its new pixels
  // read around where they fall in it (a bilinear sample, the footprint averaged when it
  // shrinks, the texel taken without interpolation and how far the rounded size moves it), of
  // a picture of 88 000 x 400.
  const struct {
    const char* what;
    std::shared_ptr<Effect::EffectBase> filter;
    std::optional<Effect::PictureReach> reach;
    std::optional<Effect::PictureScale> scale = std::nullopt;
  } cases[] = {
      {"a border read texel by texel", border(40), Effect::PictureReach::around(41)},
      {"a border read from a shrunk copy", border(41), Effect::PictureReach::around(51)},
      {"a glow", std::make_shared<Effect::GlowFilter>(), Effect::PictureReach::around(51)},
      {"a shadow cast right and down", shadow(300, 100, 4, false),
       Effect::PictureReach{305, 105, 0, 0}},
      {"a shadow cast left and up", shadow(-300, -100, 4, false),
       Effect::PictureReach{0, 0, 305, 105}},
      {"a shadow drawn as an object of its own", shadow(300, 0, 4, true), std::nullopt},
      {"a clipping kept in place", clipping({100, 10, 20, 50}), Effect::PictureReach{}},
      {"a clipping centred on the object", clipping({100, 10, 20, 50, true}),
       Effect::PictureReach{0, 20, 40, 0}},
      {"a gradient", std::make_shared<Effect::GradationFilter>(), Effect::PictureReach{}},
      {"a chroma key, its border corrected", chromaKey(3), Effect::PictureReach::around(3)},
      {"a chroma key, its border not corrected", chromaKey(0), Effect::PictureReach{}},
      {"a colour key, its border corrected", colourKey(5), Effect::PictureReach::around(5)},
      {"an edge extraction", std::make_shared<Effect::EdgeFilter>(),
       Effect::PictureReach::around(1)},
      {"a raised edge", bevel(6), Effect::PictureReach::around(6)},
      {"a noise reduction", noiseReduction(3), Effect::PictureReach::around(3)},
      {"a diffusion light", diffusion(20), Effect::PictureReach::around(20)},
      // A pixel's channels read between the pixels either side of a shift of 5.5 across.
      {"a colour shift across", colourShift(5.5, 90), Effect::PictureReach{6, 1, 6, 1}},
      {"a colour shift by whole pixels down", colourShift(4, 0), Effect::PictureReach{1, 5, 1, 5}},
      {"a mosaic", mosaic(12), Effect::PictureReach::around(11)},
      {"a directional blur down", streak(20, 0), Effect::PictureReach{1, 21, 1, 21}},
      {"a directional blur across", streak(13, -90), Effect::PictureReach{14, 1, 14, 1}},
      {"a light", light(25), Effect::PictureReach::around(25)},
      // Layers of 100, 50, 25 and 12 pixels; at a speed of 60, of 100, 110, 121 and 133.
      {"a bloom, its layers narrower", bloom(100, 0), Effect::PictureReach::around(100)},
      {"a bloom, its layers wider", bloom(100, 60), Effect::PictureReach::around(133)},
      {"a sharpening", sharpen(7), Effect::PictureReach::around(7)},
      {"a change of colour, its border corrected", std::make_shared<Effect::ColorChangeFilter>(),
       Effect::PictureReach::around(1)},
      {"a slanted cut", std::make_shared<Effect::LineClipFilter>(), Effect::PictureReach{}},
      {"a fan cut", std::make_shared<Effect::AngleClipFilter>(), Effect::PictureReach{}},
      {"a blur of the coverage's border", borderBlur(12, 50, true),
       Effect::PictureReach{12, 6, 12, 6}},
      // Faded towards the picture's own edges.
      {"a fade of the picture's border", borderBlur(12, 0, false), std::nullopt},
      // Drawn about the picture's middle, out to its corners.
      {"a polar transform", std::make_shared<Effect::PolarFilter>(), std::nullopt},
      {"a resize enlarging, X and Y apart", resize(150, 100, 80, false, false), std::nullopt,
       Effect::PictureScale{1.5, 1.2, 1, 1}},
      {"a resize shrinking", resize(50, 100, 25, false, false), std::nullopt,
       Effect::PictureScale{0.5, 0.125, 2, 5}},
      {"a resize without interpolation", resize(200, 100, 50, true, false), std::nullopt,
       Effect::PictureScale{2, 1, 1.75, 2}},
      {"a resize to a size in pixels", resize(100, 8800, 100, false, true), std::nullopt,
       Effect::PictureScale{0.1, 0.25, 6, 3, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Effect::EffectContext context;
    const std::optional<Effect::PictureScale> scale = c.filter->pictureScale(context, 88000, 400);
    ASSERT_EQ(scale.has_value(), c.scale.has_value());
    if (scale) {
      EXPECT_DOUBLE_EQ(scale->x, c.scale->x);
      EXPECT_DOUBLE_EQ(scale->y, c.scale->y);
      EXPECT_DOUBLE_EQ(scale->readX, c.scale->readX);
      EXPECT_DOUBLE_EQ(scale->readY, c.scale->readY);
      EXPECT_EQ(scale->sized, c.scale->sized);
    }
    const std::optional<Effect::PictureReach> reach = c.filter->pictureReach(context);
    ASSERT_EQ(reach.has_value(), c.reach.has_value());
    if (!reach) continue;
    EXPECT_EQ(reach->left, c.reach->left);
    EXPECT_EQ(reach->top, c.reach->top);
    EXPECT_EQ(reach->right, c.reach->right);
    EXPECT_EQ(reach->bottom, c.reach->bottom);
  }
}

// A large outline (one that reads a shrunk copy of the picture, in pieces) is drawn frame
// after frame as its text moves, each frame by a filter of its own, the last one's deleted.
TEST_F(LargeTextTest, ALargeBorderIsDrawnFrameAfterFrame) {
  for (const double shiftX : {10.0, 11.0, 12.0}) {
    SCOPED_TRACE(shiftX);
    auto border = std::make_shared<Effect::BorderFilter>();
    border->size.setValue(41, 0);
    border->color.setRgb(0xFF0000);
    const CpuImage frame = frameOf("Hello", {100, 0, shiftX, 0}, {border});
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
    EXPECT_GT(TestSupport::coverage(frame), 100.0f);
  }
}

// A filter with shaders of its own is deleted after its frame; the next frame's costly pass
// is drawn in pieces, with a flush between two, and the driver lets go of its copy of the
// deleted shaders at that flush: the pieces after it are drawn, and the program goes on.
TEST_F(LargeTextTest, AFilterDeletedAfterItsFrameLeavesTheNextFramesPiecesDrawn) {
  {
    auto blur = std::make_shared<Effect::BokashiFilter>();
    blur->range.setValue(3, 0);
    const CpuImage frame = frameOf("Hello", {100, 0, 10, 0}, {blur});
    ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
  }
  auto border = std::make_shared<Effect::BorderFilter>();
  border->size.setValue(41, 0);
  border->color.setRgb(0xFF0000);
  const CpuImage frame = frameOf("Hello", {100, 0, 11, 0}, {border});
  ASSERT_EQ(frame.width, kFrameWidth) << "the frame is drawn";
  EXPECT_GT(TestSupport::coverage(frame), 100.0f);
}

// A long banner is drawn wherever the output can put it, as a short one is: turned edge on,
// zoomed to nothing (the first frame of a zoom from 0) or flattened by its aspect, tilted back
// until its plane's horizon is in view (a crawl receding into the distance), or seen through
// a camera. The exported frame (which fails on a text that is not drawn) comes out, with the
// banner's ink where the output shows any of it.
TEST_F(LargeTextTest, ABannerPastTheBoundIsDrawnHoweverTheOutputPlacesIt) {
  const std::string banner = repeatedDigits(483);  // size 300: about 85 000 x 435
  const struct {
    const char* what;
    double rotationX, rotationY, zoom, aspect;
    bool camera, inked;
  } cases[] = {
      {"turned edge on about X", 90, 0, 100, 0, false, false},
      {"turned edge on about Y", 0, 90, 100, 0, false, false},
      {"zoomed to nothing", 0, 0, 0, 0, false, false},
      {"flattened by its aspect", 0, 0, 100, 100, false, false},
      {"tilted back to its horizon", 86, 0, 100, 0, false, true},
      {"seen through a camera", 0, 0, 100, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<Edit::Object> camera;
    if (c.camera)
      camera = world_->placeEffect(layer_++, 0, 60, std::make_shared<Effect::CameraControl>());
    placeText(banner);
    object_->effects.pop_back();
    text_->size.setValue(300, 0);
    text_->alignment.value = 4;
    output_->rotationX.setValue(c.rotationX, 0);
    output_->rotationY.setValue(c.rotationY, 0);
    output_->zoom.setValue(c.zoom, 0);
    output_->aspect.setValue(c.aspect, 0);
    const TestSupport::RenderWorld::Result result = world_->render(0);
    EXPECT_FALSE(result.failure) << failureText(result);
    if (result.image) {
      const float ink = TestSupport::coverage(TestSupport::pictureOf(*result.image));
      if (c.inked) EXPECT_GT(ink, 100.0f);
    }
    // Both leave the scene.
    object_->effects.clear();
    if (camera) camera->effects.clear();
  }
}

// Runs a text's block "obj.setoption('billboard', 3)" as the script's obj.setoption does:
// the text it runs for turns to face the camera. Installed while it lives.
class FacingBlockHost : public Effect::ScriptHost {
 public:
  FacingBlockHost() { Effect::setScriptHost(this); }
  ~FacingBlockHost() override { Effect::setScriptHost(nullptr); }
  FacingBlockHost(const FacingBlockHost&) = delete;
  FacingBlockHost& operator=(const FacingBlockHost&) = delete;
  std::string runTextBlock(Effect::ScriptEffect&, Effect::EffectContext* context,
                           const std::string& script) override {
    if (script != "obj.setoption('billboard', 3)") throw std::runtime_error("unknown block");
    if (context) context->outputView.billboard = 3;
    return {};
  }
};

// Through a camera a banner past the bound shows the pixels of a text within the bound holding
// the same glyphs, as it does straight to the frame: it is drawn where the camera shows it, at
// its own scale, not whole and smaller (less sharp). Straight on, turned about its upright
// axis, with the camera moved, rolled, with a wide or a narrow view, looking from behind and
// from the side at a target.
TEST_F(LargeTextTest, ABannerPastTheBoundSeenThroughACameraShowsThePixelsOfOneWithinIt) {
  const struct {
    const char* what;
    double turnY;    // the text's turn about its upright axis, degrees
    double cameraX;  // the camera's offset across, pixels
    double cameraZ = -1024;           // its depth
    double targetX = 0, targetZ = 0;  // where it looks, from itself
    double roll = 0, fov = 0;         // degrees; 0 keeps the default view
  } cases[] = {
      {"straight on", 0, 0},
      {"turned 30 degrees", 30, 0},
      {"the camera moved across", 0, 120},
      {"rolled", 0, 0, -1024, 0, 0, 25},
      {"wide", 0, 0, -1024, 0, 0, 0, 100},
      {"narrow", 0, 0, -1024, 0, 0, 0, 8},
      {"from behind", 0, 0, 1024, 0, -1024},
      {"from the side", 0, 700, -700, -700, 700},
      {"from the side, turned", 20, 500, -900, -500, 900, 10, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<Edit::Object> camera =
        placeCamera({c.cameraX, c.cameraZ, c.targetX, c.targetZ, c.roll, c.fov});
    const auto turn = [&] { output_->rotationY.setValue(c.turnY, 0); };
    const CpuImage past = bannerFrame(repeatedDigits(483), turn);
    const CpuImage within = bannerFrame(repeatedDigits(40), turn);
    camera->effects.clear();
    expectThePixelsOfOneWithin(past, within);
  }
}

// Through a camera, a banner past the bound under a group that turns and zooms it, or drawn
// through filters that read around each point, shows the pixels of a text within the bound
// holding the same glyphs.
TEST_F(LargeTextTest, ABannerPastTheBoundSeenThroughACameraUnderAGroupOrFiltersKeepsItsPixels) {
  const struct {
    const char* what;
    bool group;
    std::function<std::shared_ptr<Effect::EffectBase>()> filter;
  } cases[] = {
      {"under a group", true, nullptr},
      {"with a drop shadow", false,
       [] {
         auto shadow = std::make_shared<Effect::DropShadowFilter>();
         shadow->x.setValue(60, 0);
         shadow->y.setValue(30, 0);
         return shadow;
       }},
      {"with a blur", false,
       [] {
         auto blur = std::make_shared<Effect::BokashiFilter>();
         blur->range.setValue(12, 0);
         return blur;
       }},
      {"with a border, under a group", true,
       [] {
         auto border = std::make_shared<Effect::BorderFilter>();
         border->size.setValue(8, 0);
         border->color.setRgb(0xFF0000);
         return border;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<Edit::Object> camera = placeCamera({80});
    std::shared_ptr<Edit::Object> group;
    if (c.group) {
      auto groupEffect = std::make_shared<Effect::GroupControl>();
      groupEffect->rotationY.setValue(25, 0);
      groupEffect->rotationZ.setValue(10, 0);
      groupEffect->zoom.setValue(80, 0);
      groupEffect->x.setValue(40, 0);
      group = world_->placeEffect(layer_++, 0, 60, groupEffect);
    }
    const auto filtered = [&] {
      if (c.filter) object_->effects.push_back(c.filter());
    };
    const CpuImage past = bannerFrame(repeatedDigits(483), filtered);
    const CpuImage within = bannerFrame(repeatedDigits(40), filtered);
    camera->effects.clear();
    if (group) group->effects.clear();
    expectThePixelsOfOneWithin(past, within);
  }
}

// Through a camera, a long line of separate characters past the bound shows the pixels of a
// short one holding the same first characters: the characters the camera shows are drawn,
// straight on, turned, and from the side.
TEST_F(LargeTextTest, SeparateCharactersPastTheBoundSeenThroughACameraShowThePixelsOfFewer) {
  const struct {
    const char* what;
    double turnY;
    double cameraX, cameraZ, targetX, targetZ;
    bool facing = false;  // each character turned to face the camera by the text's block
  } cases[] = {
      {"straight on", 0, 0, -1024, 0, 0},
      {"turned", 35, 0, -1024, 0, 0},
      {"from the side", 0, 600, -800, -600, 800},
      {"from the side, facing the camera", 0, 600, -800, -600, 800, true},
  };
  FacingBlockHost host;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<Edit::Object> camera =
        placeCamera({c.cameraX, c.cameraZ, c.targetX, c.targetZ});
    const std::string facing = c.facing ? "<?obj.setoption('billboard', 3)?>" : "";
    const auto separateAndTurned = [&] {
      text_->perCharacter.value = true;
      output_->rotationY.setValue(c.turnY, 0);
    };
    const CpuImage past = bannerFrame(facing + repeatedDigits(483), separateAndTurned);
    const CpuImage within = bannerFrame(facing + repeatedDigits(40), separateAndTurned);
    camera->effects.clear();
    expectThePixelsOfOneWithin(past, within);
  }
}

// A banner past the bound whose own block turns it to face the camera lies where the whole
// banner lies, turned as it is: the part drawn is the one the camera shows, placed as the
// whole picture places it. The banner is drawn through an option that needs all of it for the
// whole one (at a lower resolution: the same place, less sharp). From the camera's own place
// and from beside it.
TEST_F(LargeTextTest, ABannerPastTheBoundTurnedToFaceTheCameraLiesWhereTheWholeOneLies) {
  FacingBlockHost host;
  const std::string banner = "<?obj.setoption('billboard', 3)?>" + repeatedDigits(400);
  const struct {
    const char* what;
    double cameraX;  // the camera's offset across, pixels
  } cases[] = {
      {"from the camera's own place", 0},
      {"from a little beside it", 40},
  };
  // Where the picture's ink lies: its share of the frame's pixels and its centre.
  struct Ink {
    double amount = 0, x = 0, y = 0;
  };
  const auto inkOf = [](const CpuImage& image) {
    Ink ink;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const float a = image.pixels[static_cast<std::size_t>(y * image.width + x)][3];
        ink.amount += a;
        ink.x += a * x;
        ink.y += a * y;
      }
    if (ink.amount > 0) {
      ink.x /= ink.amount;
      ink.y /= ink.amount;
    }
    return ink;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<Edit::Object> camera = placeCamera({c.cameraX});
    const auto drawnWhole = [&] {
      auto option = std::make_shared<Effect::CameraOption>();
      option->facing.value = 3;
      object_->effects.push_back(option);
    };
    const CpuImage part = bannerFrame(banner, {}, 100);
    const CpuImage whole = bannerFrame(banner, drawnWhole, 100);
    camera->effects.clear();
    ASSERT_EQ(part.width, kFrameWidth);
    ASSERT_EQ(whole.width, kFrameWidth);
    const Ink wholeInk = inkOf(whole);
    const Ink partInk = inkOf(part);
    ASSERT_GT(wholeInk.amount, 100.0) << "the whole banner shows";
    EXPECT_NEAR(partInk.amount, wholeInk.amount, wholeInk.amount * 0.1) << "as much ink";
    EXPECT_NEAR(partInk.x, wholeInk.x, 3.0) << "in the same place across";
    EXPECT_NEAR(partInk.y, wholeInk.y, 3.0) << "and down";
  }
}

// A text past the bound is drawn where it shows at its own scale: the part of it a frame
// shows is within the bound, so it is not drawn smaller (the margin taken around the part for
// glyphs across its edge must not outgrow the bound): a title at the largest size in a small
// frame, a credit roll of wide lines in a 4K frame (whose pixels are nearly the bound's).
TEST_F(TextRenderTest, TheShownPartOfATextPastTheBoundIsDrawnAtItsOwnScale) {
  const std::string row(20, 'W');
  std::string roll = "<s130>";
  for (int n = 0; n < 2000; ++n)
    roll += (n ? "\n" : "") + std::string("Production Assistant ........................ Name Surname ") +
            std::to_string(n);
  const struct {
    const char* what;
    std::string content;
    double x;  // the output's X: the text's middle lies this far from the frame's
    int frameWidth, frameHeight;
  } cases[] = {
      {"one line scrolled", "<s1000>" + row, -8000, 64, 48},
      {"two lines scrolled", "<s1000>" + row + "\n" + row, -8000, 64, 48},
      {"three lines at the middle", "<s1000>" + row + "\n" + row + "\n" + row, 0, 64, 48},
      {"a credit roll in a 4K frame", roll, 0, 3840, 2160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    target_ = std::make_unique<Media::RenderBuffer>(c.frameWidth, c.frameHeight);
    placeText(c.content);
    object_->effects.pop_back();  // straight to the frame
    text_->alignment.value = 4;
    output_->x.setValue(c.x, 0);
    const Effect::OwnedImage picture = input();
    ASSERT_TRUE(picture);
    EXPECT_EQ(context_.outputView.scaleX, 1.0f) << picture->width() << " x " << picture->height();
  }
  target_.reset();
}

// The handles of a text past the bound drawn in part stand for the whole text, as those of a
// text within it do: its box is as large as the text measures, not as the part drawn.
TEST_F(TextRenderTest, TheHandlesOfATextDrawnInPartFrameTheWholeText) {
  for (const std::string& content : {std::string(30, 'x'), std::string(3000, 'x')}) {
    SCOPED_TRACE(content.size());
    placeText(content);
    object_->effects.pop_back();
    text_->size.setValue(300, 0);
    text_->alignment.value = 4;
    Media::TextDraw measured;
    const std::u16string laidOut = System::utf8ToUtf16(content);
    measured.text = laidOut.c_str();
    measured.baseFamily = u"DejaVu Sans";
    measured.baseSize = 300.0f;
    measured.measure();
    const Effect::OwnedImage picture = input();
    ASSERT_TRUE(picture);
    // As the frame's object task asks for them once the picture is drawn.
    Render::Chain::updateAnchor(context_, static_cast<int>(picture->width()),
                                static_cast<int>(picture->height()));
    ASSERT_EQ(output_->requests.size(), 1u);
    const double scale = context_.outputView.scaleX;
    EXPECT_NEAR(output_->requests[0].width * scale, measured.imageWidth(), 2.0);
    EXPECT_NEAR(output_->requests[0].height * scale, measured.imageHeight(), 2.0);
  }
}

// A banner past the bound squeezed across by its aspect shows the pixels of a text within the
// bound holding the same glyphs, as it does zoomed out evenly (two texts within the bound of
// different lengths show the same pixels so).
TEST_F(LargeTextTest, ABannerSqueezedByItsAspectShowsThePixelsOfOneWithinTheBound) {
  for (const double aspect : {50.0, 60.0}) {
    SCOPED_TRACE(aspect);
    const auto frame = [&](const std::string& content) {
      placeText(content);
      object_->effects.pop_back();
      text_->size.setValue(300, 0);
      output_->x.setValue(-kFrameWidth / 2.0 - 100, 0);
      output_->y.setValue(-kFrameHeight / 2.0, 0);
      output_->aspect.setValue(aspect, 0);
      const std::shared_ptr<Media::ImageBuffer> image = renderFrame(0);
      object_->effects.clear();
      return image ? TestSupport::pictureOf(*image) : CpuImage();
    };
    const CpuImage past = frame(repeatedDigits(483));
    const CpuImage within = frame(repeatedDigits(40));
    ASSERT_EQ(past.width, kFrameWidth);
    ASSERT_EQ(within.width, kFrameWidth);
    EXPECT_GT(TestSupport::coverage(within), 100.0f);
    EXPECT_LE(largestDifference(past, within), 0.5f / 255) << "the same pixels";
  }
}

TEST_F(TextRenderTest, AFontThatIsNotInTheListIsAnError) {
  placeText("A");
  text_->font.value = 1 << 20;
  try {
    input();
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid map<K, T> key");
  }
}

// The picture holds the text; its alignment says which point of it is the object's position.
TEST_F(TextRenderTest, TheAlignmentPlacesTheTextAroundThePosition) {
  const struct {
    int alignment;
    float fx, fy;
  } cases[] = {{0, -0.5f, -0.5f}, {4, 0, 0}, {8, 0.5f, 0.5f}, {9, 0.5f, -0.5f}, {16, -0.5f, 0}};
  for (const auto& c : cases) {
    placeText("HHH");
    text_->alignment.value = c.alignment;
    const Effect::OwnedImage image = input();
    ASSERT_TRUE(image) << c.alignment;
    const auto w = static_cast<float>(image->width());
    const auto h = static_cast<float>(image->height());
    EXPECT_FLOAT_EQ(context_.outputView.centerX, w * c.fx) << c.alignment;
    EXPECT_FLOAT_EQ(context_.outputView.centerY, h * c.fy) << c.alignment;
    // Vertical writing stacks the letters: the picture is taller than wide.
    EXPECT_EQ(c.alignment >= 9, h > w) << c.alignment;
  }
}

TEST_F(TextRenderTest, TheDecorationDrawsInTheSecondColour) {
  const auto white = [](const TestSupport::Rgba& p) {
    return p[3] > 0.9f && p[0] > 0.9f && p[1] > 0.9f && p[2] > 0.9f;
  };
  const auto red = [](const TestSupport::Rgba& p) {
    return p[3] > 0.9f && p[0] > 0.9f && p[1] < 0.1f && p[2] < 0.1f;
  };
  const struct {
    int decoration;
    bool redShows;
  } cases[] = {{0, false}, {1, true}, {3, true}, {6, true}};
  for (const auto& c : cases) {
    placeText("H");
    text_->shadowColor.setRgb(0xFF0000);
    text_->decoration.value = c.decoration;
    const Effect::OwnedImage image = input();
    ASSERT_TRUE(image);
    const CpuImage picture = TestSupport::download(*image);
    EXPECT_GT(countPixels(picture, white), 20) << c.decoration;
    EXPECT_EQ(countPixels(picture, red) > 10, c.redShows) << c.decoration;
  }
}

// Every character runs through the rest of the chain on its own, with its index, at its
// place in the text; the object's handles then stand for the whole text.
TEST_F(TextRenderTest, SeparateCharactersEachRunThroughTheChain) {
  placeText("AB\nC");
  text_->perCharacter.value = true;
  const auto topLeft = pieces();
  ASSERT_EQ(output_->requests.size(), 1u);
  const int w = output_->requests[0].width;
  const int h = output_->requests[0].height;
  EXPECT_FALSE(output_->requests[0].individualParts);
  EXPECT_TRUE(context_.transformApplied);
  EXPECT_FLOAT_EQ(context_.outputView.centerX, -0.5f * static_cast<float>(w));
  EXPECT_FLOAT_EQ(context_.outputView.centerY, -0.5f * static_cast<float>(h));

  ASSERT_EQ(topLeft.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(topLeft[k].index, k);
    EXPECT_EQ(topLeft[k].count, 3);
    EXPECT_FALSE(topLeft[k].positionApplied);
    EXPECT_GT(topLeft[k].width, 0);
  }
  // A and B on the first line, C below A.
  EXPECT_LT(topLeft[0].view.x, topLeft[1].view.x);
  EXPECT_FLOAT_EQ(topLeft[0].view.y, topLeft[1].view.y);
  EXPECT_GT(topLeft[2].view.y, topLeft[0].view.y);
  EXPECT_GT(topLeft[2].view.x, 0.0f);
  EXPECT_LT(topLeft[1].view.x, static_cast<float>(w));

  // Left-aligned around the position's height, every piece moves up by half the text.
  text_->alignment.value = 3;
  const auto middle = pieces();
  ASSERT_EQ(middle.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(middle[k].view.x, topLeft[k].view.x);
    EXPECT_FLOAT_EQ(middle[k].view.y, topLeft[k].view.y - 0.5f * static_cast<float>(h));
  }
  EXPECT_FLOAT_EQ(context_.outputView.centerX, -0.5f * static_cast<float>(w));
  EXPECT_FLOAT_EQ(context_.outputView.centerY, 0.0f);

  // Centred, the first line's pieces move left by half the width, and the short second
  // line is centred on the position.
  text_->alignment.value = 4;
  const auto centred = pieces();
  ASSERT_EQ(centred.size(), 3u);
  for (int k = 0; k < 2; ++k)
    EXPECT_FLOAT_EQ(centred[k].view.x, topLeft[k].view.x - 0.5f * static_cast<float>(w));
  EXPECT_NEAR(centred[2].view.x, 0.0f, 2.0f);
  EXPECT_FLOAT_EQ(context_.outputView.centerX, 0.0f);
}

// Drawn one by one, the characters cover the frame where the whole text would.
TEST_F(TextRenderTest, TheCharactersReachTheFrameWhereTheTextWouldBe) {
  const auto measure = [this](bool separate) {
    placeText("AB");
    text_->size.setValue(20.0, 0);
    text_->alignment.value = 4;
    text_->perCharacter.value = separate;
    const std::shared_ptr<Media::ImageBuffer> frame = renderFrame(0);
    object_->effects.clear();  // off the frame for the next text
    if (!frame) return std::pair<float, float>{0.0f, 0.0f};
    const CpuImage picture = TestSupport::pictureOf(*frame);
    float covered = 0, moment = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        covered += picture.get(x, y)[3];
        moment += picture.get(x, y)[3] * static_cast<float>(x);
      }
    return std::pair<float, float>{covered, covered > 0 ? moment / covered : 0.0f};
  };
  const auto [whole, wholeCentre] = measure(false);
  const auto [pieces, piecesCentre] = measure(true);
  EXPECT_GT(whole, 50.0f);
  EXPECT_NEAR(pieces / whole, 1.0f, 0.05f);
  EXPECT_NEAR(piecesCentre, wholeCentre, 0.5f);
}

// At 2 characters a second the third one (index 2) shows from 1.0 s on, at 30 frames a
// second from frame 30.
TEST_F(TextRenderTest, CharactersAppearAtTheDisplaySpeed) {
  placeText("ABCD");
  text_->perCharacter.value = true;
  text_->displaySpeed.setValue(2.0, 0);
  EXPECT_EQ(pieces(0).size(), 1u);
  EXPECT_EQ(pieces(29).size(), 2u);
  const auto shown = pieces(30);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].index, 2);
  EXPECT_EQ(shown[2].count, 4);
  EXPECT_EQ(pieces(60).size(), 4u);
}

// Along the path, a character sits where the object's movement is at the share of the text
// its centre has reached, turned to the movement's direction; its offset across the line
// turns with it.
TEST_F(TextRenderTest, CharactersFollowTheMovementPath) {
  placeText("AB");
  text_->perCharacter.value = true;
  const auto inPlace = pieces();
  ASSERT_EQ(inPlace.size(), 2u);
  const float w = static_cast<float>(output_->requests.at(0).width);
  const float h = static_cast<float>(output_->requests.at(0).height);

  struct Case {
    const char* what;
    int alignment;
    bool moveX, moveY;
    // The expected place and turn of a character whose place in the text is (x, y).
    std::function<void(float x, float y, float& ex, float& ey, float& turn)> expected;
  };
  const Case cases[] = {
      {"to the right", 0, true, false,
       [&](float x, float y, float& ex, float& ey, float& turn) {
         ex = 300.0f * x / w;
         ey = y;
         turn = 0.0f;
       }},
      {"downwards", 0, false, true,
       [&](float x, float y, float& ex, float& ey, float& turn) {
         ex = -y;
         ey = 300.0f * x / w;
         turn = 90.0f;
       }},
      {"centred line, downwards", 4, false, true,
       [&](float x, float y, float& ex, float& ey, float& turn) {
         ex = -(y - 0.5f * h);
         ey = 300.0f * x / w;
         turn = 90.0f;
       }},
      {"standing still", 0, false, false,
       [&](float, float y, float& ex, float& ey, float& turn) {
         ex = 0.0f;
         ey = y;
         turn = 0.0f;
       }},
  };
  for (const Case& c : cases) {
    placeText("AB");
    text_->perCharacter.value = true;
    text_->alongPath.value = true;
    text_->alignment.value = c.alignment;
    if (c.moveX) moveStraight(output_->x, 0, 300);
    if (c.moveY) moveStraight(output_->y, 0, 300);
    const auto placed = pieces();
    ASSERT_EQ(placed.size(), 2u) << c.what;
    for (std::size_t k = 0; k < 2; ++k) {
      float ex = 0, ey = 0, turn = 0;
      c.expected(inPlace[k].view.x, inPlace[k].view.y, ex, ey, turn);
      EXPECT_NEAR(placed[k].view.x, ex, 0.01f) << c.what << " " << k;
      EXPECT_NEAR(placed[k].view.y, ey, 0.01f) << c.what << " " << k;
      EXPECT_NEAR(placed[k].view.rotationZ, turn, 0.01f) << c.what << " " << k;
      EXPECT_TRUE(placed[k].positionApplied) << c.what;
    }
    // The handle is a point without the text's size.
    ASSERT_EQ(output_->requests.size(), 1u);
    EXPECT_EQ(output_->requests[0].width, 0);
    EXPECT_TRUE(output_->requests[0].individualParts);
    EXPECT_TRUE(context_.transformApplied);
  }
}

// Vertical writing runs its columns down the path: a path downwards leaves them upright.
TEST_F(TextRenderTest, VerticalTextRunsDownThePath) {
  placeText("AB");
  text_->perCharacter.value = true;
  text_->alignment.value = 15;  // 縦書 上寄[左]
  const auto inPlace = pieces();
  ASSERT_EQ(inPlace.size(), 2u);
  const float h = static_cast<float>(output_->requests.at(0).height);
  EXPECT_LT(inPlace[0].view.y, inPlace[1].view.y);

  text_->alongPath.value = true;
  moveStraight(output_->y, 0, 300);
  const auto placed = pieces();
  ASSERT_EQ(placed.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(placed[k].view.x, inPlace[k].view.x, 0.01f) << k;
    EXPECT_NEAR(placed[k].view.y, 300.0f * inPlace[k].view.y / h, 0.01f) << k;
    EXPECT_NEAR(placed[k].view.rotationZ, 0.0f, 0.01f) << k;
  }

  // A path to the right lays the column on its side, above the path.
  moveStraight(output_->y, 0, 0);
  moveStraight(output_->x, 0, 300);
  const auto lying = pieces();
  ASSERT_EQ(lying.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(lying[k].view.x, 300.0f * inPlace[k].view.y / h, 0.01f) << k;
    EXPECT_NEAR(lying[k].view.y, -inPlace[k].view.x, 0.01f) << k;
    EXPECT_NEAR(lying[k].view.rotationZ, -90.0f, 0.01f) << k;
  }
}

// The edit model as the text input sees it: an object's frames at 30 frames a second, and
// what the effect asks of it.
class RecordingEditHost : public Effect::EditAccess {
 public:
  Effect::MediaTime::Timing sceneTiming(const Edit::Scene*) const override { return {30, 1}; }
  std::optional<Effect::ObjectFrames> objectFrames(const Edit::Object& object) const override {
    return object.frames();
  }
  Effect::MediaTime::Timing objectTiming(const Edit::Object&) const override { return {30, 1}; }
  void recordObjectUpdate(const EffectEventParam&) override { ++objectRecords; }
  void markChanged(const EffectEventParam&, bool layers) override { layerMarks += layers; }
  void resizeObject(const EffectEventParam&, int32_t frames, bool moveStart) override {
    resizes.push_back({frames, moveStart});
  }
  void fitLengthLater(const EffectEventParam&, LengthMeasure measure,
                      std::function<bool()>) override {
    laterMeasures.push_back(std::move(measure));
  }

  int objectRecords = 0, layerMarks = 0;
  std::vector<LengthMeasure> laterMeasures;
  std::vector<std::pair<int, bool>> resizes;
};

class TextLengthTest : public TextRenderTest {
 protected:
  void SetUp() override {
    TextRenderTest::SetUp();
    Effect::setEditAccess(&host_);
    prepare();
  }
  // Five characters at 10 a second, fitted automatically; nothing recorded yet.
  void prepare() {
    placeText("ABCDE");
    text_->autoLength.value = true;
    text_->displaySpeed.setValue(10.0, 0);
    host_.resizes.clear();
    host_.objectRecords = host_.layerMarks = 0;
  }
  void TearDown() override {
    Effect::setEditAccess(nullptr);
    TextRenderTest::TearDown();
  }
  bool send(int kind, Effect::EffectItem* item = nullptr) {
    EffectEventParam event;
    event.kind = kind;
    event.object = object_.get();
    if (item) event.datum = item;
    if (kind == EffectEventParam::StartCut || kind == EffectEventParam::EndCut) event.datum = 0;
    return text_->editEvent(event);
  }

  RecordingEditHost host_;
};

// Five characters at 10 a second take 0.5 s: 15 frames. A cut at the start keeps the end
// and is not recorded again (the cut records itself).
TEST_F(TextLengthTest, TheObjectLastsAsLongAsTheTextTakesToAppear) {
  EXPECT_TRUE(send(EffectEventParam::ItemChanged, &text_->text));
  EXPECT_TRUE(send(EffectEventParam::StartCut));
  EXPECT_TRUE(send(EffectEventParam::EndCut));
  EXPECT_EQ(host_.resizes, (std::vector<std::pair<int, bool>>{{15, false}, {15, true}, {15, false}}));
  EXPECT_EQ(host_.objectRecords, 1);
  EXPECT_EQ(host_.layerMarks, 3);

  // Half a frame rounds away from zero: 7 characters at 20 a second are 10.5 frames.
  text_->text.value = "ABCDEFG";
  text_->displaySpeed.setValue(20.0, 0);
  EXPECT_TRUE(send(EffectEventParam::ItemChanged, &text_->displaySpeed));
  EXPECT_EQ(host_.resizes.back().first, 11);
}

TEST_F(TextLengthTest, NothingIsFittedWithoutASteadySpeedOrWithMidpoints) {
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"switched off", [&] { text_->autoLength.value = false; }},
      {"shown at once", [&] { text_->displaySpeed.setValue(0.0, 0); }},
      {"a moving speed", [&] { moveStraight(text_->displaySpeed, 10, 20); }},
      {"a midpoint", [&] { object_->boundaries.push_back(5); }},
  };
  for (const auto& c : cases) {
    prepare();
    c.change();
    EXPECT_FALSE(send(EffectEventParam::ItemChanged, &text_->text)) << c.what;
    EXPECT_FALSE(send(EffectEventParam::EndCut)) << c.what;
    EXPECT_TRUE(host_.resizes.empty()) << c.what;
    EXPECT_EQ(host_.objectRecords, 0) << c.what;
  }
}

// Blocks that print more than a text may hold leave a text that cannot be laid out: every
// edit that asks for the fit goes on without it, keeps the object's length, records nothing
// of its own and says why in the log.
TEST_F(TextLengthTest, ATextThatCannotBeLaidOutKeepsTheLengthAndIsLogged) {
  const std::string block = "mes(string.rep('a', 2^19))";
  TableScriptHost script;
  script.answers[block] = [](int) { return std::string(std::size_t{1} << 19, 'a'); };
  Effect::setScriptHost(&script);
  text_->text.value.clear();
  for (int copy = 0; copy < 3; ++copy) text_->text.value += "<?" + block + "?>";
  const struct {
    const char* what;
    int kind;
    Effect::EffectItem* item;
  } edits[] = {
      {"the text", EffectEventParam::ItemChanged, &text_->text},
      {"the display speed", EffectEventParam::ItemChanged, &text_->displaySpeed},
      {"the switch", EffectEventParam::ItemChanged, &text_->autoLength},
      {"a cut at the start", EffectEventParam::StartCut, nullptr},
      {"a cut at the end", EffectEventParam::EndCut, nullptr},
  };
  for (const auto& edit : edits) {
    TestSupport::LogCapture log;
    bool fitted = true;
    EXPECT_NO_THROW(fitted = send(edit.kind, edit.item)) << edit.what;
    EXPECT_FALSE(fitted) << edit.what;
    EXPECT_TRUE(host_.resizes.empty()) << edit.what;
    EXPECT_EQ(host_.objectRecords, 0) << edit.what;
    EXPECT_EQ(host_.layerMarks, 0) << edit.what;
    const std::vector<std::string> warnings = log.texts("WARN");
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& text) {
      return text.find("object length not fitted") != std::string::npos &&
             text.find("text printed by script blocks too long") != std::string::npos;
    })) << edit.what;
  }
  Effect::setScriptHost(nullptr);
}

// On the window's thread the whole measure counts, its blocks and its layout: a text that
// takes longer than the time between two keys typed quickly, or whose layout alone meets the
// window's bound, is measured on another thread (there to the end), and its length set from
// there; nothing is fitted at once.
TEST_F(TextLengthTest, OnTheWindowsThreadATextSlowerThanTheKeysIsMeasuredElsewhere) {
  TableScriptHost script;
  script.answers["slow()"] = [](int) {
    std::this_thread::sleep_for(System::ObjectRunBudget::kKeyPace * 3 / 2);
    return std::string();
  };
  Effect::setScriptHost(&script);
  const struct {
    const char* what;
    std::string content;
    std::chrono::milliseconds windowsBound;
    int frames;  // measured elsewhere
  } cases[] = {
      // Well within the window's bound, slower than the keys.
      {"blocks slower than the keys", "<?slow()?>abc", System::ObjectRunBudget::kInteractiveRun,
       9},
      // 64 characters typed by the user, whose layout meets a bound of no time.
      {"a layout past the window's bound", std::string(64, 'x'), std::chrono::milliseconds(0),
       192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prepare();
    host_.laterMeasures.clear();
    text_->text.value = c.content;
    System::ObjectRunBudget::setThreadLimit(c.windowsBound);
    const bool fitted = send(EffectEventParam::ItemChanged, &text_->text);
    System::ObjectRunBudget::setThreadLimit(std::nullopt);
    EXPECT_FALSE(fitted);
    EXPECT_TRUE(host_.resizes.empty()) << "nothing fitted at once";
    ASSERT_EQ(host_.laterMeasures.size(), 1u);
    EXPECT_EQ(host_.laterMeasures[0](), c.frames);
  }
  Effect::setScriptHost(nullptr);
}

TEST_F(TextLengthTest, TheSeparateCharacterSwitchRebuildsTheSettingWindow) {
  auto scope = Edit::EditService::instance()->beginUpdate();
  EffectEventParam event;
  event.kind = EffectEventParam::ItemChanged;
  event.scope = &scope;
  event.object = object_.get();
  event.datum = static_cast<Effect::EffectItem*>(&text_->perCharacter);
  EXPECT_TRUE(text_->editEvent(event));
  EXPECT_TRUE(scope.rebuildEffectSetting);
  EXPECT_TRUE(host_.resizes.empty());
  event.kind = EffectEventParam::FileSet;
  EXPECT_FALSE(text_->editEvent(event));
}

}  // namespace
