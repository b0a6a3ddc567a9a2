// The push button, colour, integer, layer-range and text rows: what each makes of a press, a
// drag, the wheel and typed text, how many undo steps that leaves, and which of them reach
// the same item of the other selected objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit/undo_item.h"
#include "effect/effect_event_param.h"
#include "effect/effect_item_button.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_string.h"
#include "effect/effect_item_text.h"
#include "setting_window/rows/effect_item_button_control.h"
#include "setting_window/rows/effect_item_color_control.h"
#include "setting_window/rows/effect_item_integer_controls.h"
#include "setting_window/rows/effect_item_text_controls.h"
#include "setting_window/rows/item_row_factory.h"
#include "tests/setting_window/rows_test_support.h"
#include "ui/keyboard_shortcut.h"

namespace {

// One filter carries an item of each kind, and the tests send mouse, wheel and key events at pixel
// positions to the row built for one of them. twoSelected has to come first: it places the filter
// on two selected objects and shows the first, so a test can see through filterOf whether an edit
// stays on its object or reaches the other. rowOf then builds and lays out the row, without which
// a click would have nothing to hit. Item values, widget texts and the undo count are compared
// after the events.
class KindsFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "行の種類";
  KindsFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<KindsFilter>(); }
  bool editEvent(Effect::EffectEventParam& param) override {
    // Only ItemChanged is counted, so other events the effect receives do not disturb the number
    // the text test expects.
    if (param.kind == Effect::EffectEventParam::ItemChanged) ++itemChanges;
    return true;
  }

  // The two fractions are the share of the line: 0.5 to 1.0 of the 400 wide area puts the row at x
  // 200.
  Effect::EffectItemButton button{items, "実行", 0.5f, 1.0f};
  Effect::EffectItemColor colour{items, "色", 0x102030};
  Effect::EffectItemColor optionalColour{items, "縁色", Effect::EffectItemColor::kNoColor,
                                         Effect::ItemType::ColorOrNone};
  Effect::EffectItemInteger integer{items, "回数", 5, 0, 100};
  Effect::EffectItemInteger hidden{items, "内部", 0, 0, 9, Effect::ItemType::HiddenInteger};
  Effect::EffectItemString name{items, "名前", "ab"};
  Effect::EffectItemText text{items, "本文", "xy"};
  int itemChanges = 0;
};

class RowsOther : public RowsTest::RowFixture {
 protected:
  static KindsFilter& filterOf(const std::shared_ptr<Edit::Object>& object) {
    // The cast is unchecked: the object's first effect has to be a KindsFilter.
    return static_cast<KindsFilter&>(*object->effects[0]);
  }
  // Two selected objects with the filter; the block shows the first one's.
  void twoSelected() {
    own = objectWith<KindsFilter>(0);
    other = objectWith<KindsFilter>(1);
    select(own);
    select(other);
    showEffect(own, 0);
  }
  template <class Row>
  std::shared_ptr<Row> rowOf(Effect::EffectItem& item) {
    // A missing row or one of another class comes back as null, which is what the tests of the row
    // kinds check.
    auto row = std::dynamic_pointer_cast<Row>(Component::createItemRow(container, block, item));
    layOut();
    return row;
  }

  std::shared_ptr<Edit::Object> own, other;
};

// The widget area starts after the margin (4) and the label column (100) and its gap (4).
constexpr int kValueX = 250;

TEST_F(RowsOther, EachItemKindMakesItsRow) {
  twoSelected();
  KindsFilter& f = filterOf(own);
  EXPECT_NE(rowOf<Component::EffectItemButtonControl>(f.button), nullptr);
  EXPECT_NE(rowOf<Component::EffectItemColorControl>(f.colour), nullptr);
  EXPECT_NE(rowOf<Component::EffectItemIntegerControl>(f.integer), nullptr);
  // Asked of the factory itself, so the null means that no row was made and not that a cast
  // failed.
  EXPECT_EQ(Component::createItemRow(container, block, f.hidden), nullptr);
  EXPECT_NE(rowOf<Component::EffectItemStringControl>(f.name), nullptr);
  auto text = rowOf<Component::EffectItemTextControl>(f.text);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->fullRect.height, 4 * Setting::Style::settingItemHeightPlus2);
  // The layer range belongs to another effect, so a third object is placed on a free layer and the
  // block is switched to it.
  auto control = objectWith<TestSupport::TestControl>(2);
  showEffect(control, 0);
  EXPECT_NE(rowOf<Component::EffectItemLayerRangeControl>(
                static_cast<TestSupport::TestControl&>(*control->effects[0]).range),
            nullptr);
}

