// The dialogs built from a template, run modally with a driver in place of the user: their
// layout, where they open, how they confirm and cancel, and how each field kind refuses
// what it cannot take.
#include "ui/dialogs/dialog_template.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "system/exception.h"
#include "system/ui_bridge.h"
#include "ui/dialogs/list_view_dialog.h"
#include "ui/tool_tips.h"

namespace {

using Dialog::DialogTemplate;

// Returns the first button with exactly this text, or null. The tests use the null to show that a
// dialog has no OK button, so a caller that clicks must know the button exists.
QPushButton* findButton(QDialog& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// `sendEvent` delivers at once, so the effect of the key can be checked on the next line. The
// event carries no text and therefore types nothing; it is meant for Enter and Escape.
void pressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// Gives null when the field's control is not a line edit. It is for use inside a driver, while the
// field has its control.
QLineEdit* edit(const Dialog::DialogItem* item) { return qobject_cast<QLineEdit*>(item->hwnd.data()); }

// Stands in for the application so that a test can count how often a dialog asks for playback to
// stop. The other calls do nothing.
class CountingBridge : public System::UiBridge {
 public:
  System::DesktopMetrics desktopMetrics() override { return {}; }
  void showErrorBox(const std::string&, const std::string&) override {}
  void stopPlayer() override { ++stops; }
  int stops = 0;
};

class DialogTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bridge and the tooltip are global. Both are set up before each test and cleared after
    // it, so that no pointer to `bridge_` outlives the fixture and no tooltip leaks into the next
    // test.
    System::setUiBridge(&bridge_);
    Window::ToolTips::hide();
  }
  void TearDown() override {
    System::setUiBridge(nullptr);
    Window::ToolTips::hide();
  }
  CountingBridge bridge_;
};

// With nobody to answer, a modal dialog would block the run. It returns false instead, leaves the
// field's text alone, and has still stopped playback exactly once.
TEST_F(DialogTemplateTest, OffscreenWithoutADriverTheDialogIsCancelledAfterStoppingPlayback) {
  DialogTemplate dialog("Name");
  auto* name = dialog.addNameInput("kept", true);
  EXPECT_FALSE(dialog.create(0));
  EXPECT_EQ(name->text, "kept");
  EXPECT_EQ(bridge_.stops, 1);
}

// Which form the dialog takes: its own "OK" button (Enter does nothing, centred) or none
// (Enter confirms, at the pointer).
TEST_F(DialogTemplateTest, TheFieldsAndTheButtonModeChooseTheOkButtonForm) {
  struct Case {
    const char* name;
    int fields;
    int buttonMode;
    int presetHeight;
    bool okButton;
  };
  // In mode 0 the fields decide: more than one, or one with a height of its own, brings the
  // button. Mode 1 forces the button for a single field, and mode 2 leaves it out even for three.
  const Case cases[] = {
      {"one field", 1, 0, 0, false},
      {"two fields", 2, 0, 0, true},
      {"one field, mode 1", 1, 1, 0, true},
      {"three fields, mode 2", 3, 2, 0, false},
      {"one field of its own height", 1, 0, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogTemplate dialog("Form");
    std::vector<Dialog::DialogItemInteger*> fields;
    for (int i = 0; i < c.fields; ++i) fields.push_back(dialog.addInteger("n", 1, 0, 9));
    // Must be set before `create`, which chooses the form. Zero means the field has no height of
    // its own.
    fields.front()->height = c.presetHeight;
    dialog.buttonMode = c.buttonMode;
    bool stayedOpenAfterEnter = false;
    bool hadOk = false;
    const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
      hadOk = findButton(window, "OK") != nullptr;
      // The same input goes through both forms. Without the button Enter already confirms and
      // takes the 5; with it Enter does nothing and the click below takes it, so every case ends
      // with 5.
      edit(fields.front())->setText("5");
      pressKey(fields.front()->hwnd, Qt::Key_Return);
      stayedOpenAfterEnter = window.isVisible();
      if (QPushButton* ok = findButton(window, "OK")) ok->click();
    });
    EXPECT_TRUE(dialog.create(0));
    EXPECT_EQ(dialog.okButton, c.okButton);
    EXPECT_EQ(hadOk, c.okButton);
    EXPECT_EQ(stayedOpenAfterEnter, c.okButton);
    EXPECT_EQ(fields.front()->value, 5);
  }
}

