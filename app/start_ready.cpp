#include "app/start_ready.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdint>
#include <cstdio>
#include <utility>

#include "main_window/preview/preview_edit_component.h"
#include "system/event_service.h"
#include "system/log.h"
#include "ui/window_service.h"

namespace App {

bool StartReady::quitOptionGiven(int argc, char** argv) {
  for (int index = 1; index < argc; ++index)
    if (argv[index] && kQuitOption == argv[index]) return true;
  return false;
}

void StartReady::watch(std::function<void()> whenReady) {
  whenReady_ = std::move(whenReady);
  std::weak_ptr<StartReady*> token = token_;
  const Component::PreviewEditComponent* preview = Component::PreviewEditComponent::instance();
  Event::EventService* events = Event::EventService::instance();
  if (preview && !preview->isHidden() && events) {
    // Added after the preview's own listener, so it runs once the picture is in place.
    events->frameNotice().add([token](int kind, int) {
      if (kind != Component::PreviewEditComponent::kPreviewFrame) return;
      if (const auto self = token.lock()) (*self)->reached();
    });
    return;
  }
  // No frame will come: the window is ready when the loop handles its first events.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [token] {
        if (const auto self = token.lock()) (*self)->reached();
      },
      Qt::QueuedConnection);
}

void StartReady::reached() {
  if (reached_) return;
  reached_ = true;
  System::Log::info("App::run", "main window ready");
  if (!quitWhenReady_) {
    if (whenReady_) whenReady_();
    return;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto milliseconds = [](const timeval& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_usec / 1000;
  };
  // Whole numbers only: the line reads the same whatever the desktop's locale.
  std::printf("ready processor_ms=%lld peak_kb=%lld\n",
              static_cast<long long>(milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)),
              static_cast<long long>(usage.ru_maxrss));
  std::fflush(stdout);
  if (Window::WindowService* window = Window::WindowService::instance()) window->requestQuit();
}

}  // namespace App
