// The timeline window: where its parts lie, what its view shows of the scene (how many
// layers and frames fit, how far the bars reach, the zoom), the frame range and the cursor,
// the scroll and zoom input of its parts, and its option menu.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "edit/edit_command_object.h"
#include "main_window/layer_display_name.h"
#include "main_window/timeline/grid_temp_dialog.h"
#include "main_window/timeline/timeline_window_access.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/qt_edit_ui.h"
#include "tests/main_window/timeline_test_support.h"

namespace {

using Component::EditComponent;
using namespace TimelineTest;

class TimelineWindowTest : public TimelineFixture {
 protected:
  // The object of the layer that covers the frame, or null.
  std::shared_ptr<Edit::Object> at(int layer, int frame) {
    for (const auto& object : scene().getLayerObjects(layer).objects)
      if (object->start <= frame && frame <= object->end) return object;
    return nullptr;
  }
};

TEST_F(TimelineWindowTest, ThePartsAreLaidOutAroundTheRows) {
  // The Rect members run x, y, width, height. The header column is kW wide, the ruler kG high and
  // the bars kS thick, and the remaining space is the object area. The vertical bar takes the
  // whole height, so the ruler, the rows and the horizontal bar all end kS before the right edge.
  const EditComponent& t = *timeline;
  EXPECT_EQ(t.title, "レイヤー編集");
  EXPECT_EQ(t.ruler.fullRect, (Window::Rect{kW, 0, kWidth - kS - kW, kG}));
  EXPECT_EQ(t.layerHeaders.fullRect, (Window::Rect{0, kG, kW, kHeight - kS - kG}));
  EXPECT_EQ(t.objectArea.fullRect, (Window::Rect{kW, kG, kWidth - kS - kW, kHeight - kS - kG}));
  EXPECT_EQ(t.verticalBar.fullRect, (Window::Rect{kWidth - kS, 0, kS, kHeight}));
  EXPECT_TRUE(t.verticalBar.vertical);
  EXPECT_EQ(t.zoomGauge.fullRect, (Window::Rect{0, kHeight - kS, kW, kS}));
  EXPECT_EQ(t.horizontalBar.fullRect, (Window::Rect{kW, kHeight - kS, kWidth - kS - kW, kS}));
  EXPECT_FALSE(t.horizontalBar.vertical);
  // The button sits in the corner left of the ruler, inset from its cell: it starts 2 pixels down,
  // ends 4 pixels above the rows and stops 3 pixels short of the ruler.
  EXPECT_EQ(t.sceneButton.fullRect, (Window::Rect{0, 2, kW - 3, kG - 6}));
  EXPECT_EQ(t.sceneButton.text, "Root");
  EXPECT_EQ(EditComponent::instance(), timeline.get());
}

TEST_F(TimelineWindowTest, TheViewCountsWhatFitsAndTheRangesGrowWithTheScene) {
  EditComponent& t = *timeline;
  // The extra one counts the row that is cut off at the bottom. Integer division drops the
  // remainder, so the count is one more than the whole rows that fit.
  EXPECT_EQ(t.visibleLayers, (kHeight - kG - kS) / kH + 1);
  EXPECT_EQ(t.layerRange, t.visibleLayers) << "an empty scene: the bar spans just the view";
  // At the starting zoom a frame is one pixel wide, so the count is the width of the object area
  // plus one. The scene holds the same number in displayFrameCount, and the two have to agree.
  EXPECT_EQ(t.visibleFrames, kWidth - kW - kS + 1);
  EXPECT_EQ(t.frameRange, t.visibleFrames);
  EXPECT_EQ(scene().displayFrameCount, t.visibleFrames);

  // The object lies on layer 20, frames 0 to 999. Half a view is added past the last layer and
  // past the last frame, so the end of the scene can be scrolled to the middle of the window.
  place(20, 0, 999);
  EXPECT_EQ(t.layerRange, 20 + t.visibleLayers / 2);
  EXPECT_EQ(t.frameRange, 999 + t.visibleFrames / 2);
  EXPECT_EQ(t.verticalBar.maximum, t.layerRange);

  // The first argument is the wanted top layer and the result says whether the view moved. Layer
  // 100 is beyond the range, so the call stops at the last position that still fills the view;
  // asking again lands on the same layer and gives false.
  EXPECT_TRUE(t.setDisplayLayer(100, false));
  EXPECT_EQ(scene().displayLayer, t.layerRange - t.visibleLayers) << "never past the range";
  EXPECT_FALSE(t.setDisplayLayer(100, false)) << "the same view again: nothing changed";
  // Emptied so that the comparison below sees just the notice of the next scroll. That notice
  // carries the first frame shown and the number of frames that fit, after clamping.
  spans.clear();
  EXPECT_TRUE(t.setDisplayFrame(5000, false));
  EXPECT_EQ(scene().displayFrame, t.frameRange - t.visibleFrames);
  EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{scene().displayFrame, t.visibleFrames}}));
  EXPECT_EQ(t.horizontalBar.step, 100);

  // The ranges never shrink by themselves, only when forced (after edits).
  TestSupport::edit([](Edit::UpdateSection& scope, Undo::UndoService&) {
    // Layer -1 takes the object off its layer and purgeFlag has the layer's list drop it, which
    // leaves the scene without objects when the edit closes.
    scope.scene->getLayerObjects(20).objects.front()->layer = -1;
    scope.scene->editLayerObjects(20)->purgeFlag = true;
  });
  // Read after the edit, so the next check is about the scroll call alone: with false as second
  // argument the range stays as it is, even though the scene is empty by now.
  const int grown = t.layerRange;
  t.setDisplayLayer(0, false);
  EXPECT_EQ(t.layerRange, grown);
  // With true the range is worked out afresh from the scene. Nothing is left in it, so the range
  // falls back to the number of visible layers, as at the start of the test.
  t.setDisplayLayer(0, true);
  EXPECT_EQ(t.layerRange, t.visibleLayers);
}

