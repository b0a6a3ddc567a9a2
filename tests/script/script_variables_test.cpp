// The values of a script's parameter items reaching the script: named variables as
// assignments in front of the script text, plain numbers and checks as fields of obj.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "effect/effect_item_check.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_font_select.h"
#include "effect/effect_item_combo_file.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"
#include "effect/effect_item_string.h"
#include "../system/log_capture.h"
#include "../system/temp_folder.h"
#include "lua_test_support.h"
#include "script/script_current.h"

namespace {

using TestSupport::ScriptFixture;
using TestSupport::whatOf;
using ::testing::HasSubstr;

// Checks how parameter items become Lua values before a script runs. A test registers items on the
// fixture's effect through `add`, keeps the returned reference when it must change the value
// later, and then runs a script on the LuaJIT engine. The outcome is read from what the script
// printed, from the assignment text left by the run, or from the text of the exception. Items stay
// registered for the whole test, so every later run in it binds them again with their current
// values.
class ScriptVariablesTest : public ::testing::Test {
 protected:
  template <class Item, class... Args>
  Item& add(const std::string& variable, Args&&... args) {
    auto item = std::make_unique<Item>(fixture.effect.items, std::forward<Args>(args)...);
    // Taken before the move: moving the pointer hands over ownership but leaves the item where it
    // is, so the reference holds as long as the effect keeps the item.
    Item& added = *item;
    fixture.effect.addScriptItem(variable, std::move(item));
    return added;
  }

  Plugin::LuaJitScript engine;
  ScriptFixture fixture;
};

// Checked from both sides: the exact assignment text, and the values the script then sees. Of the
// 16 items 12 appear in the text; `track0`, `check0`, `file` and the second `a` do not.
TEST_F(ScriptVariablesTest, EachKindReachesTheScriptAsItsFormSays) {
  using Effect::ItemType::ColorOrNone;
  using Effect::ItemType::ScriptString1;
  using Effect::ItemType::ScriptString2;
  add<Effect::EffectItemNumber>("@local a", "a", 1.5, 0, 10, 0.1);
  add<Effect::EffectItemNumber>("track0", "t0", 2, 0, 10, 1);
  add<Effect::EffectItemCheck>("@local on", "on", true);
  // Without `local` in the name the assignment makes a global: `off=0`, not `local off=0`.
  add<Effect::EffectItemCheck>("@off", "off", false);
  // This form arrives as a real boolean in obj, while the checks bound with `@` arrive as the
  // numbers 1 and 0.
  add<Effect::EffectItemCheck>("check0", "c0", true);
  add<Effect::EffectItemString>("@local s", "s", "hi", Effect::ItemType::String);
  add<Effect::EffectItemString>("plain", "p", "x", Effect::ItemType::String);
  // Lua source is not pasted into the text; the assignment picks an argument of the chunk,
  // `(...)[1]`, which holds the evaluated 3.
  add<Effect::EffectItemString>("@local e", "e", "1+2", ScriptString1);
  // Empty source becomes nil and takes no argument slot, so `t` below gets `(...)[2]`, not 3.
  add<Effect::EffectItemString>("@local none", "none", "", ScriptString1);
  // This kind turns the comma list into a table, which is why the script can read `t[2]` as 2.
  add<Effect::EffectItemString>("@local t", "t", "1,2", ScriptString2);
  add<Effect::EffectItemFile>("@local f", "f", "C:\\a\\b.png");
  // No assignment is made for this one, and `obj.file` stays nil.
  add<Effect::EffectItemFile>("file", "f2", "ignored");
  // 0x102030 is 1056816 in decimal, the form in which it appears in the assignment.
  add<Effect::EffectItemColor>("@local color", "color", 0x102030);
  add<Effect::EffectItemColor>("@local maybe", "maybe", Effect::EffectItemColor::kNoColor,
                               ColorOrNone);
  // The ids have a gap on purpose of the check: `sel` must be the id 3, not the position 2 of the
  // entry.
  auto list = Effect::EffectItemSelect::createSharedList();
  list->addItem(1, "one");
  list->addItem(3, "three");
  add<Effect::EffectItemSelect>("@local sel", "sel", 3, list);
  // A second item under a bound name is kept by the effect but binds nothing.
  add<Effect::EffectItemNumber>("@local a", "a2", 9, 0, 10, 1);

  const std::string text = fixture.run(engine, R"(mes(string.format(
"%g %g %s %s %s %s %s %g %s %s %s %d %s %g %s",
a, obj.track0, tostring(on), tostring(off), tostring(obj.check0), s, plain, e,
tostring(none), t[2], f, color, tostring(maybe), sel, tostring(obj.file))))");
  EXPECT_EQ(Plugin::assignmentPrefix(),
            "local a=1.500000;local on=1;off=0;local s=\"hi\";plain=\"x\";local e=(...)[1];"
            "local none=nil;local t=(...)[2];local f=\"C:\\\\a\\\\b.png\";"
            "local color=1056816.000000;local maybe=nil;local sel=3.000000;");
  EXPECT_EQ(text, "1.5 2 1 0 true hi x 3 nil 2 C:\\a\\b.png 1056816 nil 3 nil");
  EXPECT_EQ(fixture.effect.items.size(), 16u);
}

