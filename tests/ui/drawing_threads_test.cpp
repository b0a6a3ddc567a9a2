// The toolkit's drawing threads kept from start-up: drawing with every descriptor taken.
#include "ui/drawing_threads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "../system/descriptor_support.h"

namespace {

// Draws a large image with every descriptor of the process taken, as the program's window
// does while an installed script holds them all (the toolkit's threads kept first), and ends
// the process with status 0.
[[noreturn]] void drawWithNoDescriptorLeft() {
  Window::keepDrawingThreads();
  std::vector<System::UniqueDescriptor> taken;
  TestSupport::takeEveryDescriptor(taken);
  QImage source(1600, 1200, QImage::Format_ARGB32);
  source.fill(QColor(20, 40, 200, 128));
  QImage target(1600, 1200, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    painter.drawImage(0, 0, source);
  }
  const bool drawn = target.pixelColor(800, 600) != QColor(Qt::white);
  _exit(drawn ? 0 : 2);
}

}  // namespace

// The toolkit's drawing threads are started before any descriptor runs out and kept: a large
// image drawn afterwards starts none (starting one with no descriptor ended the process).
TEST(DrawingThreadsDeathTest, ALargeImageIsDrawnWithNoDescriptorLeft) {
  if (TestSupport::kSanitized) GTEST_SKIP() << "the sanitizers' checks need descriptors";
  // The child runs this test alone in a new process, whose pool has started no thread yet.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(drawWithNoDescriptorLeft(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}
