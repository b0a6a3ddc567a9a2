/*
 * Starts from the application's font and replaces family and pixel size independently, so an empty
 * family or a non-positive size keeps the application's value.
 */
#include "ui/control_font.h"

#include <QApplication>

#include "gpu/resource/resource_service.h"

namespace Window {

QFont controlFont() {
  QFont font = QApplication::font();
  if (const auto* resources = Resource::ResourceService::instance()) {
    const Resource::GdiFontList& control = resources->controlFont();
    if (!control.family().empty()) font.setFamily(QString::fromStdString(control.family()));
    if (control.pixelSize() > 0) font.setPixelSize(control.pixelSize());
  }
  return font;
}

}  // namespace Window
