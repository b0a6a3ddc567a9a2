// The keyboard shortcuts: key names, the toolkit's keys, keyboard.ini, which entry holds a
// key, and a key press running its entry.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "edit/undo_service.h"
#include "system/file.h"
#include "system/log_capture.h"
#include "system/scoped_install_folder.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "system/temp_folder.h"
#include "ui/keyboard_code.h"
#include "ui/keyboard_shortcut.h"
#include "ui/menu_bar.h"
#include "ui/virtual_key.h"
#include "ui/window_mouse.h"
#include "ui/window_service.h"

namespace {

using Window::KeyCode;
using Window::Shortcut;
// A key code is one int: the virtual key in the low bits with the modifier bits set above it. 'S'
// | kCtrl is 83 + 16384 = 16467, which is the plain decimal number that keyboard.ini holds in the
// cases below.
constexpr int kCtrl = KeyCode::kCtrl;
constexpr int kShift = KeyCode::kShift;
constexpr int kAlt = KeyCode::kAlt;

// The shortcut manager over an install folder of its own, so keyboard.ini is the test's.
class Shortcuts : public ::testing::Test {
 protected:
  // Looks the manager up at each call, because restart() destroys the old one. A reference kept
  // from before a restart would dangle.
  Shortcut& shortcut() { return *Shortcut::instance(); }
  // The action of an item or key that stands in for a command: it records that it ran.
  std::function<void()> records(std::string name) {
    // The returned function owns its copy of the name but writes to this fixture's ran_, so it may
    // only run while the fixture lives.
    return [this, name = std::move(name)] { ran_.push_back(name); };
  }
  std::string keyboardFile() const { return install_.folder() / "data/keyboard.ini"; }
  void writeKeyboardFile(const std::string& text) const {
    install_.folder().writeFile("data/keyboard.ini", text);
  }
  // A new manager, as at the next start of the program.
  void restart() {
    // The old manager is gone before the new one is built. The new one reads keyboard.ini while it
    // is constructed, so a test must write the file before it calls restart(), and must register
    // its entries again afterwards.
    holder_.reset();
    holder_.emplace();
  }

