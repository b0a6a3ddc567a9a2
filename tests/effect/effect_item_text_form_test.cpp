// The text forms of the parameter items: what project files store and read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "effect/render_access.h"
#include "effect/effect_item_button.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_combo_file.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_font_select.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_select.h"
#include "effect/effect_item_string.h"
#include "effect/effect_item_text.h"
#include "system/exception.h"

namespace {

using namespace Effect;
using SharedList = EffectItemSelect::SharedList;

// The keys are 0, 1 and 3. The gap at 2 lets other tests hold a value with no entry, and shows
// that entries are found by key and not by position. Each call builds a new list.
std::shared_ptr<SharedList> blendList() {
  auto list = EffectItemSelect::createSharedList();
  list->setItem(0, "通常");
  list->setItem(1, "加算");
  list->setItem(3, "乗算");
  return list;
}

// make is a factory because each trip needs several separate items with the same starting state,
// all entered in the list it is given.
struct RoundTrip {
  const char* kind;
  std::function<std::unique_ptr<EffectItem>(EffectItemList&)> make;
  const char* input;     // a text as a file may hold it
  const char* expected;  // the text the item writes back
};

// Every kind reads a text, writes it in its own form, and a fresh item reading that form
// ends with the same value; clones and copies carry the value too.
TEST(ItemTextForm, EveryKindReadsBackWhatItWrites) {
  // The combo file factories capture this pointer by reference, so it has to live as long as the
  // table that holds them.
  const auto figures = blendList();
  // Input and expected differ where an item has one fixed way of writing: a check turns 2 into 1,
  // a colour is written in lower case, and a button stores nothing. The check off row starts from
  // true, since starting from false would pass even if the text were ignored.
  const RoundTrip trips[] = {
      {"check", [](auto& l) { return std::make_unique<EffectItemCheck>(l, "反転", false); }, "2", "1"},
      {"check off", [](auto& l) { return std::make_unique<EffectItemCheck>(l, "反転", true); }, "0", "0"},
      {"check button", [](auto& l) { return std::make_unique<EffectItemCheckButton>(l, "B", false, 0.0f, 0.333f); }, " 1", "1"},
      {"select", [](auto& l) { return std::make_unique<EffectItemSelect>(l, "合成モード", 0, blendList()); }, "乗算", "乗算"},
      {"select button", [](auto& l) { return std::make_unique<EffectItemSelectButton>(l, "S", 0, blendList(), 0.0f, 0.5f); }, "加算", "加算"},
      {"string", [](auto& l) { return std::make_unique<EffectItemString>(l, "名前", ""); }, "a=b;c [x]", "a=b;c [x]"},
      {"script string", [](auto& l) { return std::make_unique<EffectItemString>(l, "s", "", ItemType::ScriptString1); }, "文字", "文字"},
      // Lua source keeps its escapes as typed: a "\n" in it is two characters, which the
      // script reads as a line break inside its own string literal.
      {"script string with an escape", [](auto& l) { return std::make_unique<EffectItemString>(l, "s", "", ItemType::ScriptString1); }, "\"a\\nb\\\\\"", "\"a\\nb\\\\\""},
      {"script table with an escape", [](auto& l) { return std::make_unique<EffectItemString>(l, "t", "", ItemType::ScriptString2); }, "1,'\\n',3", "1,'\\n',3"},
      {"text", [](auto& l) { return std::make_unique<EffectItemText>(l, "テキスト", ""); }, "行1\\n\\\\行2", "行1\\n\\\\行2"},
      {"file", [](auto& l) { return std::make_unique<EffectItemFile>(l, "ファイル", ""); }, "/media/clip 1.mp4", "/media/clip 1.mp4"},
      {"combo file entry", [&figures](auto& l) { return std::make_unique<EffectItemComboFile>(l, 13, "図形", figures, nullptr, 0); }, "加算", "加算"},
      {"combo file path", [&figures](auto& l) { return std::make_unique<EffectItemComboFile>(l, 13, "図形", figures, nullptr, 0); }, "/figures/star.svg", "/figures/star.svg"},
      {"colour", [](auto& l) { return std::make_unique<EffectItemColor>(l, "色", 0xffffff); }, "FF8000", "ff8000"},
      {"colour none", [](auto& l) { return std::make_unique<EffectItemColor>(l, "縁色", 0x123456, ItemType::ColorOrNone); }, "", ""},
      {"integer", [](auto& l) { return std::make_unique<EffectItemInteger>(l, "回数", 0, -100, 100); }, "-42", "-42"},
      {"scene", [](auto& l) { return std::make_unique<EffectItemScene>(l, "シーン", 0); }, "12", "12"},
      {"layer range", [](auto& l) { return std::make_unique<EffectItemLayerRange>(l, "対象レイヤー数", 0); }, "3", "3"},
      {"button", [](auto& l) { return std::make_unique<EffectItemButton>(l, "参照"); }, "anything", ""},
  };
  for (const RoundTrip& trip : trips) {
    SCOPED_TRACE(trip.kind);
    EffectItemList items;
    const auto item = trip.make(items);
    item->fromString(trip.input);
    const std::string written = item->toString();
    EXPECT_EQ(written, trip.expected);

    // The second item starts from the same defaults and sees only the written text, so whatever
    // the text form leaves out would make the two unequal.
    const auto reread = trip.make(items);
    reread->fromString(written);
    EXPECT_TRUE(reread->equals(*item));
    EXPECT_EQ(reread->toString(), written);

    // The type code is compared as well as the value, because a clone may be of a simpler class
    // than its source and then only the code tells the kind.
    const auto clone = item->clone();
    EXPECT_TRUE(clone->equals(*item));
    EXPECT_EQ(clone->toString(), written);
    EXPECT_EQ(clone->typeCode, item->typeCode);
    EXPECT_EQ(clone->name, item->name);

    // This copies from the clone and not from the first item, so the value has to survive both
    // steps, clone and copyFrom.
    const auto copy = trip.make(items);
    copy->copyFrom(*clone);
    EXPECT_EQ(copy->toString(), written);
    // The three entries are the first item, the reread one and the copy, each built by the factory
    // with the list.
    EXPECT_EQ(items.size(), 3u) << "clones join no effect";
  }
}

TEST(ItemTextForm, FontChoiceRoundTrips) {
  // This stands in for the renderer's resources. The font item stores a choice from a list, so the
  // name it reads must be among these families to be selected.
  struct ThreeFamilies : Effect::RenderAccess {
    std::vector<std::string> fontFamilies() const override {
      return {"Kivrun Sans", "Yu Gothic UI", "Kivrun Serif"};
    }
    bool isFontInstalled(std::string_view) const override { return true; }
    std::shared_ptr<EffectItemSelect::SharedList> figureList() const override { return nullptr; }
  } resources;
  // This has to come before the font items are built, so that they find these families.
  Effect::setRenderAccess(&resources);
  EffectItemList items;
  EffectItemFontSelect font(items, "フォント", nullptr);
  font.fromString("Kivrun Serif");
  EXPECT_EQ(font.toString(), "Kivrun Serif");
  EffectItemFontSelect reread(items, "フォント", nullptr);
  reread.fromString(font.toString());
  EXPECT_TRUE(reread.equals(font));
  // The registered pointer refers to a local object, so it must be cleared before the test
  // returns. The checks above are EXPECT and not ASSERT, so a failed one does not skip this line.
  Effect::setRenderAccess(nullptr);
}

// clone gives the general class that holds the data, not the variant that was cloned: both button
// forms lose their button class, and a font choice becomes a plain select. What kind of item it
// was stays readable from the type code, so code that meets clones should ask for that and not for
// the C++ class.
TEST(ItemTextForm, ClonesOfVariantsAreTheirBaseKind) {
  EffectItemList items;
  EffectItemCheckButton checkButton(items, "B", true, 0.0f, 0.5f);
  EffectItemSelectButton selectButton(items, "S", 1, blendList(), 0.5f, 1.0f);
  EffectItemFontSelect font(items, "F", nullptr);
  EffectItemFigureSelect figure(items, "G", nullptr);
  EffectItemScene scene(items, "シーン", 4);
  EffectItemLayerRange range(items, "範囲", 2);
  checkButton.notify = true;

  const auto checkClone = checkButton.clone();
  EXPECT_EQ(typeid(*checkClone), typeid(EffectItemCheck));
  EXPECT_EQ(checkClone->typeCode, ItemType::CheckButton);
  EXPECT_TRUE(checkClone->notify);
  // The cast to the base kind is valid because of the type shown just above. A cast to
  // EffectItemCheckButton would not be.
  EXPECT_TRUE(static_cast<EffectItemCheck&>(*checkClone).value);
  // The clone is a temporary that lives until the end of this statement. typeid does evaluate it,
  // because the class is polymorphic.
  EXPECT_EQ(typeid(*selectButton.clone()), typeid(EffectItemSelect));
  EXPECT_EQ(typeid(*font.clone()), typeid(EffectItemSelect));
  EXPECT_EQ(typeid(*figure.clone()), typeid(EffectItemComboFile));
  const auto sceneClone = scene.clone();
  EXPECT_EQ(typeid(*sceneClone), typeid(EffectItemInteger));
  EXPECT_EQ(sceneClone->typeCode, ItemType::Scene);
  EXPECT_EQ(static_cast<EffectItemInteger&>(*sceneClone).value, 4);
  const auto rangeClone = range.clone();
  EXPECT_EQ(typeid(*rangeClone), typeid(EffectItemInteger));
  EXPECT_EQ(rangeClone->typeCode, ItemType::LayerRange);
}

// Texts a shared file may hold that the item refuses: the standard error text, and the
// value the item had before.
struct Refusal {
  // kind names the row in failure messages; kept is the item's text after the refusal, which must
  // equal its text before.
  const char* kind;
  std::function<std::unique_ptr<EffectItem>(EffectItemList&)> make;
  const char* input;
  const char* error;
  const char* kept;
};

TEST(ItemTextForm, MalformedTextsFailWithTheStandardTextAndKeepTheValue) {
  // The rows fail for different reasons. -2147483649 is one below the smallest 32-bit int, so it
  // is out of range and not malformed. ff80 and ff80001 have four and seven digits where six are
  // needed, while gg8000 and "ff 800" have six characters but not six hex digits.
  const Refusal refusals[] = {
      {"check word", [](auto& l) { return std::make_unique<EffectItemCheck>(l, "c", true); }, "abc", "invalid stoi argument", "1"},
      {"check empty", [](auto& l) { return std::make_unique<EffectItemCheck>(l, "c", true); }, "", "invalid stoi argument", "1"},
      {"check huge", [](auto& l) { return std::make_unique<EffectItemCheck>(l, "c", true); }, "99999999999", "stoi argument out of range", "1"},
      {"integer sign only", [](auto& l) { return std::make_unique<EffectItemInteger>(l, "i", 7, 0, 10); }, "-", "invalid stoi argument", "7"},
      {"integer below int", [](auto& l) { return std::make_unique<EffectItemInteger>(l, "i", 7, 0, 10); }, "-2147483649", "stoi argument out of range", "7"},
      {"colour short", [](auto& l) { return std::make_unique<EffectItemColor>(l, "c", 0x102030); }, "ff80", "RGB argument is invalid.", "102030"},
      {"colour long", [](auto& l) { return std::make_unique<EffectItemColor>(l, "c", 0x102030); }, "ff80001", "RGB argument is invalid.", "102030"},
      {"colour not hex", [](auto& l) { return std::make_unique<EffectItemColor>(l, "c", 0x102030); }, "gg8000", "RGB argument is invalid.", "102030"},
      {"colour blanks inside", [](auto& l) { return std::make_unique<EffectItemColor>(l, "c", 0x102030); }, "ff 800", "RGB argument is invalid.", "102030"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.kind);
    EffectItemList items;
    const auto item = r.make(items);
    // The block is written out so that the message can be compared word for word. Catching
    // std::logic_error covers both std::invalid_argument and std::out_of_range, which derive from
    // it; an exception outside that family would fail the test.
    try {
      item->fromString(r.input);
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), r.error);
    }
    // An item has to parse the whole text before it changes its value. Assigning as it goes would
    // leave a half-read value behind after the throw.
    EXPECT_EQ(item->toString(), r.kept);
  }
}

