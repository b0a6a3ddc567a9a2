// The edit control in the window: the pointer places the caret and selects, the focus and
// the Tab order of a focus group, scrolling, painting, the edit menu and the input method.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <initializer_list>
#include <memory>

#include "tests/ui/edit_control_support.h"
#include "ui/menu_popup.h"

namespace {

using namespace EditTest;

// Fixture for tests that mostly drive the field through the window: clicks, moves, wheel and keys
// go to the mouse service, which finds the target or the focused field. The tests then read the
// field's state, the service's focus and cursor, or painted pixels. Modifiers for a click are set
// in `modifiers` beforehand, because the service's modifier reader returns that member.
class EditInputTest : public EditFixture {
 protected:
  // The window point of a text index's caret, in the middle of its line.
  QPoint pointOf(int32_t index) const {
    // Goes from text to window coordinates: the field's origin plus the text inset of 4, less the
    // scroll. The result holds for the current layout and scroll, so it has to be computed again
    // after either changes.
    const auto box = edit.layout().hitTestTextPosition(index);
    return QPoint(edit.fullRect.x + 4 - edit.scrollX + static_cast<int>(box.left),
                  edit.fullRect.y + 4 - edit.scrollY + static_cast<int>(box.top + box.height / 2));
  }
  void clickAt(QPoint at) { click(at.x(), at.y()); }
  // The fields as one focus group, in this Tab order.
  static std::shared_ptr<Control::EditFocusGroup::Members> groupOf(
      std::initializer_list<EditControl*> fields) {
    // The members share one list, and the order in which they join is the Tab order. The returned
    // pointer lets a test look at the list after a member has gone.
    auto group = std::make_shared<Control::EditFocusGroup::Members>();
    for (EditControl* field : fields) field->joinGroup(group);
    return group;
  }
  // Runs the loop until the condition holds; false when it did not within a few seconds.
  static bool runUntil(const std::function<bool()>& condition) {
    // The condition is tested before the clock, so one that already holds returns true without
    // handling events. Each round handles events for up to 20 ms, which lets timers such as the
    // caret's fire.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
      if (clock.elapsed() > 5000) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
};

TEST_F(EditInputTest, AClickTakesTheFocusAndPlacesTheCaret) {
  setText(u"hello world\nsecond");
  // Five pixels in is one pixel past the text inset, so the click hits the near half of the first
  // character.
  click(edit.fullRect.x + 5, edit.fullRect.y + 10);
  EXPECT_TRUE(edit.focused);
  EXPECT_EQ(mice().focusTarget(), &edit);
  EXPECT_TRUE(edit.caretTimerRunning());
  EXPECT_EQ(edit.caret, 0);
  clickAt(pointOf(8) + QPoint(1, 0));
  EXPECT_EQ(edit.caret, 8) << "the near half of a character puts the caret before it";
  click(edit.fullRect.x + 190, pointOf(0).y());
  EXPECT_EQ(edit.caret, 11) << "beyond the line's end: before its break";
  // The field is 60 high, so 55 lies below both lines. The caret goes to 18, the end of the text:
  // 11 characters, the break and 6 more.
  click(edit.fullRect.x + 190, edit.fullRect.y + 55);
  EXPECT_EQ(edit.caret, 18) << "below the text: its last line";
  EXPECT_EQ(changes, 0);
}

// The plain click puts the anchor at 4, and the click with Shift moves just the caret, to 7, which
// selects "two".
TEST_F(EditInputTest, ShiftClickAndDragSelectFromTheAnchor) {
  setText(u"one two three");
  clickAt(pointOf(4));
  modifiers = Qt::ShiftModifier;
  clickAt(pointOf(7));
  modifiers = Qt::NoModifier;
  EXPECT_EQ(edit.selectStart, 4);
  EXPECT_EQ(edit.selectEnd, 7);

  // Moves the test's clock far enough that the next press does not pair up with the click before
  // it as a double click.
  now += 10'000;
  const QPoint from = pointOf(8), to = pointOf(13);
  press(from.x(), from.y());
  // The pointer goes past the end of the text, so the selection stops at 13, the text's length.
  move(to.x() + 30, to.y());
  move(to.x() + 40, to.y());
  release(to.x() + 40, to.y());
  EXPECT_EQ(edit.selectStart, 8);
  EXPECT_EQ(edit.selectEnd, 13) << "a drag selects from the press";
}

// The clock steps of 10 between the presses make them count as repeated clicks. "beta" runs from
// 17 to 21, bounded by the space and the bracket. The next click finds that word selected and
// widens the selection to its line, 11 to 28, which leaves out the break at 28.
TEST_F(EditInputTest, DoubleClicksSelectTheWordThenTheLine) {
  setText(u"first line\nalpha beta(gamma)\nlast");
  const QPoint at = pointOf(18);  // inside "beta"
  now += 10'000;
  press(at.x(), at.y());
  release(at.x(), at.y());
  now += 10;
  press(at.x(), at.y());
  release(at.x(), at.y());
  EXPECT_EQ(edit.selectStart, 17);
  EXPECT_EQ(edit.selectEnd, 21) << "the word between the delimiters";
  now += 10;
  press(at.x(), at.y());
  release(at.x(), at.y());
  EXPECT_EQ(edit.selectStart, 11);
  EXPECT_EQ(edit.selectEnd, 28) << "the selected word clicked again: its line";
}

// The caret keeps its place when the focus goes. The anchor is moved to it, so no old anchor is
// left for a later selection to start from.
TEST_F(EditInputTest, LosingTheFocusClearsTheSelectionAndStopsTheCaret) {
  setText(u"abc");
  edit.setFocus(true);
  EXPECT_EQ(mice().focusTarget(), &edit);
  type(EditControl::kSelectAll);
  ASSERT_EQ(edit.selectEnd, 3);
  mice().killFocus();
  EXPECT_FALSE(edit.focused);
  EXPECT_EQ(edit.selectEnd, 0);
  EXPECT_EQ(edit.anchor, edit.caret);
  EXPECT_FALSE(edit.caretTimerRunning());
}

TEST_F(EditInputTest, TabMovesTheFocusThroughTheGroupToMembersThatCanTakeIt) {
  EditControl second{parent, 0, 200}, third{parent, 0, 200};
  auto group = groupOf({&edit, &second, &third});
  edit.setFocus(true);
  EXPECT_TRUE(type(EditControl::kTab));
  EXPECT_EQ(mice().focusTarget(), &second);
  EXPECT_FALSE(edit.focused);
  // type() sends to `edit`, so the other members get their Tab through procChar directly.
  EXPECT_TRUE(second.procChar(EditControl::kTab));
  EXPECT_EQ(mice().focusTarget(), &third);
  modifiers = Qt::ShiftModifier;
  third.procChar(EditControl::kTab);
  modifiers = Qt::NoModifier;
  EXPECT_EQ(mice().focusTarget(), &second) << "Shift goes backwards";
  // With one member hidden and the other disabled, the search comes back to the field itself. The
  // Tab is then reported as not handled and the focus stays.
  second.visible = false;
  third.enabled = false;
  edit.setFocus(true);
  EXPECT_FALSE(type(EditControl::kTab)) << "nobody else can take it";
  EXPECT_EQ(mice().focusTarget(), &edit);
  EXPECT_EQ(edit.text, u"") << "and no tab goes in";
  {
    EditControl gone{parent, 0, 200};
    // The field leaves scope right after joining, and its end empties the list for the remaining
    // members too. Tab in `edit` is still not handled afterwards, unlike in a field that never
    // joined a group, where it types a tab.
    gone.joinGroup(group);
  }
  EXPECT_TRUE(group->empty()) << "a member that goes away ends the group";
  EXPECT_FALSE(type(EditControl::kTab));
}

// Shift+Tab as the desktop's toolkit delivers it: a key of its own with Shift held and no
// text. The keyboard's state read afterwards may already have Shift up again (the keys came
// faster than the program took them): the press's own modifiers decide.
TEST_F(EditInputTest, ShiftTabFromTheKeyboardMovesBackThroughTheGroup) {
  EditControl second{parent, 0, 200}, third{parent, 0, 200};
  auto group = groupOf({&edit, &second, &third});
  third.setFocus(true);
  shiftTab();
  EXPECT_EQ(mice().focusTarget(), &second);
  shiftTab();
  EXPECT_EQ(mice().focusTarget(), &edit);
  shiftTab();
  EXPECT_EQ(mice().focusTarget(), &third) << "from the first member round to the last";
  // The focus is on the last member here, so the forward step wraps round to the first.
  key(Qt::Key_Tab, "\t");
  EXPECT_EQ(mice().focusTarget(), &edit) << "the plain key still goes forward";
  EXPECT_FALSE(mice().isKeyDown(Key::kShift)) << "the press's Shift ends with the press";
  for (const EditControl* member : {&edit, &second, &third})
    EXPECT_EQ(member->text, u"") << "no tab went into a field";
}

// Without a group there is nowhere to move to, so Shift+Tab types a tab just as the plain key
// does.
TEST_F(EditInputTest, ShiftTabFromTheKeyboardTypesATabOutsideAGroup) {
  setText(u"ab", 1);
  edit.setFocus(true);
  shiftTab();
  EXPECT_EQ(edit.text, u"a\tb");
  EXPECT_EQ(edit.caret, 2);
}

// The scroll follows the caret to one margin inside the right edge, but stops half a margin past
// the end of the text. The expected value is the smaller of the two.
TEST_F(EditInputTest, TheScrollKeepsTheCaretInViewOrCentresAShortText) {
  setText(std::u16string(60, u'm'), 60);
  EXPECT_GT(edit.textWidth, edit.innerWidth());
  const auto end = edit.layout().hitTestTextPosition(60);
  EXPECT_LE(end.left - edit.scrollX, edit.innerWidth());
  // The extra pixel allows for the fraction lost when the caret's position is cut to a whole
  // number.
  EXPECT_GE(end.left - edit.scrollX, edit.innerWidth() - edit.marginX() - 1)
      << "the caret a margin inside the right edge";
  EXPECT_EQ(edit.scrollX, std::min(static_cast<int32_t>(end.left) + edit.marginX() -
                                       edit.innerWidth(),
                                   edit.marginX() / 2 + edit.textWidth - edit.innerWidth()));
  keyDown(Key::kHome);
  EXPECT_EQ(edit.scrollX, 0);

  edit.centerHorizontally = edit.centerVertically = true;
  setText(u"ab", 1);
  // Centring a text shorter than the field gives a negative scroll, which moves the text right. A
  // text 20 wide in an inner width of 100 would scroll to -40.
  EXPECT_EQ(edit.scrollX, (edit.textWidth - edit.innerWidth()) / 2);
  EXPECT_LT(edit.scrollX, 0);
  EXPECT_EQ(edit.scrollY, (edit.textHeight - edit.innerHeight()) / 2);
  EXPECT_LT(edit.scrollY, 0);
}

TEST_F(EditInputTest, ANarrowEditScrollsTheCaretToItsMargin) {
  // A width of 8 is used up by the insets, so the inner width is 0. The margin is still 2, and the
  // scroll puts the caret that far inside the left edge.
  EditControl narrow{parent, 0, 8};
  narrow.text = u"abcdef";
  narrow.caret = 4;
  // The same order as in setText, which works on `edit` alone: the scroll needs the caret's
  // position from the updated layout.
  narrow.updateTextLayout();
  narrow.updateScroll();
  EXPECT_EQ(narrow.innerWidth(), 0);
  EXPECT_EQ(narrow.marginX(), 2);
  const auto box = narrow.layout().hitTestTextPosition(4);
  EXPECT_EQ(narrow.scrollX, static_cast<int32_t>(std::floor(box.left)) - 2);
}

TEST_F(EditInputTest, TheScrollCallbackHearsEachComputedPosition) {
  std::vector<int32_t> positions;
  edit.scrollCallback = [&](EditControl& e) { positions.push_back(e.scrollX); };
  setText(std::u16string(60, u'm'), 60);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_GT(positions.back(), 0);
}

// Taking the focus, losing it and drawCursor repaint by themselves. A selection written straight
// into the fields does not, so procPaint follows it.
TEST_F(EditInputTest, PaintingShowsTheFocusTheSelectionAndTheBlinkingCaret) {
  setText(u"mmmm mmmm");
  edit.procPaint();
  EXPECT_EQ(pixel(50, 80), Colour::kBorder);
  EXPECT_EQ(pixel(55, 105), Colour::kBackground);
  edit.setFocus(true);
  EXPECT_EQ(pixel(50, 80), Colour::kBorderFocus);

  select(0, 4);
  edit.procPaint();
  // Index 2 lies in the middle of the selected part, 0 to 4, and index 6 below lies well behind
  // it.
  const auto box = edit.layout().hitTestTextPosition(2);
  const int y = 54 + static_cast<int>(box.top + box.height / 2);
  EXPECT_TRUE(anyPixel(54, y - 3, 54 + static_cast<int>(box.left) + 8, y + 3, kTextSelect));
  const auto after = edit.layout().hitTestTextPosition(6);
  EXPECT_FALSE(anyPixel(54 + static_cast<int>(after.left), y - 3,
                        54 + static_cast<int>(after.left) + 5, y + 3, kTextSelect))
      << "only the selected part";

  setText(u"m m", 1);
  edit.procPaint();
  const auto caretBox = edit.layout().hitTestTextPosition(1);
  const int caretX = 54 + static_cast<int>(std::floor(caretBox.left));
  const int caretY = 54 + static_cast<int>(caretBox.top + caretBox.height / 2);
  // The caret sits between "m" and a space: its strip is text coloured only while shown.
  EXPECT_EQ(pixel(caretX, caretY), Colour::kText);
  edit.drawCursor(false);
  EXPECT_NE(pixel(caretX, caretY), Colour::kText);
  edit.drawCursor(true);
  EXPECT_EQ(pixel(caretX, caretY), Colour::kText);
  mice().killFocus();
  EXPECT_NE(pixel(caretX, caretY), Colour::kText) << "no caret without the focus";
}

TEST_F(EditInputTest, TheCaretBlinksByRedrawingOnlyItsStrip) {
  ScopedSettings settings;
  // Set before the field takes the focus, since that is when the caret's timer starts.
  settings.get().system.caretBlinkTime = 10;
  setText(u"m m", 1);
  edit.setFocus(true);
  const auto box = edit.layout().hitTestTextPosition(1);
  const int caretX = 54 + static_cast<int>(std::floor(box.left));
  const int caretY = 54 + static_cast<int>(box.top + box.height / 2);
  ASSERT_EQ(pixel(caretX, caretY), Colour::kText);
  // A mark beside the caret that only a full repaint would wipe out.
  {
    Media::SolidColorBrush mark(colourOf(Colour::kZoomGauge));
    // The scope covers one pixel beside the caret, and drawing inside it counts from its own
    // corner, so filling 0,0 to 1,1 colours just that pixel. The block ends the scope before the
    // timer draws again.
    Media::RenderTarget::DrawScope scope(service().renderTarget(), caretX + 1, caretY,
                                         caretX + 2, caretY + 1, true);
    service().renderTarget().fillRectangle(0, 0, 1, 1, mark);
  }
  ASSERT_TRUE(runUntil([&] { return !edit.caretPhase; }));
  EXPECT_NE(pixel(caretX, caretY), Colour::kText);
  EXPECT_EQ(pixel(caretX + 1, caretY), Colour::kZoomGauge) << "only the strip was redrawn";
  ASSERT_TRUE(runUntil([&] { return edit.caretPhase; }));
  EXPECT_EQ(pixel(caretX, caretY), Colour::kText);
  mice().killFocus();
  EXPECT_FALSE(edit.caretTimerRunning());
}

TEST_F(EditInputTest, ADragBeyondTheEdgeScrollsTheText) {
  std::vector<int32_t> positions;
  edit.scrollCallback = [&](EditControl& e) { positions.push_back(e.scrollX); };
  setText(std::u16string(80, u'm'));
  // setText has already reported one position, so the list is emptied to hold the drag's alone.
  positions.clear();
  now += 10'000;
  press(60, 70);
  move(100, 70);
  move(250 + 60, 70);  // 60 beyond the right edge: 15 pixels a move
  EXPECT_EQ(edit.scrollX, 15);
  // One pixel further out still scrolls by 15, and the total reaches 30. The earlier move to x 100
  // lay inside the field and scrolled nothing.
  move(250 + 61, 70);
  EXPECT_EQ(edit.scrollX, 30);
  EXPECT_EQ(positions, (std::vector<int32_t>{15, 30})) << "each change is told";
  EXPECT_GT(edit.selectEnd, 0);
  // The x alternates between 310 and 311 and ends on 311. The move to 310 after the loop is thus
  // to a new point, yet the scroll is at its limit and nothing is reported.
  for (int i = 0; i < 200; ++i) move(250 + 60 + (i % 2), 70);
  EXPECT_EQ(edit.scrollX, edit.textWidth + edit.marginX() / 2 - edit.innerWidth())
      << "no further than the text's end";
  EXPECT_EQ(edit.caret, edit.length);
  const std::size_t told = positions.size();
  move(250 + 60, 70);
  EXPECT_EQ(positions.size(), told) << "an unchanged position is not told";
  release(250 + 60, 70);
}

// The bar refuses the wheel and lies outside the pointer's position, so what its log shows was
// handed on by the edit. The edit itself takes the wheel just as long as it has the focus.
TEST_F(EditInputTest, TheWheelGoesToTheScrollBarWhileTheEditHasTheFocus) {
  WindowTest::Probe bar("bar", {260, 50, 10, 60}, 0, log);
  bar.acceptsWheel = false;
  edit.scrollBar = &bar;
  wheel(100, 70, 120);
  EXPECT_TRUE(log.empty()) << "an edit without the focus takes no wheel";
  click(100, 70);
  EXPECT_TRUE(edit.acceptsWheel);
  wheel(100, 70, 120);
  EXPECT_EQ(log, std::vector<std::string>{"bar wheel 120"});
  mice().killFocus();
  EXPECT_FALSE(edit.acceptsWheel);
  // The bar is a local and goes before the fixture's field does, so the field must not keep the
  // pointer to it.
  edit.scrollBar = nullptr;
}

// The cursor is worked out on a move, so each change of state but typing is followed by a move of
// one pixel. Typing hides the pointer without one.
TEST_F(EditInputTest, ThePointerIsAnIBeamOverTheFocusedEditAndHiddenWhileTyping) {
  move(100, 70);
  EXPECT_EQ(mice().appliedCursor(), Window::MouseCursor::Arrow);
  click(100, 70);
  move(101, 70);
  EXPECT_EQ(mice().appliedCursor(), Window::MouseCursor::IBeam);
  key(Qt::Key_A, "a");
  EXPECT_EQ(mice().appliedCursor(), Window::MouseCursor::Hidden);
  move(102, 70);
  EXPECT_EQ(mice().appliedCursor(), Window::MouseCursor::IBeam) << "back when it moves";
}

TEST_F(EditInputTest, TheEditMenuOffersWhatTheSelectionAllows) {
  // Builds a new menu at each call, so the items reflect the selection at that moment.
  auto texts = [&] {
    Window::PopupMenu menu;
    edit.createEditMenu(menu);
    std::vector<std::string> result;
    for (QAction* action : menu.menu()->actions()) result.push_back(action->text().toStdString());
    return result;
  };
  setText(u"abc");
  EXPECT_EQ(texts(), (std::vector<std::string>{"貼り付け", "すべてを選択"}));
  select(0, 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"切り取り", "コピー", "貼り付け", "削除"}));

