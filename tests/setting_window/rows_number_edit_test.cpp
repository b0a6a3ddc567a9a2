// The number row's own menus and fields: the movement menu on its name with the options the
// movement offers, the icon that opens the time-control window or the movement's settings,
// typed values and the wheel on its sliders, Tab between them, and the drag speed options.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/movement_base.h"
#include "popup_menu/popup_menu_builders.h"
#include "setting_window/rows/effect_item_number_control.h"
#include "setting_window/rows/item_row_factory.h"
#include "setting_window/rows/setting_sub_windows.h"
#include "tests/main_window/timeline_test_support.h"
#include "tests/setting_window/rows_test_support.h"

namespace {

using Component::EffectItemNumberControl;
using TestSupport::NumberFilter;

// A movement with the options a case gives it.
class OptionMovement : public Effect::MovementBase {
 public:
  // For the three options, -1 means that the movement does not offer it, while 0 and 1 put it in
  // the menu; 2 for ignoring midpoints means always on, so it is not offered. Non-empty `params`
  // bring the settings entry, and `curve` makes the icon open the time-control window.
  OptionMovement(int accelerateOption, int decelerateOption, int ignoreOption, int count,
                 std::vector<double> params, bool curve)
      : MovementBase("選択肢", count) {
    accelerate = accelerateOption;
    decelerate = decelerateOption;
    ignoreMidpoints = ignoreOption;
    defaultParams = std::move(params);
    timeControl = curve;
  }
};

// Takes the place of the real windows: it opens nothing and notes what it was asked to open.
class RecordingSubWindows : public Component::SettingSubWindows {
 public:
  void openTimeControl(const std::shared_ptr<Edit::Object>& object,
                       Effect::EffectItemNumber& item) override {
    opened.emplace_back(object.get(), &item);
  }
  // Kept as plain pointers, for comparing identity; the recorder does not own the objects or
  // items.
  std::vector<std::pair<Edit::Object*, Effect::EffectItemNumber*>> opened;
};

class RowsNumberEdit : public RowsTest::RowFixture {
 protected:
  // Both are static state shared by later tests. The installed recorder is a local of its test, so
  // the pointer to it must not stay behind.
  ~RowsNumberEdit() override {
    Component::SettingSubWindows::install(nullptr);
    Control::SliderInputControl::moveSetting = {};
  }
  // Makes no row yet, so that a test can first set the movement or the window's options which the
  // row takes up when it is made.
  void twoSelected() {
    own = objectWith<NumberFilter>(0);
    other = objectWith<NumberFilter>(1);
    select(own);
    select(other);
    showEffect(own, 0);
  }
  static Effect::EffectItemNumber& trackOf(const std::shared_ptr<Edit::Object>& object) {
    return static_cast<NumberFilter&>(*object->effects[0]).x;
  }
  // Makes a new row on each call. After a change of movement a test calls it again to get a label
  // that fits.
  std::shared_ptr<EffectItemNumberControl> row() {
    auto made = std::dynamic_pointer_cast<EffectItemNumberControl>(
        Component::createItemRow(container, block, trackOf(own)));
    layOut();
    return made;
  }
  // The entries the row adds after the movement list.
  static std::vector<std::string> entriesAfterMovements(EffectItemNumberControl& numberRow,
                                                        const std::shared_ptr<Edit::Object>& object) {
    // Builds the movement list alone to learn its length, then skips as many entries in the row's
    // full menu. The expected texts thus do not depend on how many movements exist, as long as the
    // list comes first.
    Window::PopupMenu movements;
    Menu::buildMovementMenu(movements, object, *numberRow.item);
    const auto skipped = movements.menu()->actions().size();
    Window::PopupMenu menu;
    numberRow.fillMovementMenu(menu);
    std::vector<std::string> texts;
    const auto actions = menu.menu()->actions();
    // Separators have no text of their own to compare, so they are written as "-".
    for (auto i = skipped; i < actions.size(); ++i)
      texts.push_back(actions[i]->isSeparator() ? "-" : actions[i]->text().toStdString());
    return texts;
  }

