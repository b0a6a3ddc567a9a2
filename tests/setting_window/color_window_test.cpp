// The colour window: a colour chosen through its R/G/B and H/S/V rows or its preview reaches
// the target item in one undo step per edit, the HSV rows keep their hue through grey and
// black, and without a target nothing is written.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "effect/effect_item_color.h"
#include "setting_window/color/color_setting_component.h"
#include "setting_window/rows/setting_sub_windows.h"
#include "tests/setting_window/window_test_support.h"

namespace {

class ColourFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "色の試験";
  ColourFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<ColourFilter>(); }

  Effect::EffectItemColor colour{items, "色", 0x102030};
  Effect::EffectItemColor edge{items, "縁色", Effect::EffectItemColor::kNoColor,
                               Effect::ItemType::ColorOrNone};
};

class ColorWindow : public WindowTest::SettingWindowFixture {
 protected:
  ColorWindow() {
    colorWindow.emplace();
    Component::SettingSubWindows::install(&*colorWindow);
    object = objectWith<ColourFilter>();
  }
  ~ColorWindow() override {
    Component::SettingSubWindows::install(nullptr);
    colorWindow.reset();
  }
  ColourFilter& filter() { return static_cast<ColourFilter&>(*object->effects[2]); }
  Component::EffectColorSettingComponent& cw() { return *colorWindow; }
  void openOnColour() { Component::SettingSubWindows::instance().openColor(object, filter().colour); }
  // A value typed into a slider's field: one change from its start to its end.
  // The steps undo can still take back.
  size_t doneSteps() {
    Undo::UndoHistory* history = services.undo().history();
    return history ? history->steps.size() - history->undone : 0;
  }
  static void typeInto(Control::SliderInputControl& slider, const char* text) {
    slider.applyText(text, 0);
    slider.endChange();
  }

  std::optional<Component::EffectColorSettingComponent> colorWindow;
  std::shared_ptr<Edit::Object> object;
};

TEST_F(ColorWindow, OpenedByTheRowTakesTheItemsColourAndShowsItself) {
  ASSERT_TRUE(cw().isHidden()) << "hidden until something opens it";
  openOnColour();
  EXPECT_FALSE(cw().isHidden());
  EXPECT_EQ(cw().targetItem(), &filter().colour);
  EXPECT_EQ(cw().rgbRows.sliders[0]->value, 0x10);
  EXPECT_EQ(cw().rgbRows.sliders[1]->value, 0x20);
  EXPECT_EQ(cw().rgbRows.sliders[2]->value, 0x30);
  EXPECT_EQ(cw().getTargetLabel(), std::string(ColourFilter::kName) + " [色]");
  EXPECT_EQ(cw().headerText.text, cw().getTargetLabel());
}

TEST_F(ColorWindow, AnItemNoEffectOfTheObjectHoldsIsRefused) {
  ColourFilter stranger;
  Component::SettingSubWindows::instance().openColor(object, stranger.colour);
  EXPECT_EQ(cw().targetItem(), nullptr);
  EXPECT_TRUE(cw().isHidden());
}

TEST_F(ColorWindow, EachRowWritesTheItemInOneUndoStep) {
  struct Case {
    bool hsvRows;
    int row;
    const char* typed;
    uint32_t expected;
  };
  const Case cases[] = {
      {false, 0, "255", 0xff2030},
      {false, 2, "0", 0x102000},
      {true, 2, "0", 0x000000},     // value 0
      {true, 1, "0", 0x303030},     // saturation 0: grey at the value
      {true, 0, "0", 0x301010},     // the hue turned to red
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    filter().colour.setRgb(0x102030);
    openOnColour();
    const size_t before = doneSteps();
    auto& rows = c.hsvRows ? static_cast<Component::EffectColorInputBase&>(cw().hsvRows)
                           : static_cast<Component::EffectColorInputBase&>(cw().rgbRows);
    typeInto(*rows.sliders[c.row], c.typed);
    EXPECT_EQ(filter().colour.rgb(), c.expected);
    EXPECT_FALSE(filter().colour.none);
    EXPECT_EQ(doneSteps(), before + 1);
    services.undo().undo();
    EXPECT_EQ(filter().colour.rgb(), 0x102030u);
    EXPECT_EQ(cw().rgbRows.sliders[0]->value, 0x10) << "the rows follow the undo";
  }
}

