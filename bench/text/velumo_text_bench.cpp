// Large texts rendered headless through the render workers, as an export renders them, on a
// 1920 x 1080 scene: a ticker banner of 483 characters at size 300 scrolled across the frame,
// a credit roll of 5000 lines at size 30 scrolled up through it, and the title "HELLO WORLD"
// at size 1000 drawn one picture per character, zoomed to 10 %, and the banner under a drop
// shadow. Each iteration renders the object's 30 frames; `ms_per_frame` is their mean,
// `frames_drawn` counts the frames that came out and `frames_failed` those that failed (a
// text that is not drawn fails an export), and `peak_MB` is the process's largest resident
// set so far: run one case a process (--benchmark_filter) for its own peak.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <string>

#include "bench/support/headless_editor.h"
#include "render/render_service.h"
#include "system/page_block.h"

namespace {

constexpr int kFrames = 30;

// The text item's stored form: line feeds as "\n".
std::string storedText(const std::string& text) {
  std::string stored;
  for (const char c : text) stored += c == '\n' ? std::string("\\n") : std::string(1, c);
  return stored;
}

// The object's text, then its filter when one is given, then its output.
std::string projectOf(const std::string& textEffect, const std::string& outputEffect,
                      const std::string& filterEffect = "") {
  return "[project]\n[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\n"
         "video.rate=30\nvideo.scale=1\naudio.rate=48000\ncursor.frame=0\n"
         "[0]\nlayer=0\nframe=0," + std::to_string(kFrames - 1) + "\n[0.0]\n" + textEffect +
         (filterEffect.empty() ? "[0.1]\n" : "[0.1]\n" + filterEffect + "[0.2]\n") +
         outputEffect;
}

std::string bannerProject(const std::string& filterEffect = "") {
  std::string banner;
  for (int n = 0; n <= 595; n += 5) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d ", n);
    banner += number;
  }
  banner += "END";
  return projectOf("effect.name=テキスト\nサイズ=300.00\n文字揃え=中央揃え[中]\nテキスト=" +
                       storedText(banner) + "\n",
                   "effect.name=標準描画\nX=44000.00,-44000.00,直線移動,0\n", filterEffect);
}

std::string rollProject() {
  std::string roll;
  for (int n = 0; n < 5000; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "%sCredit line %05d  Name Surname", n ? "\n" : "", n);
    roll += line;
  }
  return projectOf("effect.name=テキスト\nサイズ=30.00\n文字揃え=中央揃え[中]\nテキスト=" +
                       storedText(roll) + "\n",
                   "effect.name=標準描画\nY=87000.00,-87000.00,直線移動,0\n");
}

std::string titleProject() {
  return projectOf("effect.name=テキスト\nサイズ=1000.00\n文字揃え=中央揃え[中]\n"
                   "文字毎に個別オブジェクト=1\nテキスト=HELLO WORLD\n",
                   "effect.name=標準描画\n拡大率=10.000\n");
}

double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

void renderText(benchmark::State& state, const std::string& project) {
  const std::string path = "velumo_text_bench_" + std::to_string(state.range(0)) + ".vlp2";
  {
    std::ofstream file(path, std::ios::binary);
    file << project;
  }
  Bench::HeadlessEditor editor;
  if (!editor.loadProject(path, std::nullopt)) {
    state.SkipWithError("the project did not load");
    return;
  }
  Render::RenderVideoWorker& video = Render::RenderService::Get().video();
  int drawn = 0;
  int failed = 0;
  double milliseconds = 0.0;
  for (auto _ : state) {
    std::mutex mutex;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame)
      video.requestRenderingFrame(
          3, frame,
          [&](int, Media::RenderBuffer&, Anchor::AnchorList*) {
            std::lock_guard lock(mutex);
            ++drawn;
          },
          [&](int, std::exception_ptr) {
            std::lock_guard lock(mutex);
            ++failed;
          });
    video.requestThread().waitAllTasks();
    milliseconds +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
  }
  const auto rounds = static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = milliseconds / rounds / kFrames;
  state.counters["frames_drawn"] = drawn / rounds;
  state.counters["frames_failed"] = failed / rounds;
  state.counters["peak_MB"] = peakMegabytes();
  std::remove(path.c_str());
}

void BM_TextBanner(benchmark::State& state) { renderText(state, bannerProject()); }
void BM_TextRoll(benchmark::State& state) { renderText(state, rollProject()); }
void BM_TextTitle(benchmark::State& state) { renderText(state, titleProject()); }
// The banner under a drop shadow (its defaults: 40 left, 24 down, spread 10).
void BM_TextBannerShadowed(benchmark::State& state) {
  renderText(state, bannerProject("effect.name=ドロップシャドウ\n"));
}

// The banner with its top 60 rows cut, and under a gradient at its defaults: filters that
// find the whole text's edges and middle from the part that shows.
void BM_TextBannerClipped(benchmark::State& state) {
  renderText(state, bannerProject("effect.name=クリッピング\n上=60.00\n"));
}
void BM_TextBannerGradient(benchmark::State& state) {
  renderText(state, bannerProject("effect.name=グラデーション\n"));
}
// The banner under a glow at its defaults: light spread 50 pixels around each point.
void BM_TextBannerGlow(benchmark::State& state) {
  renderText(state, bannerProject("effect.name=グロー\n"));
}

// The banner enlarged by half by a resize, and under a mosaic at its defaults (tiles of 12):
// a filter that scales the part that shows, and one that lays its tiles on the whole text.
void BM_TextBannerResized(benchmark::State& state) {
  renderText(state, bannerProject("effect.name=リサイズ\n拡大率=150.000\n"));
}
void BM_TextBannerMosaic(benchmark::State& state) {
  renderText(state, bannerProject("effect.name=モザイク\n"));
}

BENCHMARK(BM_TextBanner)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextRoll)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextTitle)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextBannerShadowed)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextBannerClipped)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextBannerGradient)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextBannerGlow)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextBannerResized)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextBannerMosaic)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The heap set up as the editor sets up its own.
  System::setUpHeap(System::kProgramHeapStep);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
