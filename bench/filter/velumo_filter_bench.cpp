// The time of one frame's filter at the bounds of its values, on a 1280 x 720 opaque picture:
// first the costliest values of each kind of filter whose reads a pixel grow with its values
// (drawn in the pieces that let an edit give the frame up), then every built-in video filter
// with each number at its maximum and each check on, and with each number at its minimum and
// each check off. The device's queue is waited for after each iteration. On a machine without
// a GPU the device is the software rasteriser, so these are the times a frame of such a
// filter costs there; a GPU draws them in milliseconds. One iteration each: the slowest take
// many seconds. Then chains of costly filters drawn in pieces against the same drawn whole.
// Last, how long a frame given up a second into its drawing still holds its thread, the edit
// that gave it up waiting for that: drawn in pieces, and whole. Then every built-in filter at
// its maxima drawn whole and in pieces (time and pixels), and given up a quarter of a second
// in, on the frame's picture and on a tall, narrow one. Run on the editor's services,
// headless, as the program makes them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/headless_editor.h"
#include "builtin/filter/blur_direction_filter.h"
#include "builtin/filter/blur_filter.h"
#include "builtin/filter/bloom_filter.h"
#include "builtin/filter/bokeh_filter.h"
#include "builtin/filter/flash_filter.h"
#include "builtin/filter/glow_filter.h"
#include "builtin/filter/light_filter.h"
#include "builtin/filter/mask_filter.h"
#include "effect/effect_context.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_number.h"
#include "gpu/device_work.h"
#include "gpu/direct3d_service.h"
#include "gpu/image/image_buffer.h"
#include "gpu/resource_buffer.h"
#include "system/object_run_budget.h"

