// The button input field's edit mode: the face gives way to an edit of the value, typing
// sets the value while it matches, and focus loss, Enter or Escape bring the face back, each
// editing run with changes bracketed by one begin and one end.
#include "ui/controls/button_input_control.h"

#include "tests/ui/control_test_support.h"

namespace {

using namespace ControlTest;
using Control::ButtonInputControl;

// Both fields take digits only and write to the same list. The entries do not name their field, so
// tests that use both look at the state of each field instead.
class ButtonInputEditTest : public ControlFixture {
 protected:
  ButtonInputEditTest() {
    for (ButtonInputControl* f : {&field, &other}) {
      f->setPattern("([0-9]+)");
      f->valueChangedCallback = [this](ButtonInputControl& c) { events.push_back("value " + c.value); };
      f->editBeginCallback = [this](ButtonInputControl&) { events.push_back("begin"); };
      f->editEndCallback = [this](ButtonInputControl&) { events.push_back("end"); };
    }
    // The second argument puts 12 into the edit as well, and the third holds back the notice, so
    // each test starts with an empty event list.
    field.setText("12", true, false);
    container.updateLayout();
  }

  // The point lies in the first field, which covers x 50 to 169; the second one starts at x 200.
  void clickFace() { click(60, 60); }
  // The two fields' edits as one focus group, the first field's first; the second holds 5.
  void groupTheFieldsWithFive() {
    // The order of joining is the Tab order, and Tab on the last member wraps round to the first.
    field.edit.joinGroup(group);
    other.edit.joinGroup(group);
    other.setText("5", true, false);
  }

