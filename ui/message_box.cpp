/*
 * Turns a request into Ok, Cancel or no answer. The request goes to the installed sink if there is
 * one, else to standard error on the offscreen platform, and otherwise to a modal QMessageBox. The
 * sink is a single static without a lock, shared by the asking functions and ScopedMessageBoxSink,
 * so all of them belong on one thread.
 */
#include "ui/message_box.h"

#include <QMessageBox>
#include <cstdio>
#include <utility>

#include "ui/message_box_owner.h"

namespace Window {
namespace {

// Built on first use; an empty function means that no sink is installed.
MessageBoxSink& currentSink() {
  static MessageBoxSink sink;
  return sink;
}

QMessageBox::Icon toolkitIcon(MessageBoxIcon icon) {
  // Error shares the final return with a value outside the enum, so an unexpected icon shows as
  // the most serious one.
  switch (icon) {
    case MessageBoxIcon::Warning:
      return QMessageBox::Warning;
    case MessageBoxIcon::Information:
      return QMessageBox::Information;
    case MessageBoxIcon::Error:
      break;
  }
  return QMessageBox::Critical;
}

}  // namespace

MessageBoxAnswer headlessAnswer(MessageBoxButtons buttons) {
  return buttons == MessageBoxButtons::OkCancel ? MessageBoxAnswer::Cancel : MessageBoxAnswer::Ok;
}

// An unanswered request gets the headless answer: when a quit ends the loop, an OkCancel box gives
// Cancel and an Ok box gives Ok.
MessageBoxAnswer showMessageBox(const MessageBoxRequest& request) {
  return askMessageBox(request).value_or(headlessAnswer(request.buttons));
}

std::optional<MessageBoxAnswer> askMessageBox(const MessageBoxRequest& request) {
  if (const MessageBoxSink& sink = currentSink()) return sink(request);
  if (isHeadlessPlatform()) {
    if (request.icon != MessageBoxIcon::Information)
      std::fprintf(stderr, "%s\n%s\n", request.caption.c_str(), request.text.c_str());
    return std::nullopt;
  }
  QWidget* owner = messageBoxOwner();
  const bool question = request.buttons == MessageBoxButtons::OkCancel;
  QMessageBox box(toolkitIcon(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text),
                  question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, owner);
  // Without the manager window (start-up failures, late shut-down) the box still blocks
  // every window of the program.
  box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  if (question) {
    // Enter alone must not discard anything: Cancel is the default.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
  }
  const int result = box.exec();
  // A loop ended from outside leaves no button clicked: nobody answered.
  if (!box.clickedButton()) return std::nullopt;
  // A box without a question has just one outcome, so its result is not looked at.
  return result == QMessageBox::Ok || !question ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
}

// Scopes must end in reverse order. With A installed and then B, ending A first would drop B's
// sink, and B's end would bring A's back for good.
ScopedMessageBoxSink::ScopedMessageBoxSink(MessageBoxSink sink)
    : previous_(std::exchange(currentSink(), std::move(sink))) {}

ScopedMessageBoxSink::~ScopedMessageBoxSink() { currentSink() = std::move(previous_); }

}  // namespace Window
