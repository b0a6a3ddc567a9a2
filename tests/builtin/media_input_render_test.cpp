// The movie and image inputs rendered through the picture cache over a fake reader: which
// frame of a movie an object frame shows, which file of a numbered image sequence, and the
// word the user is given for a picture file no reader takes.
#include <gtest/gtest.h>

#include <functional>

#include "builtin/filter/displacement_filter.h"
#include "builtin/filter/mask_filter.h"
#include "builtin/input/image_load.h"
#include "builtin/input/movie_load.h"
#include "effect/media_access.h"
#include "effect/unread_file_notice.h"
#include "media/input/input_file.h"
#include "media/input/input_plugin.h"
#include "media/input/input_service_seams.h"
#include "render/render_test_support.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log_capture.h"
#include "system/temp_folder.h"
#include "tests/system/fake_ui_bridge.h"

namespace {

using TestSupport::DrawOutput;
using TestSupport::nearHalf;
using TestSupport::Rgba;

// A picture of 8 x 8 pixels whose red is value / 255.
std::shared_ptr<Media::ImageBuffer> redPicture(int value) {
  auto image = Media::ImageBuffer::makeShared(Plugin::PixelFormat::kRgba, 8, 8);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      uint8_t* pixel = image->row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(value);
      pixel[1] = pixel[2] = 0;
      pixel[3] = 255;
    }
  return image;
}

// ".mov": 10 frames at 10 per second, frame n red 20 x n. ".png": one picture whose red is
// 10 x the number in its name.
class FakeFile : public Plugin::InputFile {
 public:
  FakeFile(int frames, int base) : base_(base) {
    description_.kinds = Plugin::kKindVideo;
    description_.frameCount = frames;
    description_.rate = 10;
    description_.scale = 1;
    description_.width = description_.height = 8;
    description_.pixelFormat = Plugin::PixelFormat::kRgba;
  }
  std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override {
    if (frame >= readable_)
      throw System::makeFormattedException("FakeFile::readVideo", "damaged frame.", "%d", frame);
    return redPicture(base_ + 20 * frame);
  }
  // Frames from `count` on fail their reads.
  void readableFrames(int count) { readable_ = count; }
  // The file ends before the frames from the readable ones on, as a cut file does.
  void cutShort() { description_.videoCutShort = true; }

 private:
  int base_;
  int readable_ = 1 << 30;
};

// "large": a picture read reduced, 8 x 8 pixels of red 200 that stand for 32 x 16.
class ReducedFile : public Plugin::InputFile {
 public:
  ReducedFile() {
    description_.kinds = Plugin::kKindVideo;
    description_.frameCount = 1;
    description_.rate = description_.scale = 1;
    description_.width = 32;
    description_.height = 16;
    description_.pixelFormat = Plugin::PixelFormat::kRgba;
  }
  std::shared_ptr<Media::ImageBuffer> readVideo(int32_t) override {
    auto picture = redPicture(200);
    picture->shownWidth = 32;
    picture->shownHeight = 16;
    return picture;
  }
};

class FakeReader : public Plugin::InputPlugin {
 public:
  FakeReader() : InputPlugin("fake", {{"Fake", "*.mov;*.png"}}, "", Plugin::kReaderVideo) {}
  std::shared_ptr<Plugin::InputFile> openFile(const std::string& path) override {
    if (path.find("refused") != std::string::npos) return nullptr;  // what it cannot read
    if (path.find("missing") != std::string::npos) return nullptr;  // what is not there
    if (path.find("large") != std::string::npos) return std::make_shared<ReducedFile>();
    if (path.ends_with(".mov")) {
      auto file = std::make_shared<FakeFile>(10, 0);
      if (path.find("damaged") != std::string::npos) file->readableFrames(5);
      if (path.find("cut") != std::string::npos) {
        file->readableFrames(5);
        file->cutShort();
      }
      return file;
    }
    const auto digits = path.find_last_of("0123456789");
    const auto first = path.find_last_not_of("0123456789", digits) + 1;
    return std::make_shared<FakeFile>(1, 10 * std::stoi(path.substr(first, digits - first + 1)));
  }
};

