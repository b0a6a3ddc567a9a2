// Input kept while a wait shows its box: what the user does in the other windows is kept in
// order and comes after the wait, each event as it was given; the box, and a question that
// opens meanwhile, take their own input.
#include "ui/input_hold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The toolkit's entry for the window system's pointer input (the one its test library uses):
// an event sent through it takes the way a real one takes, double-click detection included.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods,
                                      int timestamp);

namespace {

// A window that writes down the input it takes, one line an event.
class Recorder : public QWidget {
 public:
  explicit Recorder(std::vector<std::string>& log, std::string name)
      : log_(log), name_(std::move(name)) {
    resize(200, 200);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { note("press", event); }
  void mouseReleaseEvent(QMouseEvent* event) override { note("release", event); }
  void mouseMoveEvent(QMouseEvent* event) override { note("move", event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { note("double", event); }
  void closeEvent(QCloseEvent* event) override {
    log_.push_back(name_ + " close");
    event->ignore();  // the window stays for the test's end
  }
  void keyPressEvent(QKeyEvent* event) override {
    log_.push_back(name_ + " key " + event->text().toStdString());
  }

 private:
  void note(const char* what, QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    log_.push_back(name_ + " " + what + " " + std::to_string(at.x()) + "," +
                   std::to_string(at.y()));
  }
  std::vector<std::string>& log_;
  const std::string name_;
};

class InputKeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = std::make_unique<Recorder>(log_, "main");
    main_->setMouseTracking(true);
    main_->show();
    box_ = std::make_unique<Recorder>(log_, "box");
    box_->show();
  }
  void TearDown() override {
    // Nothing is left for the next test.
    handOn();
    EXPECT_EQ(Window::InputHold::keptCount(), 0u);
  }

  // Input as the window system gives it: to the top-level window, which hands it on.
  static void mouse(QWidget& window, QEvent::Type type, QPoint at,
                    Qt::MouseButtons buttons = Qt::LeftButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, at, window.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &event);
  }
  static void click(QWidget& window, QPoint at) {
    mouse(window, QEvent::MouseButtonPress, at);
    mouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
  }
  static void key(QWidget& window, char letter) {
    const QString text(QChar::fromLatin1(letter));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter - 'a'), Qt::NoModifier, text);
    QCoreApplication::sendEvent(window.windowHandle(), &press);
  }
  // Runs the event loop until nothing kept is left to hand on.
  static void handOn() {
    for (int round = 0; round < 100000 && Window::InputHold::keptCount() > 0; ++round)
      QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  std::vector<std::string> log_;
  std::unique_ptr<Recorder> main_;
  std::unique_ptr<Recorder> box_;
};

using Log = std::vector<std::string>;

TEST_F(InputKeepTest, InputToOtherWindowsComesAfterTheWaitInOrderWhereItWasGiven) {
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    click(*main_, {10, 20});
    key(*main_, 'a');
    mouse(*main_, QEvent::MouseMove, {30, 40}, Qt::NoButton);
    click(*main_, {50, 60});
    key(*main_, 'b');
    QCoreApplication::processEvents();
    EXPECT_EQ(log_, Log{}) << "input acted during the wait";
    EXPECT_EQ(Window::InputHold::keptCount(), 7u);
  }
  // A key that comes after the wait but before the kept input is handed on waits its turn.
  key(*main_, 'c');
  EXPECT_EQ(log_, Log{});
  handOn();
  EXPECT_EQ(log_, (Log{"main press 10,20", "main release 10,20", "main key a", "main move 30,40",
                       "main press 50,60", "main release 50,60", "main key b", "main key c"}));
  // Nothing keeps input any more.
  key(*main_, 'd');
  EXPECT_EQ(log_.back(), "main key d");
}

TEST_F(InputKeepTest, TheBoxTakesItsOwnInputDuringTheWait) {
  const Window::InputHold::Scope hold;
  const Window::InputHold::KeepFromOthers keep(*box_);
  click(*box_, {5, 6});
  key(*box_, 'q');
  EXPECT_EQ(log_, (Log{"box press 5,6", "box release 5,6", "box key q"}));
  EXPECT_EQ(Window::InputHold::keptCount(), 0u);
}

TEST_F(InputKeepTest, MotionsInARowAreKeptAsTheirLast) {
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    for (int x = 0; x < 100; ++x) mouse(*main_, QEvent::MouseMove, {x, 7}, Qt::NoButton);
    key(*main_, 'a');
    mouse(*main_, QEvent::MouseMove, {1, 2}, Qt::NoButton);
    EXPECT_EQ(Window::InputHold::keptCount(), 3u);
  }
  handOn();
  EXPECT_EQ(log_, (Log{"main move 99,7", "main key a", "main move 1,2"}));
}