TEST_F(TimelineWindowTest, ALowWindowStillShowsOneLayer) {
  // The room left for rows is kH - 1 pixels. That divides to 0 whole rows, and the added one makes
  // the count 1.
  timeline->rect = {0, 0, kWidth, kG + kS + kH - 1};
  // Writing rect moves nothing by itself; procMove works out the parts and the counts from it, so
  // it has to follow each change.
  timeline->procMove();
  EXPECT_EQ(timeline->visibleLayers, 1);
  // Here the room is negative, -(kH + 1) pixels. Division truncates towards zero and gives -1, and
  // the added one makes 0, so the count does not go below zero in a window lower than its own
  // ruler and bar.
  timeline->rect = {0, 0, kWidth, kG + kS - kH - 1};
  timeline->procMove();
  EXPECT_EQ(timeline->visibleLayers, 0);
}

TEST_F(TimelineWindowTest, TheZoomKeepsThePivotInPlaceAndTheGaugeShowsItsStep) {
  EditComponent& t = *timeline;
  // A long scene keeps the scroll limit out of the way. In a short one the view start that the
  // zoom needs could be clamped and the pivot would shift.
  place(0, 0, 9999);
  t.setDisplayFrame(100, false);
  const int pivot = 300;
  // The view starts at frame 100 with one pixel a frame, so frame 300 is at column 200. At 20000 a
  // frame takes two pixels, and the view has to start at frame 200 to leave the pivot there: (300
  // - 200) x 2 = 200.
  const int column = t.frameToPixel(pivot);
  Edit::FrameZoom zoom;
  zoom.zoom = 20000;
  t.setFrameZoom(zoom, pivot);
  EXPECT_EQ(scene().zoom.zoom, 20000);
  EXPECT_EQ(t.frameToPixel(pivot), column);
  EXPECT_EQ(t.zoomGauge.litCount, 21);
  // Frames twice as wide halve the number that fit; the extra one is added after the division, as
  // at 100 %.
  EXPECT_EQ(t.visibleFrames, (kWidth - kW - kS) / 2 + 1);

  zoom.zoom = 12345;
  t.applyFrameZoom(zoom);
  EXPECT_EQ(t.zoomGauge.litCount, -1) << "a value outside the table has no step";
  // The normaliser changes its argument in place, so it is called directly on a local value,
  // without going through the gauge's input.
  int32_t picked = 12345;
  t.zoomGauge.zoom.normalizer(picked);
  EXPECT_EQ(picked, 10000) << "the gauge's normaliser puts it back to 100 %";
}

TEST_F(TimelineWindowTest, TheFrameRangeIsCompletedStoredAndAnnounced) {
  // The scene ends at frame 299, which is the value a missing end is filled with below.
  place(0, 0, 299);
  struct Case {
    int start, end, expectedStart, expectedEnd;
  };
  // The three ways a range is completed: an end of -1 becomes the scene's last frame, a start of
  // -1 becomes frame 0, and a start behind its end is swapped with it, so 9, 4 is stored as 4, 9.
  const Case cases[] = {{5, -1, 5, 299}, {-1, 3, 0, 3}, {9, 4, 4, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.end));
    // Taking the range away first makes the next call a real change in each case. The recorded
    // notices are emptied after it, so that this reset is not counted.
    timeline->setFrameRange(-1, -1);
    ranges.clear();
    timeline->setFrameRange(c.start, c.end);
    EXPECT_EQ(scene().selectedFrameStart, c.expectedStart);
    EXPECT_EQ(scene().selectedFrameEnd, c.expectedEnd);
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{c.expectedStart, c.expectedEnd}}));
    // The completed values are passed this time, not the raw ones. They equal what the scene
    // holds, so no second notice may be sent.
    timeline->setFrameRange(c.expectedStart, c.expectedEnd);
    EXPECT_EQ(ranges.size(), 1u) << "the same range again is no change";
  }
}

