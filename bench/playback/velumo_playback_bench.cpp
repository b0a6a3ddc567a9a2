// Plays a project's scene headless through the real preview player (the player's timer on a
// UI loop of this program's own, the render workers, the sound output over SDL) in real time,
// and reports how each frame was shown:
//   velumo_playback_bench PROJECT.vlp2 [--scene N] [--frames FIRST-LAST] [--image-cache MB]
//                         [--trace]
// Defaults: the project's current scene, played from its first frame to its last. As in the
// editor, where the preview shows the cursor frame once a project is open, the first frame
// is drawn once before the playback starts; the figures count the playback only. The sound
// goes to SDL's dummy driver (SDL_AUDIODRIVER=dummy, set unless the environment chooses a
// driver), which takes the samples in real time without a device. Each frame shown becomes
// the preview's bitmap, as the preview window makes it. The last line printed is
//   frames=N shown=S on_time=O late=L dropped=D restarts=R worst_late_ms=W seconds=T
// where a frame is on time when it was shown less than half a frame period after its time,
// late when it was shown later, dropped when it never was; restarts counts the times the
// sound ran dry and playback moved its clock to start it again. --trace prints, before it, a
// line per frame shown: the frame and how many milliseconds after its time it was shown.
//
//   velumo_playback_bench --make-scene SAMPLE_DIR
// writes SAMPLE_DIR/playback_scene.vlp2 over the movie and sound that
// `velumo_export_bench --make-sample SAMPLE_DIR` wrote: the 1080p30 movie, its sound, a text,
// and two figures with a filter each, 300 frames.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/bench_arguments.h"
#include "bench/support/headless_editor.h"
#include "bench/support/sample_project.h"
#include "gpu/com_resource.h"
#include "gpu/draw2d/draw_resource.h"
#include "gpu/image/image_buffer.h"
#include "render/cache_service.h"
#include "render/frame_sink.h"
#include "render/image_cache.h"
#include "render/movie_player.h"
#include "render/render_service.h"
#include "render/xaudio2_service.h"
#include "system/event_service.h"
#include "system/page_block.h"
#include "system/ui_bridge.h"