// A number that fits an int but not the item's range is moved to the nearest end: 5000 becomes 100
// and -3 becomes 0. Only numbers too large for an int are refused with an exception.
TEST(ItemTextForm, IntegersFromFilesStayInTheirRange) {
  EffectItemList items;
  EffectItemInteger count(items, "回数", 5, 0, 100);
  count.fromString("5000");
  EXPECT_EQ(count.value, 100);
  count.fromString("-3");
  EXPECT_EQ(count.value, 0);
  // As with std::stoi, leading blanks are skipped and reading stops at the first character that is
  // not a digit, so the rest is ignored.
  count.fromString(" 42abc");
  EXPECT_EQ(count.value, 42);
  EffectItemLayerRange range(items, "範囲", 0);
  // This is the largest 32-bit int, so it still parses, and is then cut to the layer range's own
  // upper end of 1000.
  range.fromString("2147483647");
  EXPECT_EQ(range.value, 1000);
}

// A value the list lacks (or a list with no entries) is written as no name, which changes
// nothing when it is read back.
TEST(ItemTextForm, SelectWithoutItsValueInTheListIsWrittenAsNoName) {
  EffectItemList items;
  // The value 2 falls in the gap between the list's keys 1 and 3. The constructor keeps it all the
  // same, so saving must cope with it.
  EffectItemSelect select(items, "s", 2, blendList());
  EXPECT_EQ(select.toString(), "");
  EffectItemSelect empty(items, "e", 0, EffectItemSelect::createSharedList());
  EXPECT_EQ(empty.toString(), "");
  empty.fromString(empty.toString());
  EXPECT_EQ(empty.value, 0);
  // Reading back the empty name must not select the first entry, or saving and loading would turn
  // 2 into 0.
  select.fromString(select.toString());
  EXPECT_EQ(select.value, 2);
  // The combo file follows the same rule: 7 is no key of the list and no path is set, so there is
  // nothing to write.
  EffectItemComboFile combo(items, ItemType::FigureSelect, "c", blendList(), nullptr, 7);
  EXPECT_EQ(combo.toString(), "");
  // An unknown name leaves the value; a known one selects it.
  select.fromString("存在しない");
  EXPECT_EQ(select.value, 2);
  select.fromString("通常");
  EXPECT_EQ(select.value, 0);
}

