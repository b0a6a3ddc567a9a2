// Code that comes inside a project file, in the preview of the running program: with script
// control objects that try to end the program, hang it, change what installed scripts see
// and take memory without bound, the preview still shows the project's other figures, the
// one an installed script draws after them among them, and the program ends in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "desktop_fixture.h"
#include "project_code_project.h"

namespace {

using namespace DesktopTest;

bool isProjectCodeRed(const unsigned char* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool isProjectCodeGreen(const unsigned char* p) { return p[0] < 60 && p[1] > 200 && p[2] < 60; }

// The preview's pixels of a colour.
template <class Colour>
int previewPixels(const E2e::Picture& picture, Colour colour) {
  int count = 0;
  for (int y = kPreview.y; y < kPreview.y + kPreview.height && y < picture.height; ++y)
    for (int x = kPreview.x; x < kPreview.x + kPreview.width && x < picture.width; ++x)
      count += colour(&picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3]);
  return count;
}

TEST_F(DesktopWindow, ThePreviewShowsTheFiguresBesideTheProbesOfProjectCode) {
  AppTest::installCanary(work_ / "data" / "velumo2");
  const fs::path project = work_ / "probes.vlp2";
  std::ofstream(project, std::ios::binary) << AppTest::probeProject();
  ASSERT_NO_FATAL_FAILURE(startEditor({project.string()}));
  // The red square of 300 scene pixels around the green one of 100 that the installed script
  // hides when it finds anything changed (a scene pixel is more than one screen pixel).
  const auto drawn = [](const E2e::Picture& picture) {
    return previewPixels(picture, isProjectCodeRed) > 60000 &&
           previewPixels(picture, isProjectCodeGreen) > 8000;
  };
  const E2e::Picture shown = lookUntil(drawn, "e2e-project-code.png");
  EXPECT_GT(previewPixels(shown, isProjectCodeRed), 60000) << editor_->output();
  EXPECT_GT(previewPixels(shown, isProjectCodeGreen), 8000) << editor_->output();
  EXPECT_NE(editor_->output().find(AppTest::kCanaryUnchanged), std::string::npos)
      << editor_->output();
  ASSERT_NO_FATAL_FAILURE(terminateEditor());
}

}  // namespace