  // Declared before the manager, so the folder is in place when the manager is built and is
  // removed only after the manager is destroyed.
  TestSupport::ScopedInstallFolder install_;
  // Built together with the fixture, so a test can register entries at once. It is an optional so
  // that restart() can replace the manager in the middle of a test.
  std::optional<System::ServiceHolder<Shortcut>> holder_{std::in_place};
  // What the stand-in commands ran, in order.
  std::vector<std::string> ran_;
};

TEST_F(Shortcuts, ACodeShowsItsModifiersAndTheKeyName) {
  struct Case {
    int code;
    const char* text;
  };
  // The modifiers read in the fixed order Ctrl, Shift, Alt, whatever order the bits were combined
  // in. The arrow keys show as signs, the keypad keys carry a suffix that tells 96 from the digit
  // '0', and code 0, which means no key, has no text.
  const Case cases[] = {
      {'A' | kCtrl, "Ctrl+A"},
      {'7' | kCtrl | kShift | kAlt, "Ctrl+Shift+Alt+7"},
      {46 | kAlt, "Alt+Delete"},
      {8, "BackSpace"},
      {13 | kShift, "Shift+Enter"},
      {33, "PageUp"},
      {38, "↑"},
      {37 | kCtrl, "Ctrl+←"},
      {96, "0 (NumPad)"},
      {105, "9 (NumPad)"},
      {106, "* (NumPad)"},
      {111, "/ (NumPad)"},
      {112, "F1"},
      {123, "F12"},
      {0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shortcut().getCodeName(c.code), c.text) << c.code;

  TestSupport::LogCapture log;
  // 124 is one past F12 (123) and has no name. The whole text is then empty, without a lone
  // "Ctrl+", and the warning prints the full code in hexadecimal: 0x7c with the Ctrl bit 0x4000
  // gives 0000407c.
  EXPECT_EQ(shortcut().getCodeName(124 | kCtrl), "");
  EXPECT_EQ(log.texts("WARN"), (std::vector<std::string>{"invalid shortcut key code. 0000407c"}));
}

TEST(KeyNames, SystemConfKeyCodesAddAndReplaceNames) {
  TestSupport::TempFolder install;
  install.makeFolder("data");
  install.writeFile("style.conf",
                    "[Layout]\r\nSettingItemHeight=18\r\nExplorerHeaderHeight=26\r\n"
                    "ListItemHeight=19\r\n");
  // Each line tries one rule: 65 has no name and keeps its built-in "A", 66 replaces a name, 192
  // adds one, and x is no number and is skipped. 8195 is 0x2003; only its low part counts, so the
  // name goes to key 3.
  install.writeFile("system.conf",
                    "[KeyCode]\r\n65=\r\n66=Bee\r\n192=@\r\nx=bad\r\n8195=Masked\r\n");
  // Points the program's file names at the temporary folder. This has to come before the services
  // are built, and the call without an argument at the end has to wait until the inner block has
  // destroyed them.
  System::FileName::resetVariableList(install.path());
  {
    // The settings are built first and destroyed last, so they are there for the whole life of the
    // shortcut manager.
    System::ServiceHolder<Setting::SettingService> settings;
    System::ServiceHolder<Shortcut> shortcuts;
    struct Case {
      int code;
      const char* text;
    };
    // 191 is not in the [KeyCode] section and has no built-in name either, so its text is empty.
    // Key 3 shows "Shift+Masked" because the name was stored without the high bits of 8195 and the
    // Shift comes from the code asked for.
    const Case cases[] = {{'A' | kCtrl, "Ctrl+A"}, {'B' | kAlt, "Alt+Bee"}, {192, "@"},
                          {3 | kShift, "Shift+Masked"}, {191, ""}};
    for (const Case& c : cases)
      EXPECT_EQ(Shortcut::instance()->getCodeName(c.code), c.text) << c.code;
  }
  System::FileName::resetVariableList();
}

TEST(KeyCodes, ToolkitKeysBecomeVirtualKeys) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int virtualKey;
  };
  // The toolkit reports characters, so some rows need the modifiers to find the key. Key_5 is '5'
  // (0x35) alone but 0x65 with the keypad modifier, and Key_Exclam with Shift goes back to the '1'
  // key it is typed with. Return and the keypad's Enter share 13. A key with no counterpart gives
  // 0, the same value that stands for no key.
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, 0x41},     {Qt::Key_Z, Qt::ControlModifier, 0x5a},
      {Qt::Key_5, Qt::NoModifier, '5'},      {Qt::Key_5, Qt::KeypadModifier, 0x65},
      {Qt::Key_Plus, Qt::KeypadModifier, 0x6b}, {Qt::Key_Slash, Qt::KeypadModifier, 0x6f},
      {Qt::Key_Exclam, Qt::ShiftModifier, '1'}, {Qt::Key_F1, Qt::NoModifier, 112},
      {Qt::Key_F12, Qt::NoModifier, 123},    {Qt::Key_Delete, Qt::NoModifier, 46},
      {Qt::Key_Return, Qt::NoModifier, 13},  {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Left, Qt::NoModifier, 37},    {Qt::Key_Down, Qt::NoModifier, 40},
      {Qt::Key_Space, Qt::NoModifier, 32},   {Qt::Key_Semicolon, Qt::NoModifier, 0xba},
      {Qt::Key_unknown, Qt::NoModifier, 0},  {Qt::Key_VolumeUp, Qt::NoModifier, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Window::VirtualKey::fromQtKey(c.key, c.modifiers), c.virtualKey) << c.key;
  // Only Ctrl, Shift and Alt have a bit in a key code. The keypad modifier leaves none, since it
  // has already been used to choose the virtual key.
  EXPECT_EQ(Window::modifierBitsFromQt(Qt::ControlModifier | Qt::AltModifier), kCtrl | kAlt);
  EXPECT_EQ(Window::modifierBitsFromQt(Qt::ShiftModifier | Qt::KeypadModifier), kShift);
}