TEST_F(RowsOther, ButtonRunsTheEffectsActionWithItsRowAndNothingWithout) {
  twoSelected();
  auto row = rowOf<Component::EffectItemButtonControl>(filterOf(own).button);
  EXPECT_EQ(row->fullRect.x, 200) << "the right half of the line";
  click(300, 10);  // without an action: nothing
  Component::EffectItemBaseControl* pressed = nullptr;
  // The callback keeps the address of the row it is handed, which must be the very row that was
  // pressed.
  filterOf(own).button.callback = [&](Component::EffectItemBaseControl& r) { pressed = &r; };
  click(300, 10);
  EXPECT_EQ(pressed, row.get());
  EXPECT_EQ(undoSteps(), 0u) << "the action does its own work";
}

TEST_F(RowsOther, IntegerTypedValuesAreLimitedRefusedOrTakenAsOneStepEach) {
  twoSelected();
  auto row = rowOf<Component::EffectItemIntegerControl>(filterOf(own).integer);
  // The cases run on one item and the step counts add up. From 5, "42" is the first step; "500" is
  // cut to the upper limit 100 and is the second; a lone sign is no number, so value and count
  // stay at 100 and 2.
  struct Case {
    const char* typed;
    int value;
    size_t steps;
  } const cases[] = {{"42", 42, 1}, {"500", 100, 2}, {"-", 100, 2}, {"+", 100, 2}};
  for (const Case& c : cases) {
    // A press without movement opens the text field, where a press with movement drags the value.
    click(kValueX, 10);
    ASSERT_TRUE(row->slider.textField.visible) << c.typed;
    type(c.typed);
    key(Qt::Key_Return, "\r");
    EXPECT_EQ(filterOf(own).integer.value, c.value) << c.typed;
    EXPECT_EQ(undoSteps(), c.steps) << c.typed;
  }
  EXPECT_EQ(row->slider.text, "100");
  EXPECT_EQ(filterOf(other).integer.value, 5) << "integers are not linked";
  // The refused signs left no steps, so the newest one is the change from 42 to 100.
  services.undo().undo();
  EXPECT_EQ(filterOf(own).integer.value, 42);
}

TEST_F(RowsOther, IntegerDragAndWheel) {
  twoSelected();
  settingWindow.rowOptions.sliderMoveMode = 0;  // one pixel is one
  auto row = rowOf<Component::EffectItemIntegerControl>(filterOf(own).integer);
  now += 10'000;
  press(kValueX, 10);
  // Both movements belong to one press, 20 pixels in total, so the value goes from 5 to 25 and the
  // release leaves a single step.
  move(kValueX + 5, 10);
  move(kValueX + 20, 10);
  release(kValueX + 20, 10);
  EXPECT_EQ(filterOf(own).integer.value, 25);
  EXPECT_EQ(undoSteps(), 1u) << "one drag, one step";

  click(kValueX, 10);
  // Each positive notch takes one off, 25 to 24 to 23, and is a step of its own; with the drag's
  // step that makes three, and the click adds none.
  wheel(kValueX, 10, 120);
  wheel(kValueX, 10, 120);
  EXPECT_EQ(filterOf(own).integer.value, 23);
  EXPECT_EQ(undoSteps(), 3u) << "one step per wheel step";
  // The setting is static and would otherwise carry over into tests that run later.
  Control::SliderInputControl::moveSetting = {};
}

TEST_F(RowsOther, LayerRangeShowsDashesForZeroAndUndoesThroughTheObject) {
  auto control = objectWith<TestSupport::TestControl>(0);
  showEffect(control, 0);
  auto& range = static_cast<TestSupport::TestControl&>(*control->effects[0]).range;
  auto row = rowOf<Component::EffectItemLayerRangeControl>(range);
  EXPECT_EQ(row->slider.zeroText, "---");
  EXPECT_EQ(row->slider.text, "") << "0 shows the zero text";
  click(kValueX, 10);
  type("3");
  // Escape does not drop the typed text here: the 3 stays in the item as one step.
  key(Qt::Key_Escape, "\x1b");
  EXPECT_EQ(range.value, 3);
  EXPECT_EQ(undoSteps(), 1u);
  services.undo().undo();
  EXPECT_EQ(range.value, 0);
}

