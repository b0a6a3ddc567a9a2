// The text engine at full HD: a 200-character Japanese text with an edge, laid out and drawn
// into a 1080p image, and the same text drawn character by character into an atlas and cut
// into 200 images.
#include <benchmark/benchmark.h>

#include <string>

#include "gpu/direct3d_service.h"
#include "gpu/draw2d/direct2d_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/text/text_draw.h"
#include "system/service_holder.h"

namespace {

// Times text layout and drawing in two ways, with a new text object in each iteration so that
// layout is paid for every time. Both runs share one static world, made on first use, which holds
// the graphics services and the string. Each run sets up its text the same way and measures it
// before drawing.
struct TextWorld {
  TextWorld() {
    const std::u16string sentence = u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";
    while (text.size() < 200) text += sentence;
    // Seven copies of the 33-character sentence make 231, cut here to 200. The breaks then go in
    // at 20, 41 and so on up to 188, nine in all, leaving 209 characters.
    text.resize(200);
    // Ten lines of twenty characters.
    for (std::size_t i = 20; i < text.size(); i += 21) text.insert(i, 1, u'\n');
  }
  System::ServiceHolder<Media::Direct3DService> direct3D;
  System::ServiceHolder<Media::Direct2DService> direct2D;
  std::u16string text;
};

TextWorld& worldGpuTextDrawBench() {
  static TextWorld instance;
  return instance;
}

void fill(Media::TextDraw& text, const std::u16string& content) {
  text.text = content.c_str();
  text.baseFamily = u"Noto Sans CJK JP";
  text.baseSize = 48.0f;
  text.edgeRatio = 0.15f;
  text.roundedEdge = true;
  text.baseColor = {1, 1, 1, 1};
  text.baseEdgeColor = {0, 0, 0, 1};
}

void BM_GpuTextDraw200Japanese(benchmark::State& state) {
  TextWorld& texts = worldGpuTextDrawBench();
  Media::ResourceBuffer image(1920, 1080);
  image.createRenderTargetView();
  const float clear[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    Media::TextDraw text;
    fill(text, texts.text);
    text.measure();
    // The image is reused across iterations, so the previous text has to be wiped first.
    image.clearRenderTarget(clear);
    text.draw(image);
    // Reading the pixels back is part of the measured time.
    benchmark::DoNotOptimize(image.readBack());
  }
}
BENCHMARK(BM_GpuTextDraw200Japanese)->Unit(benchmark::kMillisecond);

void BM_GpuTextDrawEachCharacter200(benchmark::State& state) {
  TextWorld& texts = worldGpuTextDrawBench();
  for (auto _ : state) {
    Media::TextDraw text;
    fill(text, texts.text);
    text.measure();
    text.individual = true;
    text.cells.reserve(static_cast<std::size_t>(text.characterIndex));
    Media::ResourceBuffer atlas(text.atlasImageWidth(), text.atlasImageHeight());
    atlas.createRenderTargetView();
    const float clear[4] = {0, 0, 0, 0};
    atlas.clearRenderTarget(clear);
    text.draw(atlas);
    int images = 0;
    text.splitCharacters(atlas, [&](std::unique_ptr<Media::ResourceBuffer>&, int32_t, float,
                                    float, float) { ++images; });
    // The nine line breaks must yield no image, or the count would pass 200.
    if (images != 200) state.SkipWithError("not every character was cut out");
  }
}
BENCHMARK(BM_GpuTextDrawEachCharacter200)->Unit(benchmark::kMillisecond);

}  // namespace
