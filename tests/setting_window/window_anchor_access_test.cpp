// What the preview's handles learn from the edit model and the object setting window, over a
// real edit service and window: the focus object, locked layers, an effect's entry in its
// chain, the settings, the window's point and frame; and, rendered for the preview, a focused
// figure object whose handles reach the frame's anchor list and whose output's handle the
// preview drags.
#include "setting_window/window/setting_anchor_edit_access.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/scoped_install.h"
#include "builtin/filter/clip_filter.h"
#include "builtin/input/figure_load.h"
#include "builtin/output/video_output.h"
#include "edit/edit_command_section.h"
#include "edit/render_switches.h"
#include "main_window/preview/anchor_drawing.h"
#include "tests/setting_window/preview_frame_handles_support.h"
#include "tests/setting_window/window_test_support.h"

namespace {

using TestSupport::NumberFilter;
using TestSupport::PreviewFrameHandles;

class SettingAnchorAccess : public WindowTest::SettingWindowFixture {
 protected:
  // The fixture installs the window's whole access; the handles' part is what is tested.
  Effect::SettingWindowAccess& installed() { return Effect::settingWindowAccess(); }
};

TEST_F(SettingAnchorAccess, FindsTheFocusObjectAndItsEffectsInTheChain) {
  auto object = objectWith<NumberFilter>();
  auto other = TestSupport::place(1, 0, 99);
  const Edit::Scene& scene = services.scene();
  EXPECT_FALSE(installed().isFocusObject(&scene, *object)) << "nothing has the focus yet";
  focus(object);
  EXPECT_TRUE(installed().isFocusObject(&scene, *object));
  EXPECT_FALSE(installed().isFocusObject(&scene, *other));
  EXPECT_FALSE(installed().isFocusObject(nullptr, *object));

  // The shared entry of the chain, not a copy; an effect of another chain is not there.
  EXPECT_EQ(installed().findEffectEntry(*object, *object->effects[2]), object->effects[2]);
  const NumberFilter stranger;
  EXPECT_EQ(installed().findEffectEntry(*object, stranger), nullptr);
  EXPECT_EQ(installed().getFirstEffect(*object), object->effects[0]);
  EXPECT_EQ(installed().getFirstEffect(*other), nullptr);

  EXPECT_FALSE(installed().isClippingObject(*object));
  object->clipping = 1;
  EXPECT_TRUE(installed().isClippingObject(*object));
}

TEST_F(SettingAnchorAccess, ReportsLockedLayersAndUnlockedOnesOutsideTheTable) {
  Edit::Scene& scene = services.scene();
  scene.ensureLayer(3).layer->locked = true;
  const struct {
    int layer;
    bool locked;
  } cases[] = {{3, true}, {0, false}, {2, false}, {-1, false}, {5000, false}};
  for (const auto& c : cases)
    EXPECT_EQ(installed().isLayerLocked(&scene, c.layer), c.locked) << c.layer;
  EXPECT_FALSE(installed().isLayerLocked(nullptr, 3));
}

TEST_F(SettingAnchorAccess, ReadsTheAnchorSettingsOfTheEditService) {
  Edit::EditSettings& settings = services.edit().settings;
  settings.anchorObjectMoveSnap = 0;
  settings.displayObjectMovePoint = 1;
  settings.displayObjectCenterAnchor = 1;
  Effect::AnchorSettings read = installed().getSettings();
  EXPECT_FALSE(read.objectMoveSnap);
  EXPECT_TRUE(read.displayMovePoint);
  EXPECT_TRUE(read.displayCenterAnchor);
  settings.anchorObjectMoveSnap = 1;
  settings.displayObjectMovePoint = 0;
  settings.displayObjectCenterAnchor = 0;
  read = installed().getSettings();
  EXPECT_TRUE(read.objectMoveSnap);
  EXPECT_FALSE(read.displayMovePoint);
  EXPECT_FALSE(read.displayCenterAnchor);
}

TEST_F(SettingAnchorAccess, TheSettingPointFollowsTheWindowAndAPickedPointMovesIt) {
  auto object = objectWith<NumberFilter>();
  Edit::EditCommand::createSection(object, 40);
  focus(object);
  std::vector<int> told;
  services.events().settingFrameChanged().add([&](int point) { told.push_back(point); });
  EXPECT_EQ(installed().getSettingPointIndex(), 0);
  // The cursor moves the window's point; the access reads it from there.
  services.edit().setCursorFrame(object->end);
  EXPECT_EQ(win().currentSection(), 2);
  EXPECT_EQ(installed().getSettingPointIndex(), 2);
  EXPECT_TRUE(told.empty());
  // A press on the midpoint's handle moves the window there and tells list 4 once.
  installed().setSettingFrame(object->start + object->boundaries[0]);
  EXPECT_EQ(win().currentSection(), 1);
  EXPECT_EQ(installed().getSettingPointIndex(), 1);
  EXPECT_EQ(told, std::vector<int>{1});
}

// The preview colours the point handles of the window's section: that point as the section's
// start, and the next one as its end only while the window shows two values per section.
TEST_F(SettingAnchorAccess, ThePreviewsSectionColoursFollowTheWindow) {
  auto object = objectWith<NumberFilter>();
  Edit::EditCommand::createSection(object, 40);
  focus(object);
  services.edit().setCursorFrame(object->end);
  const struct {
    int mode;
    bool showsEnd;
  } cases[] = {{2, true}, {1, false}, {0, false}};
  for (const auto& c : cases) {
    win().setSectionViewMode(c.mode);
    const Anchor::SectionHighlight highlight = Anchor::settingSectionHighlight();
    EXPECT_EQ(highlight.currentSection, win().currentSection()) << c.mode;
    EXPECT_EQ(highlight.showsSectionEnd, c.showsEnd) << c.mode;
  }
}

TEST_F(SettingAnchorAccess, HandlesMoveTheCursorToggleTheClippingViewAndRefuseWithTheCursor) {
  TestSupport::place(0, 0, 99);
  installed().setCursorFrame(30);
  EXPECT_EQ(services.scene().cursorFrame, 30);
  installed().setCursorFrame(5000);
  EXPECT_EQ(services.scene().cursorFrame, 99) << "kept inside the scene";

  const bool before = Edit::renderSwitches().isVisibleClippingObject();
  installed().toggleVisibleClippingObject();
  EXPECT_EQ(Edit::renderSwitches().isVisibleClippingObject(), !before);
  installed().toggleVisibleClippingObject();
  EXPECT_EQ(Edit::renderSwitches().isVisibleClippingObject(), before);

  const Window::MouseCursor cursor = mice().wantedCursor();
  installed().showRefusedCursor();
  EXPECT_EQ(mice().wantedCursor(), Window::MouseCursor::No);
  mice().setCursor(cursor);
}

TEST(SettingAnchorAccessHeadless, WithoutTheWindowThePointIsZeroAndAFrameDoesNothing) {
  Component::SettingAnchorEditAccess access;
  ASSERT_EQ(Component::SettingComponent::instance(), nullptr);
  EXPECT_EQ(access.getSettingPointIndex(), 0);
  access.setSettingFrame(10);
  access.setCursorFrame(10);
  const Effect::AnchorSettings defaults;
  EXPECT_EQ(access.getSettings().objectMoveSnap, defaults.objectMoveSnap);
}

// Figure objects rendered as the preview renders its frame: the render worker hands the
// preview's anchor list to the focused object's effects.
TEST_F(PreviewFrameHandles, AFocusedFigureGetsItsHandlesOnlyWithTheAccessInstalled) {
  auto figure = std::make_shared<Effect::FigureLoad>();
  figure->size.setValue(20, 0);
  auto object = world_->placeEffect(0, 0, 10, figure);
  object->effects.push_back(std::make_shared<TestSupport::DrawOutput>());
  auto clip = std::make_shared<Effect::ClipFilter>();
  object->effects.push_back(clip);
  Edit::EditService::instance()->setFocusObject(object);

  EXPECT_TRUE(renderPreview(0).empty()) << "the headless access finds no effect in a chain";

  Component::SettingAnchorEditAccess access;
  const App::ScopedInstall<Effect::SettingWindowAccess> install(Effect::setSettingWindowAccess,
                                                              &access);
  const Anchor::PreviewAnchorList& anchors = renderPreview(0);
  ASSERT_FALSE(anchors.empty());
  // The clipping filter's four edge handles, each carrying the chain's entry for its events.
  int clipHandles = 0;
  for (const Anchor::PreviewAnchor& item : anchors.items())
    if (item.effect == clip && item.owner == object) ++clipHandles;
  EXPECT_EQ(clipHandles, 4);

  // Another object has the focus: a filter shows handles only on the focus object.
  Edit::EditService::instance()->setFocusObject(world_->placeSolid(1, 0, 10));
  for (const Anchor::PreviewAnchor& item : renderPreview(0).items())
    EXPECT_NE(item.effectKey, clip.get());
}

// The standard output places the object: its handle is the object's frame, and a drag of it
// through the preview's control moves X and Y by the travel in one undo step.
TEST_F(PreviewFrameHandles, TheStandardOutputsHandleMovesTheObjectInOneUndoStep) {
  auto figure = std::make_shared<Effect::FigureLoad>();
  figure->size.setValue(20, 0);
  auto object = world_->placeEffect(0, 0, 10, figure);
  auto output = std::make_shared<Effect::VideoOutput>();
  output->x.setValue(3, 0);
  output->y.setValue(-2, 0);
  object->effects.push_back(output);
  Edit::EditService::instance()->setFocusObject(object);

  Component::SettingAnchorEditAccess access;
  const App::ScopedInstall<Effect::SettingWindowAccess> install(Effect::setSettingWindowAccess,
                                                              &access);
  renderPreview(0);
  const Anchor::PreviewAnchor* frame = nullptr;
  for (const Anchor::PreviewAnchor* item : handlesOf(*output))
    if (item->owner == object && item->id == Anchor::kCurrentPositionId) frame = item;
  ASSERT_NE(frame, nullptr) << "the output adds the object's handle";
  EXPECT_EQ(frame->type, Anchor::AnchorType::Frame);
  EXPECT_TRUE(frame->flags & Anchor::Flag::ObjectAnchor);

  // The object sits at the picture's centre moved by (3, -2).
  const std::size_t stepsBefore = undoSteps();
  ASSERT_TRUE(dragInPreview(35, 22, {{4, 1}, {10, 6}}));
  EXPECT_NEAR(output->x.getDisplayValue(0), 13.0, 1e-3);
  EXPECT_NEAR(output->y.getDisplayValue(0), 4.0, 1e-3);
  EXPECT_NEAR(output->z.getDisplayValue(0), 0.0, 1e-3);
  EXPECT_EQ(undoSteps(), stepsBefore + 1);
  Undo::UndoService& undo = *Undo::UndoService::instance();
  undo.undo();
  EXPECT_NEAR(output->x.getDisplayValue(0), 3.0, 1e-3);
  EXPECT_NEAR(output->y.getDisplayValue(0), -2.0, 1e-3);
}

}  // namespace
