/*
 * Answers the core's `System::UiBridge` requests through Qt and the window and render services:
 * desktop metrics, message boxes, wait handles, event processing and the clipboard. The class
 * keeps no state, so each call looks up the service or toolkit object it needs. Where a service
 * does not exist, the call does nothing, warns or goes on as if nothing were pending, and the
 * clipboard calls report their outcome as a status.
 */
#include "ui/qt_ui_bridge.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScreen>
#include <QStyleHints>
#include <algorithm>
#include <cstring>

#include "render/render_service.h"
#include "system/log.h"
#include "ui/input_hold.h"
#include "ui/message_box.h"
#include "ui/window_service.h"

namespace Window {

void QtUiBridge::stopPlayer() {
  if (Render::RenderService* render = Render::RenderService::instance()) render->player().stop(false);
}

// Starts from the defaults of `DesktopMetrics` and replaces a timing only where Qt gives a
// positive one. A repeat rate of 30 per second becomes 1000 / 30 = 33 ms, while a rate of 0 keeps
// the default.
System::DesktopMetrics QtUiBridge::desktopMetrics() {
  System::DesktopMetrics metrics;
  const QStyleHints* hints = QGuiApplication::styleHints();
  if (hints->cursorFlashTime() > 0) metrics.caretBlinkMs = hints->cursorFlashTime();
  // The toolkit gives the repeat as a rate per second; the initial delay keeps its default.
  if (hints->keyboardAutoRepeatRate() > 0)
    metrics.keyRepeatIntervalMs = 1000 / hints->keyboardAutoRepeatRate();
  metrics.dragWidth = metrics.dragHeight = std::max(1, hints->startDragDistance());
  if (hints->mouseDoubleClickInterval() > 0) metrics.doubleClickMs = hints->mouseDoubleClickInterval();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    metrics.screenWidth = std::max(1, screen->size().width());
    metrics.screenHeight = std::max(1, screen->size().height());
    metrics.dpi = static_cast<int>(screen->logicalDotsPerInch() + 0.5);
  }
  return metrics;
}

namespace {
void showBox(MessageBoxIcon icon, const std::string& text, const std::string& caption) {
  // The box takes the caption before the text, the reverse of this helper's parameters; both are
  // strings, so a swap would still compile.
  showMessageBox({icon, MessageBoxButtons::Ok, caption, text});
}
}  // namespace

void QtUiBridge::showErrorBox(const std::string& text, const std::string& caption) {
  showBox(MessageBoxIcon::Error, text, caption);
}

void QtUiBridge::showInformationBox(const std::string& text, const std::string& caption) {
  showBox(MessageBoxIcon::Information, text, caption);
}

void QtUiBridge::showWarningBox(const std::string& text, const std::string& caption) {
  showBox(MessageBoxIcon::Warning, text, caption);
}

void QtUiBridge::registerWaitHandle(int descriptor, std::function<void()> callback) {
  if (auto* service = WindowService::instance())
    service->registerWaitHandle(descriptor, std::move(callback));
  else
    System::Log::warn("Window::QtUiBridge::registerWaitHandle",
                      "no window to wait on descriptor %d.", descriptor);
}

void QtUiBridge::unregisterWaitHandle(int descriptor) {
  if (auto* service = WindowService::instance()) service->unregisterWaitHandle(descriptor);
}

bool QtUiBridge::processEventsExceptInput() {
  // Named so that it lives until the return; an unnamed temporary would end before the events are
  // processed.
  const InputHold::Scope hold;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  auto* service = WindowService::instance();
  return !(service && service->isQuitRequested());
}

System::ClipboardStatus QtUiBridge::clipboardText(std::string& text, std::size_t maxBytes) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return System::ClipboardStatus::Unavailable;
  const QString content = clipboard->text();
  if (content.isNull()) return System::ClipboardStatus::NoData;
  // A UTF-16 unit becomes at most three UTF-8 bytes: refuse before converting a huge text.
  if (static_cast<std::size_t>(content.size()) > maxBytes) return System::ClipboardStatus::TooLarge;
  const QByteArray utf8 = content.toUtf8();
  // Each unit gives at least one byte, so the first test refuses only texts that are sure to be
  // too long. This one catches the rest: four "é" are 4 units but 8 bytes, too many for a limit of
  // 5.
  if (static_cast<std::size_t>(utf8.size()) > maxBytes) return System::ClipboardStatus::TooLarge;
  text.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  return System::ClipboardStatus::Done;
}

System::ClipboardStatus QtUiBridge::setClipboardText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return System::ClipboardStatus::Unavailable;
  clipboard->setText(QString::fromStdString(text));
  return System::ClipboardStatus::Done;
}

System::ClipboardStatus QtUiBridge::setClipboardImage(int width, int height, int stride,
                                                      const uint8_t* bgraPixels) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return System::ClipboardStatus::Unavailable;
  // Rows may be padded but not shorter than their pixels: a width of 3 needs a stride of at least
  // 12, and 16 is accepted.
  if (width <= 0 || height <= 0 || stride < width * 4 || !bgraPixels)
    return System::ClipboardStatus::Failed;
  // B, G, R, A bytes in memory are the toolkit's 32-bit ARGB on this little-endian machine.
  QImage image(width, height, QImage::Format_ARGB32);
  // Copied row by row because the two strides may differ; with a source stride of 16, row 2 starts
  // at byte 32, and the padding is skipped.
  for (int row = 0; row < height; ++row)
    std::memcpy(image.scanLine(row), bgraPixels + static_cast<std::size_t>(row) * stride,
                static_cast<std::size_t>(width) * 4);
  // The image owns its pixels, so the caller's buffer need not outlive this call.
  clipboard->setImage(image);
  return System::ClipboardStatus::Done;
}

}  // namespace Window