TEST_F(DialogTemplateTest, WithOkTheDialogIsCentredOnTheParentWithoutItOpensAtThePointer) {
  QWidget parent;
  parent.setGeometry(100, 100, 600, 400);
  parent.show();

  DialogTemplate centred("Centred");
  centred.addInteger("a", 1, 0, 9);
  centred.addInteger("b", 1, 0, 9);
  QRect centredAt;
  {
    // The block ends this driver before the next dialog gets its own.
    const Dialog::ScopedDialogDriver driver(
        [&](DialogTemplate&, QDialog& window) { centredAt = window.frameGeometry(); });
    centred.create(0, &parent);
  }
  // One pixel of tolerance, because halving an odd size difference rounds.
  EXPECT_NEAR(centredAt.center().x(), parent.frameGeometry().center().x(), 1);
  EXPECT_NEAR(centredAt.center().y(), parent.frameGeometry().center().y(), 1);

  QPoint cursorAt;
  QPoint clampedAt;
  DialogTemplate atPointer("Pointer");
  atPointer.addInteger("a", 1, 0, 9);
  const Dialog::ScopedDialogDriver driver(
      [&](DialogTemplate&, QDialog& window) { cursorAt = window.pos(); });
  QCursor::setPos(150, 160);
  // Some platforms ignore `setPos`. The rest of the test depends on the pointer, so it is skipped
  // there; the centring above has been checked by then.
  if (QCursor::pos() != QPoint(150, 160)) GTEST_SKIP() << "the platform keeps no pointer";
  atPointer.create(0, &parent);
  EXPECT_EQ(cursorAt, QPoint(150, 160));

  // Near the parent's bottom right the dialog is pulled back inside it.
  const Dialog::ScopedDialogDriver clamped(
      [&](DialogTemplate&, QDialog& window) { clampedAt = window.frameGeometry().bottomRight(); });
  // The parent's area is 600 by 400 from (100, 100) and so ends at (699, 499). A dialog opened at
  // (690, 490) would stick out on both sides, and its corner has to land on the parent's corner
  // instead.
  QCursor::setPos(690, 490);
  ASSERT_EQ(QCursor::pos(), QPoint(690, 490));
  DialogTemplate nearTheEdge("Pointer");
  nearTheEdge.addInteger("a", 1, 0, 9);
  nearTheEdge.create(0, &parent);
  EXPECT_EQ(clampedAt, parent.frameGeometry().bottomRight());
}

// A list taller than the screen (the plug-in list is 700 pixels on a screen of 720) gives up
// what the dialog lacks, so that the whole dialog, its title and its OK button are on the
// screen; a dialog that fits keeps its list whole. A pointer near the screen's corner does
// not push a dialog off it either.
TEST_F(DialogTemplateTest, ADialogOpensWhollyOnTheScreenItsListGivingUpWhatItLacks) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  // The available geometry leaves out areas such as a task bar, so a dialog inside it is not
  // covered by one.
  const QRect room = screen->availableGeometry();
  QWidget parent;
  parent.setGeometry(room);
  parent.show();

  struct Case {
    int listHeight;
    bool shortened;
  };
  // The first list is 200 pixels taller than the screen and has to shrink. The second takes half
  // of it, which leaves enough for title and button, and has to keep its height.
  for (const Case c : {Case{room.height() + 200, true}, Case{room.height() / 2, false}}) {
    SCOPED_TRACE(c.listHeight);
    Dialog::ListViewDialog list("List");
    list.columns.push_back({"name", 200});
    list.rows = {{"a"}, {"b"}};
    list.size = c.listHeight;
    QRect at;
    QRect okAt;
    int shownListHeight = 0;
    {
      const Dialog::ScopedDialogDriver driver([&](DialogTemplate& dialog, QDialog& window) {
        at = window.frameGeometry();
        // If there is no OK button `okAt` stays empty, and the ASSERT below reports that instead
        // of comparing a meaningless rectangle.
        if (QPushButton* ok = findButton(window, "OK"))
          okAt = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        // The dialog writes the reduced height back to the field, so the template tells how tall
        // the list really became.
        shownListHeight = dialog.items.front()->height;
      });
      list.open(&parent);
    }
    EXPECT_TRUE(room.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x"
                                   << at.height();
    ASSERT_FALSE(okAt.isEmpty());
    EXPECT_TRUE(room.contains(okAt));
    EXPECT_EQ(shownListHeight < c.listHeight, c.shortened);
  }

  // The pointer goes back where it was: other tests place things at it.
  struct PointerBack {
    QPoint at = QCursor::pos();
    // A destructor also runs when GTEST_SKIP returns early below, so the pointer is restored on
    // that path too.
    ~PointerBack() { QCursor::setPos(at); }
  } pointerBack;
  QCursor::setPos(room.right() - 5, room.bottom() - 5);
  if (QCursor::pos() != QPoint(room.right() - 5, room.bottom() - 5))
    GTEST_SKIP() << "the platform keeps no pointer";
  QWidget wide;
  // This parent reaches 400 pixels past the screen on both sides. Keeping the dialog inside the
  // parent would not be enough with the pointer 5 pixels from the screen's corner; the screen has
  // to limit it as well.
  wide.setGeometry(room.x(), room.y(), room.width() + 400, room.height() + 400);
  DialogTemplate atPointer("Pointer");
  atPointer.addInteger("a", 1, 0, 9);
  QRect pointerAt;
  const Dialog::ScopedDialogDriver driver(
      [&](DialogTemplate&, QDialog& window) { pointerAt = window.frameGeometry(); });
  atPointer.create(0, &wide);
  EXPECT_TRUE(room.contains(pointerAt));
}

