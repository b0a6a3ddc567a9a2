/*
 * Runs the window service against a live Qt application and checks how its loop, wait handles,
 * close handling and geometry behave. A ServiceHolder at the top of each test creates the service
 * that instance() then returns. The loop tests queue their work first and then enter
 * processMessage, which blocks until a callback closes the window or an exception ends the loop.
 * The remaining tests pump Qt's events by hand, so they can look at the state between two steps.
 */
#include "ui/window_service.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "system/event_service.h"
#include "system/service_holder.h"
#include "ui/loop_guard.h"
#include "ui/menu_popup.h"

namespace {

// An eventfd that the loop can wait on.
struct Signal {
  // Non-blocking, so a read while the counter is zero fails at once instead of stalling the UI
  // thread.
  Signal() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Signal() { close(fd); }
  void set() const {
    const uint64_t one = 1;
    EXPECT_EQ(write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  }
  void consume() const {
    // Reading resets the eventfd counter to zero, so the descriptor is no longer readable and the
    // loop does not see the same signal twice.
    uint64_t value = 0;
    [[maybe_unused]] auto n = read(fd, &value, sizeof value);
  }
  int fd;
};

class WindowServiceTest : public ::testing::Test {
 protected:
  // Closes the window from the loop after the current events, so processMessage returns.
  static void closeSoon() {
    // The service is looked up when the timer fires, so the holder must still be alive at that
    // point.
    QTimer::singleShot(0, [] { Window::WindowService::instance()->window()->close(); });
  }
};

TEST_F(WindowServiceTest, TheManagerWindowHasItsClassNameTitleAndMinimumSize) {
  System::ServiceHolder<Window::WindowService> service;
  QWidget* window = Window::WindowService::instance()->window();
  EXPECT_EQ(window->objectName().toStdString(), "velumo2Manager");
  EXPECT_EQ(window->windowTitle().toStdString(), "Velumo Kivrun2");
  EXPECT_EQ(window->minimumSize(), QSize(256, 256));
  EXPECT_TRUE(window->isVisible());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False passes the event on, so the widget still paints as usual.
    return false;
  }
  int paints = 0;
};

// What a control draws outside the window's own paint (a preview frame that a worker
// delivered, say) reaches the screen: presenting repaints the client area that shows the
// drawing, not only the frame around it.
TEST_F(WindowServiceTest, PresentingRepaintsTheClientArea) {
  System::ServiceHolder<Window::WindowService> service;
  Window::WindowService& windows = *Window::WindowService::instance();
  // Delivers the paints left over from showing the window before the counter is installed;
  // otherwise they would satisfy the check without present().
  QApplication::processEvents();
  PaintCounter counter;
  windows.clientArea()->installEventFilter(&counter);
  windows.present();
  QApplication::processEvents();
  windows.clientArea()->removeEventFilter(&counter);
  EXPECT_GT(counter.paints, 0);
}

TEST_F(WindowServiceTest, AWaitHandleRunsItsFirstCallbackOnTheUiThreadAndMayUnregisterItself) {
  System::ServiceHolder<Window::WindowService> holder;
  auto* service = Window::WindowService::instance();
  Signal signal;
  std::thread::id ranOn;
  int firstRuns = 0;
  int secondRuns = 0;
  service->registerWaitHandle(signal.fd, [&] {
    ++firstRuns;
    ranOn = std::this_thread::get_id();
    signal.consume();
    // Removes the callback while it is running, which the service has to tolerate.
    service->unregisterWaitHandle(signal.fd);
    closeSoon();
  });
  // Same descriptor again: the first registration is expected to stay in force, so this callback
  // must not run.
  service->registerWaitHandle(signal.fd, [&] { ++secondRuns; });
  std::thread worker([&] { signal.set(); });
  // The signal is set before the loop starts. The eventfd counter keeps it, so the loop finds it
  // pending and the test does not depend on thread timing.
  worker.join();
  service->processMessage();
  EXPECT_EQ(firstRuns, 1);
  EXPECT_EQ(secondRuns, 0);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(service->hasWaitHandle(signal.fd));
}

TEST_F(WindowServiceTest, AnExceptionInACallbackLeavesTheLoopAndIsThrownAgain) {
  System::ServiceHolder<Window::WindowService> holder;
  auto* service = Window::WindowService::instance();
  Signal signal;
  service->registerWaitHandle(signal.fd, [&] {
    signal.consume();
    throw std::runtime_error("callback failed");
  });
  signal.set();
  try {
    service->processMessage();
    FAIL() << "the loop returned without the exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "callback failed");
  }
  // Throwing the exception again must also clear the pending one. That state is reached through a
  // free function rather than the service, so a leftover could outlive this test's service.
  EXPECT_FALSE(Window::hasPendingException());
}

TEST_F(WindowServiceTest, EventCommandsPostedByWorkersAreRunByTheLoop) {
  System::ServiceHolder<Event::EventService> events;
  System::ServiceHolder<Window::WindowService> holder;
  std::vector<int> frames;
  Event::EventService::instance()->frameNotice().add([&](int kind, int frame) {
    frames.push_back(frame);
    // The third frame ends the loop; if a command were lost, processMessage would keep waiting.
    if (frames.size() == 3) closeSoon();
  });
  std::thread worker([] {
    for (int frame : {10, 20, 30})
      Event::EventService::postCommand(Event::EventCommandType::RenderedFrame, frame);
  });
  // All three commands are posted before the loop runs, so they have to be kept, in order, until
  // it does.
  worker.join();
  Window::WindowService::instance()->processMessage();
  EXPECT_EQ(frames, (std::vector<int>{10, 20, 30}));
}

TEST_F(WindowServiceTest, MaximisingChangesOnlyTheZoomFlag) {
  System::ServiceHolder<Window::WindowService> holder;
  auto* service = Window::WindowService::instance();
  QWidget* window = service->window();
  window->setGeometry(40, 50, 800, 600);
  QApplication::processEvents();
  // The position is taken as the service reports it, not compared with 40 and 50; just the size is
  // checked against the request.
  const int x = service->x, y = service->y, w = service->w, h = service->h;
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  window->showMaximized();
  QApplication::processEvents();
  EXPECT_EQ(service->zoom, 1);
  EXPECT_EQ(service->x, x);
  EXPECT_EQ(service->y, y);
  // Still 800 while maximised: the fields keep the normal geometry and zoom alone tells the state.
  EXPECT_EQ(service->w, w);
  EXPECT_EQ(service->h, h);
}

// Counts the close questions and answers them with `consent`.
struct CloseQuestion {
  explicit CloseQuestion(Window::WindowService& service) {
    // The query captures this object, so it must stay in place for as long as the service may ask.
    service.setCloseQuery([this] {
      ++asked;
      return consent;
    });
  }
  int asked = 0;
  bool consent = false;
};

TEST_F(WindowServiceTest, ARefusedCloseKeepsTheWindowAndAQuitSignalDoesNotAsk) {
  System::ServiceHolder<Window::WindowService> holder;
  auto* service = Window::WindowService::instance();
  CloseQuestion question(*service);
  service->window()->close();
  EXPECT_EQ(question.asked, 1);
  EXPECT_TRUE(service->window()->isVisible());
  EXPECT_FALSE(service->isQuitRequested());

  service->requestQuit();  // what a quit signal does
  EXPECT_EQ(question.asked, 1);
  EXPECT_TRUE(service->isQuitRequested());

  question.consent = true;
  // The earlier quit request does not bypass the question: this close asks again, taking the count
  // from 1 to 2.
  service->window()->close();
  EXPECT_EQ(question.asked, 2);
  EXPECT_FALSE(service->window()->isVisible());
}

TEST_F(WindowServiceTest, APostedCloseAsksOnceControlIsBackInTheLoop) {
  // Optional, so that the service can be destroyed in the middle of the test while the question
  // lives on to be checked.
  std::optional<System::ServiceHolder<Window::WindowService>> holder(std::in_place);
  auto* service = Window::WindowService::instance();
  CloseQuestion question(*service);
  service->postCloseRequest();
  EXPECT_EQ(question.asked, 0);
  // Delivers the queued request without entering processMessage.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(question.asked, 1);
  EXPECT_FALSE(service->isQuitRequested());

  question.consent = true;
  service->postCloseRequest();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(question.asked, 2);
  EXPECT_TRUE(service->isQuitRequested());

  // A window that is gone before the loop comes back takes its request along.
  service->postCloseRequest();
  holder.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(question.asked, 2);
}

// Ending the loop while none runs (a quit signal, a command that failed outside the loop):
// the loop does not start, and menus shown later still wait for the user.
TEST_F(WindowServiceTest, EndingTheLoopOutsideItLeavesLaterMenusWorking) {
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  // The two ways differ in how processMessage ends: after the quit request it just returns, while
  // the failed command leaves an exception that it may throw.
  const Case cases[] = {
      {"a quit request", [] { Window::WindowService::instance()->requestQuit(); }},
      {"a failed command", [] { Window::runGuarded([] { throw std::runtime_error("fails"); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    System::ServiceHolder<Window::WindowService> holder;
    c.end();
    bool loopRan = false;
    {
      // A guard against a hang should the loop start after all.
      QObject guard;
      // The guard object is the timer's context, so leaving the block cancels the timer before it
      // can fire during the menu part.
      QTimer::singleShot(5000, &guard, [&loopRan] {
        loopRan = true;
        QCoreApplication::exit(2);
      });
      try {
        Window::WindowService::instance()->processMessage();
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "fails");
      }
    }
    EXPECT_FALSE(loopRan);
    EXPECT_FALSE(Window::hasPendingException());

    Window::PopupMenu menu;
    int runs = 0;
    menu.insertItem("a", [&] { ++runs; });
    // Queued before show(), which blocks while the menu is open; the timer then fires inside the
    // menu's own loop and chooses the first entry with Return.
    QTimer::singleShot(0, [] {
      auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!shown) return;  // the menu returned without waiting: nothing was chosen
      shown->setActiveAction(shown->actions().at(0));
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(shown, &enter);
    });
    menu.show();
    // Zero here would mean that the earlier end of the loop also ended the menu before a choice
    // was made.
    EXPECT_EQ(runs, 1);
  }
}

}  // namespace
