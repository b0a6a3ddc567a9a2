// The [Layout] sizes the frame and the controls are built with: a key style.conf lacks
// takes its usual value, an explicit 0 stays 0 (a footer or separator the user turned off).
#include <gtest/gtest.h>

#include "tests/ui/control_test_support.h"
#include "ui/controls/control_metrics.h"
#include "ui/frame_metrics.h"

namespace {

TEST(StyleMetricsTest, AMissingKeyTakesItsUsualValueAnExplicitZeroStays) {
  struct Case {
    const char* layout;
    int32_t separator, footer, scrollBar, titleHeader;
  };
  const Case cases[] = {
      {"", 5, 24, 20, 22},
      {"WindowSeparatorSize=0\r\nFooterHeight=0\r\nScrollBarSize=0\r\nTitleHeaderHeight=0\r\n", 0, 0,
       0, 0},
      {"WindowSeparatorSize=3\r\nFooterHeight=30\r\nScrollBarSize=12\r\nTitleHeaderHeight=-4\r\n", 3,
       30, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ControlTest::ScopedSettings settings(c.layout);
    EXPECT_EQ(Window::Metrics::separatorSize(), c.separator);
    EXPECT_EQ(Window::Metrics::footerHeight(), c.footer);
    EXPECT_EQ(Control::Metrics::scrollBarSize(), c.scrollBar);
    EXPECT_EQ(Control::Metrics::titleHeaderHeight(), c.titleHeader);
  }
  // Without the settings service (tools, plain window tests) the usual values hold.
  EXPECT_EQ(Window::Metrics::footerHeight(), 24);
  EXPECT_EQ(Control::Metrics::scrollBarSize(), 20);
}

}  // namespace