TEST(KeyCodes, JapaneseLayoutKeysBecomeTheKeysTheirPlacesHave) {
  // The key as the toolkit reports it, the modifiers, the display server's key code of
  // the key pressed (0: not known, as on the offscreen platform) and the virtual key.
  struct Case {
    const char* label;
    int key;
    Qt::KeyboardModifiers modifiers;
    uint32_t keyboardCode;
    int virtualKey;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  // Neither the character nor the place is enough alone. '[' is 0xDB both at 35 (Japanese) and at
  // 34 (US), while place 34 gives 0xC0 when it types '@'. A backslash is 0xDC at 132 and 51 but
  // 0xE2 at 97. Shift matters as well: '"' at 11 is the '2' key, but at 48 it is the US quote key
  // 0xDE. A change to one row's rule should be checked against the rows that share its character
  // or its place.
  const Case cases[] = {
      // A Japanese keyboard, with the key's place known.
      {"@", Qt::Key_At, none, 34, 0xC0},
      {"`", Qt::Key_QuoteLeft, shift, 34, 0xC0},
      {"[", Qt::Key_BracketLeft, none, 35, 0xDB},
      {"{", Qt::Key_BraceLeft, shift, 35, 0xDB},
      {"]", Qt::Key_BracketRight, none, 51, 0xDD},
      {"}", Qt::Key_BraceRight, shift, 51, 0xDD},
      {"^", Qt::Key_AsciiCircum, none, 21, 0xDE},
      {"~", Qt::Key_AsciiTilde, shift, 21, 0xDE},
      {"yen", Qt::Key_yen, none, 132, 0xDC},
      {"yen as backslash", Qt::Key_Backslash, none, 132, 0xDC},
      {"|", Qt::Key_Bar, shift, 132, 0xDC},
      {":", Qt::Key_Colon, none, 48, 0xBA},
      {"*", Qt::Key_Asterisk, shift, 48, 0xBA},
      {"+", Qt::Key_Plus, shift, 47, 0xBB},
      {"-", Qt::Key_Minus, none, 20, 0xBD},
      {"=", Qt::Key_Equal, shift, 20, 0xBD},
      {"ro backslash", Qt::Key_Backslash, none, 97, 0xE2},
      {"ro _", Qt::Key_Underscore, shift, 97, 0xE2},
      {"shift 2", Qt::Key_QuoteDbl, shift, 11, '2'},
      {"shift 6", Qt::Key_Ampersand, shift, 15, '6'},
      {"shift 9", Qt::Key_ParenRight, shift, 18, '9'},
      {"Ctrl+^", Qt::Key_AsciiCircum, Qt::ControlModifier, 21, 0xDE},
      // A US keyboard on the same places.
      {"us [", Qt::Key_BracketLeft, none, 34, 0xDB},
      {"us ]", Qt::Key_BracketRight, none, 35, 0xDD},
      {"us backslash", Qt::Key_Backslash, none, 51, 0xDC},
      {"us =", Qt::Key_Equal, none, 21, 0xBB},
      {"us +", Qt::Key_Plus, shift, 21, 0xBB},
      {"us '", Qt::Key_Apostrophe, none, 48, 0xDE},
      {"us \"", Qt::Key_QuoteDbl, shift, 48, 0xDE},
      {"us ;", Qt::Key_Semicolon, none, 47, 0xBA},
      {"us shift 2", Qt::Key_At, shift, 11, '2'},
      {"us ~", Qt::Key_AsciiTilde, shift, 49, 0xC0},
      // A letter is its letter wherever a layout puts it.
      {"letter", Qt::Key_M, none, 47, 'M'},
      // The keypad keeps its own keys.
      {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, 86, 0x6B},
      // Without the key's place: the characters a US layout types only with Shift are
      // Japanese keys when typed without it.
      {"@ alone", Qt::Key_At, none, 0, 0xC0},
      {"^ alone", Qt::Key_AsciiCircum, none, 0, 0xDE},
      {"yen alone", Qt::Key_yen, none, 0, 0xDC},
      {": alone", Qt::Key_Colon, none, 0, 0xBA},
      {"[ alone", Qt::Key_BracketLeft, none, 0, 0xDB},
      {"] alone", Qt::Key_BracketRight, none, 0, 0xDD},
      {"shift @ alone", Qt::Key_At, shift, 0, '2'},
      {"shift ^ alone", Qt::Key_AsciiCircum, shift, 0, '6'},
      {"shift ' alone", Qt::Key_Apostrophe, shift, 0, '7'},
      {"shift = alone", Qt::Key_Equal, shift, 0, 0xBD},
  };
  for (const Case& c : cases) {
    // The argument that says whether the layout is Japanese is left out here, so the semicolon at
    // place 47 is expected as 0xBA. The '+' at the same place is 0xBB even without it, because a
    // US layout types no '+' there.
    EXPECT_EQ(Window::VirtualKey::fromQtKey(c.key, c.modifiers, c.keyboardCode), c.virtualKey)
        << c.label;
  }
}

TEST_F(Shortcuts, TheDefaultZoomKeysRunFromAJapaneseKeyboard) {
  // The window service must exist before its window is asked for below. The key events go to that
  // window, so the test covers the way from a toolkit event to the entry and not just the manager.
  System::ServiceHolder<Window::WindowService> window;
  std::string ran;
  shortcut().registerShortcut("in", 0xDE, [&] { ran += "in,"; });
  shortcut().registerShortcut("out", 0xDC, [&] { ran += "out,"; });
  shortcut().registerShortcut("open", 0xDB, [&] { ran += "open,"; });
  shortcut().registerShortcut("close", 0xDD, [&] { ran += "close,"; });
  QWidget* manager = Window::WindowService::instance()->window();
  // These events are built without a native key code, so the place is unknown and the characters
  // alone decide: '^' becomes 0xDE, yen 0xDC, '[' 0xDB and ']' 0xDD.
  for (int key : {Qt::Key_AsciiCircum, Qt::Key_yen, Qt::Key_BracketLeft, Qt::Key_BracketRight}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so no event loop has to run before the
    // result is checked.
    QCoreApplication::sendEvent(manager, &press);
  }
  // One string for all four shows the order too, and that no key ran its entry twice or ran
  // another's.
  EXPECT_EQ(ran, "in,out,open,close,");
}

TEST_F(Shortcuts, ReadingTheKeyboardFileEndsAtTheFirstMissingSection) {
  struct Case {
    const char* file;
    Shortcut::SavedCodes saved;
  };
  // Sections are read by number from 0, so in the first case the missing shortcut.1 hides
  // shortcut.2. A code of 0 is kept as a choice of its own, a removed key, and is not the same as
  // having no section. A section without an occurrence counts on from the last one of its name:
  // after occurrence=2 the next "a" is 3. When two sections claim the same name and occurrence,
  // the first one wins and 66 is dropped.
  const Case cases[] = {
      {"[shortcut.0]\r\nname=a\r\ncode=65\r\n[shortcut.2]\r\nname=b\r\ncode=66\r\n",
       {{{"a", 0}, 65}}},
      {"[shortcut.0]\r\nname=a\r\ncode=0\r\n", {{{"a", 0}, 0}}},
      // Written before alike names had an index: the second of a name is the second entry.
      {"[shortcut.0]\r\nname=a\r\ncode=65\r\n[shortcut.1]\r\nname=a\r\ncode=66\r\n",
       {{{"a", 0}, 65}, {{"a", 1}, 66}}},
      {"[shortcut.0]\r\nname=a\r\noccurrence=2\r\ncode=65\r\n[shortcut.1]\r\nname=a\r\n"
       "code=66\r\n",
       {{{"a", 2}, 65}, {{"a", 3}, 66}}},
      {"[shortcut.0]\r\nname=a\r\noccurrence=0\r\ncode=65\r\n[shortcut.1]\r\nname=a\r\n"
       "occurrence=0\r\ncode=66\r\n",
       {{{"a", 0}, 65}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    writeKeyboardFile(c.file);
    // The same manager loads every file in turn, so each load has to replace the choices of the
    // one before. The last case, an empty file, loads successfully and leaves none.
    EXPECT_TRUE(shortcut().load()) << c.file;
    EXPECT_EQ(shortcut().savedCodes(), c.saved) << c.file;
  }
}

TEST_F(Shortcuts, ADamagedKeyboardFileIsRefusedWholeAndKeptUntilTheUserSaves) {
  // One fault in each file: a section without a code between two good ones, a code that is no
  // number, a number that is no key code, a missing name, a negative occurrence, an occurrence in
  // words, and name bytes that are not UTF-8. In the first and third files the sections before the
  // fault are sound, yet their choices are dropped as well.
  const char* damaged[] = {
      "[shortcut.0]\r\nname=a\r\ncode=65\r\n[shortcut.1]\r\nname=b\r\n"
      "[shortcut.2]\r\nname=c\r\ncode=67\r\n",
      "[shortcut.0]\r\nname=a\r\ncode=x65\r\n",
      "[shortcut.0]\r\nname=a\r\ncode=0\r\n[shortcut.1]\r\nname=b\r\ncode=99999999\r\n",
      "[shortcut.0]\r\ncode=65\r\n",
      "[shortcut.0]\r\nname=a\r\noccurrence=-1\r\ncode=65\r\n",
      "[shortcut.0]\r\nname=a\r\noccurrence=one\r\ncode=65\r\n",
      "[shortcut.0]\r\nname=\xff\xfe\r\ncode=65\r\n",
  };
  for (const char* file : damaged) {
    writeKeyboardFile(file);
    // The capture must start before restart(), because the warning is logged while the new manager
    // reads the file in its constructor.
    TestSupport::LogCapture log;
    restart();
    EXPECT_TRUE(shortcut().savedCodes().empty()) << file;
    const auto warnings = log.texts("WARN");
    // An assertion that stops the test, because the next check reads warnings[0].
    ASSERT_EQ(warnings.size(), 1u) << file;
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves the rest of its text free.
    EXPECT_EQ(warnings[0].rfind("keyboard file damaged; the default keys are used.", 0), 0u)
        << warnings[0];
    // Every entry has its default key, and nothing touches the file.
    shortcut().registerShortcut("a", 'Q', records("a"));
    // The file's first section would have given "a" the key 'A' (65) in some of these cases.
    // Getting 'Q' shows that no part of a refused file reaches an entry.
    EXPECT_EQ(shortcut().entries()[0].code, 'Q') << file;
    EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()), file);
  }
  // Saving replaces it with the user's choices.
  shortcut().setCode(0, 'W');
  // The manager here is the one from the last damaged file, with "a" as its single entry. Reading
  // and registering left that file alone; an explicit save may overwrite it. 87 is 'W', and the
  // occurrence line is left out because it is 0.
  EXPECT_TRUE(shortcut().save());
  EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()), "[shortcut.0]\r\nname=a\r\ncode=87\r\n");
}