  ParentControl parent{container, 50, 50, 300, 24};
  ButtonInputControl field{parent, 0, 120};
  ButtonInputControl other{parent, 150, 120};
  std::vector<std::string> events;
  std::shared_ptr<Control::EditFocusGroup::Members> group =
      std::make_shared<Control::EditFocusGroup::Members>();
};

TEST_F(ButtonInputEditTest, APressOnTheFaceEditsTheValueAllSelected) {
  clickFace();
  EXPECT_FALSE(field.face.visible);
  EXPECT_TRUE(field.edit.visible);
  EXPECT_EQ(mice().focusTarget(), &field.edit);
  EXPECT_EQ(field.edit.text, u"12");
  EXPECT_EQ(field.edit.selectStart, 0);
  // The selection covers both characters of "12" with the caret at its end, so the first typed
  // character replaces the whole value.
  EXPECT_EQ(field.edit.selectEnd, 2);
  EXPECT_EQ(field.edit.caret, 2);
  EXPECT_TRUE(field.edit.caretTimerRunning());
  EXPECT_TRUE(field.edit.centerHorizontally && field.edit.centerVertically);
  EXPECT_EQ(field.edit.font, field.font);
  EXPECT_TRUE(events.empty()) << "entering alone opens no editing run";
}

TEST_F(ButtonInputEditTest, EnterEscapeAndFocusLossEachLeaveEditMode) {
  // The keys carry the character a keyboard sends with them, so the test also shows that neither
  // "\r" nor "\x1b" ends up in the text.
  const std::function<void()> leaves[] = {
      [this] { key(Qt::Key_Return, "\r"); },
      [this] { key(Qt::Key_Escape, "\x1b"); },
      [this] { click(300, 250); },  // elsewhere
  };
  for (const auto& leave : leaves) {
    clickFace();
    // Stops here if the press did not open the edit, as the checks after leaving would then pass
    // without anything having been left.
    ASSERT_TRUE(field.edit.visible);
    leave();
    EXPECT_TRUE(field.face.visible);
    EXPECT_FALSE(field.edit.visible);
    EXPECT_EQ(mice().focusTarget(), nullptr);
    EXPECT_FALSE(field.edit.caretTimerRunning());
    EXPECT_EQ(field.value, "12") << "the Enter or Escape typed nothing";
  }
  EXPECT_TRUE(events.empty()) << "no typing: neither begin nor end";
}

TEST_F(ButtonInputEditTest, TypingSetsEveryMatchingValueAndEscapeKeepsIt) {
  clickFace();
  key(Qt::Key_4, "4");
  EXPECT_EQ(field.value, "4") << "the typed digit replaced the selection";
  key(Qt::Key_X, "x");
  EXPECT_EQ(field.value, "4") << "4x does not match";
  key(Qt::Key_Backspace, "\b");
  key(Qt::Key_2, "2");
  EXPECT_EQ(field.value, "42");
  key(Qt::Key_Escape, "\x1b");
  EXPECT_EQ(field.value, "42") << "nothing is restored";
  // "value 4" stands twice: once for the typed 4, and again when Backspace turns "4x" back into
  // "4". The text "4x" itself gives no notice.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "value 4", "value 4", "value 42", "end"}));
}

TEST_F(ButtonInputEditTest, ClearingTheEditTakesTheFallbackAtOnce) {
  field.fallbackValue = "0";
  clickFace();
  // The press selected the whole value, so a single Delete empties the edit.
  key(Qt::Key_Delete);
  EXPECT_EQ(field.edit.text, u"");
  EXPECT_EQ(field.value, "0");
}

TEST_F(ButtonInputEditTest, SetTextCopiesTheValueIntoTheEditWhenAsked) {
  // With no match and no fallback the value becomes empty, and that replaces the 12 in the edit.
  // Typing differs: there a text that does not match leaves the value alone.
  field.setText("a7", true, false);
  EXPECT_EQ(field.value, "");
  EXPECT_EQ(field.edit.text, u"") << "the value, not the text";
  // The value becomes 77 here, but the second argument is false, so the edit keeps its old text.
  field.setText("77", false, false);
  EXPECT_EQ(field.edit.text, u"");
  field.setText("77", true, false);
  EXPECT_EQ(field.edit.text, u"77");
}

TEST_F(ButtonInputEditTest, TabMovesBetweenFieldsAndSkipsADisabledOne) {
  groupTheFieldsWithFive();
  clickFace();
  key(Qt::Key_Tab, "\t");
  EXPECT_TRUE(field.face.visible) << "the first field left edit mode";
  EXPECT_TRUE(other.edit.visible) << "the second entered it";
  EXPECT_EQ(mice().focusTarget(), &other.edit);
  // The value "5" is one character long, so an end of 1 means that entering by Tab selects
  // everything, as a press does.
  EXPECT_EQ(other.edit.selectEnd, 1);
  key(Qt::Key_Tab, "\t");
  EXPECT_EQ(mice().focusTarget(), &field.edit);

  // With the other member disabled, Tab finds nowhere to go and the focus stays. The key must
  // still be swallowed and not typed into the text.
  other.enabled = false;
  EXPECT_FALSE(other.edit.canFocus());
  key(Qt::Key_Tab, "\t");
  EXPECT_EQ(mice().focusTarget(), &field.edit) << "the disabled field is skipped";
  EXPECT_EQ(field.edit.text, u"12") << "and no tab went in";
  // Leaves edit mode first, so that the face is back and the click below lands on it.
  key(Qt::Key_Escape, "\x1b");
  field.enabled = false;
  clickFace();
  EXPECT_TRUE(field.face.visible) << "a disabled face does not edit";
  EXPECT_EQ(mice().focusTarget(), nullptr);
}

// Shift+Tab pressed on the keyboard, as the desktop's toolkit delivers it.
TEST_F(ButtonInputEditTest, ShiftTabFromTheKeyboardMovesBackToThePreviousField) {
  groupTheFieldsWithFive();
  clickFace();
  key(Qt::Key_Tab, "\t");
  ASSERT_EQ(mice().focusTarget(), &other.edit);
  shiftTab();
  EXPECT_TRUE(other.face.visible) << "the second field left edit mode";
  EXPECT_TRUE(field.edit.visible) << "the first entered it again";
  EXPECT_EQ(mice().focusTarget(), &field.edit);
  // Coming back selects the 12 anew, so the digit replaces it. The 5 of the other field shows that
  // the key went to the focused edit only.
  key(Qt::Key_4, "4");
  EXPECT_EQ(field.value, "4");
  EXPECT_EQ(other.value, "5");
}

TEST_F(ButtonInputEditTest, ANewPressWhileARunIsOpenClosesItFirst) {
  clickFace();
  key(Qt::Key_3, "3");
  ASSERT_TRUE(field.editing);
  // Called directly, because the face is hidden during editing and cannot be pressed. The open run
  // ends first, and entering again starts no new one, so editing is false afterwards.
  field.enterEditMode();
  EXPECT_FALSE(field.editing);
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "value 3", "end"}));
  EXPECT_EQ(field.edit.selectEnd, 1) << "the value selected anew";
}

}  // namespace
