// The popup list: its height, its font, the choice by click, Ctrl+click, keys and selection
// moves, and the manager window's input while it is open.
#include "ui/list_box.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/gpu/style_services_support.h"
#include "tests/ui/window_input_support.h"

namespace {

namespace ListBox = Window::ListBox;

// The popup is reached through free functions that all work on one shared list, so what a test
// leaves in it would be seen by the next. Each test therefore begins with a fresh list of three
// entries and ends by closing it.
class ListBoxTest : public WindowTest::WindowFixture {
 protected:
  ListBoxTest() {
    ListBox::initialize();
    // The name is captured by value: the loop variable is gone by the time an entry is chosen, but
    // the literal it points to is not.
    for (const char* name : {"first", "second", "third"})
      ListBox::addItem(name, [this, name] { chosen.push_back(name); });
  }
  // Runs before the base fixture is taken down, so the list is closed while the window is still
  // there.
  ~ListBoxTest() override { ListBox::close(); }

  // A press on a row of the open list, optionally with Ctrl.
  static void pressRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The list must be open, so that its rows have been laid out and the press lands on one.
    QListWidget* list = ListBox::widget();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at),
                      QPointF(list->viewport()->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    // visualItemRect gives viewport coordinates, so the event goes to the viewport and not to the
    // list itself.
    QApplication::sendEvent(list->viewport(), &event);
  }

  // Only its address matters: it is the owner handed to show() and compared with ownerData().
  int owner = 0;
  std::vector<std::string> chosen;
};