TEST_F(Shortcuts, AlikeNamedEntriesKeepTheirOwnKeysAcrossASaveAndARestart) {
  // Two zoom sub-menus whose items read alike, as in the display menu.
  auto build = [this](Window::WindowMenuManager& bar) {
    Window::BaseMenu& view = bar.topMenu(Window::WindowMenuManager::Display);
    // Both BaseMenu objects end when build() returns. The entries their items registered stay with
    // the shortcut manager, which is what the checks after build() read.
    Window::BaseMenu preview(view, "プレビュー編集の拡大表示");
    preview.insertItem("ズームイン", records("preview zoom in")).setShortcut(0x6B);
    Window::BaseMenu timeline(view, "レイヤー編集の拡大表示");
    timeline.insertItem("ズームイン", records("timeline zoom in")).setShortcut(0xDE);
  };
  {
    // The menu bar lives in a block of its own so that it is destroyed before restart() replaces
    // the manager its items registered with.
    Window::WindowMenuManager bar;
    build(bar);
    const auto& entries = shortcut().entries();
    ASSERT_EQ(entries.size(), 2u);
    // An entry is named after the top menu and the item, without the sub-menu between them, so
    // both names are equal. sameNameIndex tells them apart in the file, and displayName adds the
    // sub-menu's title in parentheses for the user.
    EXPECT_EQ(entries[0].name, "表示:ズームイン");
    EXPECT_EQ(entries[1].name, "表示:ズームイン");
    EXPECT_EQ(entries[1].sameNameIndex, 1);
    EXPECT_EQ(shortcut().displayName(0), "表示:ズームイン (プレビュー編集の拡大表示)");
    EXPECT_EQ(shortcut().displayName(1), "表示:ズームイン (レイヤー編集の拡大表示)");
    // Only the second changes.
    shortcut().setCode(1, 'Z' | kCtrl);
    EXPECT_TRUE(shortcut().save());
  }
  // Only the changed entry is written, so it gets section 0 although it is entry 1. The occurrence
  // line is what ties it to the second entry of the name. 16474 is 16384 for Ctrl plus 90 for 'Z'.
  EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()),
            "[shortcut.0]\r\nname=表示:ズームイン\r\noccurrence=1\r\ncode=16474\r\n");
  restart();
  {
    Window::WindowMenuManager bar;
    build(bar);
    const auto& entries = shortcut().entries();
    // Without the occurrence in the file, the single saved section would go to the first entry and
    // this one would lose its default 0x6B.
    EXPECT_EQ(entries[0].code, 0x6B);
    EXPECT_EQ(entries[1].code, 'Z' | kCtrl);
    // Both changed: each keeps its own.
    shortcut().setCode(0, 'P' | kCtrl);
    EXPECT_TRUE(shortcut().save());
  }
  restart();
  {
    Window::WindowMenuManager bar;
    build(bar);
    // With both entries saved under one name, each still finds its own code again, so the second
    // save did not mix them up.
    EXPECT_EQ(shortcut().entries()[0].code, 'P' | kCtrl);
    EXPECT_EQ(shortcut().entries()[1].code, 'Z' | kCtrl);
  }
}

