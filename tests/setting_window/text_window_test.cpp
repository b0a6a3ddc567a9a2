// The text window: it follows the focused text object, writes every change of its edit into
// the object's text item as one undo step, inserts the inline tags from its menu, and
// offers the preset colours and the fonts for the tag parameter under the caret.
#include <gtest/gtest.h>

#include <QInputMethodEvent>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "effect/effect_item_text.h"
#include "gpu/draw2d/direct2d_service.h"
#include "setting_window/text/effect_text_setting_component.h"
#include "setting_window/text/effect_text_tags.h"
#include "system/service_holder.h"
#include "system/text.h"
#include "tests/setting_window/window_test_support.h"
#include "tests/ui/popup_answer_support.h"
#include "ui/keyboard_shortcut.h"
#include "ui/menu_popup.h"

namespace {

// An input effect under the text effect's name, with a text item that asks for change
// notices.
class TextStandIn : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "テキスト";
  TextStandIn() : EffectBase(kName, Effect::EffectType::Input, 1, 1) { text.notify = true; }
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<TextStandIn>(); }
  // Counts every call before looking at its kind, so an exact count such as the 7 in the typing
  // test holds only if no event of another kind arrives.
  bool editEvent(Effect::EffectEventParam& event) override {
    ++notices;
    return event.kind == Effect::EffectEventParam::ItemChanged;
  }

  Effect::EffectItemInteger size{items, "サイズ", 34, 1, 1000};
  Effect::EffectItemText text{items, "テキスト", ""};
  int notices = 0;
};

class TextWindowTest : public WindowTest::SettingWindowFixture {
 protected:
  TextWindowTest() {
    // Sets up the font service before the window is built, and only when none is registered yet,
    // so a service that already exists is reused.
    if (!Media::Direct2DService::instance()) fonts.emplace();
    textWindow.emplace();
    Window::WindowService::instance()->resize(1000, 800);
  }
  ~TextWindowTest() override {
    // The reader installed by holdControl() captures this fixture, so it has to go before the
    // fixture's members do.
    mice().setModifierReader(nullptr);
    textWindow.reset();
  }

  // Builds the effect chain with the text effect first and an output after it. textOf() relies on
  // that order.
  std::shared_ptr<Edit::Object> textObject(int layer, const std::string& text) {
    auto object = TestSupport::place(layer, 0, 99);
    auto effect = std::make_shared<TextStandIn>();
    effect->text.value = text;
    object->effects.push_back(effect);
    object->effects.push_back(std::make_shared<TestSupport::TestOutput>());
    return object;
  }
  // The cast is unchecked: the object must come from textObject() and still have its text effect
  // at the front. Once that effect is erased, this must not be called.
  static TextStandIn& textOf(const std::shared_ptr<Edit::Object>& object) {
    return static_cast<TextStandIn&>(*object->effects.front());
  }
  Component::EffectTextSettingComponent& tw() { return *textWindow; }
  Component::EffectTextSettingControl& edit() { return textWindow->edit; }
  void show() {
    tw().setVisible(true);
    Window::WindowService::instance()->updateLayout();
  }
  // Clicks into the edit so that it takes the keys.
  void clickEdit() {
    const Window::Rect& r = edit().visibleRect;
    ASSERT_GT(r.width, 0) << tw().rect.x << "," << tw().rect.y << " " << tw().rect.width << "x"
                          << tw().rect.height;
    // Clicks just inside the top left corner. Tests call show() first, because the position comes
    // from the visible rectangle that the layout yields. A failed assertion leaves only this
    // helper, not the calling test.
    click(r.x + 10, r.y + 10);
    ASSERT_TRUE(edit().focused);
  }
  // Writes the edit's state directly, without key or mouse events. Caret and selection are set
  // independently, so a test can select 1 to 2 with the caret at 0; the default range 0 to 0 is an
  // empty selection.
  void setCaret(int32_t caret, int32_t selectFrom = 0, int32_t selectTo = 0) {
    edit().caret = edit().anchor = caret;
    edit().selectStart = selectFrom;
    edit().selectEnd = selectTo;
  }
  void holdControl(bool shift = false) {
    modifiers = shift ? (Qt::ControlModifier | Qt::ShiftModifier) : Qt::ControlModifier;
    // The reader looks at the member on each call, so a test releases the keys by assigning
    // Qt::NoModifier, without installing another reader.
    mice().setModifierReader([this] { return modifiers; });
  }
  void ctrlSpace() {
    holdControl();
    // The key carries a space as its text, as a real press would, so an edit that did not treat it
    // as a command would show a typed space.
    key(Qt::Key_Space, " ");
    modifiers = Qt::NoModifier;
  }
  // Offsets count UTF-16 units and the end is exclusive; selectStart must not lie beyond
  // selectEnd.
  std::string selected() {
    return System::utf16ToUtf8(edit().text.substr(
        edit().selectStart, edit().selectEnd - edit().selectStart));
  }

