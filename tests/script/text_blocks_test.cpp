// The script blocks of a text object run through the scripting host: in the default engine
// when the text names none, with or without a frame, and a failing block leaves nothing in
// the text but a warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../system/exception_text.h"
#include "../system/log_capture.h"
#include "../system/temp_folder.h"
#include "lua_test_support.h"
#include "builtin/input/text_input.h"
#include "edit/object.h"
#include "effect/effect_context.h"
#include "effect/script_host.h"
#include "script/script_confinement.h"
#include "script/script_effect_host.h"
#include "script/script_service.h"
#include "system/service_holder.h"

namespace {

class TextBlocksTest : public ::testing::Test {
 protected:
  TextBlocksTest() {
    Plugin::registerScriptPlugins(*Plugin::ScriptService::instance());
    Effect::setScriptHost(&host);
    text.createResource();
  }
  ~TextBlocksTest() override { Effect::setScriptHost(nullptr); }

  System::ServiceHolder<Plugin::ScriptService> service;
  Plugin::ScriptEffectHost host;
  Effect::TextInput text;
};

TEST_F(TextBlocksTest, ABlockGivesWhatItPrinted) {
  struct Case {
    const char* block;
    const char* printed;
  };
  const Case cases[] = {
      {"mes('a' .. 1 + 1)", "a2"},
      {"mes('x') mes('y')", "xy"},
      {"local n = 3", ""},
      {"=2 * 21", "42"},
      {"=\"日本\"", "日本"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text.expandScript(nullptr, c.block), c.printed) << c.block;
  }
}

TEST_F(TextBlocksTest, ABlockSeesTheFrameItIsDrawnFor) {
  Effect::EffectContext context;
  context.frame = 7;
  context.time = 7.0;
  EXPECT_EQ(text.expandScript(&context, "=obj.frame"), "7");
  // While the text is only measured there is no frame.
  EXPECT_EQ(text.expandScript(nullptr, "=obj.frame"), "0");
}

TEST_F(TextBlocksTest, BlocksAreReplacedInTheText) {
  text.text.value = "x<?mes('y')?>z<?=1+2?>!";
  EXPECT_EQ(text.expandScripts(nullptr), "xyz3!");
}

// Every copy of a block runs, in its order, and shows its first run's text; what the blocks
// print together is bounded, however often a block is repeated.
TEST_F(TextBlocksTest, RepeatedBlocksShowTheFirstRunAndTheirTextIsBounded) {
  const std::string counting = "<?copies = (copies or 0) + 1 mes(copies)?>";
  // The last block reads the count after both copies ran: 2 only when the second one did.
  text.text.value = counting + "," + counting + ",<?=copies?>";
  EXPECT_EQ(text.expandScripts(nullptr), "1,1,2");
  std::string repeated;
  for (int copy = 0; copy < 200; ++copy) repeated += "<?mes(string.rep('a', 2^19))?>";
  text.text.value = repeated;
  EXPECT_THAT(TestSupport::whatOf([&] { text.expandScripts(nullptr); }),
              ::testing::HasSubstr("text printed by script blocks too long"));
  // A text within the bound is whole.
  text.text.value = "<?mes(string.rep('a', 2^19))?><?mes(string.rep('b', 2^19))?>";
  EXPECT_EQ(text.expandScripts(nullptr).size(), std::size_t{1} << 20);
}

TEST_F(TextBlocksTest, AFailingBlockLeavesNothingAndWarns) {
  TestSupport::LogCapture log;
  text.text.value = "a<?error('boom')?>b";
  EXPECT_EQ(text.expandScripts(nullptr), "ab");
  bool warned = false;
  for (const auto& record : log.records())
    if (record.level == "WARN" && record.text.find("script exception") != std::string::npos &&
        record.text.find("boom") != std::string::npos)
      warned = true;
  EXPECT_TRUE(warned);
  // The engine's state stays usable for the next block.
  EXPECT_EQ(text.expandScript(nullptr, "=1"), "1");
}

// The record of a failing block names the object it ran for, by its layer and frame: a text
// has no script name of its own, and the log must still say which text failed.
TEST_F(TextBlocksTest, AFailingBlocksRecordNamesItsObject) {
  const auto object = std::make_shared<Edit::Object>(0, 0, 30);
  Effect::EffectContext context;
  context.frame = 12;
  context.time = 12.0;
  context.layerIndex = 4;
  context.setObject(object, object->frames());
  TestSupport::LogCapture log;
  text.text.value = "a<?error('boom', 0)?>b";
  EXPECT_EQ(text.expandScripts(&context), "ab");
  std::vector<std::string> places;
  for (const auto& record : log.records())
    if (record.level == "SCRIPT") places.push_back(record.place);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_THAT(places[0], ::testing::HasSubstr("(layer 5, frame 12)"));
}

// A text's blocks came with the project: they reach no files, processes or native code.
TEST_F(TextBlocksTest, BlocksFromAProjectRunConfined) {
  TestSupport::TempFolder folder;
  const std::string path = folder.path() + "/made";
  TestSupport::LogCapture log;
  text.text.value = "a<?os.execute('touch " + path + "')?>b<?io.open('" + path +
                    "', 'w'):write('x')?>c<?local ffi = require('ffi') ffi.cdef('int system(const "
                    "char*);') ffi.C.system('touch " + path + "')?>d";
  EXPECT_EQ(text.expandScripts(nullptr), "abcd");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(log.texts("SCRIPT").size(), 3u);
}

TEST_F(TextBlocksTest, AnEndlessBlockIsStoppedAndTheNextTextWorks) {
  const std::chrono::milliseconds saved = Plugin::ScriptRunBudget::limit();
  Plugin::ScriptRunBudget::setLimit(std::chrono::milliseconds(200));
  TestSupport::LogCapture log;
  text.text.value = "x<?while true do end?>y";
  EXPECT_EQ(text.expandScripts(nullptr), "xy");
  Plugin::ScriptRunBudget::setLimit(saved);
  ASSERT_EQ(log.texts("SCRIPT").size(), 1u);
  EXPECT_NE(log.texts("SCRIPT")[0].find(Plugin::ScriptRunBudget::kExceeded), std::string::npos);
  text.text.value = "<?=1+1?>";
  EXPECT_EQ(text.expandScripts(nullptr), "2");
}

// The blocks of one text share one run's time: however many loop for ever, the text costs
// one budget; a block after the budget is spent fails at once, and the next text has a
// budget of its own.
TEST_F(TextBlocksTest, TheBlocksOfATextShareOneBudget) {
  const TestSupport::RunBudgetOf budget(std::chrono::milliseconds(300));
  TestSupport::LogCapture log;
  std::string looping;
  for (int copy = 0; copy < 20; ++copy) looping += "<?local n = " + std::to_string(copy) +
                                                   " while true do end?>";
  text.text.value = "a" + looping + "b";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(text.expandScripts(nullptr), "ab");
  // One budget and room for a loaded machine; twenty budgets would be six seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(log.texts("SCRIPT").size(), 20u);
  // A hundred thousand instructions: the hook looks at the clock many times on the way.
  text.text.value = "<?for i = 1, 1e5 do end?>c";
  EXPECT_EQ(text.expandScripts(nullptr), "c");
  EXPECT_EQ(log.texts("SCRIPT").size(), 20u);
}

// What the blocks of a text write to the log shares one bound too: two blocks that each
// print most of it do not write it twice, and what was left out is said once.
TEST_F(TextBlocksTest, TheBlocksOfATextShareOneBoundOfRecords) {
  TestSupport::LogCapture log;
  // Each block prints about two thirds of the bound.
  const std::string block = "<?for i = 1, 700 do debug_print(('d'):rep(900)) end?>";
  text.text.value = block + "," + block;
  EXPECT_EQ(text.expandScripts(nullptr), ",");
  std::size_t printedBytes = 0;
  std::size_t notices = 0;
  for (const auto& record : log.records()) {
    if (record.text.find("ddd") != std::string::npos)
      // The time and the level around them take 32 bytes of a line.
      printedBytes += record.place.size() + record.text.size() + 32;
    if (record.text.find("were left out of the log past its bound") != std::string::npos)
      ++notices;
  }
  EXPECT_LE(printedBytes, Plugin::ScriptRunBudget::kMostDebugPrinted);
  EXPECT_GT(printedBytes, Plugin::ScriptRunBudget::kMostDebugPrinted / 2);
  EXPECT_EQ(notices, 1u);
}

}  // namespace