// Checks that a render failed with an error that holds `words` and names `path`.
void expectFailureNaming(const std::exception_ptr& failure, const std::string& words,
                         const std::string& path) {
  ASSERT_TRUE(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find(words), std::string::npos) << what;
    EXPECT_NE(what.find(path), std::string::npos) << what;
  }
}

class MediaInputRenderTest : public ::testing::Test {
 protected:
  MediaInputRenderTest()
      : world_(Plugin::InputService::PluginList{std::make_shared<FakeReader>()}),
        source_(*Plugin::InputService::instance()) {
    Effect::setMediaAccess(&source_);
    // Each test is a project of its own: the boxes earlier tests' files took do not count.
    Effect::UnreadFileNotice::projectOpened();
    world_.scene().width = 64;
    world_.scene().height = 48;
  }
  ~MediaInputRenderTest() override { Effect::setMediaAccess(nullptr); }
  // The red of the frame's centre, in 1/255.
  int redAt(int frame) {
    auto result = world_.render(frame);
    if (!result.image) {
      ADD_FAILURE() << "frame " << frame << " failed";
      return -1;
    }
    const Rgba centre = TestSupport::halfPixel(*result.image, 32, 24);
    return static_cast<int>(std::lround(centre[0] * 255.0f));
  }

  TestSupport::RenderWorld world_;
  Plugin::InputServiceMediaAccess source_;
};

TEST_F(MediaInputRenderTest, AMovieShowsTheFrameOfItsTime) {
  auto movie = std::make_shared<Effect::MovieLoad>();
  movie->file.path = "/media/clip.mov";
  auto object = world_.placeEffect(0, 0, 200, movie);
  object->effects.push_back(std::make_shared<DrawOutput>());
  // The scene runs at 30 frames per second, the movie at 10: scene frame 6 is movie frame 2.
  EXPECT_EQ(redAt(0), 0);
  EXPECT_EQ(redAt(6), 40);
  EXPECT_EQ(redAt(27), 180);
  EXPECT_EQ(redAt(150), 180) << "past its end a movie holds its last frame";
}

// A movie frame the reader fails (past a damaged part, or too far after its key frame) fails
// a frame that must come out whole, as an exported one, with the file named: it is never
// written without the movie's picture as if it were right. The preview draws the frame
// without it.
TEST_F(MediaInputRenderTest, AMovieFrameThatCannotBeReadFailsAnExportedFrame) {
  auto movie = std::make_shared<Effect::MovieLoad>();
  movie->file.path = "/media/damaged.mov";
  auto object = world_.placeEffect(0, 0, 200, movie);
  object->effects.push_back(std::make_shared<DrawOutput>());
  EXPECT_EQ(redAt(12), 80) << "movie frame 4 reads";
  const auto exported = world_.render(15);  // movie frame 5
  EXPECT_FALSE(exported.image);
  ASSERT_TRUE(exported.failure);
  try {
    std::rethrow_exception(exported.failure);
  } catch (const std::exception& failure) {
    EXPECT_NE(std::string(failure.what()).find("the movie frame could not be read."),
              std::string::npos)
        << failure.what();
    EXPECT_NE(std::string(failure.what()).find("/media/damaged.mov"), std::string::npos)
        << failure.what();
  }
  const auto previewed = world_.render(15, 1);
  ASSERT_TRUE(previewed.image) << "the preview shows the frame without the movie";
  EXPECT_EQ(TestSupport::halfPixel(*previewed.image, 32, 24)[0], 0.0f);
}

