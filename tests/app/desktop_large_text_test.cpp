// Texts larger than one picture may be, in the running program: a ticker banner past the
// bound shows in the preview at its own size, and a text that still cannot be drawn (its
// filters need all of it) is told once, in a box that names the object.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "desktop_fixture.h"

namespace DesktopTest {
namespace {

class DesktopLargeText : public DesktopWindow {};

// The numbers 000 to 595 in steps of 5, then " END": 483 characters, about 68 600 pixels
// wide at size 300.
std::string banner() {
  std::string text;
  for (int n = 0; n <= 595; n += 5) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d ", n);
    text += number;
  }
  return text + "END";
}

std::string bannerLines() {
  return "effect.name=テキスト\r\nサイズ=300.00\r\n文字揃え=左寄せ[中]\r\nテキスト=" + banner() +
         "\r\n";
}

// Before, the banner was not drawn at all, and only the log said so; under a blur, a clipping
// or a glow it was not drawn either.
TEST_F(DesktopLargeText, ABannerPastTheBoundShowsInThePreview) {
  for (const std::string filter : {"", "ぼかし", "クリッピング", "グロー"}) {
    SCOPED_TRACE(filter.empty() ? "no filter" : filter);
    const fs::path project = work_ / (filter.empty() ? "banner.vlp2" : "filtered-banner.vlp2");
    std::string text = oneObjectProject(bannerLines(), "X=-320.00\r\n");  // its start at the left
    if (!filter.empty())
      text.replace(text.find("[0.1]\r\neffect.name=標準描画"), std::string::npos,
                   "[0.1]\r\neffect.name=" + filter +
                       "\r\n[0.2]\r\neffect.name=標準描画\r\nX=-320.00\r\n");
    std::ofstream(project, std::ios::binary) << text;
    ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
    // The first digits fill the frame's height: thousands of white pixels.
    const E2e::Picture shown =
        lookUntil([](const E2e::Picture& seen) { return whitePixels(seen) > 5000; },
                  "e2e-large-banner" + std::string(filter.empty() ? "" : "-filtered") + ".png");
    EXPECT_GT(whitePixels(shown), 5000) << editor_->output();
    EXPECT_FALSE(editor_->waitForBox(Milliseconds(2000))) << editor_->output();
    EXPECT_EQ(editor_->output().find("makes a picture larger"), std::string::npos)
        << editor_->output();
    ASSERT_NO_FATAL_FAILURE(terminateEditor());
  }
}

// Before, only the log said so, for every frame.
TEST_F(DesktopLargeText, ATextThatCannotBeDrawnIsToldOnceNamingTheObject) {
  const fs::path project = work_ / "filtered.vlp2";
  // The banner with a radial blur, which smears towards the whole picture's middle and so
  // needs all of it: past four times the bound.
  std::string text = oneObjectProject(bannerLines());
  text.replace(text.find("[0.1]\r\neffect.name=標準描画"), std::string::npos,
               "[0.1]\r\neffect.name=放射ブラー\r\n[0.2]\r\neffect.name=標準描画\r\n");
  std::ofstream(project, std::ios::binary) << text;
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  const std::string said = "show error dialog.\nテキストが大きすぎるため描画できません";
  ASSERT_TRUE(E2e::waitUntil(
      [&] { return editor_->output().find(said) != std::string::npos; }, kStartLimit))
      << "nobody is told the text is not drawn\n" << editor_->output();
  EXPECT_NE(editor_->output().find("layer 1: 000 005 010"), std::string::npos)
      << editor_->output();
  ASSERT_NO_FATAL_FAILURE(answerTheBox(*editor_, "e2e-large-text-box.png"));
  // Told once: the preview's frames drawn again bring no second box.
  ASSERT_TRUE(editor_->key("Right"));
  ASSERT_TRUE(editor_->sync(kPlacementLimit)) << editor_->output();
  EXPECT_FALSE(editor_->waitForBox(Milliseconds(2000))) << "told again\n" << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
}  // namespace DesktopTest
