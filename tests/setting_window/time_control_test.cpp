// The time-control window: the curve a track's easing list describes and the values the
// track gives for it, the points and handles dragged with the mouse as one undo step each,
// points added and removed, the number row's icon opening the window on its track, the
// refresh after undo and after a movement change, and the presets applied and saved.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/item_links.h"
#include "effect/movement_base.h"
#include "effect/movement_preset_manager.h"
#include "setting_window/rows/effect_item_number_control.h"
#include "setting_window/rows/setting_sub_windows.h"
#include "setting_window/time_control/effect_time_setting_component.h"
#include "system/fake_ui_bridge.h"
#include "system/file.h"
#include "tests/setting_window/window_test_support.h"
#include "tests/ui/popup_answer_support.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/message_box.h"
#include "ui/tool_tips.h"

namespace {

using Component::EffectTimeSettingComponent;
using Component::EffectTimeSettingControl;
using ControlAnchor = EffectTimeSettingControl::ControlAnchor;

// A movement whose tracks carry an easing curve.
class CurveMovement : public Effect::MovementBase {
 public:
  // The constructor only sets the flag that lets a track with this movement carry an easing curve;
  // everything else comes from the base class.
  CurveMovement() : MovementBase("曲線移動", -1) { timeControl = true; }
};

// A filter with a linked X, Y and Z and one single track, all time-controlled.
class CurveFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "曲線フィルタ";
  // The movement is borrowed, not owned, and create() hands the same pointer to the new filter, so
  // it has to outlive this filter and the ones made from it.
  explicit CurveFilter(const Effect::MovementBase* movement)
      : EffectBase(kName, Effect::EffectType::Filter, 1, 1), movement_(movement) {
    // Linking makes X, Y and Z one group: a curve applied to X is later read back from Z, and the
    // target menu lists the three as one entry. The speed track stays outside the group, so most
    // tests use it to look at a single track.
    Effect::linkItems(position, {&x, &y, &z});
    for (Effect::EffectItemNumber* item : {&x, &y, &z, &speed}) {
      item->setMovementKind(movement);
      item->resizeValues(2);
    }
  }
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<CurveFilter>(movement_);
  }

  // Each item is handed the base's item list as it is constructed, so the declaration order is the
  // order of the tracks. X comes first, which is why following the focus lands on it.
  Effect::EffectItemNumber x{items, "X", 0, -1000, 1000, 1};
  Effect::EffectItemNumber y{items, "Y", 0, -1000, 1000, 1};
  Effect::EffectItemNumber z{items, "Z", 0, -1000, 1000, 1};
  Effect::EffectItemNumber speed{items, "速度", 0, -1000, 1000, 1};
  Effect::NumberItemList position;

 private:
  const Effect::MovementBase* movement_;
};

// Owns the window under test apart from the main setting window, plus one object whose last effect
// is the CurveFilter. Nothing is targeted or shown until a test calls openOnSpeed() or sets a
// target itself.
class TimeControlTest : public WindowTest::SettingWindowFixture {
 protected:
  TimeControlTest() {
    // Built in the constructor body, after the base fixture has been set up; the optional lets the
    // destructor choose when the window goes.
    timeWindow.emplace();
    object = objectWith<>();
    object->effects.push_back(std::make_shared<CurveFilter>(&movement));
  }
  ~TimeControlTest() override {
    // The window is uninstalled before it is destroyed, so that SettingSubWindows is not left
    // pointing at a dead window. This is done for all tests, although only one of them installs
    // it.
    Component::SettingSubWindows::install(nullptr);
    timeWindow.reset();
  }