TEST_F(InputKeepTest, NothingIsHandedOnWhileAHoldLasts) {
  const auto hold = std::make_optional<Window::InputHold::Scope>();
  {
    const Window::InputHold::KeepFromOthers keep(*box_);
    key(*main_, 'a');
  }
  handOn();
  EXPECT_EQ(log_, Log{});
  EXPECT_EQ(Window::InputHold::keptCount(), 1u);
}

TEST_F(InputKeepTest, AQuestionThatOpensDuringTheWaitTakesItsInputAndBlocksTheKeptInput) {
  QDialog question;
  question.setModal(true);
  question.resize(200, 200);
  const auto answer = std::make_unique<Recorder>(log_, "question");
  answer->setParent(&question);
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    key(*main_, 'a');
    question.show();
    click(question, {3, 4});
    EXPECT_EQ(log_, (Log{"question press 3,4", "question release 3,4"}));
  }
  // While the question stays open, what was kept for the window it blocks is dropped, as the
  // window system's own input to that window would be.
  handOn();
  EXPECT_EQ(log_.size(), 2u) << log_.back();
}

// A double click the user made during the wait comes after it as the window system gave it:
// the window hands the double click on in place of its second press, which the widget never
// sees. Before, the press was made again without its mark and the widget heard it too.
TEST_F(InputKeepTest, ADoubleClickComesAfterTheWaitAsTheWindowSystemGaveIt) {
  const auto doubleClick = [this](int stamp) {
    const QPoint at(10, 20);
    const QPointF global = main_->mapToGlobal(QPointF(at));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held =
          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
      qt_handleMouseEvent(main_->windowHandle(), at, global, held, Qt::LeftButton, type,
                          Qt::NoModifier, stamp += 20);
    }
  };
  // The pointer comes to the point first (the toolkit tells of that as a motion).
  qt_handleMouseEvent(main_->windowHandle(), QPointF(10, 20), main_->mapToGlobal(QPointF(10, 20)),
                      Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier, 50'000);
  log_.clear();
  doubleClick(100'000);
  const Log given = log_;
  ASSERT_EQ(given, (Log{"main press 10,20", "main release 10,20", "main double 10,20",
                        "main release 10,20"}));
  log_.clear();
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    doubleClick(200'000);
    EXPECT_EQ(log_, Log{});
  }
  handOn();
  EXPECT_EQ(log_, given);
}

// The window manager's close of another window during the wait is kept with the input and
// comes in its turn after it; the box's own close, and any close outside a wait, act now,
// and the close of a window that a question blocks is left to the toolkit, which drops it.
TEST_F(InputKeepTest, AWindowManagersCloseDuringTheWaitComesInItsTurn) {
  EXPECT_FALSE(Window::InputHold::keepWindowManagerClose(*main_->windowHandle()));
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    key(*main_, 'a');
    EXPECT_TRUE(Window::InputHold::keepWindowManagerClose(*main_->windowHandle()));
    EXPECT_FALSE(Window::InputHold::keepWindowManagerClose(*box_->windowHandle()));
    key(*main_, 'b');
    {
      QDialog question;
      question.setModal(true);
      question.show();
      EXPECT_FALSE(Window::InputHold::keepWindowManagerClose(*main_->windowHandle()));
    }
    EXPECT_EQ(log_, Log{});
  }
  handOn();
  EXPECT_EQ(log_, (Log{"main key a", "main close", "main key b"}));
}

// A window that takes dropped files and writes down what it is offered.
class DropTarget : public QWidget {
 public:
  explicit DropTarget(std::vector<std::string>& log) : log_(log) {
    resize(200, 200);
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    log_.push_back("enter");
    event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    log_.push_back("move");
    event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    log_.push_back("drop");
    event->acceptProposedAction();
  }

 private:
  std::vector<std::string>& log_;
};

// Files dragged from another program onto a window as the window system offers them: the
// window's answer to each step; true when it takes the drop.
bool dragAndDrop(QWidget& window, QPoint at) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/dropped.png")});
  QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.windowHandle(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.windowHandle(), &move);
  QDropEvent drop(at, Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.windowHandle(), &drop);
  return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

