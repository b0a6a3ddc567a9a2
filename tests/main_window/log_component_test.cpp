// The log window: the newest lines at the bottom in their levels' colours, scrolling by the
// bar, the wheel and a right-button drag, the polling that follows new lines, and the copy.
#include "main_window/log/log_component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <optional>
#include <string>

#include "main_window/log/log_setting_dialog.h"
#include "system/clipboard.h"
#include "system/log.h"
#include "system/logger.h"
#include "system/service_holder.h"
#include "tests/ui/control_test_support.h"
#include "tests/ui/dialog_fill_support.h"
#include "ui/menu_popup.h"
#include "ui/qt_ui_bridge.h"
#include "system/ui_bridge.h"

namespace {

using Component::LogComponent;

// The tests write records through System::Log, let the view take them in with onTimer(), and then
// look at its line numbers, its collected text or the pixels. Most call onTimer() by hand so that
// nothing depends on waiting; one test lets the event loop do it. The logger keeps a limited
// number of lines, so the expected numbers follow from how many were written and how many were
// dropped. The colours are compared as exact values, and warning and error differ only in their
// green part.
constexpr uint32_t kInfo = 0xFFFFFF, kWarn = 0xFFFF7F, kError = 0xFF7F7F;
// Solid blocks: their middles are covered wholly, so the line's own colour shows unblended.
const char* const kBlocks = "■■■■■■■■";

// The window on a docking area of 1000 by 1000 pixels, with the settings and the logger it
// reads, shown in the centre area.
class LogComponentTest : public ControlTest::ControlFixture {
 protected:
  LogComponentTest() {
    // The size is set before the window is made, so that the window finds the docking area at its
    // full size. The window is made in the body, when the settings and the logger already exist.
    service().resize(997, 1019);
    window_.emplace();
  }

  LogComponent& window() { return *window_; }
  Component::LogViewControl& view() { return window_->view; }
  // The docking relayout sizes the window to the toolkit's; the test's size is set again.
  void show() {
    // toggleVisible() only flips the state, so the test for isHidden() keeps a second show() from
    // hiding the window again.
    if (window().isHidden()) service().docking().toggleVisible(window());
    service().resize(997, 1019);
  }
  void hide() {
    if (!window().isHidden()) service().docking().toggleVisible(window());
    service().resize(997, 1019);
  }
  static void logLines(int count, const char* prefix = "line") {
    for (int i = 1; i <= count; ++i) System::Log::info("LogTest", "%s %d", prefix, i);
  }
  // The text of the collected copy g (0 is the newest shown).
  std::string shown(std::size_t g) {
    // Collects the lines for the present scroll position without painting. An index past the end
    // gives a marker text, so a check fails with a readable message.
    view().collectLines();
    return g < view().lines.size() ? view().lines[g].text : std::string("<none>");
  }
  // Whether a pixel of the colour lies in the band of the view's g-th line from the bottom.
  bool lineHasColour(int g, uint32_t rgb) {
    const Window::Rect& r = view().visibleRect;
    // With a line height of 15 and the view's bottom at 300, g = 0 gives the band from 285 to 300
    // and g = 1 the one from 270 to 285.
    const int bottom = r.y + r.height - g * view().lineHeight;
    return anyPixel(r.x, bottom - view().lineHeight, r.x + r.width, bottom, rgb);
  }