  // The cast is unchecked, so the CurveFilter must remain the last effect of the object; a test
  // that appends another effect cannot use this accessor afterwards.
  CurveFilter& filter() { return static_cast<CurveFilter&>(*object->effects.back()); }
  EffectTimeSettingComponent& time() { return *timeWindow; }
  EffectTimeSettingControl& curve() { return timeWindow->curve; }
  // The window on the single track, shown and laid out.
  void openOnSpeed() {
    // Layout has to run after the target is set, because screenX() and screenY() compute from the
    // area's size. The ASSERT lines leave only this helper when they fail; the calling test still
    // runs on.
    time().setTarget(object, filter().speed);
    service().updateLayout();
    ASSERT_FALSE(time().isHidden());
    ASSERT_GT(curve().areaWidth, 30);
    ASSERT_GT(curve().areaHeight, 30);
  }
  // A curve point's (or arm's) position in the window.
  int screenX(double x) const {
    // Maps a curve x of 0 to 1 to a window pixel, with a margin of 10 before the area. With an
    // area 200 wide, x = 0.25 gives 50 + 10, so 60 pixels right of the control's left edge.
    return timeWindow->curve.fullRect.x + static_cast<int>(timeWindow->curve.areaWidth * x) + 10;
  }
  // The y axis is flipped: y = 1 is the top of the area, 10 pixels below the control's top, and y
  // = 0 lies areaHeight pixels further down.
  int screenY(double y) const {
    return timeWindow->curve.fullRect.y +
           static_cast<int>((1.0 - y) * timeWindow->curve.areaHeight) + 10;
  }
  // A press at one place, a drag to another and the release, as the mouse does it.
  void dragFrom(int x, int y, int toX, int toY) {
    // The test clock moves on first, so that this press is far in time from any press before it.
    now += 10'000;
    move(x, y);
    press(x, y);
    // The stop halfway makes the drag at least two moves long, so a step recorded per move would
    // show up in the undo counts.
    move((x + toX) / 2, (y + toY) / 2);
    move(toX, toY);
    release(toX, toY);
  }

  CurveMovement movement;
  std::optional<EffectTimeSettingComponent> timeWindow;
  std::shared_ptr<Edit::Object> object;
};

// ---- the list, the curve and the values ----------------------------------------------------

TEST_F(TimeControlTest, PointsAndHandlesGiveTheValuesTheTrackEvaluates) {
  openOnSpeed();
  // Each case is traced both ways. In "flat start" the piece has the control points (0, 0), (0.5,
  // 0), (0.5, 1) and (1, 1); its middle is x = (1.5 + 1.5 + 1) / 8 = 0.5 and y = (3 + 1) / 8 =
  // 0.5. Without handles the pieces are straight, so 0.25 on the way from (0, 0) to (0.5, 1) gives
  // 0.5.
  struct Case {
    const char* what;
    std::vector<ControlAnchor> points;
    std::vector<std::pair<double, double>> expected;  // progress, value; empty: not checked
    size_t storedCount;
  } const cases[] = {
      {"straight default", {{0, 0, 0.25, 0.25}, {1, 1, 0.25, 0.25}}, {{0.3, 0.3}, {0.8, 0.8}}, 0},
      {"handles without length: straight pieces through the middle point",
       {{0, 0, 0, 0}, {0.5, 1, 0, 0}, {1, 1, 0, 0}},
       {{0.25, 0.5}, {0.5, 1.0}, {0.75, 1.0}, {1.0, 1.0}},
       12},
      {"flat start", {{0, 0, 0.5, 0}, {1, 1, 0.5, 0}}, {{0.5, 0.5}}, 4},
      {"inner point held low", {{0, 0, 0, 0}, {0.5, 0.2, 0.2, 0}, {1, 1, 0.1, 0.1}},
       {{0.5, 0.2}}, 12},
  };
  for (const Case& c : cases) {
    // The points are set directly, turned into the stored list by getParams() and loaded again by
    // applyParams(), so one pass covers writing the list, storing it on the track and evaluating
    // it.
    curve().anchors = c.points;
    const std::vector<double> values = curve().getParams();
    // The list has three forms: empty for the untouched straight curve, 4 values for two points at
    // (0, 0) and (1, 1) where only the handles differ, and 4 values per point otherwise, so 12 for
    // three points.
    EXPECT_EQ(values.size(), c.storedCount) << c.what;
    curve().applyParams(values);
    const Effect::EffectItemNumber& track = filter().speed;
    EXPECT_EQ(track.timeControl(), values) << c.what;
    for (const auto& [progress, value] : c.expected)
      EXPECT_NEAR(track.applyTimeControl(progress), value, 1e-4) << c.what << " at " << progress;
    // Window and track evaluate separately, so they are compared at both ends and between the
    // points, where a difference in solving the curve for x would appear.
    for (double progress : {0.0, 0.1, 0.33, 0.5, 0.77, 0.95, 1.0})
      EXPECT_NEAR(curve().evaluate(progress), track.applyTimeControl(progress), 1e-6)
          << c.what << ": the drawn curve is the evaluated one (within the solver's tolerance) at "
          << progress;
  }
}