TEST(ItemTextForm, TextEscapesBackslashesAndLineBreaks) {
  EffectItemList items;
  EffectItemText text(items, "テキスト", "");
  // In memory this is four characters: a, a backslash, b and a line feed. The written form has
  // six, since the backslash is doubled and the line feed becomes a backslash and an n.
  text.value = "a\\b\n";
  EXPECT_EQ(text.toString(), "a\\\\b\\n");
  text.fromString(text.toString());
  EXPECT_EQ(text.value, "a\\b\n");

  // Every kind of line break is written as "\n" and read back as a line feed.
  text.value = "1\n2\r3\r\n4";
  // A carriage return followed by a line feed counts as one break, not two. The round trip
  // therefore changes the text, from eight characters to seven, but a second one would leave it
  // alone.
  EXPECT_EQ(text.toString(), "1\\n2\\n3\\n4");
  text.fromString(text.toString());
  EXPECT_EQ(text.value, "1\n2\n3\n4");

  // Other backslashes, and one at the very end, stay as they are.
  text.fromString("C:\\temp\\x\\");
  // Only a doubled backslash and a backslash before n are escapes, so the ones before t and x do
  // not turn into a tab or a hex code, and the last one has nothing after it to pair with.
  EXPECT_EQ(text.value, "C:\\temp\\x\\");
  // "\\n" is a backslash followed by n, not a line feed.
  text.fromString("\\\\n");
  // The text has to be read once from left to right, taking each escape as a pair. Two separate
  // replacements would go wrong in either order, because the second backslash and the n would be
  // taken for a line break.
  EXPECT_EQ(text.value, "\\n");
}