namespace {

// The key of the preview's own renders (the player's are another).
constexpr int kCursorFrameKey = 1;

struct Options {
  std::string project;
  Bench::SceneChoice choice;
  Bench::CacheChoice cache;
  bool trace = false;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const Bench::SceneChoice::Result taken =
        Bench::takeSceneOrCache(options.choice, options.cache, argc, argv, i);
    if (taken == Bench::SceneChoice::Result::Bad) return std::nullopt;
    if (taken == Bench::SceneChoice::Result::Taken) continue;
    const std::string_view arg = argv[i];
    if (arg == "--trace") {
      options.trace = true;
    } else if (!arg.empty() && arg.front() != '-' && options.project.empty()) {
      options.project = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.project.empty()) return std::nullopt;
  return options;
}

// --- The scene ------------------------------------------------------------------------

int makeScene(const std::filesystem::path& directory) {
  const std::filesystem::path movie = directory / "export_movie.mp4";
  const std::filesystem::path sound = directory / "export_sound.wav";
  if (!std::filesystem::exists(movie) || !std::filesystem::exists(sound)) {
    std::fprintf(stderr, "%s lacks export_movie.mp4 or export_sound.wav: run "
                 "velumo_export_bench --make-sample first\n", directory.c_str());
    return 1;
  }
  const std::string last = "299";
  std::string project = Bench::sampleSceneHeader() + Bench::sampleMovieObject(movie, last) +
                        Bench::sampleSoundObject(sound, last);
  // A figure moving across the frame, softened.
  project += "[2]\r\nlayer=2\r\nframe=0," + last +
             "\r\n[2.0]\r\neffect.name=図形\r\n図形の種類=円\r\nサイズ=400.00\r\n"
             "色=40a0ff\r\n[2.1]\r\neffect.name=ぼかし\r\n範囲=20\r\n"
             "[2.2]\r\neffect.name=標準描画\r\n"
             "X=-640.00,640.00,直線移動,0\r\nY=-200.00,200.00,直線移動,0\r\n";
  // A second figure standing still, with a border.
  project += "[3]\r\nlayer=3\r\nframe=0," + last +
             "\r\n[3.0]\r\neffect.name=図形\r\n図形の種類=四角形\r\nサイズ=300.00\r\n"
             "色=ff8040\r\n[3.1]\r\neffect.name=縁取り\r\nサイズ=8\r\nぼかし=4\r\n"
             "[3.2]\r\neffect.name=標準描画\r\nX=400.00\r\nY=-200.00\r\n";
  // A title over everything.
  project += "[4]\r\nlayer=4\r\nframe=0," + last +
             "\r\n[4.0]\r\neffect.name=テキスト\r\nサイズ=72.00\r\n"
             "テキスト=Preview playback 1080p30\r\n[4.1]\r\neffect.name=標準描画\r\n"
             "Y=380.00\r\n";
  const std::filesystem::path path = directory / "playback_scene.vlp2";
  if (!Bench::writeProject(path, project)) return 1;
  std::printf("wrote %s\n", path.c_str());
  return 0;
}

// --- The UI loop ----------------------------------------------------------------------

// The UI thread's side of the program without a window: the wait handles the player
// registers (its timer) and the commands the workers post, watched with poll.
class LoopBridge : public System::UiBridge {
 public:
  System::DesktopMetrics desktopMetrics() override { return {}; }
  void showErrorBox(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
  void registerWaitHandle(int descriptor, std::function<void()> callback) override {
    handles_.emplace(descriptor, std::move(callback));
  }
  void unregisterWaitHandle(int descriptor) override { handles_.erase(descriptor); }

  // Waits at most `timeoutMs` for a watched descriptor or a posted command and runs what
  // became ready.
  void runOnce(int timeoutMs) {
    Event::EventService& events = *Event::EventService::instance();
    std::vector<pollfd> watches{{events.commandDescriptor(), POLLIN, 0}};
    for (const auto& [descriptor, callback] : handles_) watches.push_back({descriptor, POLLIN, 0});
    if (::poll(watches.data(), watches.size(), timeoutMs) <= 0) return;
    for (std::size_t i = 1; i < watches.size(); ++i) {
      if (!(watches[i].revents & POLLIN)) continue;
      // A callback may unregister its own or another descriptor.
      const auto found = handles_.find(watches[i].fd);
      if (found == handles_.end()) continue;
      const std::function<void()> callback = found->second;
      callback();
    }
    if (watches[0].revents & POLLIN) events.processEventCommands();
  }

 private:
  std::map<int, std::function<void()>> handles_;
};

// What the preview window does with each frame shown: the picture becomes a bitmap of the
// drawing layer. Records when, on the player's clock, each frame was shown.
class RecordingSink : public Render::FrameSink {
 public:
  explicit RecordingSink(Render::MoviePlayer& player) : player_(player) {}
  void showFrame(int frame, const Media::ReadbackImage& image) override {
    image.read([this](const Media::ImageBuffer& picture) {
      if (picture.width > 0 && picture.height > 0)
        bitmap_ = picture.createRenderTargetBitmap(Media::ImageBuffer::AlphaMode::Premultiplied);
    });
    shown.push_back({frame, player_.clockTime() - player_.timeOfFrame(frame)});
  }

  struct Shown {
    int frame;
    double lateness;  // seconds after the frame's time
  };
  std::vector<Shown> shown;

