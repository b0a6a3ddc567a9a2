// Exports a project's scene headless through the real export run (the export worker, the
// read-ahead caches, the render workers) into an AVI file, and reports the throughput:
//   velumo_export_bench PROJECT.vlp2 OUT.avi [--scene N] [--frames FIRST-LAST] [--image-cache MB]
//                       [--video RGB24|RGBA32|YUY2|RU64|RF64] [--audio PCM16|FLOAT32]
// Defaults: the project's current scene, all of its frames, RGB24 and PCM16. The last line
// printed is
//   frames=N seconds=S fps=F
// An export that fails ends the program with its error text and exit code 1.
//
//   velumo_export_bench --make-sample DIR
// writes the measured sample into DIR through velumo_export_sample (export_sample.cpp).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "bench/support/bench_arguments.h"
#include "bench/support/headless_editor.h"
#include "output/avi_file_save.h"
#include "output/avi_file_save_file.h"
#include "output/output_service.h"
#include "render/cache_service.h"
#include "render/image_cache.h"
#include "system/file_size_signal.h"
#include "system/log.h"
#include "system/page_block.h"

namespace {

struct Options {
  std::string project;
  std::string output;
  Bench::SceneChoice choice;
  Bench::CacheChoice cache;
  std::string videoType = "RGB24bit";
  std::string audioType = "PCM16bit";
};

// The benchmark's format names and the writer's settings texts.
std::optional<std::string> videoTypeOf(std::string_view name) {
  if (name == "RGB24") return "RGB24bit";
  if (name == "RGBA32") return "RGBA32bit";
  if (name == "YUY2") return "YUY2";
  if (name == "RU64") return "RGBA64bit(RU64)";
  if (name == "RF64") return "RGBA64bit(RF64)";
  return std::nullopt;
}

std::optional<std::string> audioTypeOf(std::string_view name) {
  if (name == "PCM16") return "PCM16bit";
  if (name == "FLOAT32") return "PCM(float)32bit";
  return std::nullopt;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const Bench::SceneChoice::Result taken =
        Bench::takeSceneOrCache(options.choice, options.cache, argc, argv, i);
    if (taken == Bench::SceneChoice::Result::Bad) return std::nullopt;
    if (taken == Bench::SceneChoice::Result::Taken) continue;
    const std::string_view arg = argv[i];
    if (arg == "--video" && i + 1 < argc) {
      const auto type = videoTypeOf(argv[++i]);
      if (!type) return std::nullopt;
      options.videoType = *type;
    } else if (arg == "--audio" && i + 1 < argc) {
      const auto type = audioTypeOf(argv[++i]);
      if (!type) return std::nullopt;
      options.audioType = *type;
    } else if (!arg.empty() && arg.front() != '-' && options.project.empty()) {
      options.project = arg;
    } else if (!arg.empty() && arg.front() != '-' && options.output.empty()) {
      options.output = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.project.empty() || options.output.empty()) return std::nullopt;
  return options;
}

// --- The sample -----------------------------------------------------------------------

// Runs velumo_export_sample, built beside this program, in this process's place. The sample's
// movie is written with FFmpeg's encoders; this program links none of FFmpeg, so that the
// export it measures loads FFmpeg's libraries as the editor does, when the movie is opened.
int makeSample(const char* directory) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "cannot find this program's folder: %s\n", error.message().c_str());
    return 1;
  }
  const std::string writer = (self.parent_path() / "velumo_export_sample").string();
  char* const arguments[] = {const_cast<char*>(writer.c_str()), const_cast<char*>(directory),
                             nullptr};
  ::execv(writer.c_str(), arguments);
  std::fprintf(stderr, "cannot run %s: %s\n", writer.c_str(), std::strerror(errno));
  return 1;
}

// --- The export -----------------------------------------------------------------------

// Runs the UI thread's side of the export (its end notice, the errors the worker posts)
// until the export has ended.
void runUntilEnded(const bool& ended) {
  Event::EventService& events = *Event::EventService::instance();
  while (!ended) {
    pollfd watch{events.commandDescriptor(), POLLIN, 0};
    ::poll(&watch, 1, 100);
    events.processEventCommands();
  }
}

int run(const Options& options) {
  Bench::HeadlessEditor editor;
  if (!editor.loadProject(options.project, options.choice.scene)) return 1;
  Edit::Scene& scene = editor.scene();
  if (options.cache.imageCacheMegabytes)
    Cache::CacheService::instance()->image().setImageCacheSize(*options.cache.imageCacheMegabytes);
  if (options.choice.frames) {
    if (options.choice.frames->second > scene.lastFrame()) {
      std::fprintf(stderr, "the scene ends at frame %d\n", scene.lastFrame());
      return 1;
    }
    scene.selectedFrameStart = options.choice.frames->first;
    scene.selectedFrameEnd = options.choice.frames->second;
  }

  auto writer = std::make_shared<Plugin::AviFileSave>();
  System::ServiceHolder<Plugin::OutputService> outputs(Plugin::OutputService::PluginList{writer});
  writer->setVideoType(options.videoType);
  writer->setAudioType(options.audioType);
  Plugin::OutputService& service = *Plugin::OutputService::instance();
  bool ended = false;
  bool completed = false;
  service.setEndListener([&](bool done) {
    ended = true;
    completed = done;
  });
  // The worker's failure reaches the UI thread as an exception box: print it.
  std::string failure;
  System::Log::setOutput([&](const System::Log::Type& type, std::string_view, std::string_view text) {
    if (type.name == std::string_view("ERROR") && failure.empty()) failure = text;
  });

  std::shared_ptr<Plugin::OutputFile> file =
      std::make_shared<Plugin::AviFileSaveFile>(options.output, *writer);
  const int frames = file->frameCount();
  const auto start = std::chrono::steady_clock::now();
  service.startOutputFile(file);
  file.reset();
  runUntilEnded(ended);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  System::Log::setOutput(System::Log::discardOutput);
  service.stop();
  if (!completed) {
    std::fprintf(stderr, "the export failed:\n%s\n", failure.c_str());
    return 1;
  }
  std::printf("frames=%d seconds=%.3f fps=%.2f\n", frames, seconds,
              seconds > 0.0 ? frames / seconds : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The heap and a file-size limit's signal set up as the editor sets up its own.
  System::setFileSizeSignalAside();
  System::setUpHeap(System::kProgramHeapStep);
  try {
    if (argc == 3 && std::string_view(argv[1]) == "--make-sample") return makeSample(argv[2]);
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
      std::fprintf(stderr,
                   "usage: velumo_export_bench PROJECT.vlp2 OUT.avi [--scene N] "
                   "[--frames FIRST-LAST] [--image-cache MB] [--video RGB24|RGBA32|YUY2|RU64|RF64] "
                   "[--audio PCM16|FLOAT32]\n"
                   "       velumo_export_bench --make-sample DIR\n");
      return 2;
    }
    return run(*options);
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "%s\n", exception.what());
    return 1;
  }
}