// The curve is drawn as one open line through its samples: every column of the area shows
// it at the evaluated height, and nothing runs back from its end to its start.
TEST_F(TimeControlTest, TheCurveIsDrawnThroughItsSamplesAsAnOpenLine) {
  openOnSpeed();
  constexpr uint32_t kCurveColour = 0x00ff00;
  // A pure green brush lets the pixel test recognise the curve by its colour channels.
  service().styleBrushes().Anchor.get()->setColor(ControlTest::colourOf(kCurveColour));
  // Up to the middle and down again: a closed outline would run along the bottom.
  curve().anchors = {{0, 0, 0, 0}, {0.5, 1, 0.2, 0}, {1, 0, 0.2, 0}};
  // A position outside 0 to 1 keeps the cursor away from the columns that are sampled below.
  curve().cursorPosition = -1.0f;
  curve().procPaint();
  // Green counts from 0x60 up rather than at full strength, so a line pixel blended with its
  // background is still found.
  const auto showsCurve = [](int x, int top, int bottom) {
    for (int y = top; y <= bottom; ++y)
      if (((pixel(x, y) >> 8) & 0xff) >= 0x60 && (pixel(x, y) & 0xff00ff) < 0x600060) return true;
    return false;
  };
  const int width = curve().areaWidth;
  // Twelve columns at each end are left out. The rest run the mapping of screenX() backwards, from
  // the column to the progress, and allow the line two pixels up or down for rounding.
  for (int column = 12; column < width - 12; ++column) {
    const double progress = static_cast<double>(column) / width;
    const int x = curve().fullRect.x + 10 + column;
    const int y = screenY(curve().evaluate(progress));
    EXPECT_TRUE(showsCurve(x, y - 2, y + 2)) << "column " << column;
  }
  // Progress 0 and 1 are not probed because the curve itself touches the bottom there; at these
  // four places it is well above it.
  const int bottom = screenY(0.0);
  for (const double progress : {0.2, 0.35, 0.65, 0.8})
    EXPECT_FALSE(showsCurve(screenX(progress), bottom - 1, bottom + 1)) << progress;
}

TEST_F(TimeControlTest, ListsThatAreNoCurveLoadAsTheTwoDefaultPoints) {
  const std::vector<ControlAnchor> straight{{0, 0, 0.25, 0.25}, {1, 1, 0.25, 0.25}};
  // None of these lengths is a non-zero multiple of four, so no whole points can be read from them
  // and the straight curve is loaded instead.
  for (size_t count : {0u, 1u, 3u, 5u, 6u, 7u}) {
    curve().setControlAnchors(std::vector<double>(count, 0.4));
    EXPECT_EQ(curve().anchors, straight) << count;
  }
  // Four values are the handles of two points fixed at (0, 0) and (1, 1): the first pair belongs
  // to the start, the second to the end.
  curve().setControlAnchors({0.1, 0.2, 0.3, 0.4});
  EXPECT_EQ(curve().anchors, (std::vector<ControlAnchor>{{0, 0, 0.1, 0.2}, {1, 1, 0.3, 0.4}}));
}

// ---- the mouse ------------------------------------------------------------------------------

TEST_F(TimeControlTest, DraggingTheEndPointMovesItOnlyUpAndDownAsOneUndoStep) {
  openOnSpeed();
  const size_t before = undoSteps();
  // The last point from (1, 1) half the height down and to the left.
  dragFrom(screenX(1.0), screenY(1.0), screenX(0.6), screenY(0.5));
  ASSERT_EQ(curve().anchors.size(), 2u);
  EXPECT_EQ(curve().anchors[1].x, 1.0) << "an end point keeps its x";
  EXPECT_NEAR(curve().anchors[1].y, 0.5, 0.02);
  // The end's y is no longer 1, and the four-value form has no place for a y, so both points are
  // stored in full: 2 x 4 = 8 values.
  EXPECT_EQ(filter().speed.timeControl().size(), 8u);
  EXPECT_NEAR(filter().speed.applyTimeControl(1.0), curve().anchors[1].y, 1e-9);
  EXPECT_EQ(undoSteps(), before + 1) << "one step for the whole drag";

  // No mouse event or new target follows the undo; the window has to reload its points from the
  // track by itself.
  services.undo().undo();
  EXPECT_TRUE(filter().speed.timeControl().empty());
  EXPECT_EQ(curve().anchors[1].y, 1.0) << "the window reads the undone curve";
}

