// The number slider's text field: a plain click or Tab opens it with the value selected,
// typing sets the value as it goes (kept inside the limits; a text that is no number changes
// nothing), the wheel steps one unit, and Enter, Escape or focus loss bring the face back.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/control_test_support.h"
#include "ui/controls/slider_input_control.h"

namespace {

using namespace ControlTest;
using Control::SliderInputControl;

class SliderInputEditTest : public ControlFixture {
 protected:
  SliderInputEditTest() {
    for (SliderInputControl* s : {&slider, &other}) {
      s->noStepButtons = true;
      s->setRange(5.0, 0.0, 100.0, 0.1);
      s->valueChangedCallback = [this](SliderInputControl& c) {
        events.push_back(std::to_string(c.value));
      };
      s->changeBeginCallback = [this](SliderInputControl&) { events.push_back("begin"); };
      s->changeEndCallback = [this](SliderInputControl&) { events.push_back("end"); };
    }
    container.updateLayout();
  }

  void clickSlider() { click(100, 60); }
  // The two text fields as one focus group, the first slider's first.
  void groupTheFields() {
    slider.textField.joinGroup(group);
    other.textField.joinGroup(group);
  }

  ParentControl parent{container, 50, 50, 300, 20};
  ParentControl otherParent{container, 50, 80, 300, 20};
  SliderInputControl slider{parent, 0, 0, 20};
  SliderInputControl other{otherParent, 0, 0, 20};
  std::vector<std::string> events;
  std::shared_ptr<Control::EditFocusGroup::Members> group =
      std::make_shared<Control::EditFocusGroup::Members>();
};

TEST_F(SliderInputEditTest, APlainClickOpensTheFieldWithTheValueSelected) {
  clickSlider();
  EXPECT_FALSE(slider.dragField.visible);
  EXPECT_TRUE(slider.textField.visible);
  EXPECT_EQ(mice().focusTarget(), &slider.textField);
  EXPECT_FALSE(mice().inputMethodOn()) << "the input method stays off";
  EXPECT_EQ(slider.textField.text, u"5.0");
  EXPECT_EQ(slider.textField.selectStart, 0);
  EXPECT_EQ(slider.textField.selectEnd, 3);
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"})) << "the press's empty change";
}

TEST_F(SliderInputEditTest, ADragDoesNotOpenTheField) {
  now += 10'000;
  press(100, 60);
  move(140, 60);
  release(140, 60);
  EXPECT_TRUE(slider.dragField.visible);
  EXPECT_FALSE(slider.textField.visible);
}

TEST_F(SliderInputEditTest, TypedTextSetsTheValueInsideTheLimitsAndRefusesNoNumber) {
  struct Case {
    const char* typed;
    int32_t value;
  } const cases[] = {
      {"12.5", 125},   // in range
      {"500", 1000},   // above the maximum: the maximum
      {"-3", 0},       // below the minimum: the minimum
      {"+", 50},       // not a number: the value is kept
  };
  for (const Case& c : cases) {
    slider.setValue(5.0);
    events.clear();
    clickSlider();
    type(c.typed);
    EXPECT_EQ(slider.value, c.value) << c.typed;
    key(Qt::Key_Return, "\r");
    EXPECT_TRUE(slider.dragField.visible) << c.typed;
    EXPECT_EQ(mice().focusTarget(), nullptr);
    EXPECT_EQ(std::count(events.begin(), events.end(), "begin"),
              std::count(events.begin(), events.end(), "end"))
        << c.typed << ": every change ends";
  }
}

TEST_F(SliderInputEditTest, EscapeAndFocusLossCloseTheFieldKeepingTheValue) {
  clickSlider();
  key(Qt::Key_Escape, "\x1b");
  EXPECT_TRUE(slider.dragField.visible);
  EXPECT_EQ(slider.value, 50) << "nothing typed: the value stays";

  clickSlider();
  type("7");
  click(300, 250);  // elsewhere
  EXPECT_TRUE(slider.dragField.visible);
  EXPECT_FALSE(slider.textField.visible);
  EXPECT_EQ(slider.value, 70);
  EXPECT_EQ(slider.text, "7.0");
}

TEST_F(SliderInputEditTest, TheWheelStepsOneUnitAsAChangeOfItsOwn) {
  clickSlider();
  events.clear();
  wheel(100, 60, 120);
  EXPECT_EQ(slider.value, 49) << "away from the user: down";
  wheel(100, 60, -120);
  wheel(100, 60, -120);
  EXPECT_EQ(slider.value, 51);
  EXPECT_EQ(slider.textField.text, u"5.1");
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "49", "end", "begin", "50", "end",
                                              "begin", "51", "end"}));
}

TEST_F(SliderInputEditTest, TabMovesIntoTheNextSlidersField) {
  groupTheFields();
  clickSlider();
  key(Qt::Key_Tab, "\t");
  EXPECT_TRUE(slider.dragField.visible) << "the first field closed";
  EXPECT_TRUE(other.textField.visible);
  EXPECT_EQ(mice().focusTarget(), &other.textField);
  EXPECT_EQ(other.textField.selectEnd, 3);
  type("9");
  EXPECT_EQ(other.value, 90);
  EXPECT_EQ(slider.value, 50);

  slider.enabled = false;
  key(Qt::Key_Tab, "\t");
  EXPECT_EQ(mice().focusTarget(), &other.textField) << "a disabled slider is skipped";
}

// Shift+Tab pressed on the keyboard, as the desktop's toolkit delivers it.
TEST_F(SliderInputEditTest, ShiftTabFromTheKeyboardMovesBackIntoThePreviousSlidersField) {
  groupTheFields();
  clickSlider();
  key(Qt::Key_Tab, "\t");
  ASSERT_EQ(mice().focusTarget(), &other.textField);
  shiftTab();
  EXPECT_TRUE(other.dragField.visible) << "the second field closed";
  EXPECT_TRUE(slider.textField.visible);
  EXPECT_EQ(mice().focusTarget(), &slider.textField);
  type("8");
  EXPECT_EQ(slider.value, 80);
  EXPECT_EQ(other.value, 50);
}

}  // namespace
