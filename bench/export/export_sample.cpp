// Writes the export benchmark's sample into a folder:
//   velumo_export_sample DIR
// export_movie.mp4 (1920x1080, 300 frames at 30 fps, H.264), export_sound.wav (ten seconds of
// stereo PCM), both made with FFmpeg's libraries, export_scene.vlp2 (the movie, its sound, and
// a 640x360 figure moving over them) and movie_scene.vlp2 (the movie alone, for
// velumo_render_bench). `velumo_export_bench --make-sample DIR` runs this program; it is a
// program of its own so that the export benchmark links none of FFmpeg's encoders.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/support/sample_project.h"
#include "tests/media/ffmpeg_test_media.h"

namespace {

constexpr int kSampleFrames = 300;

int makeSample(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  const std::filesystem::path movie = directory / "export_movie.mp4";
  TestSupport::writeMedia(movie.string(), TestSupport::fullHdCameraClip(kSampleFrames),
                          std::nullopt);
  const std::filesystem::path sound = directory / "export_sound.wav";
  TestSupport::AudioSpec audio;
  audio.layout = AV_CHANNEL_LAYOUT_STEREO;
  audio.samples = 48000LL * kSampleFrames / 30;
  TestSupport::writeMedia(sound.string(), std::nullopt, audio);

  const std::string last = std::to_string(kSampleFrames - 1);
  std::string project = Bench::sampleSceneHeader() + Bench::sampleMovieObject(movie, last);
  // The movie alone: what its decoding and drawing cost without the rest of the scene.
  if (!Bench::writeProject(directory / "movie_scene.vlp2", project)) return 1;
  project += Bench::sampleSoundObject(sound, last);
  // 640 x 360: a square figure of 640 stretched to 56.25 % in height.
  project += "[2]\r\nlayer=2\r\nframe=0," + last +
             "\r\n[2.0]\r\neffect.name=図形\r\n図形の種類=四角形\r\nサイズ=640.00\r\n"
             "縦横比=-43.75\r\n色=40a0ff\r\n[2.1]\r\neffect.name=標準描画\r\n"
             "X=-640.00,640.00,直線移動,0\r\nY=-360.00,360.00,直線移動,0\r\n";
  if (!Bench::writeProject(directory / "export_scene.vlp2", project)) return 1;
  std::printf("wrote %s, %s, %s and %s\n", movie.c_str(), sound.c_str(),
              (directory / "export_scene.vlp2").c_str(), (directory / "movie_scene.vlp2").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velumo_export_sample DIR\n");
    return 2;
  }
  try {
    return makeSample(argv[1]);
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "%s\n", exception.what());
    return 1;
  }
}