// An item holds either a list entry or a path. While a path is set the id is -1, and choosing an
// entry empties the path, so a change to one must always update the other.
TEST(ItemTextForm, ComboFileTakesNamesOfItsListOrPaths) {
  EffectItemList items;
  EffectItemComboFile combo(items, 13, "図形", blendList(), &EffectItemFigureSelect::figureFilter(), 0);
  combo.fromString("/x/star.svg");
  EXPECT_EQ(combo.id, -1);
  EXPECT_EQ(*combo.getFilePath(), "/x/star.svg");
  combo.fromString("加算");
  EXPECT_EQ(combo.id, 1);
  EXPECT_EQ(combo.path, "");
  combo.fromString("word");  // neither a name nor a path
  EXPECT_EQ(combo.id, 1);
  EXPECT_EQ(combo.path, "");

  // An empty path is ignored; it neither clears the entry nor switches the item to a path.
  combo.setFilePath("");
  EXPECT_EQ(combo.id, 1);
  // A file is set only as a text that reads back as that file.
  for (const char* refused : {"x;", "加算", "word"}) {
    // The text written to a project has no mark that says whether it is a name or a path. A file
    // called 加算 would be read back as list entry 1, and "word" would be dropped on reading, so
    // both leave the id at 1.
    combo.setFilePath(refused);
    EXPECT_EQ(combo.id, 1) << refused;
  }
  combo.setFilePath("/y/star");
  EXPECT_EQ(combo.id, -1);
  // Going back to an entry empties the path first. Otherwise the next check could pass on the path
  // left by setFilePath above.
  combo.fromString("加算");
  combo.fromString("/y/star");  // a path through folders, without an extension
  EXPECT_EQ(combo.path, "/y/star");
  combo.setFilePath("/y/circle.svg");
  EXPECT_EQ(combo.id, -1);
  EXPECT_EQ(combo.toString(), "/y/circle.svg");

  // The argument is a key of the list, not a position: 3 is the third entry, and position 3 does
  // not exist.
  combo.selectIndex(3);
  EXPECT_EQ(combo.id, 3);
  EXPECT_EQ(combo.path, "");
  combo.selectIndex(2);  // not in the list: the smallest entry
  // The fallback is key 0. It is neither the nearest key nor the entry that was selected before,
  // which was 3.
  EXPECT_EQ(combo.id, 0);
}