// A movie or a picture that draws nothing (its file is not there, no reader opens it, or
// none takes its kind) fails an exported frame with the file named, as an unreadable frame
// does: it was written without it and reported done. Asked as a project opens, a movie that
// draws nothing and a picture that is not there name their file (a picture that is there
// but refused is told when it is drawn). The preview draws the frame without it; a movie
// that plays and a picture that reads name nothing.
TEST_F(MediaInputRenderTest, MediaThatDrawNothingAreNamedAndFailAnExportedFrame) {
  TestSupport::TempFolder folder;
  constexpr const char* kMovieFails = "the movie file could not be read.";
  constexpr const char* kPictureFails = "the picture file could not be read.";
  const struct {
    const char* name;
    bool written;
    bool movie;            // a movie object, or a picture object
    bool namedAtTheOpen;
    const char* fails;     // the words of an exported frame's failure; empty: it draws
  } cases[] = {
      {"clip.mov", true, true, false, ""},
      {"missing.mov", false, true, true, kMovieFails},
      {"refused.mov", true, true, true, kMovieFails},
      {"movie.xyz", true, true, true, kMovieFails},
      {"photo7.png", true, false, false, ""},
      {"missing7.png", false, false, true, kPictureFails},
      {"refused.png", true, false, false, kPictureFails},
      {"photo.xyz", true, false, false, kPictureFails},
  };
  // Each case over frames of its own: a file that fails fails every frame it is on.
  int start = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        c.written ? folder.writeFile(c.name, "not a movie") : folder.path() + "/" + c.name;
    std::shared_ptr<Effect::EffectBase> input;
    if (c.movie) {
      auto movie = std::make_shared<Effect::MovieLoad>();
      movie->file.path = path;
      input = movie;
    } else {
      auto image = std::make_shared<Effect::ImageLoad>();
      image->file.path = path;
      input = image;
    }
    world_.placeEffect(0, start, start + 5, input)->effects.push_back(
        std::make_shared<DrawOutput>());
    EXPECT_EQ(input->unreadMedia(), c.namedAtTheOpen ? path : "");
    const int frame = start + 2;
    start += 10;
    const auto exported = world_.render(frame);
    EXPECT_EQ(exported.image != nullptr, !*c.fails);
    if (*c.fails) expectFailureNaming(exported.failure, c.fails, path);
    EXPECT_TRUE(world_.render(frame, 1).image) << "the preview draws the frame without it";
  }
}

// A movie cut short names its file when asked as a project opens; its frames still in the
// file export, and one the cut took fails the exported frame with the file named. A movie
// that is whole but shorter than its object holds its last frame and names nothing.
TEST_F(MediaInputRenderTest, AMovieCutShortIsNamedAndTheFramesItLostFailAnExport) {
  auto cut = std::make_shared<Effect::MovieLoad>();
  cut->file.path = "/media/cut.mov";
  world_.placeEffect(0, 0, 100, cut)->effects.push_back(std::make_shared<DrawOutput>());
  EXPECT_EQ(cut->unreadMedia(), "/media/cut.mov");
  EXPECT_EQ(redAt(12), 80) << "movie frame 4 is in the file";
  const auto exported = world_.render(15);  // movie frame 5, lost
  expectFailureNaming(exported.failure, "the movie frame could not be read.", "/media/cut.mov");
  EXPECT_TRUE(world_.render(15, 1).image) << "the preview draws the frame without it";

  auto whole = std::make_shared<Effect::MovieLoad>();
  whole->file.path = "/media/short.mov";
  world_.placeEffect(1, 200, 400, whole)->effects.push_back(std::make_shared<DrawOutput>());
  EXPECT_EQ(whole->unreadMedia(), "");
  EXPECT_EQ(redAt(350), 180) << "past its end a whole movie holds its last frame";
}