  // Declared before textWindow, so that members destroyed in reverse order also let the window go
  // before the fonts.
  std::optional<System::ServiceHolder<Media::Direct2DService>> fonts;
  std::optional<Component::EffectTextSettingComponent> textWindow;
  Qt::KeyboardModifiers modifiers;
};

TEST_F(TextWindowTest, TheShownWindowFollowsTheFocusToTextObjectsOnly) {
  auto first = textObject(1, "one");
  auto second = textObject(2, "two");
  auto other = objectWith<TestSupport::TestFilter>();
  focus(first);
  EXPECT_FALSE(edit().isAttached()) << "a hidden window stays detached";
  EXPECT_TRUE(tw().isHidden()) << "and hidden while the option is off";

  // No second focus() call follows, so the load checked next comes from showing the window alone.
  show();
  EXPECT_EQ(edit().targetItem(), &textOf(first).text) << "showing loads the focus object";
  EXPECT_EQ(edit().text, u"one");
  EXPECT_TRUE(edit().enabled);
  focus(second);
  EXPECT_EQ(edit().text, u"two");
  focus(other);
  EXPECT_FALSE(edit().isAttached()) << "an object that is not a text object detaches";
  EXPECT_TRUE(edit().text.empty());
  EXPECT_FALSE(edit().enabled);
  focus(first);
  ASSERT_TRUE(edit().isAttached());
  const Window::Rect& button = tw().header.closeButton.visibleRect;
  // Guards the click below: with an empty rectangle it would miss the button, and the checks after
  // it would mislead.
  ASSERT_GT(button.width, 0);
  click(button.x + button.width / 2, button.y + button.height / 2);
  EXPECT_TRUE(tw().isHidden()) << "the header's close button hides the window";
  EXPECT_FALSE(edit().isAttached()) << "hiding detaches";
}

TEST_F(TextWindowTest, TheOptionShowsTheHiddenWindowForAFocusedTextObject) {
  auto text = textObject(1, "abc");
  auto other = objectWith<TestSupport::TestFilter>();
  tw().showWindowFocusTextObject = 1;
  // The option is already on here, so staying hidden shows that the kind of object decides, not
  // the option alone.
  focus(other);
  EXPECT_TRUE(tw().isHidden()) << "not for another object";
  focus(text);
  EXPECT_FALSE(tw().isHidden());
  EXPECT_GT(tw().rect.width, 0) << "docked into its area";
  EXPECT_EQ(edit().text, u"abc");

  Window::PopupMenu menu;
  tw().createPopupMenu(menu);
  // Brings the check marks up to date before isChecked() is read below.
  menu.updateMenuState();
  const QAction* options = PopupTest::itemNamed(menu.menu(), "オプション");
  ASSERT_NE(options, nullptr);
  QAction* toggle = PopupTest::itemNamed(options->menu(),
                                         "テキストオブジェクトのフォーカス時にウィンドウを表示");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isChecked());
  // Runs the entry through the command id stored in the action's data. The option was set to 1
  // above, so one run must turn it back to 0.
  EXPECT_TRUE(menu.runCommand(toggle->data().toInt()));
  EXPECT_EQ(tw().showWindowFocusTextObject, 0);
}

TEST_F(TextWindowTest, TypedTextWithTagsReachesTheItemOneUndoStepPerEdit) {
  auto object = textObject(0, "");
  focus(object);
  show();
  clickEdit();
  // Taken after the click into the edit, so that only typing can raise the count.
  const size_t before = undoSteps();
  // Seven characters: five for the tag and two for the letters, hence the 7 steps and 7 notices
  // expected below.
  type("<s20>ab");
  EXPECT_EQ(textOf(object).text.value, "<s20>ab");
  EXPECT_EQ(undoSteps(), before + 7) << "one step per typed character";
  EXPECT_EQ(textOf(object).notices, 7) << "the effect hears of each change";

  // A variation selector is never typed.
  key(Qt::Key_unknown, QString(QChar(0xFE0F)));
  EXPECT_EQ(textOf(object).text.value, "<s20>ab");

  // The undo keys undo the text edits of the item; the edit shows the text again.
  std::optional<System::ServiceHolder<Window::Shortcut>> shortcuts;
  if (!Window::Shortcut::instance()) shortcuts.emplace();
  // The Z key presses below reach the undo service through these two callbacks, so both are
  // registered before the keys are sent.
  Window::Shortcut::instance()->registerShortcut("編集:元に戻す", 16474,
                                                 [this] { services.undo().undo(); });
  Window::Shortcut::instance()->registerShortcut("編集:やり直す", 24666,
                                                 [this] { services.undo().redo(); });
  holdControl();
  key(Qt::Key_Z);
  // One undo takes back one typed character, here the "b", and leaves the tag whole.
  EXPECT_EQ(textOf(object).text.value, "<s20>a");
  EXPECT_EQ(edit().text, u"<s20>a") << "the window reloads what undo restored";
  holdControl(true);
  key(Qt::Key_Z);
  EXPECT_EQ(textOf(object).text.value, "<s20>ab");
  modifiers = Qt::NoModifier;
}