TEST_F(Shortcuts, AFileWrittenBeforeAlikeNamesHadAnIndexKeepsItsMeaning) {
  struct Case {
    const char* label;
    const char* file;
    int first;
    int second;
  };
  // Sections without an occurrence are numbered in the order they stand, and entries in the order
  // they register. With two sections, 65 goes to the first "z" and 66 to the second. With one,
  // only the first "z" finds a choice and the second keeps its default 0xDE.
  const Case cases[] = {
      // Both alike entries changed: listed in registration order.
      {"both", "[shortcut.0]\r\nname=z\r\ncode=65\r\n[shortcut.1]\r\nname=z\r\ncode=66\r\n",
       'A', 'B'},
      // One section of the name went to the first entry, as it always did.
      {"one", "[shortcut.0]\r\nname=z\r\ncode=65\r\n", 'A', 0xDE},
  };
  for (const Case& c : cases) {
    writeKeyboardFile(c.file);
    restart();
    shortcut().registerShortcut("z", 0x6B, records("z keypad"));
    shortcut().registerShortcut("z", 0xDE, records("z oem"));
    EXPECT_EQ(shortcut().entries()[0].code, c.first) << c.label;
    EXPECT_EQ(shortcut().entries()[1].code, c.second) << c.label;
  }
}

