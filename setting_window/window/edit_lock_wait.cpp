#include "setting_window/window/edit_lock_wait.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <string>
#include <string_view>

#include "edit/edit_ui.h"
#include "script/script_confinement.h"
#include "system/log.h"
#include "system/translate_service.h"
#include "ui/input_hold.h"
#include "ui/window_service.h"

namespace Component {
namespace {

// How often the lock is tried while nothing is shown and in the window, and how often the
// runs' names are read again.
constexpr int kQuietTryMilliseconds = 10;
constexpr int kTryMilliseconds = 50;
constexpr int kNamesMilliseconds = 1000;

// The waits in progress, one inside another when something the event loop runs begins an
// edit of its own: only the innermost one tries the lock, so that an outer one never takes it
// from under an inner one that then waits for it for ever.
int waitDepth = 0;

QString qt(const std::string& text) { return QString::fromStdString(text); }

std::string translated(std::string_view text) {
  return Translate::translateText(Translate::TranslateService::TextKind::Dialog, text);
}

// The script runs in progress, one a line; empty when none runs (or they could not be read).
std::string runNames() {
  const auto runs = Plugin::ScriptRunBudget::runsInProgress(std::chrono::milliseconds(20));
  std::string text;
  if (!runs) return text;
  for (const std::string& run : *runs) {
    if (!text.empty()) text += "\n";
    text += run;
  }
  return text;
}

// What the box says: a script holds the edit, or a frame's drawing does (a costly filter
// whose device work ends with its piece, or a frame of an export).
struct WaitTexts {
  QString title;
  QString about;
};
WaitTexts waitTexts(bool scripts) {
  if (scripts)
    return {qt(translated("スクリプトの処理待ち")),
            qt(translated("スクリプトの処理が終わらないため、編集を待っています。"
                          "処理が終わると編集を続けます。"))};
  return {qt(translated("描画の処理待ち")),
          qt(translated("描画の処理が終わらないため、編集を待っています。"
                        "処理が終わると編集を続けます。"))};
}

// Escape and the title bar's close button leave it open: without the lock the edit could
// only wait with the whole window held.
class EditLockWaitDialog : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {
    const Window::WindowService* windows = Window::WindowService::instance();
    if (windows && windows->isQuitRequested()) QDialog::reject();
  }
};

// The quiet part of the wait: an event loop that leaves the user's input for later, so that
// nothing acts on the edit data before the edit; true once `tryTake` took the lock.
bool waitQuietly(const std::function<bool()>& tryTake, std::chrono::milliseconds quiet,
                 const Window::WindowService& windows, int depth) {
  const auto end = std::chrono::steady_clock::now() + quiet;
  bool taken = false;
  QEventLoop loop;
  QTimer tries;
  QObject::connect(&tries, &QTimer::timeout, [&] {
    if (depth != waitDepth || taken) return;
    if (windows.isQuitRequested() || std::chrono::steady_clock::now() >= end) {
      loop.quit();
    } else if (tryTake()) {
      taken = true;
      loop.quit();
    }
  });
  tries.start(kQuietTryMilliseconds);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return taken;
}

// One wait, for its scope's life: the innermost of those in progress, the user's input held
// until the edit is made, so that no control acts on its own meanwhile.
struct WaitScope {
  WaitScope() : depth(++waitDepth) {}
  ~WaitScope() { --waitDepth; }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
  const int depth;
  const Window::InputHold::Scope hold;
};

}  // namespace

std::optional<bool> waitForEditLockQuietly(const std::function<bool()>& tryTake,
                                           std::chrono::milliseconds wait) {
  Window::WindowService* windows = Window::WindowService::instance();
  if (!windows || windows->isQuitRequested()) return std::nullopt;
  if (tryTake()) return true;
  const WaitScope scope;
  return waitQuietly(tryTake, wait, *windows, scope.depth);
}

bool waitForEditLockInWindow(const std::function<bool()>& tryTake,
                             std::chrono::milliseconds quiet) {
  Window::WindowService* windows = Window::WindowService::instance();
  if (!windows || windows->isQuitRequested()) return false;
  const WaitScope scope;
  const int depth = scope.depth;
  if (waitQuietly(tryTake, quiet, *windows, depth)) return true;
  if (windows->isQuitRequested()) return false;
  System::Log::warn("Component::waitForEditLockInWindow", "%s", Edit::kEditWaitsLine);

  // Not modal: a modal box would drop what the user clicks and types in the other windows
  // meanwhile (and what waited in the quiet part). The box takes its own input; the rest is
  // kept and comes after the edit, in order. It does not take the focus when it shows, so
  // keys typed on go on to where they were going.
  EditLockWaitDialog dialog(windows->window());
  dialog.setObjectName("editLockWait");
  dialog.setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(&dialog);
  auto* about = new QLabel(&dialog);
  about->setObjectName("about");
  about->setWordWrap(true);
  layout->addWidget(about);
  // The runs' names and their caption show only while a script runs.
  auto* caption = new QLabel(qt(translated("処理中のスクリプト:")), &dialog);
  layout->addWidget(caption);
  auto* names = new QLabel(&dialog);
  names->setObjectName("runs");
  layout->addWidget(names);
  const auto show = [&dialog, about, caption, names] {
    const std::string runs = runNames();
    const WaitTexts texts = waitTexts(!runs.empty());
    dialog.setWindowTitle(texts.title);
    about->setText(texts.about);
    caption->setVisible(!runs.empty());
    names->setVisible(!runs.empty());
    names->setText(qt(runs));
  };
  show();
  auto* quit = new QPushButton(qt(translated("終了")), &dialog);
  quit->setObjectName("quit");
  quit->setAutoDefault(false);
  layout->addWidget(quit, 0, Qt::AlignRight);
  // As the main window's close does: the question about unsaved work, then the quit, whose
  // bound ends the program within seconds whatever the stuck run does.
  QObject::connect(quit, &QPushButton::clicked, [windows] { windows->postCloseRequest(); });

  bool taken = false;
  QTimer tries;
  QObject::connect(&tries, &QTimer::timeout, [&] {
    if (depth != waitDepth || taken) return;
    if (windows->isQuitRequested()) {
      dialog.done(QDialog::Rejected);
    } else if (tryTake()) {
      taken = true;
      dialog.done(QDialog::Accepted);
    }
  });
  tries.start(kTryMilliseconds);
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, show);
  refresh.start(kNamesMilliseconds);
  const Window::InputHold::KeepFromOthers keep(dialog);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  loop.exec();
  return taken;
}

}  // namespace Component