// Having no colour is a state of its own beside the colour, and only items of the ColorOrNone type
// can take it. The same kNoColor given to a plain colour item results in black, written as 000000.
TEST(ItemTextForm, ColourNoneAndItsDefaults) {
  EffectItemList items;
  EffectItemColor optional(items, "縁色", EffectItemColor::kNoColor, ItemType::ColorOrNone);
  EffectItemColor always(items, "色", EffectItemColor::kNoColor);
  EffectItemColor set(items, "影色", 0x000001, ItemType::ColorOrNone);
  EXPECT_TRUE(optional.none);
  EXPECT_EQ(optional.toString(), "");
  EXPECT_FALSE(always.none);
  EXPECT_EQ(always.toString(), "000000");
  EXPECT_FALSE(set.none);

  // Blanks around the six digits are dropped, while a blank among them makes the text invalid.
  optional.fromString(" 00ff00 ");
  EXPECT_FALSE(optional.none);
  EXPECT_EQ(optional.rgb(), 0x00ff00u);
  optional.fromString("");
  EXPECT_TRUE(optional.none);
  // Clearing also resets the stored colour, so the green read before does not remain behind the
  // none state.
  EXPECT_EQ(optional.rgb(), 0u);
  // Both items now report 0 as their colour, so the comparison has to look at the none state too.
  EXPECT_FALSE(optional.equals(always));
}