TEST_F(RowsOther, ColourTypedInHexReachesTheOtherObjectInOneStep) {
  twoSelected();
  auto row = rowOf<Component::EffectItemColorControl>(filterOf(own).colour);
  // The entry shows the colour as hex digits and the status as decimals: 10, 20 and 30 in hex are
  // 16, 32 and 48.
  EXPECT_EQ(row->entry.value, "102030");
  EXPECT_EQ(row->status.text, "16,32,48");
  click(150, 10);  // the entry
  ASSERT_TRUE(row->entry.edit.visible);
  // What is typed after the click replaces the old digits, so the entry holds four digits now and
  // six after the next two.
  type("ffff");
  EXPECT_EQ(filterOf(own).colour.rgb(), 0x102030u) << "four digits are not a colour yet";
  type("ff");
  // The sixth digit writes the colour to both objects at once, before Return is pressed.
  EXPECT_EQ(filterOf(own).colour.rgb(), 0xffffffu);
  EXPECT_EQ(filterOf(other).colour.rgb(), 0xffffffu);
  type("x");
  EXPECT_EQ(filterOf(own).colour.rgb(), 0xffffffu) << "not typed";
  key(Qt::Key_Return, "\r");
  EXPECT_EQ(row->status.text, "255,255,255");
  EXPECT_EQ(undoSteps(), 1u);
  // Both objects were written within the same step, so a single undo restores the two of them.
  services.undo().undo();
  EXPECT_EQ(filterOf(own).colour.rgb(), 0x102030u);
  EXPECT_EQ(filterOf(other).colour.rgb(), 0x102030u);
}

TEST_F(RowsOther, OptionalColourEmptiedOrPickedBecomesUnspecified) {
  twoSelected();
  KindsFilter& f = filterOf(own);
  // Written directly to the item, so this preparation leaves no undo step, and the none flag has
  // to be cleared separately.
  f.optionalColour.setRgb(0x00ff00);
  f.optionalColour.none = false;
  auto row = rowOf<Component::EffectItemColorControl>(f.optionalColour);
  EXPECT_EQ(row->entry.placeholder, "未指定");
  click(150, 10);
  // One Delete empties the whole entry, and an entry left empty is taken as no colour instead of
  // being refused.
  key(Qt::Key_Delete);
  key(Qt::Key_Return, "\r");
  EXPECT_TRUE(f.optionalColour.none);
  EXPECT_TRUE(filterOf(other).optionalColour.none);
  EXPECT_EQ(row->status.text, "");

  // The bytes 1, 2 and 3 become 0x010203, and picking also clears the none flag.
  row->applyPickedColor(Media::Color::Rgb8{1, 2, 3});
  EXPECT_EQ(f.optionalColour.rgb(), 0x010203u);
  EXPECT_FALSE(f.optionalColour.none);
  EXPECT_TRUE(filterOf(other).optionalColour.none) << "a picked colour stays on its object";
  row->startColorPick();
  EXPECT_TRUE(f.optionalColour.none) << "a pick clears the colour at once";
  EXPECT_EQ(row->status.text, "マウスクリックで色を取得");
  // No value stands for a cancelled pick: the prompt goes away, while the colour stays as the
  // start of the pick left it.
  row->procPickColor(std::nullopt);
  EXPECT_TRUE(f.optionalColour.none) << "a cancelled pick leaves it unspecified";
  EXPECT_EQ(row->status.text, "");
  EXPECT_EQ(undoSteps(), 3u) << "emptied, picked, pick started; the cancel changed nothing";
  // The cancel made no step, so this takes back the start of the pick, and the colour picked
  // before it returns.
  services.undo().undo();
  EXPECT_FALSE(f.optionalColour.none) << "the pick's start was a step of its own";
  EXPECT_EQ(f.optionalColour.rgb(), 0x010203u);
}

