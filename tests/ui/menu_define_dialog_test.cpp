// The menu settings dialogs, driven while they run: rows moved and grouped by label from
// the context menu, shown flags, labels edited in their cells, and what OK and Cancel leave
// in the entries.
#include "ui/dialogs/menu_define_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "edit/edit_test_support.h"
#include "effect/effect_service.h"
#include "system/active_language.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "tests/ui/dialog_table_support.h"
#include "ui/dialogs/dialog_items.h"
#include "ui/tool_tips.h"

namespace {

using namespace TestSupport::DialogTable;
using Dialog::MenuDefineDialogBase;

// An entry of a list of the test's own (its section is never stored: no parameter store).
class TestDefine : public Menu::MenuDefineBase {
 public:
  TestDefine(const std::string& name, int32_t order, const std::string& label, bool visible = true)
      : MenuDefineBase("Test", name, order, label, visible), name_(name) {}
  std::string_view getName() const override { return name_; }

 private:
  std::string name_;
};

class TestMenuDialog : public Dialog::MenuDefineDialog<TestDefine> {
 public:
  explicit TestMenuDialog(std::vector<TestDefine*> defines)
      : MenuDefineDialog("テスト"), defines_(std::move(defines)) {}

 protected:
  void createItemList(MenuDefineList& list) override { addRows(list, defines_); }

 private:
  std::vector<TestDefine*> defines_;
};

// Four entries r1 (label x), r2 (y), r3 (x) and r4 (no label), in that order.
class MenuDefineDialogTest : public ::testing::Test {
 protected:
  std::vector<TestDefine*> defines() {
    std::vector<TestDefine*> list;
    for (auto& define : defines_) list.push_back(define.get());
    return list;
  }
  static std::vector<std::string> shownNames(DialogItemListViewBase& list) {
    std::vector<std::string> names;
    for (int row = 0; row < static_cast<int>(list.items.size()); ++row)
      names.push_back(shownText(list, row, 0).toStdString());
    return names;
  }
  // The entries' names by their order values.
  std::vector<std::string> namesByOrder() const {
    std::vector<const TestDefine*> sorted;
    for (const auto& define : defines_) sorted.push_back(define.get());
    std::sort(sorted.begin(), sorted.end(),
              [](const TestDefine* a, const TestDefine* b) { return a->order < b->order; });
    std::vector<std::string> names;
    for (const TestDefine* define : sorted) names.emplace_back(define->getName());
    return names;
  }

  std::vector<std::unique_ptr<TestDefine>> defines_ = [] {
    std::vector<std::unique_ptr<TestDefine>> list;
    list.push_back(std::make_unique<TestDefine>("r1", 5, "x"));
    list.push_back(std::make_unique<TestDefine>("r2", 5, "y", false));
    list.push_back(std::make_unique<TestDefine>("r3", 7, "x"));
    list.push_back(std::make_unique<TestDefine>("r4", 9, ""));
    return list;
  }();
};

TEST_F(MenuDefineDialogTest, TheContextMenuMovesAndGroupsRowsByLabel) {
  // Each case starts from r1 r2 r3 r4: the entry, the clicked row (-1: empty space) and the
  // order shown after it.
  struct Case {
    const char* entry;
    int row;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {MenuDefineDialogBase::kGroupByLabel, -1, {"r1", "r3", "r2", "r4"}},
      {MenuDefineDialogBase::kSameLabelTop, 2, {"r1", "r3", "r2", "r4"}},
      {MenuDefineDialogBase::kSameLabelTop, 1, {"r2", "r1", "r3", "r4"}},
      {MenuDefineDialogBase::kSameLabelBottom, 0, {"r2", "r4", "r1", "r3"}},
      {MenuDefineDialogBase::kSameLabelBottom, 3, {"r1", "r2", "r3", "r4"}},
      {MenuDefineDialogBase::kMoveTop, 3, {"r4", "r1", "r2", "r3"}},
      {MenuDefineDialogBase::kMoveBottom, 0, {"r2", "r3", "r4", "r1"}},
      {MenuDefineDialogBase::kMoveTop, -1, {"r1", "r2", "r3", "r4"}},
      {MenuDefineDialogBase::kSameLabelTop, -1, {"r1", "r2", "r3", "r4"}},
  };
  for (const Case& c : cases) {
    // Equal orders at the start: the rows' place, not the old values, is what OK stores.
    for (auto& define : defines_) define->order = 0;
    std::vector<std::string> shown;
    const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
      auto& list = tableField(dialog);
      chooseFromMenu(list, c.row, c.entry);
      shown = shownNames(list);
      okButton(window)->click();
    });
    TestMenuDialog dialog(defines());
    EXPECT_TRUE(dialog.open()) << c.entry;
    EXPECT_EQ(shown, c.order) << c.entry << " " << c.row;
    EXPECT_EQ(namesByOrder(), c.order) << c.entry << " " << c.row;
    std::vector<int32_t> orders;
    for (const auto& define : defines_) orders.push_back(define->order);
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(orders, (std::vector<int32_t>{0, 1, 2, 3}));
  }
}

