// Script headers read into the prototype's items and variables, the values that are refused
// at their lines, and new effects of a script taking copies of the declared items.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../system/exception_text.h"
#include "../system/log_capture.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"
#include "effect/effect_item_string.h"
#include "effect/script_effect.h"
#include "lua_test_support.h"
#include "script/script_current.h"
#include "script/header_warnings.h"
#include "script/script_effect_host.h"
#include "script/script_service.h"

namespace {

using ::testing::HasSubstr;

// Fixture for the header tests: one prototype effect whose record holds the script text, and the
// host that parses that text into the prototype's items and variables. Tests call read() and then
// look at the prototype, the label, or the warnings caught in the log.
class ScriptHeaderTest : public ::testing::Test {
 protected:
  // The plugins are registered first because a read looks up its engine by name, and
  // createResource() comes before record() is used to set the name and, later, the text.
  ScriptHeaderTest() {
    Plugin::registerScriptPlugins(*Plugin::ScriptService::instance());
    Effect::setScriptHost(&host);
    prototype.createResource();
    prototype.record()->name = "s";
  }
  // The effect code holds a plain pointer to the host member, so the pointer is cleared here,
  // before the members are destroyed.
  ~ScriptHeaderTest() override { Effect::setScriptHost(nullptr); }

  // Replaces the record's text and parses it into the prototype, with the fixture's label passed
  // by address so that a --label line can overwrite "folder". A null engine leaves the choice of
  // default to the host, which is "luaJIT" in these tests.
  void read(const std::string& text, const char* engine = nullptr) {
    prototype.record()->text = text;
    host.makeScriptParams(prototype, &label, engine);
  }
  // Looks an item up by its variable name, prefix included. The reference cast throws
  // std::bad_cast for an item of another class, so naming the type here is itself a check of what
  // the directive made.
  template <class Item>
  const Item& item(const std::string& variable) {
    const Effect::EffectItem* found = prototype.findScriptVariable(variable);
    EXPECT_NE(found, nullptr) << variable;
    return dynamic_cast<const Item&>(*found);
  }
  // Names in the order the variables were bound, which lets tests compare order and duplicates as
  // well as presence.
  std::vector<std::string> variables() const {
    std::vector<std::string> names;
    for (const auto& variable : prototype.scriptVariables()) names.push_back(variable.name);
    return names;
  }
  // A track keeps whole steps, and the scale tells how many make 1. A step of 0.5 gives scale 2,
  // so a stored 3 is shown as 3 / 2 = 1.5.
  static double display(const Effect::EffectItemNumber& number, int steps) {
    return static_cast<double>(steps) / number.scale();
  }

