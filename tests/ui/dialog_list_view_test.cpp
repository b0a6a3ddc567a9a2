// The table field of the dialogs, driven with synthetic pointer events while its dialog
// runs: texts on demand, check boxes, header sorts, dragging rows into a new order, cell
// editors that refuse a value, and the order the dialog learns when it closes.
#include "ui/dialogs/dialog_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include "system/exception.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/dialogs/static_callback.h"
#include "tests/ui/dialog_table_support.h"
#include "ui/tool_tips.h"

namespace {

using namespace TestSupport::DialogTable;
using Dialog::DialogItemListViewBase;
using Dialog::DialogTemplate;

// A row with a name and a number; the number column is edited with an integer field.
class Row : public DialogItemListViewBase::Item {
 public:
  Row(std::string name, int number, bool checked = false)
      : name(std::move(name)), number(number), checked(checked) {}
  // Column 0 shows the name and every other column the number. The result is only a view, so the
  // digits are stored in `numberText`, which outlives the call; a local string would leave the
  // view dangling. The next call for a number overwrites them.
  std::string_view getText(int column) override {
    if (column == 0) return name;
    numberText = std::to_string(number);
    return numberText;
  }
  // The cast is unchecked. It holds because column 1 is the one column these tests give an editor,
  // and that editor is a DialogItemInteger; another kind of editor needs a branch of its own here
  // and in `copyFromEditor`.
  void copyToEditor(int column, Dialog::DialogItem& editor) override {
    if (column == 1) static_cast<Dialog::DialogItemInteger&>(editor).value = number;
  }
  void copyFromEditor(int column, Dialog::DialogItem& editor) override {
    if (column == 1) number = static_cast<Dialog::DialogItemInteger&>(editor).value;
  }
  void setChecked(bool value) override { checked = value; }
  bool isChecked() override { return checked; }

  std::string name;
  int number;
  bool checked;
  std::string numberText;
};

using RowList = Dialog::DialogItemListView<Row>;

// A dialog holding one table of rows "name, number".
struct TableDialog {
  // `addItem` takes the table over and hands back a plain pointer, so `list` is usable as long as
  // `dialog` lives. The tests set check boxes, menus and hooks through it before `create` runs the
  // dialog.
  explicit TableDialog(const std::vector<std::pair<std::string, int>>& rows, bool drag = false,
                       bool editNumbers = false) {
    list = dialog.addItem(std::make_unique<RowList>(160, drag));
    list->columns.push_back({"名前", 120, nullptr, true});
    // With a null editor the numbers are for display only. With `editNumbers` the column gets an
    // integer field for 0 to 100, the range its refusal tooltip names.
    list->columns.push_back(
        {"数", 80, editNumbers ? std::make_unique<Dialog::DialogItemInteger>("", 0, 0, 100) : nullptr,
         true});
    for (const auto& [name, number] : rows) list->addRow(std::make_unique<Row>(name, number));
  }
  // Serves both orders a table keeps: `viewItems`, as sorted or dragged, and `dataItems`, as
  // added. The pointers must not be null.
  std::vector<std::string> names(const std::vector<Row*>& rows) const {
    std::vector<std::string> out;
    for (const Row* row : rows) out.push_back(row->name);
    return out;
  }

  DialogTemplate dialog{"Table"};
  RowList* list = nullptr;
};

// `create` runs the dialog modally and calls the driver while it is up. The view and its model are
// therefore read into locals inside the driver, and the locals are checked after `create` has
// returned.
TEST(DialogListView, ATableShowsItsRowsTextsOnDemandAndMakesTheDialogCentredWithOk) {
  TableDialog table({{"a", 1}, {"b", 2}});
  int rowsShown = -1;
  QString before;
  QString after;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    rowsShown = tableOf(*table.list).model()->rowCount();
    before = shownText(*table.list, 1, 1);
    // The row is changed behind the model's back, with no signal sent. Reading "42" afterwards
    // shows that the model asks the row for each text instead of keeping a copy.
    table.list->dataItems()[1]->number = 42;
    after = shownText(*table.list, 1, 1);
    okButton(window)->click();
  });
  EXPECT_TRUE(table.dialog.create(0));
  // A single field normally gives a dialog without an OK button; a field with a height of its own
  // is the exception, so this one table is enough to get it.
  EXPECT_TRUE(table.dialog.okButton) << "the table has a height of its own";
  EXPECT_EQ(rowsShown, 2);
  EXPECT_EQ(before, "2");
  EXPECT_EQ(after, "42");
  EXPECT_EQ(table.names(table.list->viewItems()), (std::vector<std::string>{"a", "b"}));
}