TEST_F(TimelineWindowTest, TheViewFollowsTheCursorOnlyWhenItLeavesTheView) {
  EditComponent& t = *timeline;
  place(0, 0, 9999);
  // The cursor is set through the edit service, not through the window, so the window has to react
  // to the change on its own.
  services.edit().setCursorFrame(200);
  EXPECT_EQ(scene().displayFrame, 0) << "inside the view: no scrolling";
  services.edit().setCursorFrame(2000);
  // Frame 2000 lies to the right of the view that starts at 0. Half the visible frames are put
  // before it, which brings the cursor to the middle and leaves room on both sides.
  EXPECT_EQ(scene().displayFrame, 2000 - t.visibleFrames / 2) << "re-centred on the cursor";
  EXPECT_EQ(t.horizontalBar.viewStart, scene().displayFrame);
}

TEST_F(TimelineWindowTest, TheCursorFollowsThePointerAndDragsTheRangeWithShift) {
  EditComponent& t = *timeline;
  place(0, 0, 9999);
  // The argument is a column of the object area, not a frame. The two agree here because the view
  // starts at frame 0 with one pixel a frame. Without Shift the range anchor moves along with the
  // cursor.
  t.setCursorFromPosition(40);
  EXPECT_EQ(scene().cursorFrame, 40);
  EXPECT_EQ(scene().rangeAnchorFrame, 40);
  // The last column is width - 1, so a pointer at width + 9 is 10 columns past it, and the view
  // scrolls by those 10 frames.
  t.setCursorFromPosition(t.objectArea.fullRect.width + 9);
  EXPECT_EQ(scene().displayFrame, 10) << "past the right edge the view scrolls";
  const int anchor = t.objectArea.fullRect.width + 9;
  EXPECT_EQ(scene().cursorFrame, anchor) << "the frame under the pointer before the scroll";
  EXPECT_EQ(scene().rangeAnchorFrame, anchor);

  holdKeys(Qt::ShiftModifier);
  // The view now starts at frame 10, so column 100 is frame 110. That is before the anchor, so the
  // range runs from the new cursor frame to the anchor and not the other way round.
  t.setCursorFromPosition(100);
  EXPECT_EQ(scene().cursorFrame, 110);
  EXPECT_EQ(scene().selectedFrameStart, 110);
  EXPECT_EQ(scene().selectedFrameEnd, anchor);
  EXPECT_EQ(ranges.back(), std::make_pair(110, anchor));
  EXPECT_EQ(scene().rangeAnchorFrame, anchor) << "the anchor stays while Shift is held";
}

TEST_F(TimelineWindowTest, ThePointerScrubsPansAndScrolls) {
  EditComponent& t = *timeline;
  // An object on layer 40 that reaches frame 9999 makes both ranges long enough that none of the
  // scrolls below is clamped.
  place(40, 0, 9999);
  const int areaX = kW, areaY = kG;

  // A press on the rows (or on the ruler above them) puts the cursor under the pointer.
  click(areaX + 50, areaY + 10);
  EXPECT_EQ(scene().cursorFrame, 50);
  click(areaX + 70, 10);
  EXPECT_EQ(scene().cursorFrame, 70) << "the ruler hands its press to the rows";
  // The clock is moved on so that this press stands apart in time from the click just made at the
  // same column.
  now += 10'000;
  press(areaX + 70, areaY + 10);
  move(areaX + 90, areaY + 10);
  release(areaX + 90, areaY + 10);
  EXPECT_EQ(scene().cursorFrame, 90) << "dragging scrubs";

  // The wheel moves 100 pixels' worth of frames, or one layer in the layer wheel mode.
  wheel(areaX + 10, areaY + 10, -120);
  EXPECT_EQ(scene().displayFrame, 100);
  // With the mode at 1 the same notch over the rows scrolls one layer down and leaves the frame
  // position alone, which is why the pan below still starts from frame 100.
  t.settings.layerWheelMode = 1;
  wheel(areaX + 10, areaY + 10, -120);
  EXPECT_EQ(scene().displayLayer, 1);
  now += 10'000;  // the wheel no longer sticks to the rows
  move(5, areaY + 10);
  wheel(5, areaY + 10, -120);
  EXPECT_EQ(scene().displayLayer, 2) << "the headers scroll layers";

  // A right drag pans the view against the pointer.
  now += 10'000;
  // The pointer goes 50 pixels left and two rows up. The view moves the opposite way, so the frame
  // goes from 100 to 150 and the layer from 2 to 4.
  press(areaX + 200, areaY + 100, Qt::RightButton);
  move(areaX + 150, areaY + 100 - 2 * kH);
  release(areaX + 150, areaY + 100 - 2 * kH, Qt::RightButton);
  EXPECT_EQ(scene().displayFrame, 150);
  EXPECT_EQ(scene().displayLayer, 4);

  // Ctrl and the wheel zoom around the frame under the pointer.
  holdKeys(Qt::ControlModifier);
  // Taken before the zoom: the view starts at frame 150, so column 80 is frame 230. Read
  // afterwards, it would be whatever frame had ended up under the pointer and would prove nothing.
  const int pivot = t.pixelToFrame(80);
  wheel(areaX + 80, areaY + 10, 120);
  EXPECT_EQ(scene().zoom.zoom, 15000);
  EXPECT_EQ(t.frameToPixel(pivot), 80);
}