TEST_F(TextWindowTest, AComposedTextShowsBeforeItsCommitWhichReachesTheObject) {
  auto object = textObject(0, "ab");
  focus(object);
  show();
  clickEdit();
  setCaret(2);
  const size_t before = undoSteps();
  // What the input method sends while the user composes, then its commit.
  const auto compose = [](const QString& preedit, const QString& commit) {
    // An event without a commit string only replaces the composition, while the last call sends an
    // empty preedit together with the commit, which ends it.
    QInputMethodEvent event(preedit, {});
    if (!commit.isEmpty()) event.setCommitString(commit);
    QApplication::sendEvent(Window::WindowService::instance()->clientArea(), &event);
  };
  compose(QStringLiteral("にほ"), {});
  compose(QStringLiteral("にほん"), {});
  // The second preedit replaces the first instead of being appended to it.
  EXPECT_EQ(edit().composition(), u"にほん");
  EXPECT_EQ(edit().shownLayout().utf8(), "abにほん")
      << "the window shows the composition at the caret";
  EXPECT_EQ(textOf(object).text.value, "ab") << "nothing reaches the object while composing";
  EXPECT_EQ(undoSteps(), before);

  compose({}, QStringLiteral("日本"));
  EXPECT_TRUE(edit().composition().empty());
  EXPECT_EQ(edit().text, u"ab日本");
  EXPECT_EQ(textOf(object).text.value, "ab日本");
  // Two characters arrive in one commit and make one step, unlike typed keys, so the single undo
  // below removes both.
  EXPECT_EQ(undoSteps(), before + 1) << "the commit is one edit";
  services.undo().undo();
  EXPECT_EQ(textOf(object).text.value, "ab");
}

TEST_F(TextWindowTest, AChangeMadeElsewhereIsShownAndARemovedObjectDetaches) {
  auto object = textObject(0, "abc");
  focus(object);
  show();
  TestSupport::edit([&](Edit::UpdateSection& scope, Undo::UndoService& undo) {
    // Pushed before the value changes, so that the undo step holds the old text.
    undo.pushEffectUpdate(object->effects.front());
    textOf(object).text.value = "xyz";
    scope.updateTextSetting = true;
  });
  EXPECT_EQ(edit().text, u"xyz");
  TestSupport::edit([&](Edit::UpdateSection& scope, Undo::UndoService&) {
    object->effects.erase(object->effects.begin());
    // The item the edit was attached to has left the object along with its effect. The flag makes
    // the window look again, and it must let go of that item.
    scope.updateTextSetting = true;
  });
  EXPECT_FALSE(edit().isAttached()) << "the effect left its chain";
}

TEST_F(TextWindowTest, TheTagMenuInsertsItsTagsAndSelectsTheirParameter) {
  struct Case {
    const char* item;
    // Equal bounds mean no selection, and the tag goes in at the caret. With a selection the caret
    // does not matter: the size row has it at 0, yet the tag lands at 1, where the selection
    // starts.
    int32_t caret, selectFrom, selectTo;  // in "abc"
    const char* text;
    const char* selected;
  };
  const Case cases[] = {
      {"色変更(&C)\t<#ffffff>", 0, 0, 3, "<#ffffff>abc<#>", "ffffff"},
      {"色変更(&C)\t<#ffffff>", 1, 0, 0, "a<#ffffff>bc", "ffffff"},
      {"表示ウェイト(&W)\t<w2>", 0, 0, 3, "<w2>abc", "2"},
      {"座標指定(&P)\t<p+0,+0>", 3, 0, 0, "abc<p+0,+0>", "+0,+0"},
      {"サイズ変更(&S)\t<s40>", 0, 1, 2, "a<s40>b<s>c", "40"},
  };
  auto object = textObject(0, "");
  focus(object);
  show();
  for (const Case& c : cases) {
    // Detaches first so that each case starts from a fresh load of "abc", written straight to the
    // item without an undo step.
    edit().setTarget(nullptr, nullptr, nullptr);
    textOf(object).text.value = "abc";
    tw().loadObject(object);
    setCaret(c.caret, c.selectFrom, c.selectTo);
    const size_t before = undoSteps();
    Window::PopupMenu menu;
    edit().fillTagMenu(menu);
    QAction* item = PopupTest::itemNamed(menu.menu(), c.item);
    ASSERT_NE(item, nullptr) << c.item;
    EXPECT_TRUE(menu.runCommand(item->data().toInt()));
    EXPECT_EQ(textOf(object).text.value, c.text) << c.item;
    EXPECT_EQ(selected(), c.selected) << c.item;
    // The caret moves to the start of the selected parameter: in the first case "<#" takes two
    // units, so caret and selectStart are 2 and selectEnd is 8.
    EXPECT_EQ(edit().caret, edit().selectStart);
    EXPECT_EQ(undoSteps(), before + 1) << "one step per insertion";
  }
  Window::PopupMenu menu;
  edit().fillTagMenu(menu);
  std::vector<std::string> items;
  for (const QAction* action : menu.menu()->actions()) items.push_back(action->text().toStdString());
  EXPECT_EQ(items.size(), 7u);
  EXPECT_EQ(items.back(), "座標指定(&P)\t<p+0,+0>");
}