// The pointer rests on a point and an undo makes the curve shorter: the press that follows
// without a move takes what is under the pointer now, never the old list's index.
TEST_F(TimeControlTest, APressAfterAnUndoTakesWhatIsUnderThePointerNow) {
  openOnSpeed();
  struct Case {
    const char* what;
    double x, y;     // where the pointer rests, on a point of the three-point curve
    int part, index;  // the hover after the undo
  } const cases[] = {
      {"the last point, still the last one", 1.0, 1.0, EffectTimeSettingControl::kEndPoint, 1},
      {"the inner point, gone", 0.5, 0.5, EffectTimeSettingControl::kNone, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This is one undo step on top of the straight curve, so the undo below takes the list from
    // three points back to two while the pointer rests.
    curve().applyParams({0, 0, 0.1, 0.1, 0.5, 0.5, 0.1, 0.1, 1, 1, 0.1, 0.1});
    now += 10'000;
    move(screenX(c.x), screenY(c.y));
    ASSERT_NE(curve().hoverIndex, -1);
    // Index 2 was the last point before the undo and index 1 is afterwards; a hover kept from
    // before would point past the end of the list. The straight curve still passes through (0.5,
    // 0.5), but with no point there nothing is hovered.
    services.undo().undo();
    ASSERT_EQ(curve().anchors.size(), 2u);
    EXPECT_EQ(curve().hoverPart, c.part);
    EXPECT_EQ(curve().hoverIndex, c.index);

    // Undone steps stay in the history until a new one replaces them, so its size alone would not
    // show the new drag. With one step undone the count is 1 - 1 = 0; after the drag it is 1 - 0 =
    // 1.
    const auto done = [this] {
      Undo::UndoHistory* history = services.undo().history();
      return history ? history->steps.size() - history->undone : 0;
    };
    const size_t before = done();
    // Starting from frame 0 makes a scrub to the middle of the object visible as a change to about
    // 50.
    services.scene().cursorFrame = 0;
    // The press comes without a move before it, so it can rely only on the hover found again after
    // the undo.
    press(screenX(c.x), screenY(c.y));
    move(screenX(c.x), screenY(c.y) + 30);
    release(screenX(c.x), screenY(c.y) + 30);
    if (c.part == EffectTimeSettingControl::kNone) {
      EXPECT_NEAR(services.scene().cursorFrame, 50, 1) << "the press scrubs";
      EXPECT_EQ(done(), before);
    } else {
      EXPECT_LT(curve().anchors[1].y, 1.0) << "the point under the pointer is dragged";
      EXPECT_EQ(curve().anchors[1].x, 1.0);
      EXPECT_EQ(done(), before + 1);
      // Takes the drag back so that the next case starts from the straight curve as well.
      services.undo().undo();
    }
  }
}

// A shortcut key during a point drag ends it: the curve stays as dragged, in one closed undo
// step, and the hover is found again.
TEST_F(TimeControlTest, AShortcutDuringAPointDragCommitsTheCurveAsDragged) {
  openOnSpeed();
  const size_t before = undoSteps();
  now += 10'000;
  move(screenX(1.0), screenY(1.0));
  press(screenX(1.0), screenY(1.0));
  move(screenX(1.0), screenY(0.5));
  // The undo recording is open for as long as the point is held; cancelDrag() must close it, or
  // later edits would fall into the same step.
  ASSERT_TRUE(services.undo().isRecording());
  mice().cancelDrag();
  EXPECT_FALSE(services.undo().isRecording());
  EXPECT_EQ(curve().dragMode, EffectTimeSettingControl::kNone);
  EXPECT_EQ(undoSteps(), before + 1);
  EXPECT_NEAR(curve().anchors[1].y, 0.5, 0.02);
  // The button is still down for the user at this point, so a move and a release still arrive and
  // must find no drag to continue.
  move(screenX(1.0), screenY(0.2));
  release(screenX(1.0), screenY(0.2));
  EXPECT_NEAR(curve().anchors[1].y, 0.5, 0.02) << "the ended drag moves nothing";
  services.undo().undo();
  EXPECT_EQ(curve().anchors[1].y, 1.0);
}

TEST_F(TimeControlTest, TheFirstPointsHandleStaysInsideTheArea) {
  openOnSpeed();
  // The forward arm of (0, 0) ends at (0.25, 0.25); drag it far left and up.
  dragFrom(screenX(0.25), screenY(0.25), screenX(0.25) - 400, screenY(0.25) - 600);
  const ControlAnchor& first = curve().anchors[0];
  EXPECT_EQ(first.hx, 0.0) << "the handle never points left";
  EXPECT_EQ(first.hy, 1.0) << "its control point stays at the top edge";
  EXPECT_EQ(filter().speed.timeControl(), (std::vector<double>{0.0, 1.0, 0.25, 0.25}));
}

TEST_F(TimeControlTest, AnInnerPointStopsBeforeItsNeighbour) {
  openOnSpeed();
  curve().applyParams({0, 0, 0.1, 0.1, 0.5, 0.5, 0.1, 0.1, 1, 1, 0.1, 0.1});
  dragFrom(screenX(0.5), screenY(0.5), screenX(1.0) + 50, screenY(0.5));
  // The drag ends 50 pixels beyond the last point, but the inner one stops 1e-7 short of it. The x
  // values thus stay strictly increasing and no piece of the curve has zero width.
  EXPECT_DOUBLE_EQ(curve().anchors[1].x, 1.0 - 1e-7);
  EXPECT_EQ(filter().speed.timeControl().size(), 12u);
}

TEST_F(TimeControlTest, APressOnTheEmptyAreaMovesTheCursorAcrossTheObject) {
  openOnSpeed();
  // The place lies away from the two end points and their handles at (0.25, 0.25) and (0.75,
  // 0.75), so the press grabs nothing and scrubs instead.
  click(screenX(0.5), screenY(0.1));
  EXPECT_NEAR(services.scene().cursorFrame, 50, 1);
  EXPECT_NEAR(curve().cursorPosition, 0.5f, 0.02f);
}

// ---- the context menu -----------------------------------------------------------------------

TEST_F(TimeControlTest, AddingAndDeletingPointsAreOneStepEach) {
  openOnSpeed();
  const size_t before = undoSteps();
  curve().addControlAnchor(0.5, 0.25);
  curve().addControlAnchor(0.5, 0.75);  // the same x: moved to the next free one
  ASSERT_EQ(curve().anchors.size(), 4u);
  EXPECT_EQ(curve().anchors[1].x, 0.5);
  EXPECT_DOUBLE_EQ(curve().anchors[2].x, 0.5 + 1e-7);
  EXPECT_EQ(curve().anchors[1].hx, 1.0 / 5.0) << "the handle is shorter the more points there are";
  // Four points with x, y, hx and hy each make 16 values.
  EXPECT_EQ(filter().speed.timeControl().size(), 16u);

  // Of the three calls only the last removes something. The refused ones must not record a step
  // either: two additions and one deletion give the three steps counted below.
  curve().deleteControlAnchor(0);  // end points stay
  curve().deleteControlAnchor(3);
  curve().deleteControlAnchor(1);
  EXPECT_EQ(curve().anchors.size(), 3u);
  EXPECT_EQ(undoSteps(), before + 3);
}

TEST_F(TimeControlTest, DeleteIsGreyedUnlessAnInnerPointIsUnderTheMouse) {
  openOnSpeed();
  curve().applyParams({0, 0, 0.1, 0.1, 0.5, 0.5, 0.1, 0.1, 1, 1, 0.1, 0.1});
  // hitTest() and fillContextMenu() take coordinates relative to the control, while screenX() and
  // screenY() give window coordinates, so the control's origin is subtracted.
  const int localX = screenX(0.5) - curve().fullRect.x;
  const int localY = screenY(0.5) - curve().fullRect.y;
  // The second place is the end point (0, 0), which is hit but may not be deleted; the third is
  // near the top edge above the inner point, where there is nothing to hit.
  struct Case {
    int x, y;
    bool deletable;
  } const cases[] = {{localX, localY, true}, {10, 10 + curve().areaHeight, false}, {localX, 12, false}};
  for (const Case& c : cases) {
    // The hover is found anew for each place before the menu is filled, so the point hit in the
    // case before cannot decide the entry's state.
    curve().hitTest(c.x, c.y);
    Window::PopupMenu menu;
    curve().fillContextMenu(menu, c.x, c.y);
    EXPECT_EQ(WindowTest::enabledItem(menu, "制御点を削除"), c.deletable) << c.x << "," << c.y;
    EXPECT_TRUE(WindowTest::enabledItem(menu, "制御点を追加"));
  }
}

TEST_F(TimeControlTest, CopyAndPasteCarryTheCurveToAnotherTrack) {
  openOnSpeed();
  curve().applyParams({0.4, 0.1, 0.2, 0.3});
  // The answer is queued before the menu opens, because procContextMenu() waits for the choice and
  // returns only after it has been carried out.
  PopupTest::chooseInNextPopup("", "コピー");
  curve().procContextMenu(20, 20);
  // The copied curve has to outlast the change of target; it is pasted on X, a track that had no
  // curve of its own.
  time().setTarget(object, filter().x);
  PopupTest::chooseInNextPopup("", "貼り付け");
  curve().procContextMenu(20, 20);
  const std::vector<double> expected{0.4, 0.1, 0.2, 0.3};
  EXPECT_EQ(filter().x.timeControl(), expected);
  EXPECT_EQ(filter().z.timeControl(), expected) << "the linked tracks share the curve";
}

// ---- the window -----------------------------------------------------------------------------

TEST_F(TimeControlTest, TheNumberRowsIconOpensTheWindowOnItsTrack) {
  // The row reaches the window through SettingSubWindows, so it must be installed before the icon
  // is used. openOnSpeed() is left out on purpose: the row has to set the target and show the
  // window.
  Component::SettingSubWindows::install(&time());
  ASSERT_TRUE(time().isHidden());
  focus(object);
  std::shared_ptr<Component::EffectItemNumberControl> row;
  // The rows are searched by the address of their item, since a label would not tell apart two
  // tracks with the same name.
  for (const auto& block : win().blockList())
    for (const auto& candidate : block->rows)
      if (auto number = std::dynamic_pointer_cast<Component::EffectItemNumberControl>(candidate))
        if (number->item == &filter().speed) row = number;
  ASSERT_TRUE(row);
  EXPECT_EQ(row->label.iconToolTipText, "時間制御を編集");
  row->openTimeControl();
  EXPECT_FALSE(time().isHidden()) << "the window shows itself";
  EXPECT_EQ(curve().targetItem(), &filter().speed);
  EXPECT_EQ(curve().targetObject(), object);
  EXPECT_EQ(time().header.text.text, "曲線フィルタ [速度] 曲線移動");
}

TEST_F(TimeControlTest, TheTargetGoesWhenItsMovementLosesTheCurve) {
  openOnSpeed();
  CurveMovement plain;
  TestSupport::edit([&](Edit::UpdateSection& scope, Undo::UndoService& undo) {
    // The effect's state is recorded before the movement changes, so the step holds the old
    // movement.
    undo.pushEffectUpdate(object->effects.back());
    filter().speed.setMovementKind(nullptr);
    // This flag asks for the refresh of the time-control window; during it the control finds that
    // its track has no curve any more and drops the target.
    scope.updateTimeSetting = true;
  });
  EXPECT_FALSE(curve().hasTarget());
  EXPECT_EQ(time().header.text.text, "時間制御");
  filter().speed.setMovementKind(&movement);
}

TEST_F(TimeControlTest, TheCloseButtonHidesTheWindowAndAHiddenWindowIgnoresTheFocus) {
  openOnSpeed();
  const Window::Rect& button = time().header.closeButton.visibleRect;
  click(button.x + button.width / 2, button.y + button.height / 2);
  EXPECT_TRUE(time().isHidden());
  EXPECT_EQ(curve().targetItem(), &filter().speed);

  // This object has curve tracks of its own, so a shown window would switch to it; only being
  // hidden keeps the old target.
  auto other = TestSupport::place(1, 0, 99);
  other->effects.push_back(std::make_shared<CurveFilter>(&movement));
  focus(other);
  EXPECT_EQ(curve().targetObject(), object) << "a hidden window keeps its target";
}

TEST_F(TimeControlTest, AShownWindowFollowsTheFocusToTheFirstCurveOfTheMainEffect) {
  openOnSpeed();
  // Input first: the main effect is the second one.
  auto other = TestSupport::place(1, 0, 99);
  other->effects.push_back(std::make_shared<TestSupport::TestInput>());
  other->effects.push_back(std::make_shared<CurveFilter>(&movement));
  focus(other);
  EXPECT_EQ(curve().targetObject(), other);
  // The input at index 0 is passed over, and of the filter's four curve tracks the first one, X,
  // is taken.
  EXPECT_EQ(curve().targetItem(), &static_cast<CurveFilter&>(*other->effects[1]).x);

  auto plain = TestSupport::place(2, 0, 99);
  // The object has no track with a curve, so the old target is dropped rather than kept and the
  // header falls back to its bare title.
  plain->effects.push_back(std::make_shared<TestSupport::NumberFilter>());
  focus(plain);
  EXPECT_FALSE(curve().hasTarget());
  EXPECT_EQ(time().header.text.text, "時間制御");
}

TEST_F(TimeControlTest, TheTargetMenuListsALinkedGroupOnce) {
  focus(object);
  Window::PopupMenu menu;
  time().fillTargetMenu(menu);
  std::vector<std::string> texts;
  // Four tracks give two entries: the linked group appears once, at the place of its first member
  // and named after all three, followed by the single track.
  for (QAction* action : menu.menu()->actions()) texts.push_back(action->text().toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"曲線フィルタ [X,Y,Z]", "曲線フィルタ [速度]"}));
}

