// The media libraries in the running program: started without a project, the editor holds
// neither FFmpeg's libraries nor the sound library; a project with a movie shows the movie in
// the preview, FFmpeg loaded for it, and playing it loads the sound library. A picture file
// no reader takes is told to the user in a box that names it and says why; one past a 4K
// frame's pixels is drawn reduced at its own size, and that is told.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "small_movie.h"
#include "tests/media/ffmpeg_test_media.h"

namespace {

using namespace DesktopTest;

// The process and every process it started, through /proc.
std::vector<pid_t> processTree(pid_t root) {
  std::vector<pid_t> tree{root};
  for (std::size_t at = 0; at < tree.size(); ++at) {
    const std::string children = readFile("/proc/" + std::to_string(tree[at]) + "/task/" +
                                          std::to_string(tree[at]) + "/children");
    std::istringstream list(children);
    for (pid_t child = 0; list >> child;) tree.push_back(child);
  }
  return tree;
}

// Whether any process of the program maps a file whose name holds `name`.
bool programMaps(pid_t program, const std::string& name) {
  for (const pid_t process : processTree(program)) {
    if (readFile("/proc/" + std::to_string(process) + "/maps").find(name) != std::string::npos)
      return true;
  }
  return false;
}

// Pure red in the preview's picture area: the movie's colour.
int redPixels(const E2e::Picture& picture) {
  int count = 0;
  for (int y = kPreview.y; y < kPreview.y + kPreview.height && y < picture.height; ++y) {
    for (int x = kPreview.x; x < kPreview.x + kPreview.width && x < picture.width; ++x) {
      const unsigned char* p = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++count;
    }
  }
  return count;
}

// A 4:2:0 picture of one colour: Y, Cb and Cr.
void fillYuv420(AVFrame& frame, const std::array<uint8_t, 3>& values) {
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? frame.height : frame.height / 2;
    const int columns = plane == 0 ? frame.width : frame.width / 2;
    for (int y = 0; y < rows; ++y)
      std::fill_n(frame.data[plane] + y * frame.linesize[plane], columns, values[plane]);
  }
}

class DesktopMediaLoading : public DesktopWindow {};