// The files of one project that draw nothing are named in one box, as many as a box holds
// and the count of the others, which the log names; told once for the project, and again for
// the next project opened.
TEST_F(MediaInputRenderTest, TheUnreadFilesOfAProjectAreNamedInOneBox) {
  TestSupport::FakeUiBridge bridge;
  Effect::UnreadFileNotice notice;
  constexpr const char* kText = "読めません\n%s";
  const auto files = [](std::size_t count) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) paths.push_back("/media/m" + std::to_string(i));
    return paths;
  };
  constexpr std::size_t kMany = Effect::UnreadFileNotice::kMostNamedInABox + 2;
  Effect::UnreadFileNotice::projectOpened();
  notice.tell(files(kMany), kText, "test");
  notice.tell(files(kMany), kText, "test");
  Event::EventService::instance()->processEventCommands();
  ASSERT_EQ(bridge.boxes.size(), 1u) << "one box for the project";
  std::string named = "読めません";
  for (const std::string& path : files(Effect::UnreadFileNotice::kMostNamedInABox))
    named += "\n" + path;
  EXPECT_EQ(bridge.boxes[0].text, named + "\nほか 2 件 (ログに記録しました)");

  Effect::UnreadFileNotice::projectOpened();
  notice.tell(files(2), kText, "test");
  Event::EventService::instance()->processEventCommands();
  ASSERT_EQ(bridge.boxes.size(), 2u) << "the next project is told again";
  EXPECT_EQ(bridge.boxes[1].text, "読めません\n/media/m0\n/media/m1");
}

TEST_F(MediaInputRenderTest, ANumberedSequenceShowsOneFilePerFrame) {
  TestSupport::TempFolder folder;
  for (int n : {3, 4, 5, 6, 7, 9, 10})
    folder.writeFile("a" + std::string(n < 10 ? "000" : "00") + std::to_string(n) + ".png", "");
  auto image = std::make_shared<Effect::ImageLoad>();
  image->file.path = folder.path() + "/a0005.png";
  auto object = world_.placeEffect(0, 0, 200, image);
  object->effects.push_back(std::make_shared<DrawOutput>());
  EXPECT_EQ(redAt(2), 50) << "without the sequence every frame shows the chosen file";
  image->sequence.value = true;
  struct Case {
    int frame;
    int number;
  };
  const Case cases[] = {{0, 5}, {5, 5}, {6, 6}, {8, 7}, {9, 9}, {10, 10}, {40, 10}};
  for (const auto& c : cases) EXPECT_EQ(redAt(c.frame), 10 * c.number) << c.frame;
  // A value for "表示番号" names the number instead of the frame.
  image->number.setValue(9, 0);
  EXPECT_EQ(redAt(0), 90);
}

// A picture file no reader takes (of a kind no reader reads, or one its reader refuses) is
// told to the user once, in an error box that names the file and says why; the object draws
// nothing and the preview's frame is drawn without it. It was drawn so, with only a line in
// the log. A file that is not there says nothing here: the project's opening names it.
TEST_F(MediaInputRenderTest, APictureNoReaderTakesIsToldOnceWithTheFileAndWhy) {
  TestSupport::FakeUiBridge bridge;
  TestSupport::TempFolder folder;
  const struct {
    const char* name;
    bool written;
    const char* why;  // empty: no box
  } cases[] = {
      {"photo.xyz", true, "この種類のファイルを読み込めるプラグインがありません"},
      {"refused.png", true, "ファイルが壊れているか、読み込めない形式です"},
      {"absent-refused.png", false, ""},
  };
  int layer = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.boxes.clear();
    const std::string path =
        c.written ? folder.writeFile(c.name, "not a picture") : folder.path() + "/" + c.name;
    auto image = std::make_shared<Effect::ImageLoad>();
    image->file.path = path;
    // Each case on a layer of its own: those before it draw nothing and are told already.
    auto object = world_.placeEffect(layer++, 0, 200, image);
    object->effects.push_back(std::make_shared<DrawOutput>());
    for (int frame : {0, 1, 2}) {
      const auto previewed = world_.render(frame, 1);
      ASSERT_TRUE(previewed.image);
      EXPECT_EQ(TestSupport::halfPixel(*previewed.image, 32, 24)[0], 0.0f)
          << "the frame is drawn without it";
    }
    Event::EventService::instance()->processEventCommands();
    if (!*c.why) {
      EXPECT_TRUE(bridge.boxes.empty()) << bridge.boxes.front().text;
    } else {
      ASSERT_EQ(bridge.boxes.size(), 1u) << "one box, however often the picture is drawn";
      EXPECT_EQ(bridge.boxes[0].text,
                std::string("画像ファイルを読み込めませんでした。") + c.why + "\n" + path);
    }
  }
}