TEST_F(RowsOther, SwatchOutlineStandsAwayFromTheColour) {
  // The grey keeps its distance from the colour's brightness: white at 1 gets 0.34 and black at 0
  // gets 0.66, both 0.66 away, while 128, about 0.5, gets 0.2.
  struct Case {
    uint8_t r, g, b;
    float grey;
  } const cases[] = {{255, 255, 255, 0.34f}, {0, 0, 0, 0.66f}, {128, 128, 128, 0.2f}};
  for (const Case& c : cases)
    EXPECT_NEAR(Component::EffectItemColorControl::outlineGrey(c.r, c.g, c.b), c.grey, 1e-3f)
        << int(c.r);
}

TEST_F(RowsOther, StringTypingIsOneStepPerChangeAndStaysOnItsObject) {
  twoSelected();
  auto row = rowOf<Component::EffectItemStringControl>(filterOf(own).name);
  EXPECT_EQ(row->edit.text, u"ab");
  click(kValueX, 10);
  // The caret goes behind "ab" first, so that the typed letter is appended.
  key(Qt::Key_End);
  type("c");
  key(Qt::Key_Return, "\r");  // no line breaks in one line
  EXPECT_EQ(filterOf(own).name.value, "abc");
  EXPECT_EQ(filterOf(other).name.value, "ab");
  EXPECT_EQ(undoSteps(), 1u);
  services.undo().undo();
  EXPECT_EQ(filterOf(own).name.value, "ab");
  // The undo changes the item; updateValue has the field read it again.
  row->updateValue();
  EXPECT_EQ(row->edit.text, u"ab");
}

TEST_F(RowsOther, TextTellsTheEffectAndFollowsALengthChangeAtItsNextPaint) {
  twoSelected();
  KindsFilter& f = filterOf(own);
  // With notify set, the typed letter reaches the effect's editEvent as one ItemChanged.
  f.text.notify = true;
  auto row = rowOf<Component::EffectItemTextControl>(f.text);
  click(100, 30);
  key(Qt::Key_End);
  type("z");
  EXPECT_EQ(f.text.value, "xyz");
  EXPECT_EQ(f.itemChanges, 1);
  EXPECT_EQ(filterOf(other).text.value, "xy");
  EXPECT_EQ(undoSteps(), 1u);
  // The item is changed behind the row's back, from three characters to six, and the paint has to
  // notice it and reload the field.
  f.text.value = "longer";
  row->procPaint();
  EXPECT_EQ(row->edit.text, u"longer");
}

TEST_F(RowsOther, TextUndoKeysActOnTheTextEditsOfTheirItem) {
  std::optional<System::ServiceHolder<Window::Shortcut>> shortcuts;
  // The service is created only when none is installed yet, and the local holder keeps it alive to
  // the end of the test.
  if (!Window::Shortcut::instance()) shortcuts.emplace();
  // The Edit menu's undo and redo keys, registered with their actions as the program does:
  // the row finds the keys it takes by these registrations.
  Window::Shortcut::instance()->registerShortcut("編集:元に戻す", 16474,
                                                 [this] { services.undo().undo(); });
  Window::Shortcut::instance()->registerShortcut("編集:やり直す", 24666,
                                                 [this] { services.undo().redo(); });
  Qt::KeyboardModifiers modifiers;
  // The reader refers to the local variable, so it has to be taken out again before the test
  // returns.
  mice().setModifierReader([&] { return modifiers; });
  twoSelected();
  KindsFilter& f = filterOf(own);
  auto row = rowOf<Component::EffectItemTextControl>(f.text);
  click(100, 30);
  key(Qt::Key_End);
  // The two letters are separate edits: one undo key removes only the "w".
  type("zw");
  ASSERT_EQ(f.text.value, "xyzw");
  modifiers = Qt::ControlModifier;
  key(Qt::Key_Z);
  EXPECT_EQ(f.text.value, "xyz") << "the last text edit undone";
  // With Shift added, the same key redoes, which brings the "w" back.
  modifiers = Qt::ControlModifier | Qt::ShiftModifier;
  key(Qt::Key_Z);
  EXPECT_EQ(f.text.value, "xyzw") << "and done again";
  modifiers = Qt::NoModifier;
  mice().setModifierReader(nullptr);
}

}  // namespace