TEST_F(ColorWindow, ADragOverManyValuesIsOneStep) {
  openOnColour();
  auto& red = *cw().rgbRows.sliders[0];
  red.applyText("40", 0);
  red.applyText("80", 0);
  red.applyText("120", 0);
  EXPECT_EQ(filter().colour.red, 120) << "each value is applied as it passes";
  red.endChange();
  EXPECT_EQ(undoSteps(), 1u);
  services.undo().undo();
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
}

TEST_F(ColorWindow, GreyKeepsTheHueAndBlackTheSaturation) {
  cw().setColor({0.0f, 1.0f, 0.0f, 1.0f});
  EXPECT_NEAR(cw().hsv().hue, 1.0f / 3.0f, 1e-4f);
  cw().setColor({0.5f, 0.5f, 0.5f, 1.0f});
  EXPECT_NEAR(cw().hsv().hue, 1.0f / 3.0f, 1e-4f) << "grey has no hue of its own";
  EXPECT_NEAR(cw().hsv().saturation, 0.0f, 1e-4f);
  cw().setColor({0.0f, 0.0f, 1.0f, 1.0f});
  cw().setColor({0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_NEAR(cw().hsv().hue, 2.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(cw().hsv().saturation, 1.0f, 1e-4f) << "black keeps the saturation";
  EXPECT_NEAR(cw().hsv().value, 0.0f, 1e-4f);
  cw().updateValues();
  EXPECT_EQ(cw().hsvRows.sliders[0]->value, 2400) << "240.0 degrees in tenths";
}

TEST_F(ColorWindow, WithoutATargetTheColourChangesButNothingIsWritten) {
  typeInto(*cw().rgbRows.sliders[1], "200");
  EXPECT_EQ(cw().rgbRows.sliders[1]->value, 200);
  EXPECT_NEAR(cw().currentColor()[1], 200.0f / 255.0f, 1e-6f);
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
  EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(ColorWindow, ThePreviousColourSquareSwapsAndUndoRestoresBoth) {
  openOnColour();
  cw().preview.procLButtonDown(cw().preview.splitX, cw().preview.splitY);
  EXPECT_EQ(undoSteps(), 0u) << "the same colour: nothing to swap";
  typeInto(*cw().rgbRows.sliders[0], "255");
  ASSERT_EQ(filter().colour.rgb(), 0xff2030u);
  cw().preview.procLButtonDown(cw().preview.splitX, cw().preview.splitY);
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
  EXPECT_EQ(Media::Color::toRgb8(cw().previousColor()[0], 0, 0).red, 255);
  EXPECT_EQ(undoSteps(), 2u);
  services.undo().undo();
  EXPECT_EQ(filter().colour.rgb(), 0xff2030u);
  EXPECT_EQ(Media::Color::toRgb8(cw().previousColor()[0], 0, 0).red, 0x10)
      << "the preview is restored with the item";
}

TEST_F(ColorWindow, AColourTypedIntoTheRowReachesTheWindow) {
  openOnColour();
  auto scope = services.edit().beginUpdate();
  scope.updateColorSetting = true;
  filter().colour.setRgb(0x00ff00);
  scope.close();
  EXPECT_EQ(cw().rgbRows.sliders[1]->value, 255);
  EXPECT_NEAR(cw().hsv().hue, 1.0f / 3.0f, 1e-4f);
}

TEST_F(ColorWindow, FocusFollowsTheFirstEffectsColourOnly) {
  openOnColour();
  focus(object);
  EXPECT_EQ(cw().targetItem(), nullptr) << "the first effect has no colour item";
  EXPECT_EQ(cw().headerText.text, "色設定");
}

TEST_F(ColorWindow, ANarrowWindowHidesTheHsvRows) {
  openOnColour();
  cw().rect.width = 120;
  cw().procMove();
  EXPECT_FALSE(cw().hsvRows.visible);
  cw().rect.width = 900;
  cw().procMove();
  EXPECT_TRUE(cw().hsvRows.visible);
  EXPECT_GT(cw().hsvRows.fullRect.x, cw().rgbRows.fullRect.x);
}

}  // namespace