TEST_F(DialogTemplateTest, TheClientSizeFollowsTheLabelsTheMinimumAndTheRows) {
  // An empty driver is enough: each dialog is laid out, shown and then cancelled, and its size can
  // still be read from the template afterwards.
  const Dialog::ScopedDialogDriver driver([](DialogTemplate&, QDialog&) {});
  DialogTemplate plain("Plain");
  plain.addStatic("text only");
  plain.create(100);
  // The argument of `create` is a minimum width. 100 is below the 324 the fields need and has no
  // effect, while 500 below widens the dialog.
  EXPECT_EQ(plain.width, 324);
  const int row = plain.items.front()->height;
  ASSERT_GT(row, 0);
  // A margin of 18 and then each row followed by a gap of 6. With a row height of 20, for example,
  // one row gives 18 + 20 + 6 = 44.
  EXPECT_EQ(plain.height, 18 + row + 6);
  EXPECT_FALSE(plain.okButton);

  DialogTemplate wide("Wide");
  wide.addStatic("text only");
  wide.create(500);
  EXPECT_EQ(wide.width, 500);

  DialogTemplate labelled("Labelled");
  labelled.addInteger("A rather long label", 0, 0, 9);
  labelled.addInteger("x", 0, 0, 9);
  labelled.create(0);
  // The label column is as wide as the longest label in the application's font, plus a gap of 8,
  // in front of the 324 for the fields. Text measuring may round, hence the tolerance of 2.
  const int labelWidth =
      QFontMetrics(QApplication::font()).horizontalAdvance("A rather long label");
  EXPECT_NEAR(labelled.width, labelWidth + 8 + 324, 2);
  // Two rows and the button row.
  EXPECT_EQ(labelled.height, 18 + 2 * (row + 6) + 12 + row);
}

TEST_F(DialogTemplateTest, ALongCaptionIsCutTo63Units) {
  const std::string title(70, 'c');
  // 70 characters are cut to 63 and a shorter caption passes unchanged. The real window title is
  // checked as well, so the cut is known to be applied when the dialog opens.
  EXPECT_EQ(Dialog::dialogCaption(title).size(), 63);
  EXPECT_EQ(Dialog::dialogCaption("short"), "short");
  QString shown;
  DialogTemplate dialog(title);
  dialog.addStatic("x");
  const Dialog::ScopedDialogDriver driver(
      [&](DialogTemplate&, QDialog& window) { shown = window.windowTitle(); });
  dialog.create(0);
  EXPECT_EQ(shown, QString(63, 'c'));
}