TEST_F(TimelineWindowTest, TheBarsScrollTheView) {
  EditComponent& t = *timeline;
  place(40, 0, 9999);
  // A request from a bar goes through the window to the scene. The new position then comes back to
  // the bar as its viewStart, which is checked for the horizontal one.
  t.verticalBar.requestScroll(5);
  EXPECT_EQ(scene().displayLayer, 5);
  t.horizontalBar.requestScroll(700);
  EXPECT_EQ(scene().displayFrame, 700);
  EXPECT_EQ(t.horizontalBar.viewStart, 700);
}

TEST_F(TimelineWindowTest, TheOptionMenuFlipsTheSettings) {
  EditComponent& t = *timeline;
  // The first argument names the submenu, and an empty one means the top level of the menu. The
  // item is chosen twice to see the setting go on and off again.
  choose("", "グリッド(BPM)の表示");
  EXPECT_EQ(t.settings.tempoGrid, 1);
  choose("", "グリッド(BPM)の表示");
  EXPECT_EQ(t.settings.tempoGrid, 0);
  choose("オプション", "マウスホイールで縦スクロール(レイヤー)");
  EXPECT_EQ(t.settings.layerWheelMode, 1);
  // This setting starts switched on, so one choice turns it off.
  choose("オプション", "対象レイヤー範囲を表示");
  EXPECT_EQ(t.settings.displayLayerRange, 0);
  // The value is read first because the test does not rely on the default of this key. It belongs
  // to the edit service's settings and not to the window's.
  const int32_t before = services.edit().settings.layerObjectMoveSnap;
  choose("オプション", "オブジェクトのスナップ(レイヤー)");
  EXPECT_EQ(services.edit().settings.layerObjectMoveSnap, before ? 0 : 1)
      << "the edit model's keys are flipped in place";

  // A fresh menu is built and its state updated, as the check marks have to come from the current
  // settings: the layer wheel mode was switched on above, so its item must be checked.
  Window::PopupMenu menu;
  t.createPopupMenu(menu);
  menu.updateMenuState();
  EXPECT_TRUE(itemNamed(itemNamed(menu.handle(), "オプション")->menu(),
                        "マウスホイールで縦スクロール(レイヤー)")
                  ->isChecked());
  EXPECT_NE(itemNamed(menu.handle(), "ウィンドウ配置"), nullptr) << "the window menu follows";
}

TEST_F(TimelineWindowTest, TheBpmGridItemIsCheckedWhileTheGridShows) {
  // Each call builds a new menu, so the mark is read from the setting as it stands then and cannot
  // be left over from an earlier menu.
  const auto checked = [this] {
    Window::PopupMenu menu;
    timeline->createPopupMenu(menu);
    menu.updateMenuState();
    return itemNamed(menu.handle(), "グリッド(BPM)の表示")->isChecked();
  };
  EXPECT_FALSE(checked());
  choose("", "グリッド(BPM)の表示");
  EXPECT_EQ(timeline->settings.tempoGrid, 1);
  EXPECT_TRUE(checked());
  // The direct call flips the same setting as the menu item does, and the mark in the next menu
  // follows it.
  timeline->toggleTempoGrid();
  EXPECT_EQ(timeline->settings.tempoGrid, 0);
  EXPECT_FALSE(checked());
}