// A mask's or a displacement map's picture file that cannot be read is told as an object's
// picture is: once, in a box that names the file and says why, and the frame is drawn
// without the mask (it was said only in the log). One that is not there is named by the
// project's opening instead.
TEST_F(MediaInputRenderTest, AMasksPictureThatCannotBeReadIsToldAsAnObjectsPictureIs) {
  TestSupport::FakeUiBridge bridge;
  TestSupport::TempFolder folder;
  auto mask = std::make_shared<Effect::MaskFilter>();
  auto displacement = std::make_shared<Effect::DisplacementFilter>();
  const struct {
    const char* name;
    std::shared_ptr<Effect::EffectBase> filter;
    Effect::EffectItemMaskSelect& picture;
  } carriers[] = {{"mask", mask, mask->mask}, {"displacement", displacement, displacement->map}};
  int layer = 0;
  for (const auto& carrier : carriers) {
    SCOPED_TRACE(carrier.name);
    bridge.boxes.clear();
    const std::string refused =
        folder.writeFile(std::string("refused-") + carrier.name + ".png", "not a picture");
    carrier.picture.figure = -1;
    carrier.picture.path = refused;
    EXPECT_EQ(carrier.filter->unreadMedia(), "") << "a file that is there is read when drawn";
    auto image = std::make_shared<Effect::ImageLoad>();
    image->file.path = "/media/p20.png";
    auto object = world_.placeEffect(layer++, 0, 200, image);
    object->effects.push_back(std::make_shared<DrawOutput>());
    object->effects.push_back(carrier.filter);
    for (int frame : {0, 1, 2}) {
      const auto previewed = world_.render(frame, 1);
      ASSERT_TRUE(previewed.image) << "the preview draws the frame without the mask";
    }
    Event::EventService::instance()->processEventCommands();
    ASSERT_EQ(bridge.boxes.size(), 1u) << "one box, however often the mask is drawn";
    EXPECT_EQ(bridge.boxes[0].text,
              "画像ファイルを読み込めませんでした。ファイルが壊れているか、読み込めない形式です\n" +
                  refused);

    const std::string absent = folder.path() + "/absent-" + carrier.name + ".png";
    carrier.picture.path = absent;
    EXPECT_EQ(carrier.filter->unreadMedia(), absent);
    carrier.picture.figure = 1;
    EXPECT_EQ(carrier.filter->unreadMedia(), "") << "a figure needs no file";
    object->effects.resize(2);
  }
}