// Values come from project files: whatever bytes they hold reach the script as those
// bytes, and the assignments stay on the first line.
TEST_F(ScriptVariablesTest, AnyTextOrPathReachesTheScriptAsItIs) {
  using namespace std::string_literals;
  // The `s` suffix on the entry with a NUL keeps the bytes after it. "7" must stay a string, since
  // `#v` raises an error on a number, and `\065` must arrive as four characters, not as the letter
  // A.
  const std::string nasty[] = {
      "\"]] os.exit() --",
      "say \"hi\"\nos.exit()",
      "a\rb\r\nc",
      "\\",
      "\\\"",
      "end of \\",
      "]]",
      "]=]",
      "[[",
      "\\n",
      "\\065",
      "\"..os.exit()..\"",
      "nul\0in the middle"s,
      "\x01\x1f\x7f\xff\xfe",
      "7",
      "日本語",
      "",
  };
  auto& text = add<Effect::EffectItemString>("@local s", "s", "", Effect::ItemType::String);
  auto& plain = add<Effect::EffectItemString>("plain", "p", "", Effect::ItemType::String);
  auto& file = add<Effect::EffectItemFile>("@local f", "f", "");
  for (const std::string& value : nasty) {
    SCOPED_TRACE(testing::PrintToString(value));
    text.value = value;
    plain.value = value;
    file.path = value;
    // Bytes are compared as decimal lists, so control characters and invalid UTF-8 show up
    // exactly; an empty value gives "|||4".
    const std::string bytes = fixture.run(engine, R"(
local function bytes(v) local t = {} for i = 1, #v do t[#t + 1] = v:byte(i) end
  return table.concat(t, ',') end
mes(bytes(s) .. '|' .. bytes(plain) .. '|' .. bytes(f) .. '|' .. debug.getinfo(1, 'l').currentline))");
    std::string expected;
    for (const char c : value) {
      if (!expected.empty()) expected += ',';
      // Lua's `byte` returns 0 to 255; without the cast, 0xff would become -1 where char is
      // signed.
      expected += std::to_string(static_cast<unsigned char>(c));
    }
    // The call is the text's fourth line: the assignments added none.
    EXPECT_EQ(bytes, expected + "|" + expected + "|" + expected + "|4");
    EXPECT_EQ(Plugin::assignmentPrefix().find_first_of("\r\n"), std::string::npos);
  }
}

