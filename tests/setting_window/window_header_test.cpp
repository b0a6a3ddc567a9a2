// The setting window's header: the gauge's pixel and frame mapping, the point under the
// pointer, the midpoint menu's enable tests, the wheel, and the object alias writer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QLineEdit>
#include <filesystem>

#include "edit/edit_command_section.h"
#include "effect/alias_define.h"
#include "effect/effect_service.h"
#include "main_window/alias/alias_writers.h"
#include "system/file.h"
#include "tests/edit/scripted_edit_ui.h"
#include "tests/setting_window/window_test_support.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/menu_popup.h"

namespace {

using WindowTest::enabledItem;

using TestSupport::NumberFilter;

// Tests the header at two levels. The mapping tests skip layout: placeGauge fills the gauge's
// fields from a bare Edit::Object, so each pixel can be worked out by hand. The menu and wheel
// tests focus an object in the window, act through the shared cursor, the edit commands or the
// wheel handler, and read back what the header then offers or holds. The alias test saves a
// focused object while scripted answers stand in for the name dialog and the question about
// replacing a file.
class SettingHeader : public WindowTest::SettingWindowFixture {
 protected:
  Control::SettingHeaderGaugeControl& gauge() { return win().header.gauge; }
  // A gauge of a known geometry: 121 track pixels, two per frame over 61 frames.
  void placeGauge(const Edit::Object& object) {
    // The gauge holds a plain pointer, so the object must outlive every mapping call made on it.
    gauge().object = &object;
    gauge().start = object.start;
    // Both end frames count: 100 to 160 gives 160 - 100 + 1 = 61.
    gauge().length = object.end - object.start + 1;
    gauge().sideMargin = 12;
    gauge().trackWidth = 121;
  }
};

TEST_F(SettingHeader, TheGaugeMapsFramesToPixelsAndBack) {
  Edit::Object object(0, 100, 160);
  object.boundaries = {10, 30};
  placeGauge(object);
  struct Case {
    int64_t offset;
    int32_t pixel;
  };
  // Offsets run from 0 to length - 1, here 60; 61 and -1 lie outside and give -1 instead of being
  // clamped.
  for (const Case c : {Case{0, 0}, Case{10, 20}, Case{60, 120}, Case{61, -1}, Case{-1, -1}})
    EXPECT_EQ(gauge().pixelOf(c.offset), c.pixel) << c.offset;
  // frameAt takes a position that includes the side margin, while pixelOf returns one without it,
  // hence the added 12.
  EXPECT_EQ(gauge().frameAt(12 + 20), 10);
  EXPECT_EQ(gauge().frameAt(12 + 21), 11) << "half a frame's pixels round up";
  EXPECT_EQ(gauge().frameAt(12 + 120), 60);
  // A one-frame object: every pixel and frame is 0.
  Edit::Object single(0, 5, 5);
  // With length 1 the divisor length - 1 is 0, so this case cannot go through the ordinary ratio.
  placeGauge(single);
  EXPECT_EQ(gauge().pixelOf(0), 0);
  EXPECT_EQ(gauge().frameAt(90), 0);
}

TEST_F(SettingHeader, APointIsHitWithinEightPixels) {
  Edit::Object object(0, 100, 160);
  object.boundaries = {10, 30};
  placeGauge(object);
  struct Case {
    int32_t x;
    int32_t point;
  };
  // Points are numbered start, midpoints, end, so two midpoints make the end point 3. Pixel 50
  // misses because it is 10 from the midpoint at pixel 60 and 30 from the one at 20.
  const Case cases[] = {
      {12 + 20, 1}, {12 + 20 + 8, 1}, {12 + 20 - 8, 1},  // the first midpoint, at pixel 20
      {12 + 50, -1},                                     // between the midpoints
      {12 + 0, 0},  {12 + 3, 0},                         // the start
      {12 + 60, 2},                                      // the second midpoint
      {12 + 120, 3},                                     // the end, one frame after E
  };
  for (const Case& c : cases) EXPECT_EQ(gauge().hitPoint(c.x), c.point) << c.x;
  EXPECT_EQ(gauge().pointFrame(3), 161);
}

TEST_F(SettingHeader, TheMidpointMenuGreysWhatCannotBeDone) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  // Frame 40 lies inside the object's only section, so a midpoint can be added there.
  services.edit().setCursorFrame(40);
  {
    Window::PopupMenu menu;
    gauge().fillMenu(menu);
    EXPECT_TRUE(enabledItem(menu, "カーソル位置に中間点を追加"));
    EXPECT_FALSE(enabledItem(menu, "中間点を削除")) << "the start point is shown";
  }
  Edit::EditCommand::createSection(object, 40);
  ASSERT_EQ(object->boundaries, std::vector<int32_t>{40});
  EXPECT_EQ(win().sectionCount(), 2) << "the closing scope read the sections again";
  {
    Window::PopupMenu menu;
    gauge().fillMenu(menu);
    EXPECT_FALSE(enabledItem(menu, "カーソル位置に中間点を追加")) << "a section's first frame";
    EXPECT_TRUE(enabledItem(menu, "中間点を削除"));
  }
  // The cursor still stands on frame 40, so the shown point is the new midpoint rather than the
  // start, which is what makes it deletable.
  Edit::EditCommand::deleteSection(object, win().displaySection());
  EXPECT_TRUE(object->boundaries.empty());
  // Without an object the menu holds the window's options.
  win().showObject(nullptr);
  Window::PopupMenu options;
  gauge().fillMenu(options);
  ASSERT_FALSE(options.menu()->actions().empty());
  EXPECT_EQ(options.menu()->actions()[0]->text(), "オプション");
}

