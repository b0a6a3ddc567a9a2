// The media libraries in the running program: started without a project, the editor holds
// neither FFmpeg's libraries nor the sound library; a project with a movie shows the movie in
// the preview, FFmpeg loaded for it, and playing it loads the sound library.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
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

class DesktopMediaLoading : public DesktopWindow {};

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
    const int values[3] = {81, 90, 240};  // red in 8-bit studio-range YUV
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? frame->height : frame->height / 2;
      const int columns = plane == 0 ? frame->width : frame->width / 2;
      for (int y = 0; y < rows; ++y)
        std::fill_n(frame->data[plane] + y * frame->linesize[plane], columns,
                    static_cast<uint8_t>(values[plane]));
    }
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