  // Choosing an item sends its command: "削除" deletes the selection.
  Window::PopupMenu menu;
  edit.createEditMenu(menu);
  // Command ids count up from the first in the order of the items, so 3 more is the fourth item,
  // the deletion.
  EXPECT_TRUE(menu.runCommand(Window::RootMenu::kFirstCommandId + 3));
  EXPECT_EQ(edit.text, u"c");
}

TEST_F(EditInputTest, TheInputMethodComposesAtTheCaretInTheFieldsFont) {
  setText(u"abc", 2);
  edit.setFocus(true);
  // Starts as false so that the check shows procFocusIme setting it.
  bool on = false;
  EXPECT_TRUE(edit.procFocusIme(on));
  EXPECT_TRUE(on);
  const auto box = edit.layout().hitTestTextPosition(2);
  const Window::WindowMouseService::ImeComposition at = mice().imeComposition();
  // The reported point is the field's origin, 50, plus the rounded caret position and a fixed
  // offset of 4 across and 5 down.
  EXPECT_EQ(at.x, 50 + static_cast<int32_t>(std::lround(box.left)) + 4);
  EXPECT_EQ(at.y, 50 + static_cast<int32_t>(std::lround(box.top)) + 5);
  EXPECT_EQ(at.area, edit.fullRect);
  EXPECT_EQ(mice().imeFontFamily(), edit.font->format.get()->family);
  const QRect reported = window()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(reported.topLeft(), QPoint(at.x, at.y)) << "the window tells the input method";

  keyDown(Key::kRight);
  EXPECT_GT(mice().imeComposition().x, at.x) << "caret moves carry the composition along";
}

}  // namespace