TEST(ListBoxHeight, AQuarterOfTheWindowButAtLeast256PlusTheFrame) {
  struct Case {
    int windowHeight, rowHeight, count, height;
  };
  // The height is the smaller of all rows together and max(256, a quarter of the window), plus 4
  // for the frame. For 2000 with 100 rows of 16 that is min(1600, 500) + 4 = 504; three rows give
  // 48 + 4 = 52, and an empty list is just the frame.
  const Case cases[] = {
      {768, 16, 100, 260},   // a quarter is 192: the floor of 256 applies
      {2000, 16, 100, 504},  // a quarter, 500
      {768, 16, 3, 52},      // short lists fit their rows
      {768, 16, 0, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListBox::listHeight(c.windowHeight, c.rowHeight, c.count), c.height)
        << c.windowHeight << " " << c.count;
}

// The list reads like the other native controls: in the style's control font ([Font]
// Control), not in the toolkit's own.
class ListBoxFont : public TestSupport::StyleServicesTest {};

TEST_F(ListBoxFont, TheListShowsTheStylesControlFont) {
  // The style has to be written before startServices(), which reads it.
  writeStyle("Control=17,DejaVu Sans Mono\n");
  startServices();
  const System::ServiceHolder<Window::WindowService> windows;
  ListBox::initialize();
  int chosen = 0;
  ListBox::addItem("first", [&chosen] { ++chosen; });
  const QFont font = ListBox::widget()->font();
  EXPECT_EQ(font.family().toStdString(), "DejaVu Sans Mono");
  EXPECT_EQ(font.pixelSize(), 17);
  // The row in that font is a working entry: chosen, it acts.
  ListBox::setCurrentSelection(0);
  ListBox::show(10, 10, 120, 20, &chosen);
  ASSERT_TRUE(ListBox::isOpen());
  // Applies the current row, here the 0 set before the list was shown.
  ListBox::select();
  EXPECT_EQ(chosen, 1);
  ListBox::close();
}

TEST_F(ListBoxTest, AClickAppliesTheItemAndCloses) {
  ListBox::setCurrentSelection(0);
  ListBox::show(10, 10, 120, 20, &owner);
  ASSERT_TRUE(ListBox::isOpen());
  EXPECT_EQ(ListBox::ownerData(), &owner);

  // The selection was row 0, so getting "second" shows that the click itself chose the entry.
  pressRow(1);
  EXPECT_EQ(chosen, (std::vector<std::string>{"second"}));
  EXPECT_FALSE(ListBox::isOpen());
  EXPECT_EQ(ListBox::widget()->count(), 0) << "closing empties the list";
  EXPECT_EQ(ListBox::currentSelection(), 0);
  ListBox::select();
  EXPECT_EQ(chosen.size(), 1u) << "a closed list applies nothing";
}

TEST_F(ListBoxTest, AChosenEntryFarDownIsTheFirstRowShown) {
  // The fixture's three entries are cleared away first; otherwise index 150 would not be "entry
  // 150".
  ListBox::close();
  ListBox::initialize();
  for (int i = 0; i < 200; ++i) ListBox::addItem("entry " + std::to_string(i), [] {});
  ListBox::setCurrentSelection(150);
  ListBox::show(10, 10, 120, 20, &owner);
  QListWidget* list = ListBox::widget();
  ASSERT_GT(list->count(), 150);
  // A point just inside the top left corner, so the row found there is the first one in view and
  // not merely a visible one.
  EXPECT_EQ(list->row(list->itemAt(QPoint(4, 2))), 150);
  EXPECT_EQ(list->currentRow(), 150);
}

TEST_F(ListBoxTest, CtrlClickAppliesAndKeepsTheListOpen) {
  ListBox::show(10, 10, 120, 20, &owner);
  pressRow(2, Qt::ControlModifier);
  pressRow(0, Qt::ControlModifier);
  EXPECT_EQ(chosen, (std::vector<std::string>{"third", "first"}));
  EXPECT_TRUE(ListBox::isOpen());
}

TEST_F(ListBoxTest, MovingTheSelectionAppliesAtOnceAndStopsAtTheEnds) {
  ListBox::setCurrentSelection(1);
  ListBox::show(10, 10, 120, 20, &owner);
  // From row 1 this goes to 2, the next move stays at 2, and -5 is held at 0. Each call applies
  // the row it ends on, even when the row did not change.
  ListBox::moveSelection(1);
  ListBox::moveSelection(1);  // already the last: stays, applied again
  ListBox::moveSelection(-5);
  EXPECT_EQ(chosen, (std::vector<std::string>{"third", "third", "first"}));
  EXPECT_EQ(ListBox::currentSelection(), 0);
}

TEST_F(ListBoxTest, EscapeClosesWithoutAChoice) {
  ListBox::show(10, 10, 120, 20, &owner);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(ListBox::widget(), &escape);
  EXPECT_FALSE(ListBox::isOpen());
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ListBoxTest, ShowingAnOpenListChangesNothing) {
  ListBox::show(10, 10, 120, 20, &owner);
  const QRect placed = ListBox::widget()->geometry();
  int other = 0;
  // Both the owner and the place differ from the first call, so either one being taken over would
  // show.
  ListBox::show(50, 60, 200, 20, &other);
  EXPECT_EQ(ListBox::ownerData(), &owner);
  EXPECT_EQ(ListBox::widget()->geometry(), placed);
}

TEST_F(ListBoxTest, WhileOpenTheWindowsPressesReachNoTarget) {
  // The probe covers the point pressed below, so it would log each press that got past the list.
  WindowTest::Probe a("A", {0, 0, 200, 200}, 0, log);
  ListBox::show(10, 10, 120, 20, &owner);

  press(50, 50, Qt::RightButton);
  release(50, 50, Qt::RightButton);
  EXPECT_TRUE(ListBox::isOpen()) << "a right press neither closes nor reaches a target";
  // The left press is used up by closing the list; the probe gets nothing from it, as the counts
  // below check.
  press(50, 50);
  EXPECT_FALSE(ListBox::isOpen());
  EXPECT_EQ(std::count(log.begin(), log.end(), "A down 50,50"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "A rdown 50,50"), 0);
  // Ends the swallowed press, so the next one starts as a new click.
  release(50, 50);

  press(50, 50);
  EXPECT_EQ(log.back(), "A down 50,50") << "with the list closed the press arrives";
  release(50, 50);
}

}  // namespace