  // The fonts the window draws with, so that making them logs no error into the view.
  ControlTest::ScopedSettings settings_{"[Font]\r\nControl=12\r\nLog=12\r\n"};
  // Records kept from before any logger (other tests' start-up) would join the view.
  int earlyRecordsDropped_ = (System::Log::takeEarlyRecords(), 0);
  // The order of the members matters. The settings and the clearing of early records come before
  // the logger, and the window comes last, so it is destroyed while the logger still exists.
  System::ServiceHolder<System::Logger> logger_;
  std::optional<LogComponent> window_;
};

TEST_F(LogComponentTest, AShortLogSitsAtTheBottomNewestLast) {
  show();
  logLines(5);
  view().onTimer();
  // The view must have room for more than the five lines, or there would be no empty space above
  // them to check.
  ASSERT_GT(view().visibleLines, 20);
  EXPECT_EQ(view().totalLines, 5);
  // The first line is negative for a short log: with 30 visible lines it is 5 - 30 = -25. Those 25
  // empty places push the text down to the bottom edge.
  EXPECT_EQ(view().firstLine, 5 - view().visibleLines);
  EXPECT_EQ(window().scrollBar.minimum, 0);
  // The bar ranges over line indexes, so its maximum is the last one, 5 - 1 = 4.
  EXPECT_EQ(window().scrollBar.maximum, 4);
  EXPECT_NE(shown(0).find("line 5"), std::string::npos);
  EXPECT_NE(shown(4).find("line 1"), std::string::npos);
  EXPECT_EQ(view().lines.size(), 5u);
  EXPECT_TRUE(lineHasColour(0, kInfo)) << "the newest line at the bottom edge";
  EXPECT_TRUE(lineHasColour(4, kInfo));
  EXPECT_FALSE(lineHasColour(6, kInfo)) << "nothing above the oldest line";
}

TEST_F(LogComponentTest, EachLineIsDrawnInItsLevelsColour) {
  show();
  System::Log::warn("LogTest", "%s", kBlocks);
  System::Log::error("LogTest", "%s", kBlocks);
  view().onTimer();
  EXPECT_TRUE(lineHasColour(0, kError));
  EXPECT_FALSE(lineHasColour(0, kWarn));
  EXPECT_TRUE(lineHasColour(1, kWarn));
  EXPECT_FALSE(lineHasColour(1, kError));
}

TEST_F(LogComponentTest, ALongLineIsCutAtTheRightEdgeNotWrapped) {
  show();
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += "■";
  System::Log::error("LogTest", "%s", longText.c_str());
  view().onTimer();
  const Window::Rect& r = view().visibleRect;
  const int bottom = r.y + r.height;
  const int top = bottom - view().lineHeight;
  EXPECT_TRUE(anyPixel(r.x + r.width - 40, top, r.x + r.width, bottom, kError))
      << "the line runs up to the edge";
  // There is only this one record, so error-coloured pixels in the band above could only come from
  // wrapped text.
  EXPECT_FALSE(lineHasColour(1, kError)) << "no wrapped remainder above";
  const Window::Rect& bar = window().scrollBar.visibleRect;
  EXPECT_FALSE(anyPixel(bar.x, top, bar.x + bar.width, bottom, kError)) << "not over the bar";
}

TEST_F(LogComponentTest, ScrollingBackShowsTheOldestKeptLineUntilANewLineArrives) {
  show();
  logLines(250);  // the store keeps the newest 200
  view().onTimer();
  ASSERT_EQ(view().totalLines, 200);
  EXPECT_EQ(view().firstLine, 200 - view().visibleLines);

  window().scrollBar.requestScroll(0);
  EXPECT_EQ(view().firstLine, 0);
  view().collectLines();
  ASSERT_FALSE(view().lines.empty());
  // lines runs from the newest to the oldest shown, so back() is the topmost line.
  EXPECT_NE(view().lines.back().text.find("line 51"), std::string::npos) << "top: oldest kept";

  view().onTimer();
  EXPECT_EQ(view().firstLine, 0) << "no new line: the view stays";

  // The store is full, so this line pushes out the oldest and the total stays at 200. The view
  // must notice the new line by something other than the count, or it would stay at the top.
  System::Log::info("LogTest", "newest");
  view().onTimer();
  EXPECT_EQ(view().firstLine, 200 - view().visibleLines);
  EXPECT_NE(shown(0).find("newest"), std::string::npos);
}

TEST_F(LogComponentTest, TheWheelAndARightButtonDragScrollByLines) {
  show();
  logLines(200);
  view().onTimer();
  const int32_t newest = view().firstLine;
  const Window::Rect& r = view().visibleRect;
  const int x = r.x + r.width / 2;
  const int y = r.y + r.height / 2;

  // 120 is one notch of the wheel in Qt's units.
  wheel(x, y, 120);
  EXPECT_EQ(view().firstLine, newest - 3) << "a forward notch: three older lines";
  wheel(x, y, -120);
  EXPECT_EQ(view().firstLine, newest);

  press(x, y, Qt::RightButton);
  // The distance counts from the press and not from the previous move: one line height and then
  // three give three lines in all, not four.
  mouse(QEvent::MouseMove, x, y + view().lineHeight, Qt::RightButton);
  mouse(QEvent::MouseMove, x, y + 3 * view().lineHeight, Qt::RightButton);
  EXPECT_EQ(view().firstLine, newest - 3) << "three line heights down: three older lines";
  EXPECT_EQ(mice().appliedCursor(), Window::MouseCursor::SizeAll);
  // One pixel less than three line heights leaves two whole lines. With a height of 15, 45 pixels
  // give three lines and 44 give two, so going back scrolls at once.
  mouse(QEvent::MouseMove, x, y + 3 * view().lineHeight - 1, Qt::RightButton);
  EXPECT_EQ(view().firstLine, newest - 2) << "whole lines only";
  release(x, y + 3 * view().lineHeight - 1, Qt::RightButton);
}

TEST_F(LogComponentTest, ThePollingRunsOnlyWhileTheWindowIsShown) {
  // The descriptor is copied now because the last check needs it after the window and its timer
  // are gone.
  const int timer = view().timer.descriptor();
  EXPECT_FALSE(view().timerRunning) << "hidden at first";
  EXPECT_FALSE(service().hasWaitHandle(timer));

  show();
  EXPECT_TRUE(view().timerRunning);
  EXPECT_TRUE(service().hasWaitHandle(timer));
  // The loop runs the poll: a new line reaches the view without any call of ours.
  logLines(3);
  QElapsedTimer waited;
  waited.start();
  // Leaves as soon as the lines arrive. The limit of five seconds only keeps a poll that never
  // runs from hanging the test.
  while (view().totalLines != 3 && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(view().totalLines, 3);

  hide();
  EXPECT_FALSE(view().timerRunning);
  EXPECT_FALSE(service().hasWaitHandle(timer));

  // Shown again, the first poll changes nothing when no line came meanwhile.
  show();
  // -100 is a marker put in by hand. Had the poll taken the old lines for new ones, it would have
  // moved the view and overwritten it.
  view().firstLine = -100;
  view().onTimer();
  EXPECT_EQ(view().firstLine, -100);

  // The window is destroyed while shown, without hide(), so the destructor itself has to withdraw
  // the timer's handle.
  window_.reset();
  EXPECT_FALSE(service().hasWaitHandle(timer)) << "released with the window";
}

TEST_F(LogComponentTest, LambdaClassNamesAreShortened) {
  struct Case {
    const char* line;
    const char* shown;
  };
  // A lambda name is shortened only together with the call operator right behind it, and each time
  // it occurs in the line. In the third case there is no number after the word and a space before
  // the operator, so the text stays as it is.
  const Case cases[] = {
      {"[x] Edit::save::<lambda_0123456789abcdef0123456789abcdef>::operator () failed",
       "[x] Edit::save::<lambda> failed"},
      {"a::<lambda_1>::operator ()::<lambda_2>::operator ()", "a::<lambda>::<lambda>"},
      {"no lambda here <lambda> ::operator ()", "no lambda here <lambda> ::operator ()"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LogComponent::shortenLambdaNames(c.line), c.shown);
}

TEST_F(LogComponentTest, CopyingPutsEveryKeptLineOnTheClipboard) {
  Window::QtUiBridge bridge;
  // The bridge has to be set before the copy command runs, as the clipboard is reached through it.
  System::setUiBridge(&bridge);
  logLines(250);
  System::Log::info("Ui::run::<lambda_0123456789abcdef0123456789abcdef>::operator ()", "last");

  Window::PopupMenu menu;
  window().createLogMenu(menu);
  const QList<QAction*> actions = menu.menu()->actions();
  ASSERT_GE(actions.size(), 4);
  EXPECT_EQ(actions[0]->text().toStdString(), "ログをコピー");
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text().toStdString(), "オプション");
  EXPECT_EQ(actions[3]->text().toStdString(), "ウィンドウ配置") << "then the window menu";
  ASSERT_TRUE(menu.runCommand(Window::RootMenu::kFirstCommandId));

  std::string copied;
  ASSERT_TRUE(System::Clipboard::getText(copied));
  // Withdrawn before the checks, so that no pointer to the local bridge remains once the test has
  // ended.
  System::setUiBridge(nullptr);
  EXPECT_EQ(copied, LogComponent::logText());
  // All 200 kept lines, not only the shown ones, oldest first, each ending in CRLF.
  int lines = 0;
  // Each search starts two characters on, past the CRLF just found, so every line end is counted
  // once.
  for (std::size_t at = copied.find("\r\n"); at != std::string::npos;
       at = copied.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 200);
  EXPECT_NE(copied.find("line 52"), std::string::npos);
  EXPECT_EQ(copied.find("line 51\r\n"), std::string::npos) << "dropped from the store";
  const std::string tail = "[Ui::run::<lambda>] last\r\n";
  ASSERT_GE(copied.size(), tail.size());
  EXPECT_EQ(copied.substr(copied.size() - tail.size()), tail);
}

}  // namespace

namespace {

using TestSupport::DialogFiller;
using Strings = std::vector<std::string>;

TEST_F(LogComponentTest, TheOptionsOpenTheLogSettingsWhichTheLoggerFollows) {
  Window::PopupMenu menu;
  window().createLogMenu(menu);
  QMenu* options = menu.menu()->actions()[2]->menu();
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->actions().size(), 1);
  EXPECT_EQ(options->actions()[0]->text().toStdString(), "ログの設定");
  // The filler must exist before the command runs, because the dialog opens and closes within
  // runCommand(). It sets the three levels by their index and the two counts as text, and notes
  // what the fields showed before.
  DialogFiller filler({{0, "", 3}, {1, "", 0}, {2, "", 4}, {3, "3"}, {4, "9"}});
  ASSERT_TRUE(menu.runCommand(Window::RootMenu::kFirstCommandId + 1));
  EXPECT_EQ(filler.answer.title, "ログの設定");
  EXPECT_EQ(filler.answer.labels,
            (Strings{"ログウィンドウの表示対象レベル", "ログファイルの記録対象レベル",
                     "OutputDebugStringの出力対象レベル", "ログウィンドウの最大行数",
                     "ログファイルの最大ファイル数"}));
  // These are the values before the change: 200 lines and 5 files are the same defaults that the
  // next test expects to find untouched.
  EXPECT_EQ(filler.answer.shown, (Strings{"INFO", "ERROR", "NONE", "200", "5"}));
  System::Logger& logger = *System::Logger::instance();
  EXPECT_EQ(logger.viewLogLevel, 3);
  EXPECT_EQ(logger.fileLogLevel, 0);
  EXPECT_EQ(logger.debuggerLogLevel, 4);
  EXPECT_EQ(logger.maxViewLine, 3);
  EXPECT_EQ(logger.maxFileNum, 9);
  // The window now shows warnings only, and keeps three lines of them.
  for (int i = 0; i < 5; ++i) System::Log::warn("LogTest", "warning %d", i);
  // Written after the warnings, so if it were kept it would be the newest line and shown(0) would
  // not find warning 4. Of the five warnings, 2, 3 and 4 remain.
  System::Log::info("LogTest", "information");
  view().onTimer();
  EXPECT_EQ(view().totalLines, 3);
  EXPECT_NE(shown(0).find("warning 4"), std::string::npos);
}

TEST_F(LogComponentTest, TheLogSettingsRefuseCountsOutsideTheirRangesAndCancelKeepsAll) {
  const struct Case {
    const char* name;
    std::vector<TestSupport::FieldInput> inputs;
    bool cancel;
    const char* tip;
  } cases[] = {
      {"no lines", {{3, "0"}}, false, "値が不正です (1 - 10000)"},
      {"10001 lines", {{3, "10001"}}, false, "値が不正です (1 - 10000)"},
      {"no files", {{4, "0"}}, false, "値が不正です (1 - 100)"},
      {"101 files", {{4, "101"}}, false, "値が不正です (1 - 100)"},
      {"cancelled", {{0, "", 0}, {3, "50"}}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFiller filler(c.inputs, c.cancel);
    Dialog::LogSettingDialog dialog;
    // open() returns false both for a refused value and for a cancel. The tip tells them apart: it
    // names the allowed range after a refusal and is empty after the cancel.
    EXPECT_FALSE(dialog.open());
    EXPECT_EQ(filler.answer.tip, c.tip);
    const System::Logger& logger = *System::Logger::instance();
    // The cancelled case chose level 0 and 50 lines, both different from the values here, so this
    // shows that nothing reached the logger before the dialog was confirmed.
    EXPECT_EQ(logger.viewLogLevel, 2);
    EXPECT_EQ(logger.maxViewLine, 200);
    EXPECT_EQ(logger.maxFileNum, 5);
  }
}

}  // namespace