// One picture of pure red (640 x 360 unless said) through an FFmpeg encoder, as the file it
// writes.
std::string redPicture(const char* encoderName, AVPixelFormat format, int width = 640,
                       int height = 360) {
  av_log_set_level(AV_LOG_ERROR);  // the encoders' notes are of no interest here
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  if (!encoder) return {};
  std::unique_ptr<AVCodecContext, TestSupport::MediaWriterDetail::CodecFree> context(
      avcodec_alloc_context3(encoder));
  context->width = width;
  context->height = height;
  context->pix_fmt = format;
  context->time_base = {1, 25};
  if (avcodec_open2(context.get(), encoder, nullptr) < 0) return {};
  std::unique_ptr<AVFrame, TestSupport::MediaWriterDetail::FrameFree> frame(av_frame_alloc());
  frame->format = format;
  frame->width = context->width;
  frame->height = context->height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
  const bool rgb = format == AV_PIX_FMT_RGB24 || format == AV_PIX_FMT_BGRA;
  if (rgb) {
    const int bytes = format == AV_PIX_FMT_RGB24 ? 3 : 4;
    for (int y = 0; y < frame->height; ++y)
      for (int x = 0; x < frame->width; ++x) {
        uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * bytes;
        p[0] = format == AV_PIX_FMT_RGB24 ? 255 : 0;  // BGRA: blue first
        p[1] = 0;
        p[2] = format == AV_PIX_FMT_RGB24 ? 0 : 255;
        if (bytes == 4) p[3] = 255;
      }
  } else {
    fillYuv420(*frame, {76, 85, 255});  // red in full-range YUV
  }
  frame->pts = 0;
  std::string bytes;
  std::unique_ptr<AVPacket, TestSupport::MediaWriterDetail::PacketFree> packet(av_packet_alloc());
  for (AVFrame* sent : {frame.get(), static_cast<AVFrame*>(nullptr)}) {
    if (avcodec_send_frame(context.get(), sent) < 0) return {};
    while (avcodec_receive_packet(context.get(), packet.get()) >= 0) {
      bytes.append(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
      av_packet_unref(packet.get());
    }
  }
  return bytes;
}

// A picture named as such files commonly are (a camera's .jpeg, a scanner's .tif, a web page's
// .webp) shows in the preview when a project's image object names it; such an object showed
// nothing before, with only a line in the log.
TEST_F(DesktopMediaLoading, APictureOfEveryCommonNameShowsInThePreview) {
  const struct {
    const char* name;
    const char* encoder;
    AVPixelFormat format;
  } cases[] = {
      {"IMG_0001.jpeg", "mjpeg", AV_PIX_FMT_YUVJ420P},
      {"scan.tif", "tiff", AV_PIX_FMT_RGB24},
      {"page.webp", "libwebp", AV_PIX_FMT_BGRA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = redPicture(c.encoder, c.format);
    ASSERT_FALSE(bytes.empty()) << "FFmpeg's " << c.encoder << " encoder is missing";
    const fs::path picture = work_ / c.name;
    std::ofstream(picture, std::ios::binary) << bytes;
    const fs::path project = work_ / "picture.vlp2";
    std::ofstream(project, std::ios::binary)
        << oneObjectProject("effect.name=画像ファイル\r\nファイル=" + picture.string() + "\r\n");
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    const E2e::Picture shown = lookUntil(
        [](const E2e::Picture& seen) { return redPixels(seen) > 10000; },
        std::string("e2e-picture-") + c.name + ".png");
    EXPECT_GT(redPixels(shown), 10000) << "the preview shows no picture\n" << editor_->output();
    EXPECT_EQ(editor_->output().find("not supported file."), std::string::npos)
        << editor_->output();
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
}

// A project whose image object names a picture file no reader takes (a PNG renamed .xyz, a
// damaged PNG) shows a box that names the file and says why, once; the program goes on and
// ends in order. Before, the object drew nothing with only a line in the log.
TEST_F(DesktopMediaLoading, APictureNoReaderTakesIsToldInABoxWithItsName) {
  const std::string png = redPicture("png", AV_PIX_FMT_RGB24);
  ASSERT_FALSE(png.empty()) << "FFmpeg's png encoder is missing";
  const struct {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"renamed.xyz", png, "この種類のファイルを読み込めるプラグインがありません"},
      {"damaged.png", png.substr(0, 40), "ファイルが壊れているか、読み込めない形式です"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path picture = work_ / c.name;
    std::ofstream(picture, std::ios::binary) << c.bytes;
    const fs::path project = work_ / "unread.vlp2";
    std::ofstream(project, std::ios::binary)
        << oneObjectProject("effect.name=画像ファイル\r\nファイル=" + picture.string() + "\r\n");
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    // The box's text, as the program logs it when it shows the box: the file and why.
    const std::string said = std::string("show error dialog.\n画像ファイルを読み込めませんでした。") +
                             c.why + "\n" + picture.string();
    ASSERT_TRUE(E2e::waitUntil(
        [&] { return editor_->output().find(said) != std::string::npos; }, kStartLimit))
        << "nobody is told the picture was not read\n" << editor_->output();
    // The box on the display, unless it came before the main window and the start answered
    // it (as it answers the graphics device's warning).
    if (const std::optional<std::string> box = editor_->waitForBox(Milliseconds(5000))) {
      EXPECT_EQ(windowTitle(*box), "Velumo Kivrun2");
      (void)editor_->screenshot(fs::path(VELUMO_DESKTOP_ARTEFACTS) / "e2e-unread-picture-box.png",
                                *box);
      ASSERT_TRUE(editor_->key("Return", *box));
      ASSERT_TRUE(editor_->waitUntilGone(*box, kPlacementLimit)) << editor_->output();
    } else {
      EXPECT_GT(editor_->answeredStartBoxes(), 0) << "no box shown\n" << editor_->output();
    }
    // Told once: the preview's frames drawn again bring no second box.
    ASSERT_TRUE(editor_->key("Right"));
    ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
    EXPECT_FALSE(editor_->waitForBox(Milliseconds(2000))) << "told again\n" << editor_->output();
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
}

// A picture file past a 4K frame's pixels (6000 x 3000) is read reduced and drawn at the
// size the whole picture has in the project (300 x 150 scene pixels at 5 %), and the user is
// told once, in an information box that names it. Before, it was decoded whole for every use (a 16000 x
// 16000 one peaked at gigabytes) and nothing was said.
TEST_F(DesktopMediaLoading, APicturePastTheBoundIsDrawnReducedAtItsOwnSizeAndTold) {
  const std::string png = redPicture("png", AV_PIX_FMT_RGB24, 6000, 3000);
  ASSERT_FALSE(png.empty()) << "FFmpeg's png encoder is missing";
  const fs::path picture = work_ / "panorama.png";
  std::ofstream(picture, std::ios::binary) << png;
  const fs::path project = work_ / "reduced.vlp2";
  std::ofstream(project, std::ios::binary)
      << oneObjectProject("effect.name=画像ファイル\r\nファイル=" + picture.string() + "\r\n",
                          "拡大率=5.000\r\n");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  // Nothing failed: a notice at INFO, in an information box, not an error.
  const std::string said =
      "[INFO] [Dialog::postNotice] show notice dialog.\n画像ファイルが大きいため、縮小して読み込み"
      "ました。元の大きさで描画しますが、細部は粗くなります\n" + picture.string();
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return editor_->output().find(said) != std::string::npos; }, kStartLimit))
      << "nobody is told the picture was reduced\n" << editor_->output();
  if (const std::optional<std::string> box = editor_->waitForBox(Milliseconds(5000))) {
    ASSERT_TRUE(editor_->key("Return", *box));
    ASSERT_TRUE(editor_->waitUntilGone(*box, kPlacementLimit)) << editor_->output();
  } else {
    EXPECT_GT(editor_->answeredStartBoxes(), 0) << "no box shown\n" << editor_->output();
  }
  // The 640 x 360 scene fills the preview's width (695 pixels): the picture's 300 x 150
  // scene pixels are about 53 000 red ones; at the reduced picture's own size they were
  // about 25 000.
  const E2e::Picture shown = lookUntil(
      [](const E2e::Picture& seen) { return redPixels(seen) > 42000; }, "e2e-reduced-picture.png");
  EXPECT_GT(redPixels(shown), 42000) << editor_->output();
  EXPECT_LT(redPixels(shown), 66000) << editor_->output();
  // Told once: the preview's frames drawn again bring no second box.
  ASSERT_TRUE(editor_->key("Right"));
  ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
  EXPECT_FALSE(editor_->waitForBox(Milliseconds(2000))) << "told again\n" << editor_->output();
  EXPECT_EQ(editor_->output().find("show error dialog."), std::string::npos) << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// The words of the box that names, when a project opens, the movies and pictures it cannot
// read, before the files' names (one a line).
constexpr const char* kUnreadMediaBox =
    "show error dialog.\n動画・画像ファイルを読み込めませんでした。ファイルがないか、"
    "途中で切れているか、壊れているか、読み込めない形式です\n";

// An object on `layer` over `frames` whose input effect is `input` (a movie or a picture
// file) naming `file`, drawn by the standard output.
std::string fileObject(int layer, const char* input, const fs::path& file,
                       const char* frames = "0,29") {
  const std::string name = std::to_string(layer);
  return "[" + name + "]\r\nlayer=" + name + "\r\nframe=" + frames + "\r\n[" + name +
         ".0]\r\neffect.name=" + input + "\r\nファイル=" + file.string() + "\r\n[" + name +
         ".1]\r\neffect.name=標準描画\r\n";
}

// The AVI writer's item of the export menu, given F9: the export starts from the keyboard.
constexpr const char* kExportOnF9 = "[shortcut.0]\r\nname=ファイル:AVIファイル出力\r\ncode=120\r\n";

// A project whose movie and picture objects draw nothing, or not all they should (an AVI cut
// before its frames, one cut in its first frame, one cut in half, a movie, a picture and a
// mask's picture that are not there), names them all in one box when it opens; the preview goes on and shows the
// red square under them. Before, they drew nothing or black in silence.
TEST_F(DesktopMediaLoading, MediaThatDrawNothingAreNamedInOneBoxAndThePreviewGoesOn) {
  const std::string movie = smallMovie();
  const fs::path noFrames = work_ / "no-frames.avi";
  // Cut after its headers: the list of its pictures ("LIST", size, "movi") is gone.
  std::ofstream(noFrames, std::ios::binary) << movie.substr(0, movie.find("movi") - 8);
  const fs::path headersOnly = work_ / "headers-only.avi";
  std::ofstream(headersOnly, std::ios::binary) << movie.substr(0, 600);
  const fs::path half = work_ / "half.avi";
  std::ofstream(half, std::ios::binary) << movie.substr(0, movie.size() / 2);
  const fs::path missing = work_ / "missing.mov";
  const fs::path missingPicture = work_ / "missing.png";
  // A small figure masked by a picture that is not there (drawn unmasked meanwhile).
  const fs::path missingMask = work_ / "missing-mask.png";
  const std::string maskedFigure =
      "[6]\r\nlayer=6\r\nframe=0,29\r\n[6.0]\r\neffect.name=図形\r\nサイズ=10\r\n"
      "[6.1]\r\neffect.name=マスク\r\nマスクの種類=" + missingMask.string() +
      "\r\n[6.2]\r\neffect.name=標準描画\r\n";
  const fs::path project = work_ / "movies.vlp2";
  std::ofstream(project, std::ios::binary)
      << squareFigureProject("200", "ff0000") + fileObject(1, "動画ファイル", noFrames) +
             fileObject(2, "動画ファイル", headersOnly) + fileObject(3, "動画ファイル", half) +
             fileObject(4, "動画ファイル", missing) + fileObject(5, "画像ファイル", missingPicture) +
             maskedFigure;
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  // The box's text, as the program logs it when it shows the box: the files, one a line.
  const std::string said = kUnreadMediaBox + noFrames.string() + "\n" + headersOnly.string() +
                           "\n" + half.string() + "\n" + missing.string() + "\n" +
                           missingPicture.string() + "\n" + missingMask.string();
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return editor_->output().find(said) != std::string::npos; }, kStartLimit))
      << "nobody is told the files draw nothing\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(answerTheBox(*editor_, "e2e-unread-movies-box.png"));
  EXPECT_EQ(editor_->output().find("show error dialog.", editor_->output().find(said) + 1),
            std::string::npos)
      << "more than one box\n" << editor_->output();
  const E2e::Picture shown = lookUntil(
      [](const E2e::Picture& picture) { return redPixels(picture) > 10000; },
      "e2e-unread-movies-preview.png");
  EXPECT_GT(redPixels(shown), 10000) << "the preview shows no square\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