  // Members are built in this order and destroyed in reverse, so the log capture is in place
  // before the service, the host and the prototype exist and outlives them all.
  TestSupport::LogCapture log;
  System::ServiceHolder<Plugin::ScriptService> service;
  Plugin::ScriptEffectHost host;
  Effect::ScriptFilter prototype{"s"};
  std::string label = "folder";
};

TEST_F(ScriptHeaderTest, ReadsEveryDirectiveIntoItsItemAndVariable) {
  // Besides one line for each form of directive, the text mixes LF and CRLF endings and holds
  // three directives that must not be read: track9 follows code on its line, track7 stands inside
  // a block comment, and track8 follows the end of that comment. None of them appears in the names
  // expected below.
  read("--track0:速さ, 0, 100, 50, 1\n"
       "--track@w:幅\r\n"
       "--trackbar:bar,1,2,1.5,0.5\n"
       "--check0:影,1\n"
       "--check@on:表示\n"
       "--color:0xff8000\n"
       "--color@line:線色,nil\n"
       "--file:\n"
       "--value@v:値,{1,2,3};\n"
       "--select@mode:形=5,円=1,四角=2,星=3\n"
       "--dialog:サイズ,local size=100;色/col,col=\"0x00ff00\";表示/chk,local on2=1;名前,name=\"abc\"\n"
       "--param:speed=2;mode={1, 2}\n"
       "local x = 1 --track9:not at the start\n"
       "--label:グループ\n"
       "--information:about it\n"
       "--[[\n--track7:hidden\n]] --track8:hidden too\n"
       "--track0:again,0,10,5\n"
       "--script:lua\n");
  // A directive with @name binds "@local name". In --dialog the "@" comes from the /col or /chk
  // suffix and not from the word local: "local size" is bound as plain "size", while "col",
  // written without local, becomes "@col". --param names stay plain, and the second track0 adds no
  // name.
  EXPECT_THAT(variables(),
              ::testing::ElementsAre("track0", "@local w", "trackbar", "check0", "@local on",
                                     "@local color", "@local line", "@local file", "@local v",
                                     "@local mode", "size", "@col", "@on2", "name", "speed",
                                     "mode"));
  const auto& speed = item<Effect::EffectItemNumber>("track0");
  EXPECT_EQ(speed.name, "速さ");
  EXPECT_EQ(display(speed, speed.defaultValue()), 50.0);
  EXPECT_EQ(display(speed, speed.maximum()), 100.0);
  EXPECT_EQ(speed.scale(), 1);
  // Only a label: range 0 to 0, default 0, step 0.1.
  const auto& width = item<Effect::EffectItemNumber>("@local w");
  EXPECT_EQ(width.scale(), 10);
  EXPECT_EQ(width.minimum(), 0);
  EXPECT_EQ(width.maximum(), 0);
  // The step 0.5 makes the scale 2, so the default 1.5 is kept exactly, as 3 steps.
  EXPECT_EQ(display(item<Effect::EffectItemNumber>("trackbar"),
                    item<Effect::EffectItemNumber>("trackbar").defaultValue()), 1.5);
  EXPECT_TRUE(item<Effect::EffectItemCheck>("check0").value);
  EXPECT_FALSE(item<Effect::EffectItemCheck>("@local on").value);
  const auto& color = item<Effect::EffectItemColor>("@local color");
  // The line gives only a value, so both the label and the variable name "color" are built-in
  // ones; --file: below gets its label and variable the same way.
  EXPECT_EQ(color.name, "色");
  EXPECT_EQ(color.typeCode, Effect::ItemType::Color);
  EXPECT_EQ(color.rgb(), 0xff8000u);
  const auto& line = item<Effect::EffectItemColor>("@local line");
  // A default of nil changes the type of the item and not just its value: only this type can hold
  // "no color".
  EXPECT_EQ(line.typeCode, Effect::ItemType::ColorOrNone);
  EXPECT_TRUE(line.none);
  EXPECT_EQ(item<Effect::EffectItemFile>("@local file").name, "ファイル");
  const auto& table = item<Effect::EffectItemString>("@local v");
  EXPECT_EQ(table.typeCode, Effect::ItemType::ScriptString2);
  // The outer braces and the trailing semicolon are dropped, and the elements are kept as text.
  EXPECT_EQ(table.value, "1,2,3");
  // A default that no choice has becomes the smallest choice.
  const auto& mode = item<Effect::EffectItemSelect>("@local mode");
  EXPECT_EQ(mode.name, "形");
  EXPECT_EQ(mode.value, 1);
  EXPECT_EQ(mode.list->entries.size(), 3u);
  // An unquoted --dialog value is kept as script text, here "100", while the quoted "abc" further
  // down makes an ordinary string and loses its quotes.
  EXPECT_EQ(item<Effect::EffectItemString>("size").typeCode, Effect::ItemType::ScriptString1);
  EXPECT_EQ(item<Effect::EffectItemString>("size").value, "100");
  EXPECT_EQ(item<Effect::EffectItemColor>("@col").rgb(), 0x00ff00u);
  EXPECT_EQ(item<Effect::EffectItemColor>("@col").name, "色");
  EXPECT_EQ(item<Effect::EffectItemCheck>("@on2").name, "表示");
  EXPECT_TRUE(item<Effect::EffectItemCheck>("@on2").value);
  EXPECT_EQ(item<Effect::EffectItemString>("name").typeCode, Effect::ItemType::String);
  EXPECT_EQ(item<Effect::EffectItemString>("name").value, "abc");
  EXPECT_EQ(item<Effect::EffectItemString>("speed").value, "2");
  // Only the braces go; the space after the comma is kept.
  EXPECT_EQ(item<Effect::EffectItemString>("mode").value, "1, 2");
  EXPECT_EQ(label, "グループ");
  EXPECT_EQ(prototype.record()->information, "about it");
  EXPECT_EQ(prototype.record()->engine->name, "lua");
  // The second track0 is an item of the effect, but the variable keeps the first.
  EXPECT_EQ(prototype.items.size(), 17u);
  EXPECT_EQ(prototype.record()->items.size(), 17u);
  // A repeated track name and a select default that matches no choice are both settled without a
  // warning.
  EXPECT_TRUE(log.texts("WARN").empty());
}

// Each value of a header line that an item, its row or the project file could not take is
// refused with one warning naming the file and the line; the item is left out or made with a
// usable value, and the lines around it are read as ever.
TEST_F(ScriptHeaderTest, ABadValueIsRefusedOrEndsTheReadingAtItsLine) {
  using Effect::EffectItem;
  using Check = std::function<void(const EffectItem&)>;
  // Expected values are given as displayed and compared in steps. With scale 1000, a minimum of
  // -2147483 is -2147483000 steps, which still fits a 32-bit int; that is where the -1e12 case
  // ends up.
  const auto number = [](double minimum, double maximum, double initial, int scale) -> Check {
    return [=](const EffectItem& item) {
      const auto& track = dynamic_cast<const Effect::EffectItemNumber&>(item);
      EXPECT_EQ(track.scale(), scale);
      EXPECT_EQ(track.minimum(), std::lround(minimum * scale));
      EXPECT_EQ(track.maximum(), std::lround(maximum * scale));
      EXPECT_EQ(track.defaultValue(), std::lround(initial * scale));
    };
  };
  // Compares the choices in their listed order, so a=1, a=2, c=3 must leave exactly 1 and 3, with
  // 1 selected.
  const auto choices = [](std::vector<int> values, int value) -> Check {
    return [=](const EffectItem& item) {
      const auto& select = dynamic_cast<const Effect::EffectItemSelect&>(item);
      std::vector<int> listed;
      for (const auto& entry : select.list->entries) listed.push_back(entry.first);
      EXPECT_EQ(listed, values);
      EXPECT_EQ(select.value, value);
    };
  };
  const auto labelled = [](const char* name) -> Check {
    return [=](const EffectItem& item) { EXPECT_EQ(item.name, name); };
  };
  // A value that does not read at all ends the reading at its line (`ends`): the items
  // before it stay. Any other value an item could not take is refused there and the reading
  // goes on.
  const struct {
    const char* line;
    // Matched as a substring. The messages with a line break at both ends must fill a whole line
    // of the warning.
    const char* warning;
    bool ends;
    const char* variable;  // null: the item is left out
    // Run on the bound item; left empty where there is no item to look at.
    Check result;
  } cases[] = {
      {"--color:zz", "\ninvalid stoi argument\n", true, nullptr, {}},
      {"--dialog:線/col,c=\"0x1ffffffff\"", "\nstoi argument out of range\n", true, nullptr, {}},
      {"--check1:x,yes", "\ninvalid stoi argument\n", true, nullptr, {}},
      {"--track1:x,abc", "\ninvalid stod argument\n", true, nullptr, {}},
      {"--track1:x,0,1e999", "\nstod argument out of range\n", true, nullptr, {}},
      {"--select@m:形=q,a=1,b=2", "\ninvalid stoi argument\n", true, nullptr, {}},
      {"--select@m:形,a=1,b=zz,c=3", "\ninvalid stoi argument\n", true, nullptr, {}},
      // No font or figure list in this test: every name is missing from it.
      {"--font:書体,Sans", "\ninvalid unordered_map<K, T> key\n", true, nullptr, {}},
      {"--figure:図形,円", "\ninvalid unordered_map<K, T> key\n", true, nullptr, {}},
      {"--dialog:形/fig,f=\"星\"", "\ninvalid unordered_map<K, T> key\n", true, nullptr, {}},
      {"--script:nope", "\nnot found script plugin.", true, nullptr, {}},
      {"--track1:x,0,100,nan", "track default \"nan\" is not a finite number; read as 0", false,
       "track1", number(0, 100, 0, 10)},
      {"--track1:x,0,100,inf,1", "not a finite number", false, "track1", number(0, 100, 0, 1)},
      {"--track1:x,100,-100,5,1", "track minimum 100 is above its maximum -100; the two are swapped",
       false, "track1", number(-100, 100, 5, 1)},
      {"--track1:x,0,10,50", "track default 50 is outside 0 to 10; read as 10", false, "track1",
       number(0, 10, 10, 10)},
      {"--track1:x,0,10,5,0", "track step 0 is not above 0; read as 0.1", false, "track1",
       number(0, 10, 5, 10)},
      {"--track1:x,0,10,5,-1", "track step -1 is not above 0", false, "track1",
       number(0, 10, 5, 10)},
      {"--track1:x,-1e12,1,0,0.001", "track minimum -1000000000000 is too large for its step",
       false, "track1", number(-2147483, 1, 0, 1000)},
      {"--select@m:形", "select \"形\" has no choices; the item is left out", false, nullptr, {}},
      {"--select@m:形,a=1,a=2,c=3", "repeats the name or the value of an earlier one", false,
       "@local m", choices({1, 3}, 1)},
      {"--track1:", "label \"\" cannot be shown or stored; \"track1\" is shown instead", false,
       "track1", labelled("track1")},
      {"--dialog:/chk,local on=1", "\"on\" is shown instead", false, "@on", labelled("on")},
      {"--check@flag:a=b=c,1", "label \"a=b=c\" cannot be shown or stored", false,
       "@local flag", labelled("flag")},
      {"--value@v:effect.disable,1", "label \"effect.disable\"", false, "@local v",
       labelled("v")},
      {"--value@v:;note,1", "label \";note\"", false, "@local v", labelled("v")},
      {"--param:[x=1", "label \"[x\" of \"[x\" cannot be shown or stored; the item is left out",
       false, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // One capture serves all the cases, so warnings of the previous case are dropped before the
    // count below.
    log.clear();
    Effect::ScriptFilter effect{"s"};
    effect.createResource();
    effect.record()->name = "s";
    effect.record()->path = "/data/Script/@set.anm2";
    effect.record()->firstLine = 20;
    effect.record()->text = std::string("--track0:first\r\n\n") + c.line + "\n--track2:after\n";
    host.makeScriptParams(effect, nullptr, "lua");
    const auto warnings = log.texts("WARN");
    // Exactly one: a second warning would mean that one bad value was reported twice or that a
    // neighbouring line was refused too.
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_THAT(warnings[0], HasSubstr("script params load faild [s]\n"));
    EXPECT_THAT(warnings[0], HasSubstr(c.warning));
    EXPECT_THAT(warnings[0], HasSubstr("file=/data/Script/@set.anm2(line 22)"));
    // track0 stands before the tested line and must survive in each case; track2 stands after it
    // and shows whether the reading went on.
    std::vector<std::string> expected = {"track0"};
    if (c.variable) expected.emplace_back(c.variable);
    if (!c.ends) expected.emplace_back("track2");
    std::vector<std::string> bound;
    for (const auto& variable : effect.scriptVariables()) bound.push_back(variable.name);
    EXPECT_EQ(bound, expected);
    // An item left out must be missing from the item list as well, not just from the variables.
    EXPECT_EQ(effect.items.size(), expected.size());
    if (c.variable && c.result) c.result(*effect.findScriptVariable(c.variable));
    // The engine is the registration's default all the same.
    EXPECT_EQ(effect.record()->engine->name, "lua");
    // Every item made can be copied into a new effect and written to a file.
    auto made = std::dynamic_pointer_cast<Effect::ScriptFilter>(effect.create());
    made->shareResource(effect);
    ASSERT_EQ(made->items.size(), effect.items.size());
    for (const EffectItem* item : made->items) EXPECT_NO_THROW((void)item->toString());
  }
}

// The lines of a script cut from a bundle are counted from the line of the file it begins at.
TEST_F(ScriptHeaderTest, AWarningCountsTheLinesOfTheWholeFile) {
  auto entries = Effect::ScriptFileParser::splitScriptText(
      "-- about\r\n@First\r\n--track0:x\r\n@Second\r\n\r\n--color:zz\r\n", "", true);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].firstLine, 3u);
  EXPECT_EQ(entries[1].firstLine, 5u);
  entries[1].path = "/app/script.anm2";
  Effect::ScriptFilter second{"s"};
  second.createResource();
  second.loadScript(entries[1], "/app", nullptr, "lua");
  EXPECT_THAT(log.texts("WARN"),
              ::testing::ElementsAre(HasSubstr("\ninvalid stoi argument\n")));
  EXPECT_THAT(log.texts("WARN")[0], HasSubstr("file=/app/script.anm2(line 6)"));
}

