#pragma once
// The toolkit's application object that the window benchmarks need, once per process and
// without a display.
#include <QApplication>

namespace Bench {

inline QApplication& offscreenApplication() {
  static int argc = 1;
  static char name[] = "velumo_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

}  // namespace Bench