TEST(DialogListView, ATableWithoutColumnsShowsNoRows) {
  DialogTemplate dialog("Empty");
  auto* list = dialog.addItem(std::make_unique<RowList>(100, false));
  list->addRow(std::make_unique<Row>("a", 1));
  int rows = -1;
  // The driver leaves the dialog open, so it is cancelled when the driver returns. The result of
  // `create` says nothing here and is not checked.
  const Dialog::ScopedDialogDriver driver(
      [&](DialogTemplate&, QDialog&) { rows = tableOf(*list).model()->rowCount(); });
  dialog.create(0);
  EXPECT_EQ(rows, 0);
  EXPECT_TRUE(list->viewItems().empty());
}

TEST(DialogListView, ACheckBoxClickTogglesTheRowAndTheControlAloneCannotChangeIt) {
  TableDialog table({{"a", 1}, {"b", 2}});
  table.list->checkBoxes = true;
  table.list->dataItems()[1]->checked = true;
  std::vector<int> images;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    // State images read 0x1000 for the unchecked row 0 and 0x2000 for the checked row 1. Each
    // later entry is taken right after one action, so the list of five shows which action changed
    // what.
    images.push_back(table.list->stateImage(0));
    images.push_back(table.list->stateImage(1));
    click(*table.list, table.list->checkBoxRect(0).center());
    images.push_back(table.list->stateImage(0));
    // The keyboard's toggle reaches the table, not the row: it is put back.
    tableOf(*table.list).model()->setData(tableOf(*table.list).model()->index(1, 0), Qt::Unchecked,
                                          Qt::CheckStateRole);
    images.push_back(table.list->stateImage(1));
    // A click beside the box does not toggle.
    click(*table.list, cellCentre(*table.list, 1, 1));
    images.push_back(table.list->stateImage(1));
    okButton(window)->click();
  });
  EXPECT_TRUE(table.dialog.create(0));
  // In order: both rows at the start, row 0 after its click, row 1 after the model's refused
  // change, row 1 after a click beside its box. Only the third entry differs from that row's
  // earlier state.
  EXPECT_EQ(images, (std::vector<int>{0x1000, 0x2000, 0x2000, 0x2000, 0x2000}));
  EXPECT_TRUE(table.list->dataItems()[0]->checked);
  EXPECT_TRUE(table.list->dataItems()[1]->checked);
}

TEST(DialogListView, SortTextsCompareWithoutCaseWidthKanaTypeOrSymbolsAndNumbersByValue) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // Digits compare as whole numbers: 2 is below 10, though "1" sorts before "2" as a character,
  // and 010 equals 10. Symbols and spaces drop out, so "a-b c" equals "abc", and a text that is a
  // prefix of another comes first.
  const Case cases[] = {
      {"abc", "ABC", 0},       {"Ａｂｃ", "abc", 0},    {"ｱｲｳ", "アイウ", 0},
      {"あいう", "アイウ", 0}, {"a-b c", "abc", 0},     {"item2", "item10", -1},
      {"item010", "item10", 0}, {"b", "a", 1},          {"ab", "abc", -1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(Dialog::compareListTexts(c.a, c.b), c.order);
    // Swapping the arguments must negate the result exactly, as a sort needs a consistent order.
    // It also pins the results to -1, 0 and 1 rather than any negative or positive number.
    EXPECT_EQ(Dialog::compareListTexts(c.b, c.a), -c.order);
  }
}

