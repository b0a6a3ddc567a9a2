// The one-field questions: what the user types replaces the caller's value on OK, a refused
// value keeps the dialog open, and a cancel leaves the value as it was.
#include "ui/dialogs/input_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui/tool_tips.h"

namespace {

// Types `text` into the dialog's first edit box and presses Enter; `accepted` tells
// whether the dialog closed on it (a refused value keeps it open, and it is then cancelled).
struct TypeAndEnter {
  QString text;
  bool accepted = false;
  void operator()(Dialog::DialogTemplate&, QDialog& window) {
    const auto edits = window.findChildren<QLineEdit*>();
    ASSERT_FALSE(edits.isEmpty());
    edits.front()->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edits.front(), &enter);
    accepted = !window.isVisible();
  }
};

class InputDialogsTest : public ::testing::Test {
 protected:
  void TearDown() override { Window::ToolTips::hide(); }
};

TEST_F(InputDialogsTest, OkReplacesTheValueARefusedValueStaysOpenAndCancelKeepsIt) {
  struct Case {
    const char* name;
    QString typed;
    bool accepted;
  };
  // The string question takes anything, the name question refuses empty and forbidden
  // characters.
  const Case stringCases[] = {{"text", "新しい名前", true}, {"empty", "", true}};
  for (const Case& c : stringCases) {
    SCOPED_TRACE(c.name);
    std::string text = "古い名前";
    TypeAndEnter user{c.typed};
    const Dialog::ScopedDialogDriver driver(std::ref(user));
    EXPECT_EQ(Dialog::InputStringDialog("レイヤー名を変更").open(text), c.accepted);
    EXPECT_EQ(text, c.accepted ? c.typed.toStdString() : "古い名前");
  }
  const Case nameCases[] = {{"name", "palette", true}, {"empty", "", false}, {"slash", "a/b", false}};
  for (const Case& c : nameCases) {
    SCOPED_TRACE(c.name);
    std::string name = "kept";
    TypeAndEnter user{c.typed};
    const Dialog::ScopedDialogDriver driver(std::ref(user));
    EXPECT_EQ(Dialog::InputNameDialog("パレットを作成").open("パレット名", name), c.accepted);
    EXPECT_EQ(user.accepted, c.accepted);
    EXPECT_EQ(name, c.accepted ? c.typed.toStdString() : "kept");
  }
}

TEST_F(InputDialogsTest, NumbersAreCheckedAgainstTheirRange) {
  struct Case {
    const char* name;
    QString typed;
    bool accepted;
    double stored;
  };
  const Case cases[] = {{"inside", "90", true, 90},   {"lowest", "0", true, 0},
                        {"highest", "360", true, 360}, {"above", "361", false, 45},
                        {"letters", "x", false, 45},   {"empty", "", false, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t angle = 45;
    TypeAndEnter user{c.typed};
    {
      const Dialog::ScopedDialogDriver driver(std::ref(user));
      EXPECT_EQ(Dialog::InputIntegerDialog("カラーサークルの基準角度").open("基準角度", angle, 0, 360),
                c.accepted);
    }
    EXPECT_EQ(angle, static_cast<int32_t>(c.stored));

    double value = 45;
    TypeAndEnter numberUser{c.typed};
    const Dialog::ScopedDialogDriver driver(std::ref(numberUser));
    EXPECT_EQ(Dialog::InputNumberDialog("設定").open("設定値", value, 0, 360), c.accepted);
    EXPECT_DOUBLE_EQ(value, c.stored);
  }
}

TEST_F(InputDialogsTest, TheNameAndLabelDialogOffersTheProvidersChoices) {
  std::string name = "preset";
  std::string group = "";
  QStringList offered;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate&, QDialog& window) {
    auto* combo = window.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    combo->setEditText("group b");
    // Two fields: the dialog has its own OK button.
    for (QPushButton* button : window.findChildren<QPushButton*>())
      if (button->text() == "OK") button->click();
  });
  EXPECT_TRUE(Dialog::InputNameLabelDialog("プリセット名を設定")
                  .open("名前", name, "グループ", group,
                        [](std::vector<std::string>& list) { list = {"group a", "group b"}; }));
  EXPECT_EQ(offered, QStringList({"group a", "group b"}));
  EXPECT_EQ(name, "preset");
  EXPECT_EQ(group, "group b");
}

}  // namespace