TEST_F(TimelineWindowTest, TheBpmGridDialogStoresItsValuesOnlyOnAValidOk) {
  Component::TimelineSettings& grid = timeline->settings;
  grid.tempoBeatPerMinute = 120.0f;
  grid.tempoBeatTime = 4;
  grid.tempoOffsetTime = 0.0f;
  struct Case {
    const char* tempo;
    const char* beats;
    const char* offset;
    bool ok;
    float storedTempo;
    int storedBeats;
    float storedOffset;
  };
  // The rows run in order on the same settings. The first stores 90, 3 and 1.5, so the cancelled
  // and refused rows after it must still find those values; the last two store the outer limits,
  // which are accepted.
  const Case cases[] = {
      {"90", "3", "1.5", true, 90.0f, 3, 1.5f},
      {"150", "6", "2", false, 90.0f, 3, 1.5f},        // cancelled
      {"0", "6", "2", true, 90.0f, 3, 1.5f},           // tempo below 1: stays open
      {"1001", "6", "2", true, 90.0f, 3, 1.5f},        // tempo beyond 1000
      {"150", "101", "2", true, 90.0f, 3, 1.5f},       // beats beyond 100
      {"150", "6", "-3601", true, 90.0f, 3, 1.5f},     // origin before -3600 s
      {"1000", "0", "-3600", true, 1000.0f, 0, -3600.0f},  // the limits themselves
      {"1", "100", "3600", true, 1.0f, 100, 3600.0f},
  };
  std::vector<std::string> presets;
  std::string caption;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tempo) + " " + c.beats + " " + c.offset);
    // The driver is called with the dialog while choose has it open, and it stays in scope until
    // that call is over.
    const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
      caption = window.windowTitle().toStdString();
      ASSERT_EQ(dialog.items.size(), 3u);
      std::string preset;
      for (int i = 0; i < 3; ++i) {
        auto* field = qobject_cast<QLineEdit*>(dialog.items[i]->hwnd.data());
        // The old text is collected before the field is overwritten, in the order tempo, beats,
        // offset, so a preset records what the dialog opened with.
        preset += field->text().toStdString() + " ";
        field->setText(i == 0 ? c.tempo : i == 1 ? c.beats : c.offset);
      }
      presets.push_back(preset);
      // Without a press on OK the typed values must be thrown away, which is the cancelled row.
      if (!c.ok) return;
      for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "OK") button->click();
    });
    choose("オプション", "グリッド(BPM)の設定");
    EXPECT_EQ(grid.tempoBeatPerMinute, c.storedTempo);
    EXPECT_EQ(grid.tempoBeatTime, c.storedBeats);
    EXPECT_EQ(grid.tempoOffsetTime, c.storedOffset);
  }
  EXPECT_EQ(caption, Dialog::GridTempDialog::kTitle);
  // The second opening follows the first successful OK, so its fields must show what that one
  // stored. The count is asserted first because the next line indexes the list.
  ASSERT_GE(presets.size(), 2u);
  // The blank after the number is part of the comparison, so a text such as 900 or 90.0 would not
  // pass.
  EXPECT_EQ(presets[1].substr(0, 3), "90 ") << "the dialog opens on the stored tempo: "
                                           << presets[1];
}

TEST_F(TimelineWindowTest, ThePointerOverTheRowsIsWhereAPasteByKeyLands) {
  place(0, 0, 9);
  const std::shared_ptr<Edit::Object> source = scene().getLayerObjects(0).objects.front();
  services.edit().clipboard.addCopy(source);
  // The cursor is put on frame 40, away from the pointer's frame 250, so the start of the pasted
  // object shows which of the two was used.
  services.edit().setCursorFrame(40);
  // The program's edit UI reaches the window through the installed access.
  Window::QtEditUi ui;
  Component::TimelineWindowAccess access;
  // Installs both pointers and takes them out again in reverse order on leaving the test, also
  // when an ASSERT returns early. It is declared after ui and access and so is destroyed before
  // them, which keeps the installed pointers from outliving their objects.
  struct Installed {
    Installed(Edit::EditUi* ui, Window::TimelineAccess* access) {
      Edit::setEditUi(ui);
      Window::TimelineAccess::install(access);
    }
    ~Installed() {
      Window::TimelineAccess::install(nullptr);
      Edit::setEditUi(nullptr);
    }
  } installed(&ui, &access);

  // Over the rows at layer 3, frame 250 (100 %, the view starting at frame 0).
  move(kW + 250, kG + 3 * kH + 5);
  // The position is relative to the object area: the header width and the ruler height are taken
  // off. With layerHeight it gives the layer, (3 x kH + 5) / kH = 3.
  const auto pointer = ui.timelineMouse();
  ASSERT_TRUE(pointer.has_value());
  EXPECT_EQ(pointer->x, 250);
  EXPECT_EQ(pointer->y, 3 * kH + 5);
  EXPECT_EQ(pointer->layerHeight, kH);
  Edit::EditCommand::pasteObjectAt();
  const auto& pasted = scene().getLayerObjects(3).objects;
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted.front()->start, 250);

  // Over the headers the pointer is outside the rows: the paste goes to the cursor frame.
  move(10, kG + 3 * kH + 5);
  EXPECT_FALSE(ui.timelineMouse().has_value());
  Edit::EditCommand::pasteObjectAt();
  EXPECT_EQ(scene().getLayerObjects(3).objects.size(), 1u) << "not under the pointer any more";

  // The range the edit model sets through the UI is the window's.
  ui.setFrameRange(20, 30);
  EXPECT_EQ(scene().selectedFrameStart, 20);
  EXPECT_EQ(scene().selectedFrameEnd, 30);
}