TEST_F(DialogTemplateTest, AnEmptyRequiredNameKeepsTheDialogOpenAnOptionalOneGivesEmptyText) {
  DialogTemplate dialog("Names");
  auto* required = dialog.addNameInput("old", true);
  auto* optional = dialog.addItem(std::make_unique<Dialog::DialogItemText>("opt", "x", false));
  bool openAfterFirstTry = false;
  QString tip;
  QPoint tipAt;
  QPoint expectedTipAt;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    // Both fields are emptied, but only the required one may refuse. The first OK keeps the dialog
    // open; the second, after a new name, closes it and takes the empty optional text in place of
    // "x".
    edit(required)->clear();
    edit(optional)->clear();
    findButton(window, "OK")->click();
    openAfterFirstTry = window.isVisible();
    tip = Window::ToolTips::text();
    tipAt = Window::ToolTips::position();
    // The tooltip belongs one pixel below the field's lower left corner. The point is computed
    // here because mapping to the screen needs the control, which is there while the dialog runs.
    expectedTipAt = required->hwnd->mapToGlobal(QPoint(0, required->hwnd->height() + 1));
    EXPECT_EQ(Window::ToolTips::timeout(), 3000);
    edit(required)->setText("new");
    findButton(window, "OK")->click();
  });
  EXPECT_TRUE(dialog.create(0));
  EXPECT_TRUE(openAfterFirstTry);
  EXPECT_EQ(tip, "必須項目です");
  EXPECT_EQ(tipAt, expectedTipAt);
  EXPECT_EQ(required->text, "new");
  EXPECT_EQ(optional->text, "");
}

TEST_F(DialogTemplateTest, AnIntegerFieldTakesLeadingDigitsAndRefusesWhatIsNoNumberInRange) {
  struct Case {
    const char* text;
    bool accepted;
    int value;
  };
  // Two kinds of refusal differ in what stays behind. Text with no usable number, or one too large
  // for an int such as 99999999999, leaves the old 7. A number merely out of range is stored first
  // and refused then, so 361 and -1 remain in `value`; use it only when `create` returned true.
  const Case cases[] = {
      {"12abc", true, 12},         {"  360", true, 360},          {"0", true, 0},
      {"abc", false, 7},           {"", false, 7},                {"99999999999", false, 7},
      {"361", false, 361},         {"-1", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case checks whether a tooltip is shown, so one left by the case before has to go.
    Window::ToolTips::hide();
    DialogTemplate dialog("Angle");
    auto* angle = dialog.addInteger("angle", 7, 0, 360);
    bool firstTry = false;
    const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
      edit(angle)->setText(c.text);
      // A single field gives a dialog without an OK button, so Enter confirms. When the value is
      // refused the window is still visible here, and the dialog is cancelled after the driver
      // returns.
      pressKey(angle->hwnd, Qt::Key_Enter);
      firstTry = !window.isVisible();
    });
    EXPECT_EQ(dialog.create(0), c.accepted);
    EXPECT_EQ(firstTry, c.accepted);
    EXPECT_EQ(angle->value, c.value);
    EXPECT_EQ(Window::ToolTips::isShown(), !c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(Window::ToolTips::text(), "値が不正です (0 - 360)");
    }
  }
}