// A file of nothing but broken lines logs a bounded number of lines.
TEST_F(ScriptHeaderTest, ManyRefusalsLogABoundedNumberOfLines) {
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += "--track@t" + std::to_string(i) + ":t" + std::to_string(i) + ",10,0\n";
  read(text);
  const auto warnings = log.texts("WARN");
  // The logged warnings plus one closing line that counts the rest: 1000 refusals less the 968 it
  // names leaves 32 logged one by one.
  ASSERT_EQ(warnings.size(), static_cast<std::size_t>(Plugin::HeaderWarnings::kMaxLogged) + 1);
  EXPECT_THAT(warnings.back(), HasSubstr("968 more refused header values"));
  // The limit is on logging only. Each track has its limits 10 and 0 swapped and is still made.
  EXPECT_EQ(prototype.scriptVariables().size(), 1000u);
}

TEST_F(ScriptHeaderTest, AnUnknownDefaultEngineLeavesTheReader) {
  // A default engine that is not registered throws out of the read, whereas an unknown name in a
  // --script line only ends the reading with a warning.
  EXPECT_THAT(TestSupport::whatOf([&] { read("--track0:x", "nope"); }),
              HasSubstr("not found script plugin."));
  // The same prototype can be read again after the throw, now with the host's own default engine.
  read("--track0:x");
  EXPECT_EQ(prototype.record()->engine->name, "luaJIT");
}