TEST_F(TimelineWindowTest, ZoomStepsKeepTheCursorFrameInItsColumn) {
  place(0, 0, 9999);
  services.edit().setCursorFrame(300);
  ASSERT_EQ(scene().displayFrame, 0);
  ASSERT_EQ(timeline->frameToPixel(300), 300);
  // At 15000 a frame is 1.5 pixels wide, so the 300 columns before the cursor hold 200 frames and
  // the view starts at frame 100.
  timeline->shiftFrameZoom(1);
  EXPECT_EQ(scene().zoom.zoom, 15000);
  EXPECT_EQ(scene().displayFrame, 100);
  EXPECT_EQ(timeline->frameToPixel(300), 300) << "zooming in keeps the cursor's column";
  // Two steps down go from 15000 over 10000 to 7500. At 0.75 pixels a frame the 300 columns would
  // hold 400 frames, more than lie before the cursor.
  timeline->shiftFrameZoom(-2);
  EXPECT_EQ(scene().zoom.zoom, 7500);
  // Keeping the column would start the view at frame -100: it starts at frame 0 instead,
  // and the cursor is drawn where frame 300 lies from there.
  EXPECT_EQ(scene().displayFrame, 0);
  EXPECT_EQ(timeline->frameToPixel(300), 225);
  // With frames enough before it, zooming out keeps the column as well.
  services.edit().setCursorFrame(2000);
  const int column = timeline->frameToPixel(2000);
  ASSERT_GT(scene().displayFrame, 1000) << "the view followed the cursor";
  timeline->shiftFrameZoom(-1);
  EXPECT_EQ(scene().zoom.zoom, 5000);
  // A frame is half a pixel wide now and the view starts on a whole frame, so the column can be
  // off by one through rounding.
  EXPECT_NEAR(timeline->frameToPixel(2000), column, 1);
  struct Case {
    int32_t from;
    int steps;
    int32_t expected;
  };
  // 20 and 100000 are the ends of the table, and a step beyond either stays there. 12345 is not in
  // the table, and a step from it lands on 20 in both directions.
  const Case cases[] = {{20, -1, 20}, {12345, -1, 20}, {12345, 1, 20}, {100000, 1, 100000}};
  for (const Case& c : cases) {
    // Written straight into the scene, so that a value outside the table can be the starting point
    // of a step.
    scene().zoom.zoom = c.from;
    timeline->shiftFrameZoom(c.steps);
    EXPECT_EQ(scene().zoom.zoom, c.expected) << c.from << " " << c.steps;
  }
}

TEST_F(TimelineWindowTest, TheRulerShowsTheRangeAndTheCursor) {
  EditComponent& t = *timeline;
  // Distinct colours for the brushes let a single pixel tell which part was painted last at that
  // spot.
  Window::StyleBrushList& b = service().styleBrushes();
  b.FrameRangeSelect.get()->setColor(ControlTest::colourOf(0x00c000));
  b.FrameRangeOutside.get()->setColor(ControlTest::colourOf(0x004000));
  b.FrameCursor.get()->setColor(ControlTest::colourOf(0xff00ff));
  place(0, 0, 999);
  // With the view at frame 0 and one pixel a frame, the range covers columns 10 to 19. Column 5 is
  // therefore outside it, column 15 inside, and the cursor at 50 is clear of both samples.
  t.setFrameRange(10, 19);
  services.edit().setCursorFrame(50);
  t.procPaint();
  const int lower = kG - 2;
  EXPECT_EQ(pixel(kW + 5, lower), 0x004000u) << "outside the range";
  EXPECT_EQ(pixel(kW + 15, lower), 0x00c000u) << "inside the range";
  EXPECT_EQ(pixel(kW + 50, 2), 0xff00ffu) << "the cursor line over the full height";
  EXPECT_EQ(pixel(kW + 50, kG + 10), 0xff00ffu) << "and on the rows";

  t.setFrameRange(-1, -1);
  t.procPaint();
  // The scan covers the lower half of the ruler over 400 columns, since the range is drawn there.
  // Without a range even the colour for outside it must be absent.
  EXPECT_FALSE(anyPixel(kW, kG / 2 + 1, kW + 400, kG, 0x004000u)) << "no range: no range colour";
}

}  // namespace