TEST(DialogListView, AHeaderClickSortsAndTheNextClickSortsTheOtherWay) {
  TableDialog table({{"item10", 3}, {"Item2", 1}, {"ｉｔｅｍ1", 2}});
  std::vector<std::string> afterFirst;
  std::vector<std::string> afterSecond;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    auto* header = tableOf(*table.list).horizontalHeader();
    // Reads the texts through the model, so they come in the order the table shows, not the order
    // the rows were added.
    auto shown = [&] {
      std::vector<std::string> names;
      for (int row = 0; row < 3; ++row) names.push_back(shownText(*table.list, row, 0).toStdString());
      return names;
    };
    // The signal is emitted directly, which reaches the table's sort without a pointer event on
    // the header.
    emit header->sectionClicked(0);
    afterFirst = shown();
    emit header->sectionClicked(0);
    afterSecond = shown();
    // The number column, ascending: the last order the dialog learns.
    emit header->sectionClicked(1);
    okButton(window)->click();
  });
  EXPECT_TRUE(table.dialog.create(0));
  EXPECT_EQ(afterFirst, (std::vector<std::string>{"ｉｔｅｍ1", "Item2", "item10"}));
  EXPECT_EQ(afterSecond, (std::vector<std::string>{"item10", "Item2", "ｉｔｅｍ1"}));
  // `ascending` is the direction the next click will use, not the one last used. Column 0 was
  // clicked twice and is back at true; column 1 was clicked once, sorted ascending and flipped to
  // false.
  EXPECT_TRUE(table.list->columns[0].ascending);
  EXPECT_FALSE(table.list->columns[1].ascending);
  EXPECT_EQ(table.names(table.list->viewItems()),
            (std::vector<std::string>{"Item2", "ｉｔｅｍ1", "item10"}));
  // Sorting reorders the view only. `dataItems` keeps the order in which the rows were added, so
  // indexes into it stay valid across sorts and drags.
  EXPECT_EQ(table.names(table.list->dataItems()),
            (std::vector<std::string>{"item10", "Item2", "ｉｔｅｍ1"}));
}

TEST(DialogListView, ADraggedRowMovesToTheHoveredRowAndScrollsPastTheTop) {
  std::vector<std::pair<std::string, int>> rows;
  // Thirty rows are more than the table can show at once; without a scroll range the second half
  // of the test would have nothing to move.
  for (int i = 0; i < 30; ++i) rows.emplace_back("r" + std::to_string(i), i);
  TableDialog table(rows, true);
  std::vector<std::string> afterDrag;
  int selected = -1;
  int scrolledBy = 0;
  // Starts with the value the test rejects, so a driver that never runs cannot pass.
  bool draggingAfterRelease = true;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    const DialogItemListViewBase& list = *table.list;
    mouse(list, QEvent::MouseButtonPress, cellCentre(list, 0, 0));
    // The move ends in another column on purpose: only the row under the pointer decides the
    // target. Row r0 goes to place 2 and r1 and r2 close up, already before the button is
    // released.
    mouse(list, QEvent::MouseMove, cellCentre(list, 2, 1));
    for (int row = 0; row < 3; ++row) afterDrag.push_back(shownText(list, row, 0).toStdString());
    // The selection travels with the dragged row, from place 0 to place 2.
    selected = tableOf(list).selectionModel()->selectedRows().value(0).row();
    mouse(list, QEvent::MouseButtonRelease, cellCentre(list, 2, 1));
    draggingAfterRelease = list.dragging;

    // From the bottom, a drag above the top edge scrolls up by the distance.
    QScrollBar* bar = tableOf(list).verticalScrollBar();
    // Scrolling up needs room above, so the bar starts at its maximum.
    bar->setValue(bar->maximum());
    const int start = bar->value();
    mouse(list, QEvent::MouseButtonPress, QPoint(10, tableOf(list).viewport()->height() - 5));
    mouse(list, QEvent::MouseMove, QPoint(10, -7));
    // The pointer is at y = -7, seven pixels above the viewport, and the bar must move by the same
    // seven.
    scrolledBy = start - bar->value();
    mouse(list, QEvent::MouseButtonRelease, QPoint(10, -7));
    okButton(window)->click();
  });
  EXPECT_TRUE(table.dialog.create(0));
  EXPECT_EQ(afterDrag, (std::vector<std::string>{"r1", "r2", "r0"}));
  EXPECT_EQ(selected, 2);
  EXPECT_FALSE(draggingAfterRelease);
  EXPECT_EQ(scrolledBy, 7);
  const auto order = table.names(table.list->viewItems());
  ASSERT_EQ(order.size(), 30u);
  // The second drag starts near the bottom, and where its row ends is not fixed here. Only the
  // first three places, which the first drag settled, are compared.
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
            (std::vector<std::string>{"r1", "r2", "r0"}));
}

