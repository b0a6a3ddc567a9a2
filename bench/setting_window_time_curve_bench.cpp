// Cost of one repaint of the time-control window's curve area: the frame and guides, the
// curve sampled every 3 pixels (each sample solving the Bezier parameter) and the points
// with their arms. Measured with a curve area of 400 x 300 pixels and of twice its width and
// height (the pixel count of a display at twice the scale).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/setting_window_services.h"
#include "effect/movement_base.h"
#include "setting_window/time_control/effect_time_setting_component.h"

namespace {

class BenchCurveMovement : public Effect::MovementBase {
 public:
  BenchCurveMovement() : MovementBase("曲線移動", -1) { timeControl = true; }
};

void BM_TimeCurveRepaint(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  Bench::SettingWindowServices services;
  BenchCurveMovement movement;
  {
    Component::EffectTimeSettingComponent window;
    Window::WindowService::instance()->resize(2000, 1600);
    auto object = TestSupport::place(0, 0, 299);
    auto filter = std::make_shared<TestSupport::NumberFilter>();
    filter->x.setMovementKind(&movement);
    object->effects.push_back(filter);
    window.setTarget(object, filter->x);
    Window::WindowService::instance()->updateLayout();
    // Eight points with handles: a curve of seven segments.
    std::vector<double> values;
    for (int i = 0; i < 8; ++i) {
      const double x = i / 7.0;
      values.insert(values.end(), {x, (i % 2) ? 0.8 : 0.2, 0.05, (i % 3) * 0.05});
    }
    window.curve.applyParams(values);
    window.curve.updateCursorPosition(150);
    // The area at the scale's size, inside the window's rectangle.
    const Window::Rect& area = window.curve.fullRect;
    window.curve.setRect(area.x, area.y, area.x + 400 * scale + 20, area.y + 300 * scale + 20);
    window.curve.procMove();
    for (auto _ : state) {
      window.curve.procPaint();
      benchmark::ClobberMemory();
    }
    state.counters["width"] = window.curve.areaWidth;
    state.counters["height"] = window.curve.areaHeight;
  }
}
BENCHMARK(BM_TimeCurveRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