TEST_F(DialogTemplateTest, ANumberFieldShowsItsValueShortAndChecksItsRange) {
  struct Case {
    const char* text;
    bool accepted;
    double value;
  };
  // Spaces around the number are ignored and the upper limit itself is allowed. As with integers,
  // 1.5 is stored although it is refused, while "x" leaves the initial 0.5.
  const Case cases[] = {{" 0.25 ", true, 0.25}, {"1", true, 1.0}, {"1.5", false, 1.5},
                        {"x", false, 0.5},      {"nan", false, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DialogTemplate dialog("Number");
    auto* number = dialog.addNumber("n", 0.5f, 0.0, 1.0);
    QString shownFirst;
    const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
      shownFirst = edit(number)->text();
      edit(number)->setText(c.text);
      pressKey(number->hwnd, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.create(0), c.accepted);
    EXPECT_EQ(shownFirst, "0.5");
    // A NaN equals nothing, itself included, so the comparison is left out if the field holds one
    // after the input "nan". That the input is refused has been checked above either way.
    if (!std::isnan(number->value)) {
      EXPECT_DOUBLE_EQ(number->value, c.value);
    }
    if (!c.accepted) {
      EXPECT_EQ(Window::ToolTips::text(), "値が不正です (0 - 1)");
    }
  }
}

TEST_F(DialogTemplateTest, ANameWithAForbiddenCharacterIsRefused) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // Spaces and letters beyond ASCII are fine in a name; the dot, slash, equals sign and apostrophe
  // are among the characters the tooltip lists as forbidden.
  const Case cases[] = {{"scene 2", true}, {"scene.2", false}, {"a/b", false},
                        {"a=b", false},    {"日本語", true},   {"it's", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Window::ToolTips::hide();
    DialogTemplate dialog("Rename");
    auto* name = dialog.addNameText("名前", "old");
    const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog&) {
      edit(name)->setText(QString::fromUtf8(c.text));
      pressKey(name->hwnd, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.create(0), c.accepted);
    // This holds for refused names too: after "scene.2" the field contains that text, not "old",
    // even though the dialog was cancelled. The result of `create` has to be checked before the
    // text is used.
    EXPECT_EQ(name->text == c.text, true) << "the text is taken before the name is checked";
    if (!c.accepted) {
      EXPECT_EQ(Window::ToolTips::text(),
                QString::fromUtf8("使用できない文字が含まれています   \\ / :*? \"'<>|%=,."));
    }
  }
}

TEST_F(DialogTemplateTest, AListBoxKeepsItsSelectionWhenNothingIsChosen) {
  DialogTemplate dialog("List");
  auto* list = dialog.addListBox("kind", 1);
  list->addItem("a");
  list->addItem("b");
  list->addItem("c");
  list->selectItem("c");
  EXPECT_EQ(list->selected, 2);
  // Entries are matched with case, so "C" finds nothing, and an unknown text leaves the selection
  // at 2 instead of clearing it.
  list->selectItem("C");
  EXPECT_EQ(list->selected, 2);
  // -2 is neither an entry nor the -1 Qt uses for no selection, so a driver that did not run is
  // noticed.
  int shownIndex = -2;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    auto* combo = qobject_cast<QComboBox*>(list->hwnd.data());
    shownIndex = combo->currentIndex();
    // Empties the box as if nothing were chosen. Confirming then must not store -1 but keep the 2
    // from before.
    combo->setCurrentIndex(-1);
    pressKey(&window, Qt::Key_Return);
  });
  EXPECT_TRUE(dialog.create(0));
  EXPECT_EQ(shownIndex, 2);
  EXPECT_EQ(list->selected, 2);
}

TEST_F(DialogTemplateTest, AComboBoxShowsItsTextOverItsChoicesAndRefillsThemOnUpdate) {
  DialogTemplate dialog("Combo");
  auto* combo = dialog.addItem(std::make_unique<Dialog::DialogItemNameComboBox>("名前", "mine"));
  combo->choices = {"first", "second"};
  QString shownText;
  QStringList refilled;
  bool refusedName = false;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    auto* box = qobject_cast<QComboBox*>(combo->hwnd.data());
    shownText = box->currentText();
    // The provider is set only while the dialog is open, so the two fixed choices are what the box
    // starts with. `update` then calls it, replaces the entries and shows the field's current
    // `text`.
    combo->choiceProvider = [](std::vector<std::string>& choices) { choices = {"x", "y", "z"}; };
    combo->text = "y";
    combo->update();
    for (int i = 0; i < box->count(); ++i) refilled << box->itemText(i);
    EXPECT_EQ(box->currentText(), "y");
    // The box is editable and its text is checked like any other name: the colon is refused and
    // the dialog stays open. The empty text after it is accepted.
    box->setEditText("a:b");
    pressKey(box, Qt::Key_Return);
    refusedName = window.isVisible();
    box->setEditText("");
    pressKey(box, Qt::Key_Return);
  });
  EXPECT_TRUE(dialog.create(0));
  EXPECT_EQ(shownText, "mine");
  EXPECT_EQ(refilled, (QStringList{"x", "y", "z"}));
  EXPECT_TRUE(refusedName);
  EXPECT_EQ(combo->text, "") << "a name combo box is optional";
}

class RecordingTemplate : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  // Copies each message and answers false to all of them. That false is also what `sendNotify`
  // gives back to its caller in the test below.
  bool procMessage(QDialog&, const Dialog::DialogMessage& message) override {
    messages.push_back(message);
    return false;
  }
  std::vector<Dialog::DialogMessage> messages;
};

