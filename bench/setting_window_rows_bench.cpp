// Cost of one value typed into a number row of the object setting window while the scene
// holds 10 000 objects: the undo step opened and the effect recorded, the edit scope that
// writes the track and closes (layer tables, commit, listeners), and the row showing the
// value again.
#include <benchmark/benchmark.h>

#include <memory>

#include "setting_window/rows/effect_item_number_control.h"
#include "setting_window/rows/item_row_factory.h"
#include "bench/support/offscreen_application.h"
#include "system/service_holder.h"
#include "tests/edit/edit_test_support.h"
#include "ui/window_service.h"

namespace {

class BenchWindow : public Component::SettingWindowAccess {
 public:
  std::shared_ptr<Edit::Object> currentObject() const override { return object; }
  int32_t displaySection() const override { return 0; }
  const Component::SettingRowOptions& options() const override { return rowOptions; }

  std::shared_ptr<Edit::Object> object;
  Component::SettingRowOptions rowOptions;
};

void BM_NumberRowTypedValue(benchmark::State& state) {
  Bench::offscreenApplication();
  System::ServiceHolder<Window::WindowService> windows;
  TestSupport::EditServices services;
  const int count = static_cast<int>(state.range(0));
  std::shared_ptr<Edit::Object> focus;
  for (int i = 0; i < count; ++i) {
    auto object = TestSupport::place(i % 100, (i / 100) * 10, (i / 100) * 10 + 9);
    object->effects.push_back(std::make_shared<TestSupport::NumberFilter>());
    if (i == count / 2) focus = object;
  }
  BenchWindow window;
  window.object = focus;
  Component::ItemRowBlock block;
  block.window = &window;
  block.effect = focus->effects.front();
  Window::Rect area{0, 0, 400, 300};
  Window::WindowControlContainer container;
  container.priority = 100;
  container.parentRect = &area;
  container.clipRect = &area;
  auto& track = static_cast<TestSupport::NumberFilter&>(*block.effect).x;
  auto row = std::dynamic_pointer_cast<Component::EffectItemNumberControl>(
      Component::createItemRow(container, block, track));
  container.updateLayout();
  int value = 0;
  for (auto _ : state) {
    value = value == 500 ? -500 : value + 1;
    const std::string text = std::to_string(value);
    row->startSlider.applyText(text, 0);
    row->startSlider.endChange();
    row->updateValue();
  }
  benchmark::DoNotOptimize(track.values.front());
  state.counters["undo steps"] =
      static_cast<double>(services.undo().history() ? services.undo().history()->steps.size() : 0);
}
BENCHMARK(BM_NumberRowTypedValue)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
