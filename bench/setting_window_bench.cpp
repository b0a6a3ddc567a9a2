// Cost of a focus change in the object setting window: the window lets the old object's
// blocks and rows go and builds, lays out and paints those of an object of 12 effects.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/bench_settings.h"
#include "bench/support/offscreen_application.h"
#include "setting_window/window/item_control_factory.h"
#include "setting_window/window/setting_component.h"
#include "setting_window/window/setting_edit_ui.h"
#include "system/service_holder.h"
#include "tests/edit/edit_test_support.h"
#include "ui/window_service.h"

namespace {

// An object of 12 effects: an input with its output and ten filters with number rows.
std::shared_ptr<Edit::Object> twelveEffects(int layer) {
  auto object = TestSupport::place(layer, 0, 299);
  object->effects.push_back(std::make_shared<TestSupport::TestInput>());
  object->effects.push_back(std::make_shared<TestSupport::TestOutput>());
  for (int i = 0; i < 10; ++i) {
    if (i % 2 == 0) object->effects.push_back(std::make_shared<TestSupport::NumberFilter>());
    else object->effects.push_back(std::make_shared<TestSupport::TestFilter>());
  }
  return object;
}

void BM_SettingWindowFocusChange(benchmark::State& state) {
  Bench::offscreenApplication();
  System::ServiceHolder<Window::WindowService> windowService;
  Bench::BenchSettings settings;
  TestSupport::EditServices services;
  Component::SettingItemControlFactory factory;
  Effect::setSettingWindowAccess(&factory);
  Component::SettingEditUi editUi;
  Edit::setEditUi(&editUi);
  {
    Component::SettingComponent window;
    Window::WindowService::instance()->resize(1000, 800);
    const auto first = twelveEffects(0);
    const auto second = twelveEffects(1);
    bool flip = false;
    for (auto _ : state) {
      flip = !flip;
      services.edit().setFocusObject(flip ? first : second);
      benchmark::DoNotOptimize(window.blocks.size());
    }
    state.counters["blocks"] = static_cast<double>(window.blocks.size());
  }
  Edit::setEditUi(nullptr);
  Effect::setSettingWindowAccess(nullptr);
}
BENCHMARK(BM_SettingWindowFocusChange)->Unit(benchmark::kMillisecond);

}  // namespace