TEST_F(DialogTemplateTest, ExtraButtonsRunTheirActionAndOtherMessagesReachTheDialog) {
  RecordingTemplate dialog("Buttons");
  auto* count = dialog.addInteger("n", 1, 0, 9);
  int pressed = 0;
  dialog.addButton("Apply", [&] { ++pressed; });
  // The first extra button gets the id 10000. The check on the recorded messages below relies on
  // it to show that its command is kept from `procMessage`.
  EXPECT_EQ(dialog.buttons.front().id, 10000);
  Dialog::NotifyHeader stray;
  bool notifyResult = true;
  QWidget* countControl = nullptr;
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog& window) {
    // The address is kept for comparison with the recorded messages after the dialog has closed;
    // it is not dereferenced there.
    countControl = count->hwnd;
    // No "OK" with one field, but the button row is there.
    EXPECT_EQ(findButton(window, "OK"), nullptr);
    findButton(window, "Apply")->click();
    edit(count)->setText("3");
    // A notification from a widget that is no field of the dialog has no field to handle it, so it
    // has to reach the dialog's own `procMessage`.
    QWidget other(&window);
    stray.from = &other;
    stray.code = -12;
    notifyResult = Dialog::sendNotify(stray);
    // Escape cancels: the 3 typed above is dropped and the field keeps its 1. The cancel reaches
    // the dialog as a command as well, which is the last of the three messages looked for.
    pressKey(&window, Qt::Key_Escape);
  });
  EXPECT_FALSE(dialog.create(0));
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(count->value, 1) << "a cancelled dialog takes nothing";
  EXPECT_FALSE(notifyResult);
  bool sawChange = false;
  bool sawNotify = false;
  bool sawCancel = false;
  // The messages are searched rather than compared as a list, because the dialog may receive
  // others in between.
  for (const Dialog::DialogMessage& m : dialog.messages) {
    EXPECT_NE(m.id, 10000) << "the button's command is the framework's";
    sawChange |= m.message == Dialog::kCommandMessage && m.code == Dialog::kEditChange &&
                 m.control == countControl;
    sawNotify |= m.message == Dialog::kNotifyMessage && m.notify == &stray;
    sawCancel |= m.message == Dialog::kCommandMessage && m.id == Dialog::kIdCancel;
  }
  EXPECT_TRUE(sawChange);
  EXPECT_TRUE(sawNotify);
  EXPECT_TRUE(sawCancel);
}

TEST_F(DialogTemplateTest, AMessageHookSeesTheControlsEventsFirst) {
  DialogTemplate dialog("Hook");
  auto* text = dialog.addNameInput("abc", false);
  int keysSeen = 0;
  // The hook runs before the control sees an event. True swallows the event, false passes it on;
  // events other than key presses are passed on uncounted.
  text->messageHook = [&](QWidget*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    ++keysSeen;
    return static_cast<QKeyEvent*>(event)->key() == Qt::Key_X;  // swallows X
  };
  const Dialog::ScopedDialogDriver driver([&](DialogTemplate&, QDialog&) {
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(text->hwnd, &x);
    QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
    QApplication::sendEvent(text->hwnd, &y);
    pressKey(text->hwnd, Qt::Key_Return);
  });
  EXPECT_TRUE(dialog.create(0));
  // X, Y and Enter are all seen by the hook. Only X is swallowed, so "abc" becomes "abcy" and
  // Enter still confirms the dialog.
  EXPECT_EQ(keysSeen, 3);
  EXPECT_EQ(text->text, "abcy");
}

TEST(DialogItem, TheBaseFieldHasNoControlOfItsOwn) {
  struct Bare : Dialog::DialogItem {};
  Bare item;
  // The three calls run through one try block, so each has to throw on its own with the same
  // message; with a single block around all of them the first exception would hide the other two.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { item.create(nullptr, 0, 0, 0, 0); }, [&] { (void)item.submit(); },
           [&] { item.update(); }}) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const System::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("not implement."), std::string::npos);
    }
  }
  Dialog::NotifyHeader header;
  // Unlike the three calls above, a notification is no error for a field that does not handle it:
  // the base answers false.
  EXPECT_FALSE(item.procNotify(header));
  // An unknown control class is reported as an exception, not as a null control.
  EXPECT_THROW(Dialog::DialogItem::createControl(nullptr, "NoSuchClass", 0, "", 0, 0, 0, 1, 1),
               System::Exception);
}

}  // namespace