namespace {

TEST_F(TimelineWindowTest, HoveringAHeaderLightsItAndItsRow) {
  Window::StyleBrushList& b = service().styleBrushes();
  b.Layer.get()->setColor(ControlTest::colourOf(0x101010));
  b.LayerHeader.get()->setColor(ControlTest::colourOf(0x202020));
  b.LayerHover.get()->setColor(ControlTest::colourOf(0x00ffff));
  b.LayerDisable.get()->setColor(ControlTest::colourOf(0x303030));
  place(0, 0, 999);  // past the scene's end the rows are shaded
  timeline->procPaint();
  const int row2 = kG + 2 * kH + kH / 2;
  EXPECT_EQ(pixel(kW / 2, row2 - 5), 0x202020u);

  // No paint is requested between the move and the pixel checks, so the change of the hovered
  // layer has to bring about the repaint itself.
  move(kW / 2, row2);
  EXPECT_EQ(timeline->layerHeaders.hoveredLayer, 2);
  EXPECT_EQ(pixel(kW - 10, row2 + 5), 0x00ffffu) << "the header";
  EXPECT_EQ(pixel(kW + 300, row2 + 5), 0x00ffffu) << "its row";
  // Leaving the headers for the rows resets the hovered layer to -1, and the row goes back to its
  // plain colour although the pointer is over that very row.
  move(kW + 300, row2);
  EXPECT_EQ(timeline->layerHeaders.hoveredLayer, -1);
  EXPECT_EQ(pixel(kW + 300, row2 + 5), 0x101010u);

  // The flag is written directly, which tells the window nothing, so the paint is called by hand.
  scene().editLayerObjects(2)->layer->hidden = true;
  timeline->procPaint();
  EXPECT_EQ(pixel(kW + 300, row2 + 5), 0x303030u) << "a hidden layer's row is dimmed";
  EXPECT_EQ(pixel(kW - 10, row2 + 5), 0x303030u) << "and its header";
}

TEST_F(TimelineWindowTest, AHeaderShowsTheLayersNameOrItsNumber) {
  timeline->procPaint();  // every layer in the view has its slot
  // The shown number is the layer index plus one: layer 0 is Layer1 and layer 3 is Layer4. An
  // empty name counts as no name and brings the number back.
  EXPECT_EQ(Component::layerDisplayName(scene(), 0), "Layer1");
  scene().editLayerObjects(3)->layer->name = "BGM";
  EXPECT_EQ(Component::layerDisplayName(scene(), 3), "BGM");
  scene().editLayerObjects(3)->layer->name.clear();
  EXPECT_EQ(Component::layerDisplayName(scene(), 3), "Layer4");
}

TEST_F(TimelineWindowTest, ASceneChangeAdoptsTheScenesView) {
  place(0, 0, 9999);
  timeline->setDisplayFrame(300, false);
  services.edit().updateScene(1);
  // scene() gives the current scene, so this reference is to scene 1, while the same call after
  // the switch back gives scene 0 again.
  Edit::Scene& second = scene();
  EXPECT_EQ(second.id, 1);
  EXPECT_EQ(timeline->sceneButton.text, second.name);
  EXPECT_EQ(second.displayFrame, 0) << "an empty scene cannot be scrolled";
  EXPECT_EQ(timeline->frameRange, timeline->visibleFrames) << "the range follows the scene";
  services.edit().updateScene(0);
  EXPECT_EQ(scene().displayFrame, 300) << "each scene keeps its own view";
}

TEST_F(TimelineWindowTest, ThePlayersFrameMovesTheViewWhenItLeavesIt) {
  Window::StyleBrushList& b = service().styleBrushes();
  b.PlayerCursor.get()->setColor(ControlTest::colourOf(0xffff00));
  place(0, 0, 9999);
  // The first argument is the kind of notice, 1 for a preview and 2 for the player. Frame 2000 is
  // well outside the view, so a window that ignored the kind would scroll here.
  services.events().frameNotice().fire(1, 2000);
  EXPECT_EQ(scene().displayFrame, 0) << "a preview frame is not the player's";
  services.events().frameNotice().fire(2, 120);
  EXPECT_EQ(scene().displayFrame, 0);
  EXPECT_EQ(pixel(kW + 120, kG + 40), 0xffff00u) << "the playback line";
  services.events().frameNotice().fire(2, 130);
  EXPECT_EQ(pixel(kW + 130, kG + 40), 0xffff00u) << "the line moves on";
  EXPECT_NE(pixel(kW + 120, kG + 40), 0xffff00u) << "what lay under it is back";
  services.events().frameNotice().fire(2, 2000);
  // Unlike the edit cursor, which is re-centred, the player's frame goes to the left edge, so the
  // whole width lies ahead of it. The line is then at column 0, where the next check looks for it.
  EXPECT_EQ(scene().displayFrame, 2000) << "the frame becomes the left edge";
  services.events().playbackChanged().fire(false);
  EXPECT_NE(pixel(kW, kG + 40), 0xffff00u) << "the line goes when the player stops";
}

}  // namespace