TEST_F(TextWindowTest, FindsTheTagFieldUnderTheCaret) {
  struct Case {
    std::u16string text;
    int32_t caret;
    bool found;
    char16_t letter;
    int32_t index;
    std::u16string field;
  };
  // Offsets count from the start of the text. In the second row the comma is at 8, so field 1
  // spans 9 to 15 and holds caret 12. In "<@Serif>" caret 7 equals the field's exclusive end, just
  // before '>', and still counts as inside.
  const Case cases[] = {
      {u"a<#ff0000>b", 5, true, u'#', 0, u"ff0000"},
      {u"<#ff0000,00ff00>", 12, true, u'#', 1, u"00ff00"},
      {u"<#ff0000,00ff00,0000ff>", 20, true, u'#', 2, u"0000ff"},
      {u"<s40,Serif>", 3, true, u's', 0, u"40"},
      {u"<s40,Serif>", 7, true, u's', 1, u"Serif"},
      {u"<@Serif>", 7, true, u'@', 0, u"Serif"},
      {u"a<s40>", 1, false, 0, 0, u""},     // just before '<'
      {u"<s4\n0>", 4, false, 0, 0, u""},    // a line break ends the tag
      {u"<s40>abc", 7, false, 0, 0, u""},   // after the tag
  };
  for (const Case& c : cases) {
    const auto tag = Component::findTagAt(c.text, c.caret);
    ASSERT_EQ(tag.has_value(), c.found) << System::utf16ToUtf8(c.text) << " at " << c.caret;
    // The rows without a tag end here; their letter, index and field are only fillers.
    if (!tag) continue;
    EXPECT_EQ(tag->letter, c.letter);
    EXPECT_EQ(tag->fieldIndex, c.index);
    EXPECT_EQ(c.text.substr(tag->fieldStart, tag->fieldEnd - tag->fieldStart), c.field);
  }
}

TEST_F(TextWindowTest, CtrlSpaceOffersPresetColoursInAColourTag) {
  auto object = textObject(0, "<#ffffff,000000>x");
  focus(object);
  show();
  clickEdit();
  setCaret(11);  // in the second colour
  const size_t before = undoSteps();
  std::vector<std::string> shown;
  // Set up before the key press, because the answer is meant for the next popup that opens; shown
  // collects the entries it offered.
  PopupTest::chooseInNextPopup("", "red", &shown);
  ctrlSpace();
  // Only the field under the caret is replaced: caret 11 lies in the second colour, which spans 9
  // to 15, and the first keeps its value.
  EXPECT_EQ(textOf(object).text.value, "<#ffffff,ff0000>x");
  EXPECT_EQ(undoSteps(), before + 1);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "blue"), shown.end())
      << "the preset colour menu opened";
  EXPECT_EQ(edit().text, u"<#ffffff,ff0000>x") << "no space was typed";
}

TEST_F(TextWindowTest, CtrlSpaceOffersFontsInAFontFieldAndTagsElsewhere) {
  const std::vector<const Media::FontDefine*> fontList =
      Media::Direct2DService::instance()->getFontDefineList();
  ASSERT_FALSE(fontList.empty());
  // Takes a family the service itself lists, so the test does not depend on a particular font
  // being installed.
  const std::string family(fontList.front()->getName());
  auto object = textObject(0, "<s40,Serif>");
  focus(object);
  show();
  clickEdit();
  setCaret(7);
  PopupTest::chooseInNextPopup("", family);
  ctrlSpace();
  EXPECT_EQ(textOf(object).text.value, "<s40," + family + ">");

  // In the size field of the same tag the tag menu opens.
  setCaret(3);
  PopupTest::chooseInNextPopup("", "表示クリア(&E)\t<c2>");
  ctrlSpace();
  // A tag from the menu goes in at the caret even inside another tag: caret 3 lies between the 4
  // and the 0, which splits "40".
  EXPECT_EQ(textOf(object).text.value, "<s4<c2>0," + family + ">");
}

}  // namespace