TEST_F(TimeControlTest, TheHeaderSaysWhyItHasNothingToOfferForThreeSeconds) {
  // No case sets a target; they differ in the focus and in the part of the header that is pressed.
  struct Case {
    const char* name;
    bool focused;
    std::function<void()> press;
    const char* tip;
  };
  auto plain = TestSupport::place(1, 0, 99);
  plain->effects.push_back(std::make_shared<TestSupport::TestInput>());
  const Case cases[] = {
      {"header without a focus object", false, [&] { time().header.procLButtonDown(60, 5); },
       "設定対象のオブジェクトをフォーカスすると表示されます"},
      {"clock picture without a focus object", false,
       [&] { time().header.icon.procLButtonDown(1, 1); },
       "設定対象のオブジェクトをフォーカスすると表示されます"},
      {"header on an object without tracks", true, [&] { time().header.procLButtonDown(60, 5); },
       "時間制御の設定対象の項目がありません"},
      {"preset button without a target", false, [&] { time().header.showPresetMenu(); },
       "時間制御の設定対象を選択すると表示されます"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two cases expect the same text, so a tip left from one would let the next pass
    // without showing anything.
    Window::ToolTips::hide();
    focus(c.focused ? plain : nullptr);
    c.press();
    EXPECT_EQ(Window::ToolTips::text().toStdString(), c.tip);
    EXPECT_EQ(Window::ToolTips::timeout(), 3000);
  }
  Window::ToolTips::hide();
}

// ---- presets --------------------------------------------------------------------------------

class TimeControlPresetTest : public TimeControlTest {
 protected:
  std::string defaultFolder() const { return System::FileName::expandVariable("%Default%"); }
  // The folder is created on demand, and binary mode keeps the \r\n in the text exactly as given.
  void writeUserFile(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(defaultFolder());
    std::ofstream(defaultFolder() + "/" + name, std::ios::binary) << text;
  }
  Effect::MovementParamsManager& presets() {
    return Effect::EffectService::instance()->movementParams;
  }
  // Answers the save dialog with a name and a label.
  Dialog::ScopedDialogDriver answerSave(const std::string& name, const std::string& label,
                                        int* opened) {
    return Dialog::ScopedDialogDriver([=](Dialog::DialogTemplate& dialog, QDialog& window) {
      ++*opened;
      // The fields are found by position: item 0 is the name and item 1 the label. The label's
      // line edit is a child of the item's widget, so it is searched for and left alone if the
      // widget does not exist.
      auto* nameItem = static_cast<Dialog::DialogItemText*>(dialog.items.at(0).get());
      qobject_cast<QLineEdit*>(nameItem->hwnd.data())->setText(QString::fromStdString(name));
      auto* labelItem = dialog.items.at(1).get();
      if (QLineEdit* edit = labelItem->hwnd ? labelItem->hwnd->findChild<QLineEdit*>() : nullptr)
        edit->setText(QString::fromStdString(label));
      // Pressing OK closes the dialog; should the save ask for the name again, the driver runs
      // once more and counts one more opening.
      for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "OK") button->click();
    });
  }

  TestSupport::FakeUiBridge ui;
};

