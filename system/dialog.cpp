/*
 * Turns failures and notices into log lines and modal boxes. The show functions work on the
 * calling thread: they log, stop the preview player and then ask the UI bridge for a box. The post
 * functions queue a command with the event service instead, and its UI thread later comes back
 * into the show functions or runs the notice's callable. When no service takes the command, the
 * text goes to the log.
 */
#include "system/dialog.h"

#include <cerrno>

#include "system/event_service.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/translate_service.h"
#include "system/ui_bridge.h"

namespace Dialog {
namespace {
void showBox(const std::string& text, const char* caption) {
  System::stopPreviewPlayer();
  if (auto* bridge = System::uiBridge()) bridge->showErrorBox(text, caption);
}
}  // namespace

void showException(const std::exception& exception) {
  // Tested by dynamic type, so a failure that arrives as a plain copy of its text takes the
  // general path below.
  if (const auto* failure = dynamic_cast<const System::PathFailure*>(&exception)) {
    System::Log::error("Dialog::showException", "show error dialog.\n%s", exception.what());
    showBox(pathFailureText(*failure), kApplicationCaption);
    return;
  }
  System::Log::error("Dialog::showException", "show exception dialog.\n%s", exception.what());
  showBox(exception.what(), kExceptionCaption);
}

void showError(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = System::formatStringV(format, args);
  va_end(args);
  // Logged before the translation, so the log keeps the text as the caller formatted it.
  System::Log::error("Dialog::showError", "show error dialog.\n%s", text.c_str());
  text = Translate::translateText(Translate::TranslateService::TextKind::Message, text);
  showBox(text, kApplicationCaption);
}

void showWarning(const char* place, const std::string& text) {
  System::Log::warn(place, "%s", text.c_str());
  System::stopPreviewPlayer();
  if (auto* bridge = System::uiBridge())
    bridge->showWarningBox(
        Translate::translateText(Translate::TranslateService::TextKind::Message, text),
        kApplicationCaption);
}

void postError(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = System::formatStringV(format, args);
  va_end(args);
  // The post moves the text away before its result is known, so the log line needs its own copy.
  const std::string kept = text;
  if (!Event::EventService::postCommand(Event::EventCommandType::ShowError, std::move(text)))
    System::Log::warn("Dialog::postError", "error not shown.\n%s", kept.c_str());
}

void postNotice(std::string text) {
  const auto show = [](const std::string& shown) {
    System::Log::info("Dialog::postNotice", "show notice dialog.\n%s", shown.c_str());
    System::stopPreviewPlayer();
    if (auto* bridge = System::uiBridge())
      bridge->showInformationBox(shown, kApplicationCaption);
  };
  const std::string kept = text;
  // The callable runs after this function has returned, so it holds the text and the lambda by
  // value.
  if (!Event::EventService::postCommand(
          Event::EventCommandType::HandBack,
          Event::Callable([show, text = std::move(text)] { show(text); })))
    System::Log::info("Dialog::postNotice", "notice not shown.\n%s", kept.c_str());
}

void postException(const std::exception& exception) {
  // The caller's exception may be gone when the UI thread runs, so a new one carries its text; the
  // original type is not kept.
  auto copy = std::make_exception_ptr(System::Exception(exception.what()));
  if (!Event::EventService::postCommand(Event::EventCommandType::ShowException, std::move(copy)))
    System::Log::warn("Dialog::postException", "exception not shown.\n%s", exception.what());
}

std::string saveFailureReason(const std::exception& failure) {
  const auto* exception = dynamic_cast<const System::Exception*>(&failure);
  // Without a system error code there is no reason to give, and callers then leave out the second
  // line.
  if (!exception || exception->code() == 0) return {};
  switch (System::errnoFromHresult(exception->code())) {
    case ENOSPC:
    case EDQUOT:
      return "ディスクの空き容量が足りません";
    case EROFS:
      return "保存先のフォルダーは読み取り専用です";
    case EACCES:
    case EPERM:
      return "アクセスが拒否されました";
    case EFBIG:
      return "ファイルが大きすぎます";
    case ENOENT:
    case ENOTDIR:
      return "保存先のフォルダーがありません";
    default:
      return System::systemMessage(exception->code());
  }
}

void postSaveFailure(const char* failedText, const std::exception& failure) {
  using Translate::TranslateService;
  std::string text = Translate::translateText(TranslateService::TextKind::Message, failedText);
  const std::string reason = saveFailureReason(failure);
  if (!reason.empty())
    text += "\n" + Translate::translateText(TranslateService::TextKind::Message, reason);
  // Passed as an argument, so a percent sign in the text is not read as a format.
  postError("%s", text.c_str());
}

}  // namespace Dialog

namespace Dialog {

std::string pathFailureText(const System::PathFailure& failure) {
  using Translate::TranslateService;
  std::string text = Translate::translateText(TranslateService::TextKind::Message, failure.text());
  // Only the first slot is filled, by plain replacement: "Cannot read %s" with /a/50%s gives
  // "Cannot read /a/50%s".
  if (const std::size_t slot = text.find("%s"); slot != std::string::npos)
    text.replace(slot, 2, failure.path());
  // A reason the failure brings itself wins, even an empty one, which leaves the text on one line;
  // only a null one falls back to the error code.
  const std::string reason = failure.reason() ? failure.reason() : saveFailureReason(failure);
  if (!reason.empty())
    text += "\n" + Translate::translateText(TranslateService::TextKind::Message, reason);
  return text;
}

}  // namespace Dialog