namespace {

class TimelineGuidesTest : public TimelineFixture {
 protected:
  TimelineGuidesTest() {
    Window::StyleBrushList& b = service().styleBrushes();
    b.Layer.get()->setColor(ControlTest::colourOf(0x101010));
    b.Border.get()->setColor(ControlTest::colourOf(0xff0000));
    b.GuideLine.get()->setColor(ControlTest::colourOf(0x00ff00));
    b.LayerRange.get()->setColor(ControlTest::colourOf(0x0000ff));
    b.LayerRangeFrame.get()->setColor(ControlTest::colourOf(0xffffff));
    // The object lies on layer 9 so that it covers none of the upper rows, where the tests sample
    // the guides.
    place(9, 0, 9999);  // the rows stay inside the scene
  }
  // The colours along a row's middle from the area's left edge, pixel by pixel.
  std::vector<uint32_t> rowColours(int layer, int width) {
    std::vector<uint32_t> colours;
    // The samples are taken at half the row's height, away from its upper and lower edges, so that
    // lines running across or along the guides there do not mix in.
    for (int x = 0; x < width; ++x) colours.push_back(pixel(kW + x, kG + layer * kH + kH / 2));
    return colours;
  }
};

TEST_F(TimelineGuidesTest, TheGridShowsBeatsThenBarsThenNothingAsTheZoomFalls) {
  // 30 fps at 120 BPM: a beat every 15 frames, a bar every 60.
  timeline->settings.tempoGrid = 1;
  timeline->procPaint();
  auto colours = rowColours(0, 130);
  EXPECT_EQ(colours[15], 0x00ff00u) << "a beat";
  EXPECT_EQ(colours[60], 0xff0000u) << "a bar";
  EXPECT_EQ(colours[20], 0x101010u);

  Edit::FrameZoom zoom;
  zoom.zoom = 2000;  // 3 pixels a beat, 12 a bar
  // Setting the zoom has to repaint the view, as the colours are read right after it. Beats were
  // drawn at 15 pixels apart and are dropped at 3; bars survive at 12 and are dropped at 4.5.
  timeline->setFrameZoom(zoom, 0);
  colours = rowColours(0, 40);
  EXPECT_EQ(colours[12], 0xff0000u) << "bars only";
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x00ff00u), 0) << "no beats";

  zoom.zoom = 750;  // 4.5 pixels a bar
  timeline->setFrameZoom(zoom, 0);
  colours = rowColours(0, 40);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xff0000u), 0) << "too dense: no grid";
}

TEST_F(TimelineGuidesTest, AControlObjectShowsTheLayersItActsOn) {
  auto scope = services.edit().beginUpdate();
  scope.updateLayer = true;
  auto control = scope.scene->createObject(TestSupport::TestControl::kName, 1, 100, 199);
  // The control is on layer 1 with a range of 2, so it acts on layers 2 and 3; layer 4 is the
  // first one beyond. The cast relies on the object having been created under TestControl's name.
  static_cast<TestSupport::TestControl&>(*control->effects.front()).range.value = 2;
  // The edit has to be finished before the window is refreshed, since controlFlag and the drawn
  // ranges are read from the finished scene.
  scope.close();
  timeline->refreshAfterEdit(-1);
  ASSERT_TRUE(control->controlFlag);
  timeline->procPaint();
  const int middle = kG + 2 * kH + kH / 2;
  EXPECT_EQ(pixel(kW + 150, middle), 0x0000ffu) << "a governed layer";
  EXPECT_EQ(pixel(kW + 101, middle), 0xffffffu) << "framed at its start";
  EXPECT_EQ(pixel(kW + 150, kG + 4 * kH + kH / 2), 0x101010u) << "beyond its range";
  // The last pixel line of row 3 is the lower side of the frame around both governed layers.
  EXPECT_EQ(pixel(kW + 150, kG + 3 * kH + kH - 1), 0xffffffu) << "closed on its last layer";

  timeline->settings.displayLayerRange = 0;
  timeline->procPaint();
  EXPECT_EQ(pixel(kW + 150, middle), 0x101010u) << "the setting turns it off";
}

}  // namespace

namespace {

TEST_F(TimelineGuidesTest, ShortObjectsOnOnePixelShareOneColumn) {
  // Frames 0 .. 199 all round to the first column at this zoom.
  for (int start = 0; start < 200; start += 10) TestSupport::place(0, start, start + 9);
  Edit::FrameZoom zoom;
  // 199 / 500 is about 0.4 of a pixel, so even the last object rounds to column 0. The scene's
  // 10000 frames still span 20 columns, which keeps column 1 inside the scene.
  zoom.zoom = 20;  // 500 frames a pixel
  timeline->setFrameZoom(zoom, 0);
  timeline->refreshAfterEdit(-1);
  timeline->procPaint();
  const int boxY = kG + kH - 3;
  EXPECT_NE(pixel(kW, boxY), 0x101010u) << "one box in the first column";
  EXPECT_EQ(pixel(kW + 1, boxY), 0x101010u) << "and none beside it";
}

}  // namespace

namespace {

TEST_F(TimelineWindowTest, TheSceneButtonListsTheScenesAndSwitches) {
  // Switching to scene 1 and back makes it exist beside Root, so that the list has two entries
  // while Root is the current one.
  services.edit().updateScene(1);
  services.edit().updateScene(0);
  std::vector<std::string> shown;
  // The choice is prepared before the click because the popup opens and is answered during it. The
  // texts of its items are collected in shown.
  chooseInNextPopup("", "Scene1", &shown);
  click(40, 15);
  EXPECT_EQ(shown, (std::vector<std::string>{"Root", "Scene1"}));
  EXPECT_EQ(scene().id, 1);
  EXPECT_EQ(timeline->sceneButton.text, "Scene1");
}

}  // namespace
