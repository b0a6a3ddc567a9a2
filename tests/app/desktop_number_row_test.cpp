// A number row of the object setting window in the default layout of a fresh home, as a new
// user meets it: a figure's X given a movement from the row's name button and a negative
// start value typed in. What the user reads is checked: the row's pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "desktop_fixture.h"

namespace {

using namespace DesktopTest;

// The "X" row's start value's field once the row shows two values (between its step buttons).
constexpr int kStartFieldLeft = 1102;
constexpr int kStartFieldRight = 1162;
// Where the pointer rests, away from the row: the preview's empty corner.
constexpr int kNumberRowRestX = 270;
constexpr int kNumberRowRestY = 40;

// The columns of the start field that hold text: the pixels brighter than the field's face.
struct TextSpan {
  int left = -1;
  int right = -1;
  int width() const { return left < 0 ? 0 : right - left + 1; }
};
TextSpan textSpanOf(const E2e::Picture& picture) {
  TextSpan span;
  // No picture (the screenshot failed, which the look reports): no text.
  if (picture.width <= kStartFieldRight || picture.height <= kNumberRowY + 8) return span;
  for (int x = kStartFieldLeft; x <= kStartFieldRight; ++x)
    for (int y = kNumberRowY - 8; y <= kNumberRowY + 8; ++y) {
      const unsigned char* p = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
      if (p[0] > 150 && p[1] > 150 && p[2] > 150) {
        if (span.left < 0) span.left = x;
        span.right = x;
      }
    }
  return span;
}

class DesktopNumberRow : public DesktopWindow {
 protected:
  // Types `value` into the start field (a click opens it) and looks at the row with the
  // pointer away from it.
  TextSpan typeStart(const std::string& value, const std::string& name) {
    EXPECT_TRUE(editor_->clickAt((kStartFieldLeft + kStartFieldRight) / 2, kNumberRowY));
    EXPECT_TRUE(editor_->sync(kStartLimit));
    // The typing tool would take a leading minus for an option of its own: it is a key.
    std::string rest = value;
    if (rest.front() == '-') {
      EXPECT_TRUE(editor_->key("minus"));
      rest.erase(0, 1);
    }
    EXPECT_TRUE(editor_->typeText(rest, editor_->window()));
    EXPECT_TRUE(editor_->key("Return"));
    EXPECT_TRUE(editor_->pointTo(kNumberRowRestX, kNumberRowRestY));
    // Once the picture settles: while the field is still being edited its cursor blinks (on
    // a loaded machine a look came while the typed value was still in the field's editor).
    return textSpanOf(lookUntil([](const E2e::Picture&) { return true; }, name));
  }
};

// In the default layout a two-value row shows a negative start value whole, its minus sign
// included: the value's text lies inside its field with the face on both sides, and it is
// wider than the same value without the sign.
TEST_F(DesktopNumberRow, ATwoValueRowShowsANegativeValueWhole) {
  const fs::path project = work_ / "figure.vlp2";
  std::ofstream(project, std::ios::binary) << squareFigureProject("100", "00ff00");
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  ASSERT_TRUE(editor_->clickAt(kTimelineObjectX, kLayer1Y));
  ASSERT_TRUE(editor_->sync(kStartLimit));
  // The name button's menu of movements: its first item is the present one (none); the
  // next is the straight movement, which gives the row a start and an end value.
  ASSERT_TRUE(editor_->clickAt(kNumberRowNameX, kNumberRowY));
  // The keys go to the menu once it is shown (the program's one window besides the main
  // window) and the program has seen it shown.
  const auto menuShown = [&] {
    for (const std::string& window : editor_->shownWindows())
      if (window != editor_->window()) return true;
    return false;
  };
  ASSERT_TRUE(E2e::waitUntil(menuShown, kStartLimit)) << "no menu opened\n" << editor_->output();
  ASSERT_TRUE(editor_->sync(kStartLimit));
  ASSERT_TRUE(editor_->key("Down"));
  ASSERT_TRUE(editor_->key("Down"));
  ASSERT_TRUE(editor_->key("Return"));
  ASSERT_TRUE(editor_->sync(kStartLimit));

  const TextSpan negative = typeStart("-334.60", "e2e-number-row-negative.png");
  ASSERT_GT(negative.width(), 0) << "no value in the start field\n" << editor_->output();
  EXPECT_GT(negative.left, kStartFieldLeft + 1) << "the text is cut at the field's left edge";
  EXPECT_LT(negative.right, kStartFieldRight - 1) << "the text is cut at the field's right edge";
  const TextSpan positive = typeStart("334.60", "e2e-number-row-positive.png");
  EXPECT_GE(negative.width() - positive.width(), 3) << "the minus sign does not show";
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