TEST_F(ScriptHeaderTest, NewEffectsTakeCopiesOfTheDeclaredItems) {
  read("--track0:速さ,-10,100,2.5,0.5\n--track@a:a,0,10,1.5\n--check@on:on,1\n"
       "--color@c:c,0x102030\n--select@m:m=2,x=1,y=2\n--param:t={1,2};s=\"q\"\n"
       "--file@f:file\n--track0:again,0,10,7\n");
  auto made = std::dynamic_pointer_cast<Effect::ScriptFilter>(prototype.create());
  made->shareResource(prototype);
  ASSERT_EQ(made->items.size(), prototype.items.size());
  for (std::size_t i = 0; i < made->items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made->items[i]->typeCode, prototype.items[i]->typeCode);
    EXPECT_EQ(made->items[i]->name, prototype.items[i]->name);
    EXPECT_TRUE(made->items[i]->equals(*prototype.items[i]));
  }
  const auto& speed = dynamic_cast<const Effect::EffectItemNumber&>(*made->findScriptVariable("track0"));
  EXPECT_EQ(speed.name, "速さ");
  // The step 0.5 gives scale 2, so the minimum -10 is -20 steps and the default 2.5 is 5.
  EXPECT_EQ(speed.scale(), 2);
  EXPECT_EQ(speed.minimum(), -20);
  EXPECT_EQ(speed.defaultValue(), 5);
  // Each effect owns its items.
  dynamic_cast<Effect::EffectItemCheck&>(*made->findScriptVariable("@local on")).value = false;
  // The copy's check was just switched off and the prototype's stays on. The script run below sees
  // the copy, hence its on=0.
  EXPECT_TRUE(dynamic_cast<Effect::EffectItemCheck&>(*prototype.findScriptVariable("@local on")).value);

  // The values reach a run of the new effect.
  TestSupport::ScriptFixture fixture;
  Plugin::LuaJitScript engine;
  auto run = engine.createEffectInstance(*made, fixture.context);
  // Prints track0 through obj, since it is no Lua variable, and the others by name. The 2.5
  // expected from it is the first track0's default, not the 7 of the repeated line.
  run->executeEffect("mes(string.format('%g %g %s %d %g %s %s', obj.track0, a, tostring(on), c, m, "
                     "tostring(t[2]), s))");
  // Assignments follow the order of declaration. Names declared with @ become locals and --param
  // names globals; the table t arrives through the chunk's arguments instead of being written out.
  // The color 0x102030 is 1056816 in decimal.
  EXPECT_EQ(Plugin::assignmentPrefix(),
            "local a=1.500000;local on=0;local c=1056816.000000;local m=2.000000;t=(...)[1];"
            "s=\"q\";local f=\"\";");
  EXPECT_EQ(run->scriptText, "2.5 1.5 0 1056816 2 2 q");
}

}  // namespace
