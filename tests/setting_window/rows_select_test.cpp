// The choice rows: a choice writes the item in one undo step, a value outside the list
// takes the first entry, and the wheel walks the list only while it is open.
#include <gtest/gtest.h>

#include "edit/undo_item.h"
#include "effect/effect_item_select.h"
#include "setting_window/rows/effect_item_select_controls.h"
#include "setting_window/rows/item_row_factory.h"
#include "tests/setting_window/rows_test_support.h"
#include "tests/ui/popup_answer_support.h"
#include "ui/list_box.h"
#include "ui/menu_popup.h"

namespace {

// The tests build a row over a choice item through the factory and call its handlers or click it,
// then compare the item's value, the text on the button and the undo count. Every call here makes
// a list of its own, so items never share entries. ChoiceFilter pairs these entries with listed
// values, while BrokenChoiceFilter has empty lists and values the list lacks. showEffect has to
// come before filter and rowOf, which both work on the block's effect.
std::shared_ptr<Effect::EffectItemSelect::SharedList> choices() {
  auto list = Effect::EffectItemSelect::createSharedList();
  // Entered out of value order, so the tests can tell the two orders apart: the fallback to the
  // first entry gives 1, not 2, and the next entry after 2 is 3, not 1.
  list->addItem(2, "中");
  list->addItem(1, "小");
  list->addItem(3, "大");
  return list;
}

class ChoiceFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "選択フィルタ";
  ChoiceFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<ChoiceFilter>(); }

  Effect::EffectItemSelect size{items, "サイズ", 2, choices()};
  // The fractions give the button the right half of the line, from x 200 in the 400 wide area.
  Effect::EffectItemSelectButton mode{items, "モード", 1, choices(), 0.5f, 1.0f};
};

// Lists that came from elsewhere (a script's header, a file): one without entries, and one
// that lacks the item's value.
class BrokenChoiceFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "壊れた選択";
  BrokenChoiceFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<BrokenChoiceFilter>();
  }

  // With no entries there is not even a first one to fall back to, so 4 can only stay.
  Effect::EffectItemSelect empty{items, "空", 4, Effect::EffectItemSelect::createSharedList()};
  // The entries hold 1 to 3, so 9 has no text to show.
  Effect::EffectItemSelect missing{items, "欠け", 9, choices()};
  Effect::EffectItemSelectButton emptyButton{
      items, "空のボタン", 4, Effect::EffectItemSelect::createSharedList(), 0.0f, 0.5f};
  Effect::EffectItemSelectButton missingButton{items, "欠けたボタン", 9, choices(), 0.5f, 1.0f};
};

class RowsSelect : public RowsTest::RowFixture {
 protected:
  // The cast is unchecked, so this is only for tests that show a ChoiceFilter.
  ChoiceFilter& filter() { return static_cast<ChoiceFilter&>(*block.effect); }
  template <class Row>
  std::shared_ptr<Row> rowOf(Effect::EffectItem& item) {
    // A row of another class comes back as null.
    auto row = std::dynamic_pointer_cast<Row>(Component::createItemRow(container, block, item));
    layOut();
    return row;
  }
};

TEST_F(RowsSelect, ChoiceIsOneUndoStepAndAnUnlistedValueTakesTheFirst) {
  auto object = objectWith<ChoiceFilter>(0);
  showEffect(object, 0);
  auto row = rowOf<Component::EffectItemSelectControl>(filter().size);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->valueButton.text, "中");
  row->selectIndex(3);
  EXPECT_EQ(filter().size.value, 3);
  EXPECT_EQ(row->valueButton.text, "大");
  EXPECT_EQ(undoSteps(), 1u);
  // 9 is not in the list, so the item takes 1, the first in value order. That is a second step,
  // and undoing it returns to 3.
  row->selectIndex(9);
  EXPECT_EQ(filter().size.value, 1);
  services.undo().undo();
  EXPECT_EQ(filter().size.value, 3);
}

TEST_F(RowsSelect, WheelWalksTheListOnlyWhileItIsOpen) {
  auto object = objectWith<ChoiceFilter>(0);
  showEffect(object, 0);
  auto row = rowOf<Component::EffectItemSelectControl>(filter().size);
  // The predicate decides whether the button takes the wheel, so a closed list leaves the value
  // alone.
  EXPECT_FALSE(row->valueButton.wheelPredicate(row->valueButton));
  row->showList();
  ASSERT_TRUE(Window::ListBox::isOpen());
  EXPECT_TRUE(row->valueButton.wheelPredicate(row->valueButton));
  row->valueButton.wheelCallback(row->valueButton, -120);
  EXPECT_EQ(filter().size.value, 3) << "a notch towards the user is the next entry";
  // The open list is state shared by the whole program and must not stay open for the next test.
  Window::ListBox::close();
}

