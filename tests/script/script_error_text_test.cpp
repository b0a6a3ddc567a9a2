// The SCRIPT line of a failed run: the message and the lines of the chunk around the line
// the error names.
#include <gtest/gtest.h>

#include "script/script_error_text.h"

namespace {

TEST(ScriptErrorTextTest, ShowsTheLinesAroundTheNamedLine) {
  const std::string chunk = "l1\nl2\r\nl3\rl4\nl5\nl6\nl7";
  const struct {
    const char* error;
    const char* text;
  } cases[] = {
      {"[string \"l1...\"]:5: bad thing", "bad thing\r\n> l4\r\n> l5\r\n> l6"},
      {"[string \"l1...\"]:1: first", "first\r\n> l1\r\n> l2\r\n> l3"},
      {"[string \"l1...\"]:2: second", "second\r\n> l1\r\n> l2\r\n> l3"},
      // At the end of the chunk fewer lines remain.
      {"[string \"l1...\"]:7: last", "last\r\n> l6\r\n> l7"},
      {"[string \"l1...\"]:20: beyond", "beyond"},
      // The chunk name may hold brackets of its own.
      {"[string \"t[1] = [[x]]\"]:3: near", "near\r\n> l2\r\n> l3\r\n> l4"},
      // The word after the line number (a source name) is skipped with its space.
      {"[string \"x\"]:4:in: odd", "odd\r\n> l3\r\n> l4\r\n> l5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(Plugin::composeScriptErrorText(c.error, chunk), c.text);
  }
}

TEST(ScriptErrorTextTest, TextsWithoutAReadablePositionAreKeptWhole) {
  const char* errors[] = {
      "plain message",                  // no chunk name
      "[string \"x\"] no colon",        // nothing after the name
      "[string \"x\"]:abc: not a line",  // no number
      "[string \"x\"]:5:",              // no message
      "[string \"x\":5: never closed",
      "",
  };
  for (const char* error : errors) {
    SCOPED_TRACE(error);
    EXPECT_EQ(Plugin::composeScriptErrorText(error, "a\nb\nc"), error);
  }
}

// The line breaks between the message and the chunk's lines are the program's; every control
// character of the error and of the chunk's lines is shown escaped, so that neither can make
// a log record of its own or reach the terminal that shows the log.
TEST(ScriptErrorTextTest, ControlCharactersOfTheErrorAndTheChunkAreShownEscaped) {
  const std::string forged = "[12/16 00:00:00] [ERROR] [App::run] FORGED";
  const struct {
    const char* name;
    std::string error;
    std::string chunk;
    std::string text;
  } cases[] = {
      {"message", "[string \"x\"]:1: boom\n" + forged + "\r\x1b[2J", "error()",
       "boom\\n" + forged + "\\r\\27[2J\r\n> error()"},
      {"chunk's lines", "[string \"x\"]:2: bad", "a = '\x1b]0;t\x07'\nb\x0b\x7f\nc\xc2\x9b",
       "bad\r\n> a = '\\27]0;t\\7'\r\n> b\\11\\127\r\n> c\\u{9b}"},
      {"whole", "no position\n" + forged + "\t\x1b", "x", "no position\\n" + forged + "\\t\\27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Plugin::composeScriptErrorText(c.error, c.chunk), c.text);
  }
}

}  // namespace