TEST_F(TimeControlPresetTest, ChoosingAPresetAppliesItsListAsOneStep) {
  writeUserFile("Ease.params", "params=0.5,0,0.5,0\r\n");
  // The file was written after the fixture was set up, so the presets are loaded again before the
  // menu can offer it under its file name without the extension.
  presets().loadMovementParams();
  openOnSpeed();
  const size_t before = undoSteps();
  PopupTest::chooseInNextPopup("", "Ease");
  time().header.showPresetMenu();
  EXPECT_EQ(filter().speed.timeControl(), (std::vector<double>{0.5, 0, 0.5, 0}));
  EXPECT_EQ(curve().anchors[0].hx, 0.5);
  EXPECT_EQ(undoSteps(), before + 1);
  services.undo().undo();
  EXPECT_TRUE(filter().speed.timeControl().empty());
}

TEST_F(TimeControlPresetTest, SavingWritesTheCurveAndLabelsTheReloadedPreset) {
  openOnSpeed();
  curve().applyParams({0.1, 0.2, 0.3, 0.4});
  int opened = 0;
  const auto driver = answerSave("Mine", "自作", &opened);
  time().header.savePreset();
  EXPECT_EQ(opened, 1);
  const std::string path = defaultFolder() + "/Mine.params";
  ASSERT_TRUE(std::filesystem::exists(path));
  // The test does not reload the presets itself; savePreset() has to do that for the new one to be
  // found here.
  const Effect::MovementParamsDefine* saved = presets().findMovementParams("Mine");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->values, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(saved->label, "自作");
  // A leftover from writing under another name first would be seen by its extension.
  for (const auto& entry : std::filesystem::directory_iterator(defaultFolder()))
    EXPECT_EQ(entry.path().extension(), ".params") << "no temporary file stays behind";
}