// Undo keeps two snapshots of a text. makeUndoDiff cuts both down to the part that differs and
// notes how many bytes they share at each end, so a small edit in a long text costs little memory.
TEST(ItemTextForm, TextSnapshotsKeepOnlyWhatDiffers) {
  EffectItemList items;
  EffectItemText live(items, "テキスト", "abcXYZdef");
  auto before = live.clone();
  live.value = "abcQdef";
  auto after = live.clone();
  auto& b = static_cast<EffectItemText&>(*before);
  auto& a = static_cast<EffectItemText&>(*after);
  // Both snapshots are changed in place. abcXYZdef and abcQdef share abc in front and def behind,
  // which leaves XYZ and Q. From here on value is only a fragment, and it can be read only
  // together with the two lengths.
  EffectItemText::makeUndoDiff(b, a);
  EXPECT_EQ(b.prefixLength, 3);
  EXPECT_EQ(b.suffixLength, 3);
  EXPECT_EQ(a.prefixLength, 3);
  EXPECT_EQ(a.suffixLength, 3);
  EXPECT_EQ(b.value, "XYZ");
  EXPECT_EQ(a.value, "Q");

  // The shared ends are taken from the live text: its first 3 and last 3 bytes are put around XYZ.
  // This gives the right result only while the live text is in the state that the other snapshot
  // describes, so undo and redo must be applied in turn.
  live.copyFrom(b);  // undo
  EXPECT_EQ(live.value, "abcXYZdef");
  live.copyFrom(a);  // redo
  EXPECT_EQ(live.value, "abcQdef");
}

TEST(ItemTextForm, TextSnapshotEdgeCases) {
  EffectItemList items;
  EffectItemText before(items, "t", "same");
  EffectItemText after(items, "t", "same");
  EffectItemText::makeUndoDiff(before, after);
  // Equal texts are left whole, with both lengths at 0, so such a snapshot still applies as a full
  // text.
  EXPECT_EQ(before.prefixLength, 0);
  EXPECT_EQ(before.value, "same");

  // A grown text: the suffix may not reach into the prefix.
  EffectItemText shortText(items, "t", "aa");
  EffectItemText longText(items, "t", "aaa");
  // Both letters of "aa" match from the front and would match again from the back, giving 4 shared
  // letters in a text of 2. The suffix may use only what the prefix left over, so the lengths add
  // up to 2 and the extra "a" remains as the difference.
  EffectItemText::makeUndoDiff(shortText, longText);
  EXPECT_EQ(shortText.prefixLength + shortText.suffixLength, 2);
  EXPECT_EQ(shortText.value, "");
  EXPECT_EQ(longText.value, "a");

  // Multi-byte characters that share their first bytes are cut whole.
  EffectItemText kana1(items, "t", "xあy");
  EffectItemText kana2(items, "t", "xいy");
  // In UTF-8 these two characters are three bytes each and differ only in the last. A plain byte
  // comparison would put two of them into the prefix and leave broken characters as values, so the
  // cut moves back to where the character starts.
  EffectItemText::makeUndoDiff(kana1, kana2);
  EXPECT_EQ(kana1.value, "あ");
  EXPECT_EQ(kana2.value, "い");

  // A snapshot applied to a text too short for its prefix and suffix reads nothing past it.
  EffectItemText other(items, "t", "ab");
  other.copyFrom(kana2);
  // The snapshot has a prefix and a suffix of one byte each, so the a and the b of this text are
  // kept and い goes between them.
  EXPECT_EQ(other.value, "aいb");
}

// Copying and comparing are declared for the base class but work only between items of the same
// kind. A mismatch throws instead of giving false, so callers have to pair the items correctly
// beforehand.
TEST(ItemTextForm, ItemsOfAnotherKindAreRefused) {
  EffectItemList items;
  EffectItemCheck check(items, "c", false);
  EffectItemInteger integer(items, "i", 0, 0, 1);
  EXPECT_THROW(check.copyFrom(integer), std::bad_cast);
  EXPECT_THROW((void)check.equals(integer), std::bad_cast);
  EXPECT_THAT([&] { check.setFilePath("/a"); },
              ::testing::ThrowsMessage<System::Exception>(
                  ::testing::StrEq("not implement.\n\n[Place]\nEffect::EffectItem::setFilePath()")));
  // Asking for a path is allowed on every item and gives null where there is none, while setting
  // one on such an item throws. A caller can therefore use getFilePath to find out whether
  // setFilePath may be called.
  EXPECT_EQ(check.getFilePath(), nullptr);
}

}  // namespace