TEST_F(RowsSelect, SelectButtonTakesItsShareWithoutTheLeftMargin) {
  auto object = objectWith<ChoiceFilter>(0);
  showEffect(object, 0);
  auto row = rowOf<Component::EffectItemSelectButtonControl>(filter().mode);
  EXPECT_EQ(row->fullRect.x, 200);
  EXPECT_EQ(row->button.fullRect.x, 200);
  EXPECT_EQ(row->button.text, "小");
  // 5 is not listed and falls back to 1, which is already the value, so no step is made. Only the
  // choice of 3 counts.
  row->selectValue(5);
  EXPECT_EQ(filter().mode.value, 1);
  row->selectValue(3);
  EXPECT_EQ(row->button.text, "大");
  EXPECT_EQ(undoSteps(), 1u) << "a choice that changes nothing leaves no step";
}

TEST_F(RowsSelect, SelectButtonPressOffersTheChoicesWithTheCurrentOneMarked) {
  auto object = objectWith<ChoiceFilter>(0);
  auto other = objectWith<ChoiceFilter>(1);
  // Both objects are selected, so the check on the second one shows that a button's choice is not
  // passed on.
  select(object);
  select(other);
  showEffect(object, 0);
  auto row = rowOf<Component::EffectItemSelectButtonControl>(filter().mode);
  std::vector<std::string> shown;
  // The answer has to be in place before the click that opens the popup; the entries offered are
  // collected in shown.
  PopupTest::chooseInNextPopup("", "大", &shown);
  click(300, 10);
  EXPECT_EQ(shown, (std::vector<std::string>{"小", "中", "大"})) << "in value order";
  EXPECT_EQ(filter().mode.value, 3);
  EXPECT_EQ(row->button.text, "大");
  EXPECT_EQ(static_cast<ChoiceFilter&>(*other->effects[0]).mode.value, 1)
      << "the other selected object keeps its choice";

  Window::PopupMenu menu;
  // Building the menu without opening it lets the test look at the check marks, which are read
  // after updateMenuState.
  row->buildChoiceMenu(menu);
  menu.updateMenuState();
  const QAction* marked = PopupTest::itemNamed(menu.handle(), "大");
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(marked->isChecked());
  EXPECT_FALSE(PopupTest::itemNamed(menu.handle(), "小")->isChecked());
  services.undo().undo();
  EXPECT_EQ(filter().mode.value, 1);
}

// The rows show nothing for a value their list lacks instead of failing, and a choice made
// on a list without entries leaves the value as it was.
TEST_F(RowsSelect, AnEmptyListOrAnUnlistedValueShowsNothingAndFailsNothing) {
  auto object = objectWith<BrokenChoiceFilter>(0);
  showEffect(object, 0);
  auto& broken = static_cast<BrokenChoiceFilter&>(*block.effect);
  std::shared_ptr<Component::EffectItemSelectControl> empty, missing;
  std::shared_ptr<Component::EffectItemSelectButtonControl> emptyButton, missingButton;
  ASSERT_NO_THROW(empty = rowOf<Component::EffectItemSelectControl>(broken.empty));
  ASSERT_NO_THROW(missing = rowOf<Component::EffectItemSelectControl>(broken.missing));
  ASSERT_NO_THROW(emptyButton =
                      rowOf<Component::EffectItemSelectButtonControl>(broken.emptyButton));
  ASSERT_NO_THROW(missingButton =
                      rowOf<Component::EffectItemSelectButtonControl>(broken.missingButton));
  // Rows are made even for an empty list or an unlisted value; only their text is empty.
  ASSERT_TRUE(empty && missing && emptyButton && missingButton);
  EXPECT_EQ(empty->valueButton.text, "");
  EXPECT_EQ(missing->valueButton.text, "");
  EXPECT_EQ(emptyButton->button.text, "");
  EXPECT_EQ(missingButton->button.text, "");

  EXPECT_NO_THROW(empty->showList());
  // Closed whether or not the empty list opened anything, so nothing is left for later tests.
  Window::ListBox::close();
  // Unlike an unlisted choice on a filled list, this finds no first entry, so the value stays 4.
  EXPECT_NO_THROW(empty->selectIndex(2));
  EXPECT_EQ(broken.empty.value, 4);
  EXPECT_NO_THROW(emptyButton->selectValue(2));
  EXPECT_EQ(broken.emptyButton.value, 4);
  Window::PopupMenu menu;
  EXPECT_NO_THROW(emptyButton->buildChoiceMenu(menu));
  // A list that lacks the value still offers its entries.
  missing->selectIndex(9);
  EXPECT_EQ(broken.missing.value, 1);
  EXPECT_EQ(missing->valueButton.text, "小");
}

}  // namespace