 private:
  Render::MoviePlayer& player_;
  std::unique_ptr<Media::ComResource<Media::Bitmap>> bitmap_;
};

int run(const Options& options) {
  // The sound output exists before the render service, which hands it to the player.
  System::ServiceHolder<Media::XAudio2Service> sound;
  Bench::HeadlessEditor editor;
  if (!editor.loadProject(options.project, options.choice.scene)) return 1;
  Edit::Scene& scene = editor.scene();
  if (options.cache.imageCacheMegabytes)
    Cache::CacheService::instance()->image().setImageCacheSize(*options.cache.imageCacheMegabytes);
  int first = 0;
  int last = scene.lastFrame();
  if (options.choice.frames) {
    if (options.choice.frames->second > scene.lastFrame()) {
      std::fprintf(stderr, "the scene ends at frame %d\n", scene.lastFrame());
      return 1;
    }
    first = options.choice.frames->first;
    last = options.choice.frames->second;
  }
  scene.cursorFrame = first;
  // The preview shows the cursor frame once a project is open, before anyone can press play:
  // the same here, so that the playback starts as it does in the editor, with the movie
  // open and the scene's pipelines built.
  // A first frame that cannot be drawn ends the run with the reason: the playback would
  // measure nothing but failures.
  Render::RenderVideoWorker& video = Render::RenderService::Get().video();
  std::mutex firstMutex;
  bool firstDrawn = false;
  std::string firstFailure = "the render was dropped";
  video.requestRenderingFrame(
      kCursorFrameKey, first,
      [&](int, Media::RenderBuffer&, Anchor::AnchorList*) {
        std::lock_guard lock(firstMutex);
        firstDrawn = true;
      },
      [&](int, std::exception_ptr error) {
        std::lock_guard lock(firstMutex);
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& exception) {
          firstFailure = exception.what();
        } catch (...) {
          firstFailure = "an unknown error";
        }
      });
  video.requestThread().waitAllTasks();
  {
    std::lock_guard lock(firstMutex);
    if (!firstDrawn) {
      std::fprintf(stderr, "frame %d could not be drawn: %s\n", first, firstFailure.c_str());
      return 1;
    }
  }

  LoopBridge bridge;
  System::setUiBridge(&bridge);
  Render::MoviePlayer& player = Render::RenderService::Get().player();
  RecordingSink sink(player);
  player.setFrameSink(&sink);

  // The sound ran dry when the voice stops while the scene still plays.
  int restarts = 0;
  bool soundPlayed = false;
  const auto start = std::chrono::steady_clock::now();
  player.play();
  if (!player.isPlaying()) {
    std::fprintf(stderr, "the scene did not start playing\n");
    System::setUiBridge(nullptr);
    return 1;
  }
  const double limit = player.timeOfFrame(last - first + 1) + 30.0;
  while (player.isPlaying()) {
    bridge.runOnce(100);
    // A range that ends before the scene: stopped at its end as a user would.
    if (player.isPlaying() &&
        player.clockTime() > player.timeOfFrame(last) + Render::MoviePlayer::kEndMargin)
      player.stop(false);
    const bool playing = Media::XAudio2Service::instance()->playing();
    if (soundPlayed && !playing && player.isPlaying()) ++restarts;
    soundPlayed = playing;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit) {
      std::fprintf(stderr, "playback did not end in %.0f seconds\n", limit);
      player.stop(false);
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  player.setFrameSink(nullptr);
  System::setUiBridge(nullptr);

  const double halfPeriod = player.timeOfFrame(1) / 2.0;
  std::vector<bool> seen(static_cast<std::size_t>(last - first + 1), false);
  int shown = 0, onTime = 0, late = 0;
  double worst = 0.0;
  for (const RecordingSink::Shown& entry : sink.shown) {
    if (options.trace) std::printf("shown %d %+.1f ms\n", entry.frame, entry.lateness * 1000.0);
    if (entry.frame < first || entry.frame > last) continue;
    seen[static_cast<std::size_t>(entry.frame - first)] = true;
    ++shown;
    if (entry.lateness < halfPeriod) {
      ++onTime;
    } else {
      ++late;
    }
    worst = std::max(worst, entry.lateness);
  }
  const auto dropped = std::count(seen.begin(), seen.end(), false);
  std::printf("frames=%d shown=%d on_time=%d late=%d dropped=%ld restarts=%d worst_late_ms=%.1f "
              "seconds=%.3f\n",
              last - first + 1, shown, onTime, late, static_cast<long>(dropped), restarts,
              worst * 1000.0, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The heap set up as the editor sets up its own.
  System::setUpHeap(System::kProgramHeapStep);
  try {
    if (argc == 3 && std::string_view(argv[1]) == "--make-scene") return makeScene(argv[2]);
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
      std::fprintf(stderr,
                   "usage: velumo_playback_bench PROJECT.vlp2 [--scene N] [--frames FIRST-LAST] "
                   "[--image-cache MB] [--trace]\n"
                   "       velumo_playback_bench --make-scene SAMPLE_DIR\n");
      return 2;
    }
    // No device is needed: the dummy driver consumes the sound in real time.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return run(*options);
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "%s\n", exception.what());
    return 1;
  }
}