// A picture file past what an object holds is read reduced, and the object draws it at the
// picture's own size, so that the project lays out as it would with the whole picture (it
// was drawn at the reduced size, a quarter as wide); so does a movie object given a picture
// file. The user is told once, in a box and in the log, however often it is drawn.
TEST_F(MediaInputRenderTest, AReducedPictureIsDrawnAtItsOwnSizeAndToldOnce) {
  TestSupport::TempFolder folder;
  const std::string path = folder.writeFile("large.png", "");
  const struct {
    const char* input;
    std::function<std::shared_ptr<Effect::EffectBase>()> make;
  } inputs[] = {
      {"image", [&] {
         auto image = std::make_shared<Effect::ImageLoad>();
         image->file.path = path;
         return image;
       }},
      {"movie", [&] {
         auto movie = std::make_shared<Effect::MovieLoad>();
         movie->file.path = path;
         return movie;
       }},
  };
  int start = 0;
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.input);
    TestSupport::FakeUiBridge bridge;
    TestSupport::LogCapture log;
    Effect::UnreadFileNotice::projectOpened();
    // Each input in frames of its own, where it is drawn alone.
    auto object = world_.placeEffect(0, start, start + 50, input.make());
    object->effects.push_back(std::make_shared<DrawOutput>());
    for (int frame : {start, start + 1, start + 2}) {
      auto result = world_.render(frame);
      ASSERT_TRUE(result.image);
      // 32 x 16 about the centre (32, 24) of the 64 x 48 frame: x 16..47, y 16..31 (points
      // clear of its edges, which the sampling softens).
      const struct {
        int x, y;
        bool inside;
      } points[] = {{20, 19, true},  {44, 29, true},  {32, 24, true}, {12, 24, false},
                    {52, 24, false}, {32, 12, false}, {32, 36, false}};
      for (const auto& p : points) {
        const Rgba pixel = TestSupport::halfPixel(*result.image, p.x, p.y);
        EXPECT_EQ(std::lround(pixel[0] * 255.0f), p.inside ? 200 : 0)
            << "frame " << frame << " at " << p.x << ", " << p.y;
      }
    }
    Event::EventService::instance()->processEventCommands();
    // Nothing failed: a notice, not an error.
    EXPECT_TRUE(bridge.boxes.empty()) << bridge.boxes.front().text;
    ASSERT_EQ(bridge.notices.size(), 1u);
    EXPECT_EQ(bridge.notices[0].text,
              "画像ファイルが大きいため、縮小して読み込みました。元の大きさで描画しますが、"
              "細部は粗くなります\n" + path);
    const auto namedIn = [&](const char* level) {
      int named = 0;
      for (const std::string& text : log.texts(level)) named += text.find(path) != std::string::npos;
      return named;
    };
    EXPECT_EQ(namedIn("WARN"), 0);
    EXPECT_EQ(namedIn("ERROR"), 0);
    EXPECT_GE(namedIn("INFO"), 1);
    start += 100;
  }
}

// A project that names many such files gives a box for the first few only; the others are
// named in the log, and a file told once is not told again in that project.
TEST_F(MediaInputRenderTest, ManyUnreadPicturesGiveAFewBoxesOnly) {
  TestSupport::FakeUiBridge bridge;
  TestSupport::TempFolder folder;
  Effect::UnreadPictureNotice notice;
  constexpr std::size_t kFiles = Effect::UnreadPictureNotice::kMostBoxes + 3;
  for (int round = 0; round < 2; ++round)
    for (std::size_t file = 0; file < kFiles; ++file)
      notice.tell(folder.writeFile("refused-" + std::to_string(file) + ".png", "not a picture"));
  Event::EventService::instance()->processEventCommands();
  EXPECT_EQ(bridge.boxes.size(), Effect::UnreadPictureNotice::kMostBoxes);
  // The count is per project opened: another project is told of its files in boxes again.
  Effect::UnreadFileNotice::projectOpened();
  notice.tell(folder.writeFile("refused-0.png", "not a picture"));
  notice.tell(folder.writeFile("refused-in-b.png", "not a picture"));
  Event::EventService::instance()->processEventCommands();
  EXPECT_EQ(bridge.boxes.size(), Effect::UnreadPictureNotice::kMostBoxes + 2);
}

}  // namespace

#include "render/cache_mask_images.h"
#include "render/resource_cache.h"

namespace {

TEST_F(MediaInputRenderTest, TheMaskTakesCopiesOfNamedBuffersAndCachedPictures) {
  Render::CacheMaskImages masks;
  Render::ResourceCache named(1 << 20);
  auto picture = TestSupport::solidHalfImage(6, 4, {0, 1, 0, 1});
  std::shared_ptr<Media::ResourceBuffer> original =
      Media::ResourceBuffer::createFromImageBuffer(picture.get());
  named.add("mask", original, 24);
  auto copy = masks.namedBuffer(named, "mask");
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), original.get());
  EXPECT_EQ(copy->width(), 6u);
  EXPECT_EQ(copy->height(), 4u);
  EXPECT_FALSE(masks.namedBuffer(named, "missing"));

  masks.preloadImage("/media/a0004.png");
  auto file = masks.fileImage("/media/a0004.png");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->width(), 8u);
  EXPECT_FALSE(masks.sceneFrameImage(0, 0.0)) << "the root scene is never a source";
}

}  // namespace