TEST_F(SettingHeader, TheWheelStepsTheCursorInsideTheObject) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  services.edit().setCursorFrame(object->end);
  std::vector<int> told;
  services.events().cursorFrameChanged().add([&](int frame) { told.push_back(frame); });
  // A negative delta steps forward and a positive one back. Forward from the last frame changes
  // nothing and fires no event.
  win().header.procMouseWheel(0, 0, -120);
  EXPECT_TRUE(told.empty()) << "already at the end";
  win().header.procMouseWheel(0, 0, 120);
  EXPECT_EQ(told, std::vector<int>{object->end - 1});
  EXPECT_TRUE(win().header.addFilterButton.enabled);
  win().showObject(nullptr);
  EXPECT_FALSE(win().header.addFilterButton.enabled);
}

TEST_F(SettingHeader, AnObjectAliasIsWrittenAndRegisteredAgain) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  const std::string folder = System::FileName::expandVariable("%Alias%");
  std::filesystem::create_directories(folder);
  TestSupport::ScriptedEditUi answers;
  int asked = 0;
  // The counter makes the first question a refusal and later ones an agreement.
  answers.onConfirm = [&](const std::string&, const std::string&) { return ++asked > 1; };
  Edit::setEditUi(&answers);
  int opened = 0;
  // The driver runs inside saveObjectAlias for each name dialog. OK closes the dialog before any
  // question about replacing is settled, so a refusal has to open a new one.
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    ++opened;
    auto* name = static_cast<Dialog::DialogItemText*>(dialog.items.at(0).get());
    auto* edit = qobject_cast<QLineEdit*>(name->hwnd.data());
    if (opened == 3) {
      EXPECT_EQ(edit->text(), "mine") << "the typed name comes back";
    }
    edit->setText("mine");
    for (QPushButton* button : window.findChildren<QPushButton*>())
      if (button->text() == "OK") button->click();
    EXPECT_FALSE(window.isVisible()) << "the name is taken";
  });
  Component::saveObjectAlias(object, false);
  EXPECT_EQ(opened, 1);
  const std::string path = folder + "/mine.object";
  ASSERT_TRUE(std::filesystem::exists(path));
  System::File file;
  file.open(path, System::File::Read);
  std::string text(static_cast<size_t>(file.size()), '\0');
  file.readBlock(text.data(), text.size());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("[Object]\r\n", 0), 0u);
  EXPECT_EQ(text.find("frame="), std::string::npos) << "saved without its timing";
  bool registered = false;
  for (const auto& alias : Effect::EffectService::instance()->getAliasDefines())
    registered = registered || alias->getName() == "mine";
  EXPECT_TRUE(registered);
  // Saved again under the same name: the first refusal asks again, the second agreement
  // replaces the file.
  Component::saveObjectAlias(object, true);
  EXPECT_EQ(asked, 2);
  // One dialog for the first save and two for the second; both questions belong to the second
  // save.
  EXPECT_EQ(opened, 3);
  // The scripted answers are local to this test, so the fixture's own object is put back before
  // they are destroyed.
  Edit::setEditUi(&editUi);
}

}  // namespace