// An AVI cut after its headers or in half, one of two RIFF parts cut in its second part, one
// whose index points past its end, an MP4 with its index at the start cut in half, and a
// picture that is not there: the project's opening names the file in a box, the preview goes
// on, and an export of the object fails with a box that names the file. Before, the movie
// drew black, the picture nothing, without a box, and the export wrote black frames and said
// it was complete; the AVI cut in its second part, the one whose index points past its end
// and the MP4 showed their last frame read in place of the lost ones.
TEST_F(DesktopMediaLoading, AnExportOfAFileThatCannotBeReadFailsNamingIt) {
  const std::string movie = smallMovie();
  const std::string twoParts = smallMovie(AviTest::Index::OpenDml);
  const std::size_t secondPart = twoParts.find("RIFF", 12);
  // 60 frames of a small H.264 movie whose index ("moov") comes before its data.
  TestSupport::VideoSpec spec;
  spec.frames = 60;
  const fs::path whole = work_ / "faststart.mp4";
  TestSupport::writeMedia(whole.string(), spec, std::nullopt, "+faststart");
  const std::string faststart = readFile(whole);
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // none: the file is not there
    const char* input;
  } cases[] = {
      {"headers-only.avi", movie.substr(0, 600), "動画ファイル"},
      {"half.avi", movie.substr(0, movie.size() / 2), "動画ファイル"},
      {"second-part-cut.avi", twoParts.substr(0, (secondPart + twoParts.size()) / 2),
       "動画ファイル"},
      {"index-past-the-end.avi", AviTest::indexPastTheEnd(movie, 30), "動画ファイル"},
      {"faststart-half.mp4", faststart.substr(0, faststart.size() / 2), "動画ファイル"},
      {"missing.png", std::nullopt, "画像ファイル"},
  };
  std::ofstream(work_ / "data" / "velumo2" / "keyboard.ini", std::ios::binary) << kExportOnF9;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = work_ / c.name;
    fs::remove(file);
    if (c.bytes) std::ofstream(file, std::ios::binary) << *c.bytes;
    const fs::path project = work_ / "unread.vlp2";
    // Over the movie's whole length: the frames the cut took are among those exported.
    std::ofstream(project, std::ios::binary)
        << squareFigureProject("200", "ff0000") + fileObject(1, c.input, file, "0,59");
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    const std::string said = kUnreadMediaBox + file.string() + "\n";
    ASSERT_TRUE(E2e::waitUntil(
        [&] { return (editor_->output() + "\n").find(said) != std::string::npos; },
        kStartLimit))
        << "nobody is told the file cannot be read\n" << editor_->output();
    ASSERT_NO_FATAL_FAILURE(answerTheBox(*editor_, "e2e-unread-file-box.png"));
    const E2e::Picture shown = lookUntil(
        [](const E2e::Picture& picture) { return redPixels(picture) > 10000; },
        "e2e-unread-file-preview.png");
    EXPECT_GT(redPixels(shown), 10000) << "the preview shows no square\n" << editor_->output();

    const fs::path target = work_ / "out.avi";
    fs::remove(target);
    ASSERT_TRUE(editor_->key("F9"));
    const std::optional<std::string> dialog = editor_->waitForBox(kPlacementLimit);
    ASSERT_TRUE(dialog) << "F9 opened no save dialog\n" << editor_->output();
    ASSERT_NO_FATAL_FAILURE(acceptFileDialog(*dialog, target));
    const auto ended = [&] {
      const std::string output = editor_->output();
      return output.find("export file complete") != std::string::npos ||
             output.find("export file failed") != std::string::npos;
    };
    ASSERT_TRUE(E2e::waitUntil(ended, kStartLimit)) << "the export did not end\n"
                                                    << editor_->output();
    EXPECT_EQ(editor_->output().find("export file complete"), std::string::npos)
        << "the export said it was complete\n" << editor_->output();
    // The box that tells the failure, as the program logs it when it shows the box: the
    // failure of the frame, or the writer's.
    const std::size_t started = editor_->output().find("export file start");
    const auto failureBox = [&](const std::string& output) {
      return std::min(output.find("show exception dialog.", started),
                      output.find("show error dialog.\noutput file failed.", started));
    };
    ASSERT_TRUE(E2e::waitUntil(
        [&] { return failureBox(editor_->output()) != std::string::npos; }, kPlacementLimit))
        << "the failure is shown in no box\n" << editor_->output();
    const std::string output = editor_->output();
    const std::size_t box = failureBox(output);
    EXPECT_NE(output.substr(box, 1000).find(file.string()), std::string::npos)
        << "the box does not name the file\n" << output;
    ASSERT_NO_FATAL_FAILURE(answerTheBox(*editor_, "e2e-unread-file-export-box.png"));
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
}

