// The figure input's files: an SVG dropped on the timeline keeps its path and is drawn, a
// chosen file that is no drawing is refused with the message; and the media inputs' hook
// that shows their file's information while the pointer rests on the file row.
#include <gtest/gtest.h>

#include "builtin/input/figure_load.h"
#include "builtin/input/image_load.h"
#include "builtin/input/movie_load.h"
#include "builtin/input/scene_load.h"
#include "edit/edit_command_object.h"
#include "edit/media_input_edit_host.h"
#include "effect/edit_access.h"
#include "effect/setting_window_access.h"
#include "render/render_test_support.h"
#include "system/temp_folder.h"
#include "tests/builtin/catalogue_test_support.h"
#include "tests/edit/scripted_edit_ui.h"
#include "tests/system/fake_ui_bridge.h"

// The object setting window's block as the effects' hooks see it: only its address.
namespace Component {
// Drives the figure, image, movie and scene inputs through the hooks the editor calls on them,
// with test doubles in place of the program's own services. The fixture installs a figure name
// table as the render access, gathers message boxes in a fake bridge and writes its drawings to a
// temporary folder. Messages reach the bridge only after the event service has run its pending
// commands. Hover actions land in a recorder that is registered for as long as it lives, and the
// test then calls them by hand.
class EffectSetting {};
}  // namespace Component

namespace {

using TestSupport::DrawOutput;
using TestSupport::nearHalf;

class FigureInputFile : public TestSupport::RenderWorldTest {
 protected:
  void SetUp() override {
    RenderWorldTest::SetUp();
    // Set after the base class so that this table is the access in force. The pointer is to a
    // member of the fixture, so TearDown has to clear it before the fixture goes.
    Effect::setRenderAccess(&figures_);
  }
  void TearDown() override {
    Effect::setRenderAccess(nullptr);
    RenderWorldTest::TearDown();
  }
  // Runs the waiting event commands first, since a message is not yet in the bridge when the hook
  // returns. The boxes are not cleared, so a second call gives the earlier texts again.
  std::vector<std::string> postedErrors() {
    Event::EventService::instance()->processEventCommands();
    std::vector<std::string> texts;
    for (const auto& box : bridge_.boxes) texts.push_back(box.text);
    return texts;
  }
  // The white square fills the whole view box, so a pixel inside the drawn figure is opaque white
  // and one outside it stays transparent.
  std::string svgFile(const std::string& name) {
    return folder_.writeFile(name,
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" "
                             "viewBox=\"0 0 8 8\">"
                             "<rect width=\"8\" height=\"8\" fill=\"#fff\"/></svg>");
  }