TEST_F(Shortcuts, SavedChoicesComeBackAtTheNextStart) {
  shortcut().registerShortcut("ファイル:開く", 'O' | kCtrl, records("ファイル:開く"));
  shortcut().registerShortcut("ファイル:保存", 'S' | kCtrl, records("ファイル:保存"));
  shortcut().registerShortcut("編集:削除", 46, records("編集:削除"));
  // setCode takes the entry's index in registration order. Entries 0 and 2 change here and entry 1
  // keeps its default.
  shortcut().setCode(0, 'P' | kCtrl);
  shortcut().setCode(2, 0);
  shortcut().save();
  // Only codes that differ from the default are written, so entry 1 is missing. The sections are
  // still numbered 0 and 1 without a gap, because reading stops at the first missing number. The
  // removed key is written as code=0; left out, entry 2 would get its default 46 back at the next
  // start.
  EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()),
            "[shortcut.0]\r\nname=ファイル:開く\r\ncode=16464\r\n"
            "[shortcut.1]\r\nname=編集:削除\r\ncode=0\r\n");

  restart();
  // The saved choices wait in the manager until an entry of their name registers, so the same
  // names have to be registered again after the restart.
  shortcut().registerShortcut("ファイル:開く", 'O' | kCtrl, records("ファイル:開く"));
  shortcut().registerShortcut("ファイル:保存", 'S' | kCtrl, records("ファイル:保存"));
  shortcut().registerShortcut("編集:削除", 46, records("編集:削除"));
  const auto& entries = shortcut().entries();
  EXPECT_EQ(entries[0].code, 'P' | kCtrl);
  EXPECT_EQ(entries[1].code, 'S' | kCtrl);
  EXPECT_EQ(entries[2].code, 0);

  // Every default restored: nothing to keep.
  shortcut().setCode(0, 'O' | kCtrl);
  shortcut().setCode(2, 46);
  shortcut().save();
  // What is saved is the difference from the defaults, not the fact that setCode was called.
  // Setting a default back by hand therefore removes the section, and the old contents do not
  // linger.
  EXPECT_EQ(TestSupport::readWholeFile(keyboardFile()), "");
}