TEST_F(DesktopMediaLoading, MediaLibrariesAreLoadedWhenFirstNeeded) {
  ASSERT_NO_FATAL_FAILURE(startEditor());
  ASSERT_TRUE(editor_->sync(kStartLimit)) << editor_->output();
  EXPECT_FALSE(programMaps(editor_->process()->pid(), "libavformat"))
      << "the program loaded FFmpeg with nothing to read\n" << editor_->output();
  EXPECT_FALSE(programMaps(editor_->process()->pid(), "libSDL2"))
      << "the program loaded the sound library with nothing to play\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());

  // A red movie over the whole scene.
  TestSupport::VideoSpec video;
  video.width = 640;
  video.height = 360;
  video.paint = [](AVFrame* frame, int) {
    fillYuv420(*frame, {81, 90, 240});  // red in 8-bit studio-range YUV
  };
  const fs::path movie = work_ / "red.mp4";
  TestSupport::writeMedia(movie.string(), video, std::nullopt);
  const fs::path project = work_ / "movie.vlp2";
  std::ofstream(project, std::ios::binary)
      << oneObjectProject("effect.name=動画ファイル\r\nファイル=" + movie.string() + "\r\n");

  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}, {"SDL_AUDIODRIVER=dummy"}));
  const E2e::Picture shown = lookUntil(
      [](const E2e::Picture& picture) { return redPixels(picture) > 10000; },
      "e2e-media-loading-movie.png");
  EXPECT_GT(redPixels(shown), 10000) << "the preview shows no movie\n" << editor_->output();
  EXPECT_TRUE(programMaps(editor_->process()->pid(), "libavformat")) << editor_->output();
  EXPECT_FALSE(programMaps(editor_->process()->pid(), "libSDL2")) << editor_->output();

  // Space plays the preview and stops it again.
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(editor_->key("space"));
    ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
  }
  EXPECT_TRUE(programMaps(editor_->process()->pid(), "libSDL2")) << editor_->output();
  EXPECT_EQ(editor_->output().find("] [ERROR] ["), std::string::npos) << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