// Lua-source values are evaluated on their own, confined, and never become part of the
// script's chunk.
TEST_F(ScriptVariablesTest, LuaSourceValuesAreEvaluatedConfined) {
  TestSupport::TempFolder folder;
  const std::string path = folder.path() + "/made";
  add<Effect::EffectItemString>("@local ok", "ok", "{1, 2}", Effect::ItemType::ScriptString1);
  auto& value = add<Effect::EffectItemString>("@local v", "v", "1", Effect::ItemType::ScriptString1);
  // Shows first that plain values work: `ok[2]` is 2 and `v` is 1, joined to "21".
  EXPECT_EQ(fixture.run(engine, "mes(ok[2] .. v)"), "21");

  // Each source would leave a file at `path` if it took effect: by a direct call, by a second
  // statement, by closing an enclosing block early, or through io.
  const std::string hostile[] = {
      "os.execute('touch " + path + "')",
      "1; os.execute('touch " + path + "')",
      "1 end os.execute('touch " + path + "') local x = (1",
      "io.open('" + path + "', 'w')",
  };
  for (const std::string& source : hostile) {
    SCOPED_TRACE(source);
    value.value = source;
    // Created anew for each source, so the single SCRIPT record expected below belongs to this run
    // alone.
    TestSupport::LogCapture log;
    EXPECT_NE(whatOf([&] { fixture.run(engine, "mes('ran')"); }), "(nothing thrown)");
    EXPECT_EQ(log.texts("SCRIPT").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(ScriptVariablesTest, AKindWithoutAnAssignmentEndsTheRunBeforeTheScript) {
  add<Effect::EffectItemInteger>("@local n", "n", 1, 0, 10);
  // The instance is held here because its printed text has to be read after the exception.
  auto run = fixture.instance(engine);
  const std::string what = whatOf([&] { run->executeEffect("mes('ran')"); });
  EXPECT_THAT(what, HasSubstr("not implement."));
  EXPECT_THAT(what, HasSubstr("Plugin::LuaInstance::setScriptVariables"));
  EXPECT_EQ(run->scriptText, "");
}

TEST_F(ScriptVariablesTest, AnItemOfAnotherClassThanItsKindIsRefused) {
  auto& item = add<Effect::EffectItemString>("@local s", "s", "x", Effect::ItemType::String);
  // Changed after registration: the object is still a string item but now claims to be a colour.
  item.typeCode = Effect::ItemType::Color;
  EXPECT_THAT(whatOf([&] { fixture.run(engine, ""); }), HasSubstr("invalid effect item type."));
}

// A font or figure whose value its list does not hold ends the run before the script.
TEST_F(ScriptVariablesTest, AFontOrFigureTheListLacksEndsTheRun) {
  auto& font = add<Effect::EffectItemFontSelect>("@local f", "f", nullptr);
  // An id of 1048576, which the font list does not hold.
  font.value = 1 << 20;
  EXPECT_THAT(whatOf([&] { fixture.run(engine, "mes('ran')"); }),
              HasSubstr("invalid map<K, T> key"));
  // The font must be valid again, or the next run would fail on it and prove nothing about the
  // figure.
  font.value = Effect::EffectItemFontSelect::getDefaultFontValue();
  auto& figure = add<Effect::EffectItemFigureSelect>("@local g", "g", nullptr);
  figure.id = 1 << 20;
  EXPECT_THAT(whatOf([&] { fixture.run(engine, "mes('ran')"); }),
              HasSubstr("invalid map<K, T> key"));
}

// The short name is what follows `track` or `@local `: "1" for `track1`, "w" for `@local w`. A
// check is not a number item, so "c" gives null just as an unknown name does.
TEST_F(ScriptVariablesTest, NumberItemsAreFoundByTheirShortNames) {
  auto& track = add<Effect::EffectItemNumber>("track1", "t1", 2, 0, 10, 1);
  auto& local = add<Effect::EffectItemNumber>("@local w", "w", 2, 0, 10, 1);
  add<Effect::EffectItemCheck>("@local c", "c", true);
  auto run = fixture.instance(engine);
  EXPECT_EQ(run->findNumberItem("1"), &track);
  EXPECT_EQ(run->findNumberItem("w"), &local);
  EXPECT_EQ(run->findNumberItem("c"), nullptr);
  EXPECT_EQ(run->findNumberItem("nothing"), nullptr);
}

}  // namespace