TEST_F(Shortcuts, ASavedKeyIsNeverTakenByAnotherEntrysDefault) {
  // Each case: the saved file, then entries registered in order (name, default); the codes
  // they end with.
  struct Entry {
    const char* name;
    int defaultCode;
    int code;
  };
  struct Case {
    const char* label;
    const char* file;
    std::vector<Entry> entries;
  };
  const int save = 'S' | kCtrl;
  // 16467 is Ctrl+S. A saved key beats a default even when the default's entry registers first: in
  // the third case "a" asks for Ctrl+S, but "b" has it saved, so "a" gets 0. With one key saved
  // twice, the first entry to register keeps it and the second gets 0 and does not fall back to
  // 'B'. In the last case "a" gave the key up, so it is free for "b".
  const Case cases[] = {
      {"one default, two entries", "", {{"a", save, save}, {"b", save, 0}}},
      {"saved first, default later",
       "[shortcut.0]\r\nname=a\r\ncode=16467\r\n",
       {{"a", 'A', save}, {"b", save, 0}}},
      {"default first, saved later",
       "[shortcut.0]\r\nname=b\r\ncode=16467\r\n",
       {{"a", save, 0}, {"b", 'B', save}}},
      {"one key saved twice",
       "[shortcut.0]\r\nname=a\r\ncode=16467\r\n[shortcut.1]\r\nname=b\r\ncode=16467\r\n",
       {{"a", 'A', save}, {"b", 'B', 0}}},
      {"a removed key stays removed",
       "[shortcut.0]\r\nname=a\r\ncode=0\r\n",
       {{"a", save, 0}, {"b", save, save}}},
  };
  for (const Case& c : cases) {
    writeKeyboardFile(c.file);
    restart();
    for (const Entry& entry : c.entries)
      shortcut().registerShortcut(entry.name, entry.defaultCode, records(entry.name));
    // Entries are stored in the order they registered, so the index in the case is also the index
    // in entries().
    for (std::size_t i = 0; i < c.entries.size(); ++i)
      EXPECT_EQ(shortcut().entries()[i].code, c.entries[i].code) << c.label << " " << i;
  }
}

TEST_F(Shortcuts, AKeyRunsItsEntryOrTheEntryOfTheKeyAlone) {
  std::string ran;
  shortcut().registerShortcut("delete", 46, [&] { ran += "delete,"; });
  shortcut().registerShortcut("select", 'A', [&] { ran += "a,"; });
  shortcut().registerShortcut("all", 'A' | kCtrl, [&] { ran += "ctrl+a,"; });
  struct Case {
    int key;
    int modifiers;
    bool handled;
    const char* ran;
  };
  // An exact match comes first. Without one, Shift+Delete and Ctrl+Shift+A fall back to the entry
  // of the bare key; the second runs "a," and not "ctrl+a,", since the modifiers are dropped
  // together and not one by one. With Alt held there is no fallback, and the press is reported as
  // not handled.
  const Case cases[] = {
      {46, 0, true, "delete,"},
      {46, kShift, true, "delete,"},
      {46, kAlt, false, ""},
      {46, kCtrl | kAlt, false, ""},
      {'A', kCtrl, true, "ctrl+a,"},
      {'A', kCtrl | kShift, true, "a,"},
      {'B', 0, false, ""},
  };
  for (const Case& c : cases) {
    ran.clear();
    EXPECT_EQ(shortcut().procKeyDown(c.key, c.modifiers), c.handled)
        << c.key << " " << c.modifiers;
    EXPECT_EQ(ran, c.ran) << c.key << " " << c.modifiers;
  }
  // Ctrl+A finds its own entry and returns that entry's code, while 'Q' has no entry and gives 0.
  EXPECT_EQ(shortcut().getDefaultCode('A', kCtrl), 'A' | kCtrl);
  EXPECT_EQ(shortcut().getDefaultCode('Q', 0), 0);
}