TEST_F(TimeControlPresetTest, RefusingTheOverwriteAsksAgainWithTheTypedName) {
  // A preset of the same name with other values brings up the overwrite question and later shows
  // whether the file was really replaced.
  writeUserFile("Mine.params", "params=1,1,1,1\r\n");
  openOnSpeed();
  curve().applyParams({0.1, 0.2, 0.3, 0.4});
  int questions = 0;
  const Window::ScopedMessageBoxSink boxes([&](const Window::MessageBoxRequest& request) {
    ++questions;
    EXPECT_EQ(request.text, "同名のプリセットが存在しています\n上書きしますか？");
    // Cancel sends the user back to the save dialog, where the driver enters the same name again;
    // the second question is answered with Ok. That makes two dialogs and two questions.
    return questions == 1 ? Window::MessageBoxAnswer::Cancel : Window::MessageBoxAnswer::Ok;
  });
  int opened = 0;
  const auto driver = answerSave("Mine", "", &opened);
  time().header.savePreset();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(presets().findMovementParams("Mine")->values, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
}

TEST_F(TimeControlPresetTest, DamagedAndHugeFilesAreRefusedAndKept) {
  writeUserFile("Broken.params", "params=0.1,abc,0.3,0.4\r\n");
  // The digits alone fill the size limit, so the seven characters of "params=" put the file just
  // over it.
  writeUserFile("Huge.params", "params=" + std::string(Effect::MovementParamsDefine::kMaxFileSize, '1'));
  openOnSpeed();
  curve().applyParams({0.1, 0.2, 0.3, 0.4});
  int opened = 0;
  const auto driver = answerSave("Good", "", &opened);
  time().header.savePreset();
  // Saving reloads the whole folder, so the two bad files are met on the way; they may not stop
  // the good one from being written and loaded.
  EXPECT_NE(presets().findMovementParams("Good"), nullptr) << "the save went through";
  EXPECT_EQ(presets().findMovementParams("Broken"), nullptr);
  EXPECT_EQ(presets().findMovementParams("Huge"), nullptr);
  bool named = false;
  for (const auto& box : ui.boxes) named = named || box.text.find("Broken") != std::string::npos;
  EXPECT_TRUE(named) << "the damaged file is named in an error box";
  // Refusing a file means only that it does not become a preset; the user's data stays on disk.
  EXPECT_TRUE(std::filesystem::exists(defaultFolder() + "/Broken.params"));
  EXPECT_TRUE(std::filesystem::exists(defaultFolder() + "/Huge.params"));
}

TEST_F(TimeControlPresetTest, AFailedSaveIsReported) {
  openOnSpeed();
  // A folder in the file's place: the file cannot be written.
  std::filesystem::create_directories(defaultFolder() + "/Blocked.params");
  // Something with that name already exists, so a question about overwriting is answered with Ok
  // to let the save get as far as the write that fails.
  const Window::ScopedMessageBoxSink boxes(
      [](const Window::MessageBoxRequest&) { return Window::MessageBoxAnswer::Ok; });
  int opened = 0;
  const auto driver = answerSave("Blocked", "", &opened);
  time().header.savePreset();
  // Other boxes may be collected as well, so the exact message is looked for among all of them.
  bool reported = false;
  for (const auto& box : ui.boxes) reported = reported || box.text == "プリセットの保存に失敗しました";
  EXPECT_TRUE(reported);
}

}  // namespace