TEST(DialogListView, AnEditorWithAnInvalidValueKeepsTheDialogAndTheMenuShut) {
  // The tooltip is shared by all tests in the process, so one left by an earlier test is cleared
  // first.
  Window::ToolTips::hide();
  TableDialog table({{"a", 5}, {"b", 6}}, false, true);
  int menusAsked = 0;
  table.list->contextMenu.insertItem("Delete", [] {});
  table.list->onContextMenu = [&] {
    ++menusAsked;
    // Queued before the menu opens, so it fires in the menu's own event loop and closes it.
    // Without it an opened menu would wait for a choice.
    QTimer::singleShot(0, table.list->contextMenu.menu(), [&] { table.list->contextMenu.menu()->close(); });
  };
  bool editorShown = false;
  QString editorText;
  bool openAfterOk = false;
  // -1 means the driver never got here, which differs from the expected 0 menus.
  int menusWhileInvalid = -1;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    const DialogItemListViewBase& list = *table.list;
    click(list, cellCentre(list, 1, 1));
    auto* editor = qobject_cast<QLineEdit*>(list.columns[1].editor->hwnd.data());
    editorShown = editor && editor->isVisible();
    editorText = editor->text();
    EXPECT_EQ(list.editRow, 1);
    EXPECT_EQ(list.editColumn, 1);
    // 500 lies outside the editor's 0 to 100. OK has to take the open editor's value first, and
    // its refusal keeps the dialog open with the editor still in place.
    editor->setText("500");
    okButton(window)->click();
    openAfterOk = window.isVisible();
    // A right click would have to close the editor too, so while the value is refused the hook is
    // not even called.
    click(list, cellCentre(list, 0, 0), Qt::RightButton);
    menusWhileInvalid = menusAsked;
    EXPECT_EQ(Window::ToolTips::text(), "値が不正です (0 - 100)");
    editor->setText("50");
    okButton(window)->click();
  });
  EXPECT_TRUE(table.dialog.create(0));
  EXPECT_TRUE(editorShown);
  EXPECT_EQ(editorText, "6");
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(menusWhileInvalid, 0);
  EXPECT_EQ(table.list->dataItems()[1]->number, 50);
  // Closing the editor resets the edited row to -1, the mark for no open editor.
  EXPECT_EQ(table.list->editRow, -1);
}