TEST_F(Shortcuts, NothingRunsWhileAnUndoStepIsRecorded) {
  System::ServiceHolder<Undo::UndoService> undo;
  int runs = 0;
  shortcut().registerShortcut("x", 'X', [&] { ++runs; });
  // While the step is open the press is refused and returns false. The final count of 1 shows that
  // it was not kept back and run later, once discardStep() had ended the step.
  Undo::UndoService::instance()->beginStep();
  EXPECT_FALSE(shortcut().procKeyDown('X', 0));
  Undo::UndoService::instance()->discardStep();
  EXPECT_TRUE(shortcut().procKeyDown('X', 0));
  EXPECT_EQ(runs, 1);
}

TEST_F(Shortcuts, AMenuItemShowsItsKeyAndRunsThroughTheMenu) {
  Window::WindowMenuManager bar;
  int opened = 0;
  Window::BaseMenu& file = bar.topMenu(Window::WindowMenuManager::File);
  // setShortcut returns the item, so the result of the chain can be kept for reading its text. It
  // also registers the entry, under the top menu's title and the item's.
  Window::MenuItem open = file.insertItem("開く", [&] { ++opened; }).setShortcut('O' | kCtrl);
  Window::MenuItem none = file.insertItem("閉じる", records("閉じる")).setShortcut(0);
  // Qt shows the part of a menu text after a tab in the shortcut column. An item with code 0 gets
  // no tab at all, so nothing empty is appended.
  EXPECT_EQ(open.action()->text().toStdString(), "開く\tCtrl+O");
  EXPECT_EQ(none.action()->text().toStdString(), "閉じる");
  EXPECT_EQ(shortcut().entries().at(0).name, "ファイル:開く");

  EXPECT_TRUE(shortcut().procKeyDown('O', kCtrl));
  EXPECT_EQ(opened, 1);

  // Changing a code rewrites the text of the live action at once: removing the key takes the tab
  // part away, and a new key puts it back.
  shortcut().setCode(0, 0);
  EXPECT_EQ(open.action()->text().toStdString(), "開く");
  shortcut().setCode(0, 'P' | kCtrl | kShift);
  EXPECT_EQ(open.action()->text().toStdString(), "開く\tCtrl+Shift+P");
}

TEST_F(Shortcuts, AKeyEventOfTheWindowRunsItsShortcut) {
  System::ServiceHolder<Window::WindowService> window;
  int saves = 0;
  shortcut().registerShortcut("save", 'S' | kCtrl, [&] { ++saves; });
  QWidget* manager = Window::WindowService::instance()->window();

  // The toolkit's key and modifiers are turned into the manager's code on the way, so this has to
  // arrive as 'S' | kCtrl.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
  QCoreApplication::sendEvent(manager, &press);
  EXPECT_EQ(saves, 1);
  // Without Ctrl the key is another one.
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier);
  QCoreApplication::sendEvent(manager, &plain);
  EXPECT_EQ(saves, 1);

  // While the menus are grey (an export runs) no shortcut runs.
  Window::WindowService::instance()->setMenuHook([] {});
  QKeyEvent blocked(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
  QCoreApplication::sendEvent(manager, &blocked);
  // The hook is taken off before the check, so the window is not left blocked when it is
  // destroyed.
  Window::WindowService::instance()->setMenuHook({});
  EXPECT_EQ(saves, 1);
}

}  // namespace