  TestSupport::FigureNamesOver<Render::EffectRenderAccess> figures_;
  TestSupport::FakeUiBridge bridge_;
  TestSupport::TempFolder folder_;
};

TEST_F(FigureInputFile, ADroppedSvgKeepsItsPathAndIsDrawn) {
  auto figure = std::make_shared<Effect::FigureLoad>();
  figure->size.setValue(20, 0);
  auto object = world_->placeEffect(0, 0, 10, figure);
  object->effects.push_back(std::make_shared<DrawOutput>());
  const std::string drawing = svgFile("arrow.svg");
  // What a drop on the timeline runs on the new object.
  TestSupport::edit([&](Edit::UpdateSection& scope, Undo::UndoService&) {
    Edit::EditCommand::fileInitializer(drawing)(object.get(), scope);
  });
  // An id of -1 means that no built-in figure is chosen and the path decides.
  EXPECT_EQ(figure->figure.id, -1);
  EXPECT_EQ(figure->figure.path, drawing);
  EXPECT_EQ(figure->getDisplayName(), "arrow.svg");

  const auto frame = renderFrame(0);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(nearHalf(TestSupport::halfPixel(*frame, 32, 24), {1, 1, 1, 1}))
      << "the drawing, 20 x 20 in the middle";
  // A 20 x 20 drawing centred near (32, 24) reaches from about 22 to 42 across and 14 to 34 down,
  // so (2, 2) lies outside it.
  EXPECT_TRUE(nearHalf(TestSupport::halfPixel(*frame, 2, 2), {0, 0, 0, 0}));
}

TEST_F(FigureInputFile, AChosenFileThatIsNoDrawingIsRefusedWithTheMessage) {
  Effect::FigureLoad figure;
  figure.figure.setFilePath(folder_.writeFile("notes.svg", "plain text"));
  Effect::EffectEventParam changed;
  changed.kind = Effect::EffectEventParam::ItemChanged;
  // The item goes in as a pointer to its EffectItem base, not to its own type.
  changed.datum = static_cast<Effect::EffectItem*>(&figure.figure);
  EXPECT_FALSE(figure.editEvent(changed));
  EXPECT_EQ(figure.figure.id, 1) << "back to the circle";
  EXPECT_EQ(figure.figure.path, "");
  EXPECT_EQ(postedErrors(), std::vector<std::string>{"このファイルには対応していません"});

  figure.figure.setFilePath(svgFile("fine.svg"));
  EXPECT_TRUE(figure.editEvent(changed));
  // Still one box in total: the list adds up over the test, so the count would be 2 had the good
  // file been refused as well.
  EXPECT_TRUE(postedErrors().size() == 1u) << "no second message";
}

TEST_F(FigureInputFile, OnlySvgFilesAreFiguresAndTheNameFollowsTheChoice) {
  const Effect::FigureLoad figure;
  // The extension counts in either case, and a file merely called "svg" has none.
  const struct {
    const char* path;
    bool supported;
  } cases[] = {{"/a/arrow.svg", true}, {"/a/ARROW.SVG", true}, {"/a/arrow.png", false},
               {"/a/svg", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(figure.isSupportedFile(c.path), c.supported) << c.path;

  Effect::FigureLoad named;
  named.figure.selectIndex(2);
  EXPECT_EQ(named.getDisplayName(), "四角形");
  named.figure.id = -1;
  EXPECT_EQ(named.getDisplayName(), "図形") << "no figure and no file";
}

// Records the hover action an effect gives to the row of an item.
class RecordingBlockAccess : public Effect::SettingWindowAccess {
 public:
  // Registers itself on construction and leaves no access behind on destruction, so only one
  // recorder should live at a time.
  RecordingBlockAccess() { Effect::setSettingWindowAccess(this); }
  ~RecordingBlockAccess() override { Effect::setSettingWindowAccess(nullptr); }
  // Keeps the item's address, not a copy, so that a test can check which row was meant; a later
  // call replaces both the item and the action.
  bool setHoverAction(Component::EffectSetting&, const Effect::EffectItem& forItem,
                      std::function<void()> hover) override {
    item = &forItem;
    action = std::move(hover);
    return true;
  }
  const Effect::EffectItem* item = nullptr;
  std::function<void()> action;
};

TEST_F(FigureInputFile, TheMediaInputsShowTheirFilesInformationOverTheFileRow) {
  Edit::MediaInputEditHost host(*Edit::EditService::instance());
  Effect::setEditAccess(&host);
  TestSupport::ScriptedEditUi ui;
  std::vector<std::string> tips;
  ui.onShowToolTip = [&](const std::string& text) { tips.push_back(text); };
  RecordingBlockAccess access;
  Component::EffectSetting block;

  Effect::ImageLoad image;
  image.initSetting(block);
  EXPECT_EQ(access.item, &image.file);
  ASSERT_TRUE(access.action);
  access.action();
  EXPECT_TRUE(tips.empty()) << "no file, no information";
  // The path changes after initSetting, and the same action shows it: the action reads the file
  // when the pointer rests there, not when it was registered.
  image.file.path = "/media/shot.png";
  access.action();
  EXPECT_EQ(tips, std::vector<std::string>{"/media/shot.png"}) << "a file no reader opens";

  Effect::MovieLoad movie;
  movie.initSetting(block);
  EXPECT_EQ(access.item, &movie.file);
  Effect::SceneLoad scene;
  scene.initSetting(block);
  EXPECT_EQ(access.item, &scene.scene);
  // The host is a local of this test, so the access must be cleared before it goes out of scope.
  Effect::setEditAccess(nullptr);
}

}  // namespace
