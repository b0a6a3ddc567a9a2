// The object setting window builds the row of a number track while the render worker draws
// the track's object. A stored track may hold another number of movement parameters than
// its movement has (the random movement without its period); its row shows the movement's
// own. Building the row only reads the track, so the worker may be reading the same track
// then: the test runs under ThreadSanitizer too, which fails it on any unsynchronised access.
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "builtin/movement/random_move.h"
#include "edit/edit_service.h"
#include "edit/update_section.h"
#include "effect/effect_service.h"
#include "effect/output_effect_base.h"
#include "render/render_test_support.h"
#include "setting_window/rows/effect_item_number_control.h"
#include "setting_window/rows/item_row_factory.h"
#include "system/text.h"
#include "tests/setting_window/rows_test_support.h"
#include "ui/window_service.h"

namespace {

// The track text a project file holds for a random movement saved without its period.
constexpr const char* kStoredTrack = "0.00,100.00,ランダム移動,0";

class NumberRowWhileRendering : public TestSupport::RenderWorldTest {
 protected:
  void SetUp() override {
    // The render world with the layout values and fonts the rows read.
    std::string style = TestSupport::kRenderStyleConf;
    style.replace(style.find("[Layout]\n"), 9,
                  "[Layout]\nSettingItemHeaderWidth=100\nSettingItemMarginWidth=4\n");
    style.replace(style.find("[Font]\n"), 7,
                  "[Font]\nEditControl=12\nLayerObject=12\nTimeGauge=12\nFooter=12\n"
                  "TextEdit=12\nLog=12\n");
    world_.emplace(Plugin::InputService::PluginList{}, TestSupport::kRenderSystemConf, style);
    world_->scene().width = 64;
    world_->scene().height = 48;
    window_.emplace();
    container_.priority = 100;
    container_.parentRect = &area_;
    container_.clipRect = &area_;
    container_.updateLayout();
    ASSERT_TRUE(Effect::EffectService::instance()->registerMovement<Effect::RandomMove>());
    object_ = world_->placeSolid(0, 0, 10);
    output_ = std::dynamic_pointer_cast<Effect::BasicOutput>(object_->effects.at(1));
    ASSERT_TRUE(output_);
    settingWindow_.object = object_;
    block_.window = &settingWindow_;
    block_.effect = output_;
  }
  void TearDown() override {
    world_->video().requestThread().waitAllTasks();
    block_ = {};
    settingWindow_.object.reset();
    output_.reset();
    object_.reset();
    window_.reset();
    RenderWorldTest::TearDown();
  }

  // The X track read from its stored text, inside an edit as the project reader reads it.
  void loadStoredTrack() {
    auto scope = Edit::EditService::instance()->beginUpdate();
    output_->x.fromString(kStoredTrack);
    scope.close();
  }
  std::shared_ptr<Component::EffectItemNumberControl> buildRow() {
    return std::dynamic_pointer_cast<Component::EffectItemNumberControl>(
        Component::createItemRow(container_, block_, output_->x));
  }

  std::optional<System::ServiceHolder<Window::WindowService>> window_;
  Window::Rect area_{0, 0, 400, 300};
  Window::WindowControlContainer container_;
  RowsTest::FakeSettingWindow settingWindow_;
  Component::ItemRowBlock block_;
  std::shared_ptr<Edit::Object> object_;
  std::shared_ptr<Effect::BasicOutput> output_;
};

TEST_F(NumberRowWhileRendering, AStoredTrackTakesItsMovementsParametersWhenItIsRead) {
  loadStoredTrack();
  // Read inside the edit: nothing is left for the row to bring into shape.
  EXPECT_EQ(output_->x.params(), std::vector<double>{Effect::RandomMove::kDefaultPeriod});
  const std::string period = " : " + System::formatNumber(Effect::RandomMove::kDefaultPeriod);
  auto row = buildRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->label.text, "X" + period);
  EXPECT_EQ(output_->x.toString(), std::string(kStoredTrack) + "|" +
                                       System::formatNumber(Effect::RandomMove::kDefaultPeriod));
}

TEST_F(NumberRowWhileRendering, RowsBuiltDuringPreviewRendersOnlyReadTheTrack) {
  constexpr int kRounds = 24;
  int rows = 0;
  for (int round = 0; round < kRounds; ++round) {
    loadStoredTrack();
    std::atomic<bool> done{false};
    std::atomic<bool> rendered{false};
    std::string failure;
    world_->video().requestRenderingFrame(
        1, round % 10,
        [&](int, Media::RenderBuffer&, Anchor::AnchorList*) {
          rendered = true;
          done = true;
        },
        [&](int, std::exception_ptr error) {
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& thrown) {
            failure = thrown.what();
          }
          done = true;
        });
    // The window shows the object again and again while the worker draws it.
    do {
      auto row = buildRow();
      ASSERT_TRUE(row);
      ++rows;
      std::this_thread::yield();
    } while (!done.load());
    world_->video().requestThread().waitAllTasks();
    EXPECT_TRUE(rendered.load()) << "round " << round << ": " << failure;
  }
  EXPECT_GE(rows, kRounds);
}

}  // namespace
