// Reading a 1080p H.264 file through the FFmpeg-backed reader: 300 frames in order (each
// decoded once, no seek) and 300 frames at random positions (seeks both ways); and the open
// alone, which a project's open pays on the UI thread for each movie it names. The file is
// written once to the temporary folder and kept there for later runs and for comparing with
// other decoders.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "gpu/image/image_buffer.h"
#include "media/ffmpeg/media_file_reader.h"
#include "system/log.h"
#include "tests/media/ffmpeg_test_media.h"

namespace {

constexpr int kMediaFfmpegBenchFrames = 320;
constexpr int kReads = 300;

const std::string& benchFile() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / "velumo-bench-1080p-h264.mp4").string();
    if (!std::filesystem::exists(file)) {
      const std::string partial = file + ".part.mp4";
      TestSupport::writeMedia(partial, TestSupport::fullHdCameraClip(kMediaFfmpegBenchFrames),
                              std::nullopt);
      std::filesystem::rename(partial, file);
    }
    System::Log::setOutput(System::Log::discardOutput);
    return file;
  }();
  return path;
}

// The benchmark file opened; nothing, with the benchmark told, when it does not open.
std::shared_ptr<Plugin::InputFile> openBenchFile(Plugin::MediaFileReader& reader,
                                                 benchmark::State& state) {
  auto file = reader.openFile(benchFile());
  if (!file) state.SkipWithError("the benchmark file does not open");
  return file;
}

void BM_MediaReaderSequential(benchmark::State& state) {
  benchFile();  // written, the first time, before the clock runs
  Plugin::MediaFileReader reader;
  for (auto _ : state) {
    const auto file = openBenchFile(reader, state);
    if (!file) return;
    for (int frame = 0; frame < kReads; ++frame) benchmark::DoNotOptimize(file->readVideo(frame));
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_MediaReaderSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MediaReaderOpen(benchmark::State& state) {
  benchFile();  // written, the first time, before the clock runs
  Plugin::MediaFileReader reader;
  for (auto _ : state) {
    const auto file = openBenchFile(reader, state);
    if (!file) return;
    benchmark::DoNotOptimize(file->description().hasVideo());
  }
}
BENCHMARK(BM_MediaReaderOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MediaReaderRandomSeeks(benchmark::State& state) {
  Plugin::MediaFileReader reader;
  const auto file = openBenchFile(reader, state);
  if (!file) return;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, kMediaFfmpegBenchFrames - 1);
  for (auto _ : state)
    for (int i = 0; i < kReads; ++i) benchmark::DoNotOptimize(file->readVideo(pick(random)));
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_MediaReaderRandomSeeks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