TEST(DialogListView, ScrollingClosesTheOpenEditorWithItsValue) {
  std::vector<std::pair<std::string, int>> rows;
  for (int i = 0; i < 30; ++i) rows.emplace_back("r" + std::to_string(i), i);
  TableDialog table(rows, false, true);
  bool hiddenAfterScroll = false;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    const DialogItemListViewBase& list = *table.list;
    click(list, cellCentre(list, 0, 1));
    qobject_cast<QLineEdit*>(list.columns[1].editor->hwnd.data())->setText("77");
    // `triggerAction` acts like a user's step on the bar and emits `actionTriggered` as well as
    // changing the value; `setValue` would only do the latter.
    tableOf(list).verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    hiddenAfterScroll = !list.columns[1].editor->hwnd->isVisible();
    okButton(window)->click();
  });
  EXPECT_TRUE(table.dialog.create(0));
  EXPECT_TRUE(hiddenAfterScroll);
  // The 77 was typed but not confirmed by key or button: closing the editor on scroll writes it to
  // the row.
  EXPECT_EQ(table.list->dataItems()[0]->number, 77);
}

TEST(DialogListView, ARightClickNamesTheRowUnderThePointerBeforeTheMenuOpens) {
  TableDialog table({{"a", 5}, {"b", 6}});
  table.list->contextMenu.insertItem("Delete", [] {});
  std::vector<const DialogItemListViewBase::Item*> named;
  table.list->onContextMenu = [&] {
    // `contextItem` must be set before the hook runs, since a hook may fill or enable the menu
    // according to the row.
    named.push_back(table.list->contextItem);
    // Nobody chooses: the menu closes as soon as it is up.
    QTimer::singleShot(0, table.list->contextMenu.menu(), [&] { table.list->contextMenu.menu()->close(); });
  };
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    click(*table.list, cellCentre(*table.list, 1, 0), Qt::RightButton);
    // Two rows do not fill the table, so a point just above its lower edge lies on no row and the
    // context item is null.
    click(*table.list, QPoint(5, tableOf(*table.list).viewport()->height() - 2), Qt::RightButton);
    okButton(window)->click();
  });
  EXPECT_TRUE(table.dialog.create(0));
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0], table.list->dataItems()[1]);
  EXPECT_EQ(named[1], nullptr);
}

TEST(DialogListView, RowsAreFoundByTheirObjectAndMissingOnesAreErrors) {
  TableDialog table({{"a", 1}, {"b", 2}, {"c", 3}});
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    RowList& list = *table.list;
    list.moveItem(2, 0);
    EXPECT_EQ(list.getItemLine(list.dataItems()[2]), 0);
    EXPECT_EQ(list.getItem(1), list.dataItems()[0]);
    // A source of -1 and a move onto the same place change nothing and raise no error, unlike a
    // target past the end, which throws below.
    list.moveItem(-1, 1);
    list.moveItem(1, 1);
    EXPECT_EQ(list.getItem(2), list.dataItems()[1]);
    EXPECT_THROW(list.getItem(3), System::Exception);
    Row stranger("x", 0);
    EXPECT_THROW(list.getItemLine(&stranger), System::Exception);
    EXPECT_THROW(list.moveItem(0, 3), System::Exception);
    okButton(window)->click();
  });
  EXPECT_TRUE(table.dialog.create(0));
  EXPECT_EQ(table.names(table.list->viewItems()), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(StaticCallback, CallsTheStoredCallableAndFailsWithAnEmptySlot) {
  using Callback = System::StaticCallback<int, int64_t, int64_t, int64_t>;
  // EXPECT_THROW would not give access to the message, which is checked too; hence the explicit
  // try block.
  try {
    Callback::callbackStatic(1, 2, 3);
    ADD_FAILURE() << "no exception";
  } catch (const System::Exception& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("no callback."), std::string::npos);
    EXPECT_NE(text.find("System::StaticCallback<int,__int64,__int64,__int64>::callbackStatic"),
              std::string::npos);
  }
  {
    // The callable is stored only as long as `scope` lives: 5 - 2 + 1 gives 4 inside the block,
    // and after it the slot is empty and the call throws again.
    const Callback::Scope scope([](int64_t a, int64_t b, int64_t c) { return static_cast<int>(a - b + c); });
    EXPECT_EQ(Callback::callbackStatic(5, 2, 1), 4);
  }
  EXPECT_THROW(Callback::callbackStatic(1, 2, 3), System::Exception);
}

}  // namespace