  std::shared_ptr<Edit::Object> own, other;
};

TEST_F(RowsNumberEdit, MovementMenuAddsTheOptionsTheMovementOffers) {
  twoSelected();
  struct Case {
    int accelerate, decelerate, ignore, count;
    std::vector<double> params;
    std::vector<std::string> entries;
  } const cases[] = {
      {-1, -1, -1, -1, {}, {}},
      {0, 0, 0, -1, {}, {"-", "加速", "減速", "中間点無視"}},
      {-1, 1, 1, 2, {}, {"-", "減速"}},          // ignoring midpoints needs every point
      {-1, -1, 2, -1, {}, {}},                   // always on: not a choice
      {-1, -1, -1, -1, {2.5}, {"-", "設定 : 2.5"}},
      {0, -1, -1, -1, {2.0}, {"-", "加速", "-", "設定 : 2"}},
  };
  for (const Case& c : cases) {
    OptionMovement movement(c.accelerate, c.decelerate, c.ignore, c.count, c.params, false);
    trackOf(own).setMovementKind(&movement);
    // With no params on the item itself, the settings entry shows the movement's defaults: 2.5
    // reads "2.5" and 2.0 reads "2".
    trackOf(own).setParams({});
    auto numberRow = row();
    EXPECT_EQ(entriesAfterMovements(*numberRow, own), c.entries) << c.accelerate << c.decelerate
                                                                 << c.ignore << c.count;
    // The item keeps a pointer to `movement`, which ends with this pass, so it gets back the
    // movement that the untouched object still has.
    trackOf(own).setMovementKind(trackOf(other).movement());
  }
}

TEST_F(RowsNumberEdit, ChoosingAccelerateOnTheNameTogglesTheFlagAsOneStep) {
  twoSelected();
  auto numberRow = row();
  std::vector<std::string> shown;
  // Set before the press, which opens the menu and takes this answer.
  TimelineTest::chooseInNextPopup("", "加速", &shown);
  click(40, 10);  // the name
  EXPECT_NE(std::find(shown.begin(), shown.end(), "加速"), shown.end());
  // The lowest bit of `flags` is the acceleration flag.
  EXPECT_TRUE(trackOf(own).flags & 1);
  EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(RowsNumberEdit, IconOpensTheTimeControlWindowOrTheSettings) {
  twoSelected();
  RecordingSubWindows windows;
  Component::SettingSubWindows::install(&windows);
  // The last argument turns time control on, which sends the icon to the installed sub-windows.
  OptionMovement curve(-1, -1, -1, -1, {}, true);
  trackOf(own).setMovementKind(&curve);
  auto numberRow = row();
  EXPECT_EQ(numberRow->label.iconToolTipText, "時間制御を編集");
  numberRow->openTimeControl();
  ASSERT_EQ(windows.opened.size(), 1u);
  EXPECT_EQ(windows.opened[0].first, own.get());
  EXPECT_EQ(windows.opened[0].second, &trackOf(own));

  // No curve but one parameter, so the same icon now leads to the settings dialog.
  OptionMovement settings(-1, -1, -1, -1, {1.0}, false);
  trackOf(own).setMovementKind(&settings);
  numberRow = row();
  EXPECT_EQ(numberRow->label.iconToolTipText, "設定値を変更");
  numberRow->openTimeControl();  // the settings dialog, answered "cancel" here
  // Still the one from the curve: the second call did not go to the time-control window, and the
  // cancelled dialog left no undo step.
  EXPECT_EQ(windows.opened.size(), 1u);
  EXPECT_EQ(undoSteps(), 0u);
  // Both movements are locals of this test, so the item must stop pointing at them before they go.
  trackOf(own).setMovementKind(trackOf(other).movement());
}

TEST_F(RowsNumberEdit, TypedValuesAndTheWheelReachTheOtherObjectOneStepEach) {
  twoSelected();
  // Set before the row is made. With the single slider, x = 250 falls on the start slider rather
  // than on the end slider.
  settingWindow.rowOptions.sectionViewMode = 0;  // one slider over the whole column
  auto numberRow = row();
  struct Case {
    const char* typed;
    int value;
    size_t steps;
  } const cases[] = {{"12", 12, 1}, {"5000", 1000, 2}, {"-", 1000, 2}};
  // The cases build on each other. 12 makes step 1; 5000 is held to the upper limit of 1000 and
  // makes step 2; "-" is no number, so 1000 stays and no step is added.
  for (const Case& c : cases) {
    click(250, 10);
    ASSERT_TRUE(numberRow->startSlider.textField.visible) << c.typed;
    type(c.typed);
    // Escape closes the field but does not discard what was typed: the 12 stands afterwards.
    key(Qt::Key_Escape, "\x1b");
    EXPECT_EQ(trackOf(own).values[0], c.value) << c.typed;
    EXPECT_EQ(trackOf(other).values[0], c.value) << c.typed;
    EXPECT_EQ(undoSteps(), c.steps) << c.typed;
  }
  click(250, 10);
  // One notch of +120 lowers the value by one, from 1000 to 999, as a step of its own.
  wheel(250, 10, 120);
  EXPECT_EQ(trackOf(own).values[0], 999);
  EXPECT_EQ(trackOf(other).values[0], 999);
  EXPECT_EQ(undoSteps(), 3u);
  // The first undo goes from 999 to 1000, the second to 12. The other object follows, so each step
  // covers both objects.
  services.undo().undo();
  services.undo().undo();
  EXPECT_EQ(trackOf(other).values[0], 12);
}

TEST_F(RowsNumberEdit, TabGoesFromTheStartValueToTheEndValue) {
  twoSelected();
  // The sliders keep their default view here, with start and end side by side, so x = 150 meets
  // the start slider.
  auto numberRow = row();
  click(150, 10);
  ASSERT_TRUE(numberRow->startSlider.textField.visible);
  key(Qt::Key_Tab, "\t");
  EXPECT_TRUE(numberRow->endSlider.textField.visible);
  EXPECT_EQ(mice().focusTarget(), &numberRow->endSlider.textField);
  type("7");
  key(Qt::Key_Return, "\r");
  // Passing through the start field with Tab left its 0 alone; the 7 went to the end value.
  EXPECT_EQ(trackOf(own).values, (std::vector<int>{0, 7}));
}

TEST_F(RowsNumberEdit, DragSpeedFollowsTheWindowsOptions) {
  twoSelected();
  settingWindow.rowOptions.sliderMoveMode = 0;
  // The ratio is a percentage: 50 gives 0.5 units per pixel. It is set before the row is made,
  // because the finished slider already carries the speed.
  settingWindow.rowOptions.sliderMoveRatio = 50;
  auto numberRow = row();
  EXPECT_FLOAT_EQ(numberRow->startSlider.unitsPerPixel, 0.5f);
  now += 10'000;
  press(150, 10);
  move(170, 10);
  release(170, 10);
  EXPECT_EQ(trackOf(own).values[0], 10) << "twenty pixels at half a unit each";
}

}  // namespace