TEST_F(MenuDefineDialogTest, CheckBoxesAreTheShownFlagsAndOkWritesEveryEntry) {
  std::vector<int> afterHideAll;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    EXPECT_EQ(list.stateImage(0), Dialog::kStateChecked);
    EXPECT_EQ(list.stateImage(1), Dialog::kStateUnchecked);
    chooseFromMenu(list, -1, MenuDefineDialogBase::kHideAll);
    for (int row = 0; row < 4; ++row) afterHideAll.push_back(list.stateImage(row));
    chooseFromMenu(list, -1, MenuDefineDialogBase::kShowAll);
    // r2 unticked by its box.
    click(list, list.checkBoxRect(1).center());
    okButton(window)->click();
  });
  TestMenuDialog dialog(defines());
  EXPECT_TRUE(dialog.open());
  EXPECT_EQ(afterHideAll, std::vector<int>(4, Dialog::kStateUnchecked));
  std::vector<int32_t> hidden;
  for (const auto& define : defines_) hidden.push_back(define->hide);
  EXPECT_EQ(hidden, (std::vector<int32_t>{0, 1, 0, 0}));
  EXPECT_EQ(namesByOrder(), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
}

TEST_F(MenuDefineDialogTest, AfterHidingAllAndOkEveryEntryIsHidden) {
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    chooseFromMenu(tableField(dialog), -1, MenuDefineDialogBase::kHideAll);
    okButton(window)->click();
  });
  TestMenuDialog dialog(defines());
  EXPECT_TRUE(dialog.open());
  for (const auto& define : defines_) EXPECT_EQ(define->hide, 1) << define->getName();
}

TEST_F(MenuDefineDialogTest, CancelLeavesEveryEntryAsItWas) {
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog&) {
    auto& list = tableField(dialog);
    chooseFromMenu(list, 3, MenuDefineDialogBase::kMoveTop);
    chooseFromMenu(list, -1, MenuDefineDialogBase::kHideAll);
  });
  TestMenuDialog dialog(defines());
  EXPECT_FALSE(dialog.open());
  std::vector<std::string> state;
  for (const auto& define : defines_)
    state.push_back(std::to_string(define->order) + define->label + std::to_string(define->hide));
  EXPECT_EQ(state, (std::vector<std::string>{"5x0", "5y1", "7x0", "90"}));
}

TEST_F(MenuDefineDialogTest, ALabelIsEditedInItsCellAndRefusedWithForbiddenCharacters) {
  Window::ToolTips::hide();
  std::vector<std::string> choices;
  bool openWhileInvalid = false;
  std::string tip;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    click(list, cellCentre(list, 3, 1));
    auto* combo = qobject_cast<QComboBox*>(list.columns[1].editor->hwnd.data());
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->count(); ++i) choices.push_back(combo->itemText(i).toStdString());
    combo->setEditText("a/b");
    okButton(window)->click();
    openWhileInvalid = window.isVisible();
    tip = Window::ToolTips::text().toStdString();
    combo->setEditText("z");
    // Sorting by label closes the cell with its text first.
    emit tableOf(list).horizontalHeader()->sectionClicked(1);
    okButton(window)->click();
  });
  TestMenuDialog dialog(defines());
  EXPECT_TRUE(dialog.open());
  EXPECT_EQ(choices, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(openWhileInvalid);
  EXPECT_EQ(tip.rfind("使用できない文字が含まれています", 0), 0u) << tip;
  EXPECT_EQ(defines_[3]->label, "z");
  // Stored in the order of the labels shown.
  EXPECT_EQ(namesByOrder(), (std::vector<std::string>{"r1", "r3", "r2", "r4"}));
}

