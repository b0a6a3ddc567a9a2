#pragma once
// How long the window goes without answering over the steps of a desktop test: a watch pings
// the main window as a window manager does, and the longest wait is held to the window's
// bound.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "desktop_session.h"
#include "../system/descriptor_support.h"

namespace DesktopTest {

// The longest the window may go without answering: its own bound on the project code it
// runs is 150 ms, and an edit gives a slow frame up at once, with room for the window's own
// work of each key. A sanitized program does that work several times slower (seen here: 0.4
// to 1.5 s behind 25 keys a second, with three such programs on a busy machine), so its
// bound is four times as long. Before the window bounded the project's code, the midpoint
// alone held it 15 s, each key of the text 5 s, and the keys of a held frame 3 to 5 s.
constexpr E2e::Milliseconds kAnswerBound{TestSupport::kSanitized ? 2000 : 500};

// The window manager's ping over the steps of a test: the longest wait of each step is kept
// as a test property and in the text a failure shows, and the longest of all is held to the
// bound.
class AnswerSteps {
 public:
  explicit AnswerSteps(const E2e::EditorSession& editor, std::string prefix = {})
      : editor_(editor), watch_(editor, E2e::Milliseconds(25)), prefix_(std::move(prefix)) {}
  void step(const std::string& name) {
    const E2e::Milliseconds longest = watch_.longestWaitOfPart();
    ::testing::Test::RecordProperty(prefix_ + name + " longest wait ms",
                                    static_cast<int>(longest.count()));
    steps_ += prefix_ + name + ": " + std::to_string(longest.count()) + " ms; ";
  }
  // Expects every ping answered within the bound; the longest wait is kept as `property`.
  void expectAnswered(const std::string& property = "longest_wait_ms") {
    const E2e::Milliseconds longest = watch_.longestWait();
    ::testing::Test::RecordProperty(prefix_ + property, static_cast<int>(longest.count()));
    EXPECT_LT(longest.count(), kAnswerBound.count())
        << "the window went " << longest.count() << " ms without answering (" << steps_
        << ")\n" << editor_.output();
  }
  int answered() const { return watch_.answered(); }
  // Expects the watch to have had at least `count` pings answered, so that a longest wait
  // within the bound tells something: the watch goes on after the steps, so a busy machine
  // that answered few pings during them is given time to answer more.
  void expectWatched(int count) {
    E2e::waitUntil([&] { return watch_.answered() >= count; }, E2e::Milliseconds(20000));
    EXPECT_GE(watch_.answered(), count) << "the watch saw too few answers to tell";
  }

 private:
  const E2e::EditorSession& editor_;
  E2e::EditorSession::AnswerWatch watch_;
  const std::string prefix_;
  std::string steps_;
};

// Types `text` into the field that has the focus at 25 keys a second (or a key each
// `keyInterval`) and expects the window
// to answer meanwhile; then gives the focus to what lies at (awayX, awayY) and saves the
// project with Ctrl+S.
inline void typeAnsweredThenSave(E2e::EditorSession& editor, const std::string& text, int awayX,
                                 int awayY, E2e::Milliseconds limit,
                                 E2e::Milliseconds keyInterval = E2e::Milliseconds(40)) {
  {
    AnswerSteps answers(editor);
    ASSERT_TRUE(editor.typeText(text, editor.window(), keyInterval));
    ASSERT_TRUE(editor.sync(limit)) << editor.output();
    answers.step("keys typed");
    answers.expectAnswered();
    answers.expectWatched(3);
  }
  ASSERT_TRUE(editor.clickAt(awayX, awayY));
  ASSERT_TRUE(editor.key("ctrl+s"));
  ASSERT_TRUE(editor.sync(limit)) << editor.output();
}

}  // namespace DesktopTest
