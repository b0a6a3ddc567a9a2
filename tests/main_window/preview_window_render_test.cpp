// The preview window's menu items that go through the render service: the picture copies
// to the clipboard and the camera-grid dialog.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "main_window/preview/grid_camera_dialog.h"
#include "main_window/preview/preview_edit_component.h"
#include "render/render_test_support.h"
#include "tests/main_window/lists_test_support.h"
#include "tests/system/fake_ui_bridge.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/menu_popup.h"

namespace {

// Menu items are chosen as a user would and their effect is followed through the render service: a
// copied picture arrives in the fake UI bridge, and the grid values arrive in the video settings.
// The scene gets its small size before the preview is made. Copies run on the request thread, so a
// test waits for that thread before it looks at the result.
class PreviewRenderTest : public WindowTest::WindowFixture {
 protected:
  PreviewRenderTest() {
    world_.scene().width = 64;
    world_.scene().height = 48;
    preview_.emplace();
  }
  ~PreviewRenderTest() override {
    // The request thread finishes its tasks first, so that none is still running when the preview
    // is destroyed.
    world_.video().requestThread().waitAllTasks();
    preview_.reset();
  }

  // Chooses an item of the window's context menu as the user does.
  void choose(const std::string& item, const std::string& subMenu = "") {
    Window::PopupMenu menu;
    preview_->buildContextMenu(menu);
    ListsTest::chooseItem(menu, item, subMenu);
  }

  TestSupport::RenderWorld world_;
  TestSupport::FakeUiBridge bridge_;
  std::optional<Component::PreviewEditComponent> preview_;
};

TEST_F(PreviewRenderTest, TheCopiesPutTheCursorFrameOnTheClipboardOpaqueOrTransparent) {
  world_.placeSolid(0, 5, 10);  // an opaque red square in the middle of the frame
  // Frame 7 lies within the object's 5 to 10, so the square is visible in the middle while the
  // corners show the background.
  world_.scene().cursorFrame = 7;
  struct Case {
    const char* item;
    uint8_t cornerAlpha;
  };
  for (const Case c : {Case{"クリップボードにイメージをコピー", 255},
                       Case{"クリップボードにイメージをコピー(背景透過)", 0}}) {
    // Without the reset, the picture from the first case could pass for the result of the second.
    bridge_.image.reset();
    choose(c.item);
    world_.video().requestThread().waitAllTasks();
    ASSERT_TRUE(bridge_.image) << c.item;
    EXPECT_EQ(bridge_.image->width, 64) << c.item;
    EXPECT_EQ(bridge_.image->height, 48) << c.item;
    // Four bytes per pixel in rows of 64: (32, 24) starts at byte (24 * 64 + 32) * 4 = 6272.
    const auto pixel = [&](int x, int y) { return &bridge_.image->pixels[(y * 64 + x) * 4]; };
    EXPECT_EQ(pixel(0, 0)[3], c.cornerAlpha) << c.item << ": the background";
    const uint8_t* middle = pixel(32, 24);  // B, G, R, A
    EXPECT_EQ(middle[2], 255) << c.item << ": the object at the cursor frame";
    EXPECT_EQ(middle[1], 0) << c.item;
    EXPECT_EQ(middle[3], 255) << c.item;
  }
}

TEST_F(PreviewRenderTest, TheGridDialogStoresBothValuesOnlyOnAValidOk) {
  std::vector<int> renders;
  Event::EventService::instance()->cursorFrameChanged().add(
      [&](int frame) { renders.push_back(frame); });
  world_.placeSolid(0, 0, 10);
  world_.scene().cursorFrame = 3;
  struct Case {
    const char* step;
    const char* range;
    bool ok;
    bool accepted;
    float storedStep;
    float storedRange;
  };
  // The order matters: a refused or cancelled row expects the values of the last accepted one,
  // here 50 and 5000, until the final row replaces them.
  const Case cases[] = {
      {"50", "5000", true, true, 50.0f, 5000.0f},
      {"70", "7000", false, false, 50.0f, 5000.0f},   // cancelled
      {"0", "7000", true, false, 50.0f, 5000.0f},     // below 1: stays open, then cancelled
      {"70", "100001", true, false, 50.0f, 5000.0f},  // beyond 100000
      {"10000", "10", true, true, 10000.0f, 10.0f},   // the limits themselves
  };
  std::string caption;
  for (const Case& c : cases) {
    renders.clear();
    // The driver must exist before the item is chosen, because the dialog opens and closes within
    // choose(). A failed ASSERT in the lambda leaves only the lambda, not the test.
    const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
      caption = window.windowTitle().toStdString();
      ASSERT_EQ(dialog.items.size(), 2u);
      qobject_cast<QLineEdit*>(dialog.items[0]->hwnd.data())->setText(c.step);
      qobject_cast<QLineEdit*>(dialog.items[1]->hwnd.data())->setText(c.range);
      // Returning without a click leaves the dialog to be cancelled, with the new texts already
      // typed in.
      if (!c.ok) return;
      for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "OK") button->click();
    });
    choose("グリッド(カメラ制御)の設定", "オプション");
    const Render::VideoSettings settings = world_.video().settings();
    EXPECT_EQ(settings.cameraGridStep, c.storedStep) << c.step << " " << c.range;
    EXPECT_EQ(settings.cameraGridRange, c.storedRange) << c.step << " " << c.range;
    // The listener hears the cursor frame, 3, once for an accepted change and nothing for the
    // others.
    EXPECT_EQ(renders, c.accepted ? std::vector<int>{3} : std::vector<int>{})
        << "an accepted change renders the cursor frame again";
  }
  EXPECT_EQ(caption, Dialog::GridCameraDialog::kTitle);
}

}  // namespace