// A drop cannot wait for later (the files are the other program's until it ends): during the
// wait the other windows refuse it, as a modal box's blocked windows do, so that nothing it
// adds comes before the waiting edit. After the wait the windows take drops again.
TEST_F(InputKeepTest, FilesDroppedOnTheOtherWindowsDuringTheWaitAreRefused) {
  DropTarget target(log_);
  target.show();
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    EXPECT_FALSE(dragAndDrop(target, {10, 10}));
    EXPECT_EQ(log_, Log{}) << "the drop acted during the wait";
    EXPECT_EQ(Window::InputHold::keptCount(), 0u);
  }
  handOn();
  EXPECT_TRUE(dragAndDrop(target, {10, 10}));
  EXPECT_EQ(log_, (Log{"enter", "move", "drop"}));
}

TEST_F(InputKeepTest, InputPastTheBoundIsDropped) {
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    for (int n = 0; n < 20005; ++n) key(*main_, 'a');
    EXPECT_EQ(Window::InputHold::keptCount(), 20000u);
  }
  handOn();
  EXPECT_EQ(log_.size(), 20000u);
}

// A child that writes down its presses and releases, and takes the focus on a click.
class Part : public QWidget {
 public:
  Part(QWidget& parent, QRect area, std::vector<std::string>& log, std::string name)
      : QWidget(&parent), log_(log), name_(std::move(name)) {
    setGeometry(area);
    setFocusPolicy(Qt::ClickFocus);
    show();
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { log_.push_back(name_ + " press"); }
  void mouseReleaseEvent(QMouseEvent*) override { log_.push_back(name_ + " release"); }
  void mouseMoveEvent(QMouseEvent*) override { log_.push_back(name_ + " move"); }

 private:
  std::vector<std::string>& log_;
  const std::string name_;
};

// A click kept during the wait acts after it as the window system's: the part pressed takes
// the focus and keeps the pointer until the release, wherever that comes.
TEST_F(InputKeepTest, AKeptClickGivesTheFocusAndHoldsThePointerUntilItsRelease) {
  Part left(*main_, {0, 0, 100, 200}, log_, "left");
  Part right(*main_, {100, 0, 100, 200}, log_, "right");
  right.setFocus();
  QCoreApplication::processEvents();
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    mouse(*main_, QEvent::MouseButtonPress, {10, 10});
    mouse(*main_, QEvent::MouseMove, {150, 10});
    mouse(*main_, QEvent::MouseButtonRelease, {150, 10}, Qt::NoButton);
  }
  handOn();
  EXPECT_EQ(log_, (Log{"left press", "left move", "left release"}));
  EXPECT_EQ(main_->focusWidget(), &left);
}

}  // namespace

// A kept click that opens a question runs the question's own loop while the rest is still
// kept: the rest goes on there, what the question blocks is dropped, and what the user gives
// the question meanwhile reaches it. Nothing stays kept, and the question can be answered.
TEST_F(InputKeepTest, AKeptClickThatOpensAQuestionLeavesItAnswerable) {
  QDialog question(main_.get());
  question.setModal(true);
  question.resize(200, 200);
  auto* answer = new Recorder(log_, "question");
  answer->setParent(&question);
  answer->show();
  Part opener(*main_, {0, 0, 50, 50}, log_, "opener");
  bool opened = false;
  std::size_t keptWhenOpened = 0;
  class Opens : public QObject {
   public:
    using QObject::QObject;
    std::function<void()> onPress;

   protected:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress && onPress) onPress();
      return false;
    }
  } opens;
  opener.installEventFilter(&opens);
  opens.onPress = [&] {
    if (opened) return;
    opened = true;
    keptWhenOpened = Window::InputHold::keptCount();
    // The user types an answer while the question shows, and it closes.
    QTimer::singleShot(0, &question, [&] {
      answer->setFocus();
      key(question, 'y');
      QTimer::singleShot(20, &question, [&] { question.accept(); });
    });
    question.exec();
  };
  {
    const Window::InputHold::Scope hold;
    const Window::InputHold::KeepFromOthers keep(*box_);
    click(*main_, {10, 10});
    key(*main_, 'a');
    key(*main_, 'b');
  }
  handOn();
  EXPECT_TRUE(opened);
  EXPECT_GT(keptWhenOpened, 0u) << "nothing was left to hand on inside the question";
  // The question opens on the press before the part hears it.
  EXPECT_EQ(log_, (Log{"question key y", "opener press"}));
  EXPECT_EQ(Window::InputHold::keptCount(), 0u);
  key(*main_, 'c');
  EXPECT_EQ(log_.back(), "main key c");
}