// Under a language the labels read as the menus show them, in the table, its cell editor and
// the editor's choices; what is stored stays the untranslated label, also for a label
// chosen by its translation, so that every language groups the menus alike.
TEST_F(MenuDefineDialogTest, LabelsAreShownTranslatedAndStoredAsTheyWere) {
  const TestSupport::ActiveLanguage english("[Effect]\r\nx=Ex\r\n");
  std::vector<std::string> shown;
  std::vector<std::string> choices;
  std::string edited;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    for (int row = 0; row < static_cast<int>(list.items.size()); ++row)
      shown.push_back(shownText(list, row, 1).toStdString());
    click(list, cellCentre(list, 0, 1));
    auto* combo = qobject_cast<QComboBox*>(list.columns[1].editor->hwnd.data());
    ASSERT_NE(combo, nullptr);
    edited = combo->currentText().toStdString();
    for (int i = 0; i < combo->count(); ++i) choices.push_back(combo->itemText(i).toStdString());
    // r1 left as shown; r4 given the translated label from the list.
    emit tableOf(list).horizontalHeader()->sectionClicked(0);
    click(list, cellCentre(list, 3, 1));
    combo = qobject_cast<QComboBox*>(list.columns[1].editor->hwnd.data());
    ASSERT_NE(combo, nullptr);
    combo->setEditText("Ex");
    emit tableOf(list).horizontalHeader()->sectionClicked(0);
    okButton(window)->click();
  });
  TestMenuDialog dialog(defines());
  EXPECT_TRUE(dialog.open());
  EXPECT_EQ(shown, (std::vector<std::string>{"Ex", "y", "Ex", ""}));
  EXPECT_EQ(edited, "Ex");
  EXPECT_EQ(choices, (std::vector<std::string>{"Ex", "y"}));
  std::vector<std::string> labels;
  for (const auto& define : defines_) labels.push_back(define->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"x", "y", "x", "x"}));
}

// An entry whose stored section was refused as damaged leaves it in the store until the
// user presses OK here: then the rows' values replace it. Cancel keeps it.
TEST(MenuDefineDialogs, OkReplacesARefusedSectionAndCancelKeepsIt) {
  System::ServiceHolder<Setting::ParameterIni> store;
  Setting::ParameterIni::instance()->getOrCreateValue("Test.r1", "order").text = "one";
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    {
      TestDefine r1("r1", 5, "x");
      ASSERT_TRUE(r1.storedSectionRefused());
      const Dialog::ScopedDialogDriver driver([ok](Dialog::DialogTemplate&, QDialog& window) {
        if (ok) okButton(window)->click();
      });
      TestMenuDialog dialog({&r1});
      EXPECT_EQ(dialog.open(), ok);
      EXPECT_EQ(r1.storedSectionRefused(), !ok);
    }
    const Setting::ParameterIni& stored = *Setting::ParameterIni::instance();
    EXPECT_EQ(stored.findValue("Test.r1", "order").text, ok ? "0" : "one");
    EXPECT_EQ(stored.findValue("Test.r1", "label").text, ok ? "x" : "");
  }
}

// The registry's lists: every effect and alias for the object-add menu, the movements for
// the trackbar menu.
TEST(MenuDefineDialogs, TheRegistryListsAreShownInMenuOrderAndWrittenOnOk) {
  TestSupport::TestRegistry registry;
  auto* effects = Effect::EffectService::instance();
  std::vector<Effect::EffectMenuDefine*> before = effects->getEffectList(0, 0, 0);
  ASSERT_FALSE(before.empty());
  std::vector<std::string> expected;
  for (const auto* define : before) expected.push_back(define->getDisplayName());

  std::vector<std::string> shown;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    for (int row = 0; row < static_cast<int>(list.items.size()); ++row)
      shown.push_back(shownText(list, row, 0).toStdString());
    chooseFromMenu(list, 0, MenuDefineDialogBase::kMoveBottom);
    okButton(window)->click();
  });
  EXPECT_TRUE(Dialog::EffectMenuDialog().open());
  EXPECT_EQ(shown, expected);
  const std::vector<Effect::EffectMenuDefine*> after = effects->getEffectList(0, 0, 0);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.back(), before.front());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i]->order, static_cast<int32_t>(i));

  std::size_t movements = 0;
  const Dialog::ScopedDialogDriver movementDriver(
      [&](Dialog::DialogTemplate& dialog, QDialog&) { movements = tableField(dialog).items.size(); });
  EXPECT_FALSE(Dialog::MovementMenuDialog().open());
  EXPECT_EQ(movements, effects->getMovementList().size());
  EXPECT_GT(movements, 0u);
}

}  // namespace