namespace {

constexpr int kFilterWidth = 1280;
constexpr int kFilterHeight = 720;


Effect::OwnedImage opaquePicture(int width = kFilterWidth, int height = kFilterHeight) {
  auto image = std::make_unique<Media::ResourceBuffer>(width, height);
  const float grey[4] = {0.6f, 0.5f, 0.4f, 1.0f};
  image->clearRenderTarget(grey);
  return Effect::adoptBuffer(std::move(image));
}

void runFilter(benchmark::State& state, const std::function<std::shared_ptr<Effect::EffectBase>()>& make) {
  const std::shared_ptr<Effect::EffectBase> filter = make();
  if (!filter) {
    state.SkipWithError("no such filter");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    Effect::OwnedImage input = opaquePicture();
    Media::Direct3DService::Get().finish();
    state.ResumeTiming();
    try {
      Effect::EffectContext context;
      Effect::OwnedImage image = filter->filterVideo(context, std::move(input));
      Media::Direct3DService::Get().finish();
      if (image)
        state.counters["output_megapixels"] =
            static_cast<double>(image->width()) * image->height() / 1e6;
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      return;
    }
  }
}

// A new filter of the registry's kind, its values set.
template <class Filter>
std::shared_ptr<Effect::EffectBase> made(const std::function<void(Filter&)>& set) {
  auto filter = std::dynamic_pointer_cast<Filter>(
      Effect::EffectService::instance()->createEffect(Filter::kName));
  if (filter) set(*filter);
  return filter;
}

// Each kind's costliest values: BM_FilterBounds<kind>.
struct CostliestRow {
  const char* kind;
  std::function<std::shared_ptr<Effect::EffectBase>()> make;
};
const CostliestRow kCostliestRows[] = {
    // The flash at its default strength, centred far off.
    {"Flash",
     [] {
       return made<Effect::FlashFilter>([](Effect::FlashFilter& f) {
         f.x.setValue(-500, 0);
         f.y.setValue(-300, 0);
       });
     }},
    // The radial blur at its largest range, centred at its farthest corner: the picture grows.
    {"RadialBlur",
     [] {
       return made<Effect::BlurFilter>([](Effect::BlurFilter& f) {
         f.range.setValue(80, 0);
         f.x.setValue(-2000, 0);
         f.y.setValue(-2000, 0);
       });
     }},
    {"DirectionalBlur",
     [] {
       return made<Effect::BlurDirectionFilter>([](Effect::BlurDirectionFilter& f) {
         f.range.setValue(1000, 0);
         f.angle.setValue(45, 0);
       });
     }},
    {"LensBlur",
     [] {
       return made<Effect::BokehFilter>([](Effect::BokehFilter& f) {
         f.range.setValue(1000, 0);
         f.lightStrength.setValue(60, 0);
       });
     }},
    // Every pixel over the threshold.
    {"Glow",
     [] {
       return made<Effect::GlowFilter>([](Effect::GlowFilter& f) {
         f.strength.setValue(500, 0);
         f.spread.setValue(500, 0);
         f.threshold.setValue(0, 0);
         f.blur.setValue(50, 0);
       });
     }},
    {"Light",
     [] {
       return made<Effect::LightFilter>([](Effect::LightFilter& f) {
         f.strength.setValue(300, 0);
         f.spread.setValue(500, 0);
       });
     }},
    // The widest spread, each layer wider than the one before, every pixel bright: four blurs
    // of a picture grown by up to 2662 pixels each way, on a picture grown by 2000.
    {"Bloom",
     [] {
       return made<Effect::BloomFilter>([](Effect::BloomFilter& f) {
         f.strength.setValue(500, 0);
         f.spread.setValue(1000, 0);
         f.spreadSpeed.setValue(60, 0);
         f.threshold.setValue(0, 0);
       });
     }},
    // The largest figure blurred widest: its blur's passes walk pictures of up to the bound.
    {"Mask",
     [] {
       return made<Effect::MaskFilter>([](Effect::MaskFilter& f) {
         f.size.setValue(4000, 0);
         f.blur.setValue(1000, 0);
       });
     }},
};

// How long the filter goes on after its frame is given up a second into it (a cancel raised
// then, as an edit raises it): BM_FilterGivenUp<kind>/<shift>, drawn in the program's pieces,
// sized by their cost (1), in pieces of 2^shift reads each, or whole (0), as before its
// passes were pieced. The mean of three frames, and the longest (counter most_ms).
// The filter given up `raisedAfter` seconds in, on a width x height picture.
void runGivenUp(benchmark::State& state,
                const std::function<std::shared_ptr<Effect::EffectBase>()>& make,
                double raisedAfter = 1.0, int width = kFilterWidth, int height = kFilterHeight) {
  const std::shared_ptr<Effect::EffectBase> filter = make();
  if (!filter) {
    state.SkipWithError("no such filter");
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::optional<Media::DeviceWork::PieceReads> pieces;
  if (state.range(0) != 1)
    pieces.emplace(state.range(0) != 0 ? uint64_t{1} << state.range(0) : UINT64_MAX);
  double most = 0.0;
  for (auto _ : state) {
    Effect::OwnedImage input = opaquePicture(width, height);
    Media::Direct3DService::Get().finish();
    System::ObjectRunBudget::Cancel cancel;
    const Clock::time_point raised =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(raisedAfter));
    cancel.raiseAt(raised);
    const System::ObjectRunBudget::Cancellable section(&cancel);
    try {
      Effect::EffectContext context;
      Effect::OwnedImage image = filter->filterVideo(context, std::move(input));
      Media::Direct3DService::Get().finish();
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      return;
    }
    const double after = std::chrono::duration<double>(Clock::now() - raised).count();
    state.SetIterationTime(std::max(after, 0.0));
    most = std::max(most, after);
  }
  state.counters["most_ms"] = most * 1000.0;
}

// The same chain of filters drawn in the program's pieces and drawn whole, on a 640 x 360
// picture, one after the other in each iteration: BM_FilterPiecedAgainstWhole<kind>. The
// time is the pieced frame's; the counters give the whole one's (whole_s) and the pieced
// time over the whole (ratio, summed over the iterations). The pieces let an edit give the
// frame up; the whole draw is the frame as it was before they were.
struct ChainRow {
  const char* kind;
  std::function<std::vector<std::shared_ptr<Effect::EffectBase>>()> make;
};
const ChainRow kChainRows[] = {
    // A radial blur centred far off: a grown picture of about 3200 x 1800, each pixel reading
    // hundreds of texels.
    {"RadialBlurFar",
     [] {
       return std::vector<std::shared_ptr<Effect::EffectBase>>{
           made<Effect::BlurFilter>([](Effect::BlurFilter& f) {
             f.range.setValue(60, 0);
             f.x.setValue(-1500, 0);
             f.y.setValue(-800, 0);
           })};
     }},
    // A flash, a radial blur and a lens blur one after the other.
    {"FlashRadialLens",
     [] {
       return std::vector<std::shared_ptr<Effect::EffectBase>>{
           made<Effect::FlashFilter>([](Effect::FlashFilter& f) {
             f.strength.setValue(80, 0);
             f.x.setValue(100, 0);
             f.y.setValue(-50, 0);
           }),
           made<Effect::BlurFilter>([](Effect::BlurFilter& f) {
             f.range.setValue(20, 0);
             f.x.setValue(100, 0);
             f.y.setValue(50, 0);
           }),
           made<Effect::BokehFilter>([](Effect::BokehFilter& f) {
             f.range.setValue(15, 0);
             f.lightStrength.setValue(32, 0);
           })};
     }},
};

void runPiecedAgainstWhole(benchmark::State& state, const ChainRow& row) {
  using Clock = std::chrono::steady_clock;
  const std::vector<std::shared_ptr<Effect::EffectBase>> chain = row.make();
  for (const auto& filter : chain)
    if (!filter) {
      state.SkipWithError("no such filter");
      return;
    }
  // One frame of the chain, pieces of `pieceReads` reads (0: the program's): its seconds.
  const auto frame = [&](uint64_t pieceReads) {
    std::optional<Media::DeviceWork::PieceReads> pieces;
    if (pieceReads != 0) pieces.emplace(pieceReads);
    Effect::OwnedImage image = opaquePicture(640, 360);
    Media::Direct3DService::Get().finish();
    const Clock::time_point start = Clock::now();
    Effect::EffectContext context;
    for (const auto& filter : chain) image = filter->filterVideo(context, std::move(image));
    Media::Direct3DService::Get().finish();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double whole = 0.0, ratio = 0.0;
  for (auto _ : state) {
    try {
      const double wholeSeconds = frame(UINT64_MAX);
      const double piecedSeconds = frame(0);
      state.SetIterationTime(piecedSeconds);
      whole += wholeSeconds;
      ratio += piecedSeconds / wholeSeconds;
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      return;
    }
  }
  state.counters["whole_s"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = benchmark::Counter(ratio, benchmark::Counter::kAvgIterations);
}

// Every built-in video filter with its numbers at one end of their ranges and its checks on
// (at the maxima) or off (at the minima): BM_FilterAtBounds/<name>/max and .../min.
std::shared_ptr<Effect::EffectBase> atBounds(const std::string& name, bool maxima) {
  const std::shared_ptr<Effect::EffectBase> filter =
      Effect::EffectService::instance()->createEffect(name);
  if (!filter) return nullptr;
  for (Effect::EffectItem* item : filter->items) {
    if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
      const double scale = number->scale() > 0 ? number->scale() : 1;
      number->setValue((maxima ? number->maximum() : number->minimum()) / scale, 0);
    } else if (auto* check = dynamic_cast<Effect::EffectItemCheck*>(item)) {
      check->value = maxima;
    }
  }
  filter->updateItemState();
  return filter;
}

// One costly built-in filter at its maxima (as BM_FilterAtBounds/<name>/max) on a picture of
// `width` x `height` (640 x 360; a tall, narrow one and a wide, low one of about its pixels),
// drawn whole and then in the program's pieces in each iteration:
// BM_FilterAtMaxPiecedAgainstWhole/<name>, BM_FilterTallAtMaxPiecedAgainstWhole/<name> and
// BM_FilterWideAtMaxPiecedAgainstWhole/<name>. The time is the pieced frame's; whole_s the
// whole one's, ratio pieced over whole, differing_bytes the bytes in which the two frames
// differ.
void runPiecedAgainstWholeAtMax(benchmark::State& state, const std::string& name,
                                int width = 640, int height = 360) {
  using Clock = std::chrono::steady_clock;
  const std::shared_ptr<Effect::EffectBase> filter = atBounds(name, true);
  if (!filter) {
    state.SkipWithError("no such filter");
    return;
  }
  std::shared_ptr<Media::ImageBuffer> pixels[2];
  const auto frame = [&](uint64_t pieceReads, int which) {
    std::optional<Media::DeviceWork::PieceReads> pieces;
    if (pieceReads != 0) pieces.emplace(pieceReads);
    Effect::OwnedImage image = opaquePicture(width, height);
    Media::Direct3DService::Get().finish();
    const Clock::time_point start = Clock::now();
    Effect::EffectContext context;
    image = filter->filterVideo(context, std::move(image));
    Media::Direct3DService::Get().finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    pixels[which] = image ? image->readBack() : nullptr;
    return seconds;
  };
  double whole = 0.0, ratio = 0.0, differing = 0.0;
  // Once before the timing: the shaders are compiled and the pictures' memory made.
  try {
    frame(0, 1);
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
    return;
  }
  for (auto _ : state) {
    try {
      const double wholeSeconds = frame(UINT64_MAX, 0);
      const double piecedSeconds = frame(0, 1);
      state.SetIterationTime(piecedSeconds);
      whole += wholeSeconds;
      ratio += piecedSeconds / wholeSeconds;
      if (!pixels[0] || !pixels[1] || pixels[0]->width != pixels[1]->width ||
          pixels[0]->height != pixels[1]->height) {
        differing = -1;
      } else {
        const uint64_t rowBytes = uint64_t{pixels[0]->width} *
                                  Media::ImageBuffer::getBytesPerPixel(pixels[0]->format);
        for (uint32_t y = 0; y < pixels[0]->height; ++y)
          for (uint64_t b = 0; b < rowBytes; ++b)
            differing += pixels[0]->row(y)[b] != pixels[1]->row(y)[b];
      }
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      return;
    }
  }
  state.counters["whole_s"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = benchmark::Counter(ratio, benchmark::Counter::kAvgIterations);
  state.counters["differing_bytes"] = differing;
}

}  // namespace

// The table's rows are known once the registry is made: registered before the run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Bench::HeadlessEditor editor;
  for (const CostliestRow& row : kCostliestRows)
    benchmark::RegisterBenchmark((std::string("BM_FilterBounds") + row.kind).c_str(),
                                 [&row](benchmark::State& state) { runFilter(state, row.make); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  std::vector<std::string> names;
  for (const auto& [name, define] : Effect::EffectService::instance()->getEffectDefines()) {
    const auto& prototype = define.getPrototype();
    if (prototype && prototype->effectType == Effect::EffectType::Filter &&
        (prototype->mediaType & Effect::MediaType::Video))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    for (const bool maxima : {true, false})
      benchmark::RegisterBenchmark(("BM_FilterAtBounds/" + name + (maxima ? "/max" : "/min")).c_str(),
                                   [name, maxima](benchmark::State& state) {
                                     runFilter(state, [&] { return atBounds(name, maxima); });
                                   })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  for (const ChainRow& row : kChainRows)
    benchmark::RegisterBenchmark((std::string("BM_FilterPiecedAgainstWhole") + row.kind).c_str(),
                                 [&row](benchmark::State& state) { runPiecedAgainstWhole(state, row); })
        ->Iterations(2)
        ->Unit(benchmark::kSecond)
        ->UseManualTime();
  for (const std::string& name : names)
    benchmark::RegisterBenchmark(("BM_FilterAtMaxPiecedAgainstWhole/" + name).c_str(),
                                 [name](benchmark::State& state) {
                                   runPiecedAgainstWholeAtMax(state, name);
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseManualTime();
  const struct {
    const char* shape;
    int width, height;
  } shapes[] = {{"Tall", 48, 4800}, {"Wide", 4800, 48}};
  for (const auto& shape : shapes)
    for (const std::string& name : names)
      benchmark::RegisterBenchmark(
          (std::string("BM_Filter") + shape.shape + "AtMaxPiecedAgainstWhole/" + name).c_str(),
          [name, shape](benchmark::State& state) {
            runPiecedAgainstWholeAtMax(state, name, shape.width, shape.height);
          })
          ->Iterations(1)
          ->Unit(benchmark::kSecond)
          ->UseManualTime();
  // Every built-in filter at its maxima given up a quarter of a second in, in the program's
  // pieces: BM_FilterAtMaxGivenUp/<name>.
  for (const std::string& name : names)
    benchmark::RegisterBenchmark(("BM_FilterAtMaxGivenUp/" + name).c_str(),
                                 [name](benchmark::State& state) {
                                   runGivenUp(state, [&] { return atBounds(name, true); }, 0.25);
                                 })
        ->Arg(1)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  // The same on a tall, narrow picture (a line 16 pixels wide, 12 000 high):
  // BM_FilterTallAtMaxGivenUp/<name>.
  for (const std::string& name : names)
    benchmark::RegisterBenchmark(("BM_FilterTallAtMaxGivenUp/" + name).c_str(),
                                 [name](benchmark::State& state) {
                                   runGivenUp(state, [&] { return atBounds(name, true); }, 0.25,
                                              16, 12000);
                                 })
        ->Arg(1)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  for (const CostliestRow& row : kCostliestRows)
    benchmark::RegisterBenchmark((std::string("BM_FilterGivenUp") + row.kind).c_str(),
                                 [&row](benchmark::State& state) { runGivenUp(state, row.make); })
        ->Arg(1)
        ->Arg(23)
        ->Arg(21)
        ->Arg(0)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
