// The timeline rows under the pointer: which object and which part of it a press grips,
// focus and selection at a press, moving the selection (shortened by its neighbours and
// frame 0, across layers, along one axis with Shift), dragging edges and midpoints, snapping,
// and the rubber band; each drag is one undo step.
#include <array>
#include <initializer_list>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "edit/edit_limits.h"
#include "edit/layer.h"
#include "edit/object.h"
#include "main_window/drop/object_file_drop.h"
#include "main_window/timeline/object_drag_limits.h"
#include "tests/main_window/timeline_test_support.h"
#include "system/event_service.h"
#include "system/file.h"
#include "tests/system/log_capture.h"
#include "tests/system/temp_folder.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/tool_tips.h"

namespace {

using namespace TimelineTest;
using Part = Component::EditLayerObjectControl::HitPart;

class TimelineObjectAreaTest : public TimelineFixture {
 protected:
  TimelineObjectAreaTest() {
    // With snapping off and the view at one pixel a frame, a drag of 45 pixels asks for exactly 45
    // frames. The snapping test turns it on for itself.
    services.edit().settings.layerObjectMoveSnap = 0;
    services.edit().setCursorFrame(0);
  }

  Component::EditLayerObjectControl& area() { return timeline->objectArea; }
  // Window coordinates of a frame (at 100 %, from frame 0) and of a layer's row.
  static int frameX(int frame) { return kW + frame; }
  // Window y of the middle of a row. Calls made directly on the area take y without the ruler, so
  // those tests subtract kG or start from layer * kH.
  static int rowY(int layer) { return kG + layer * kH + kH / 2; }
  // Empty objects (layer, start, end) on the scene; the window follows.
  void placeAll(std::initializer_list<std::array<int, 3>> objects) {
    // Places the whole set before one refresh, where the fixture's place() refreshes after each
    // object.
    for (const auto& [layer, start, end] : objects) TestSupport::place(layer, start, end);
    timeline->refreshAfterEdit(-1);
  }
  // Both ends of an object count as inside it, and a free frame gives null. The search uses the
  // present positions, so a test that moves an object keeps the pointer from before the move.
  std::shared_ptr<Edit::Object> at(int layer, int frame) {
    for (const auto& o : scene().getLayerObjects(layer).objects)
      if (o->start <= frame && frame <= o->end) return o;
    return nullptr;
  }
  // A press at one point, a drag through the others and the release at the last one.
  void drag(std::vector<std::pair<int, int>> points) {
    now += 10'000;
    move(points.front().first, points.front().second);
    press(points.front().first, points.front().second);
    // The loop includes the last point, so the pointer has already been dragged there when the
    // button is released. The list needs at least one point.
    for (std::size_t i = 1; i < points.size(); ++i) move(points[i].first, points[i].second);
    release(points.back().first, points.back().second);
  }
};

TEST_F(TimelineObjectAreaTest, ThePointerGripsTheBodyAnEdgeOrAMidpoint) {
  placeAll({{0, 100, 199}, {1, 300, 309}, {2, 100, 199}});
  at(0, 100)->boundaries = {50};  // a midpoint at frame 150
  at(1, 300)->boundaries = {4};   // a midpoint at frame 304, near the start
  scene().editLayerObjects(2)->layer->locked = true;
  struct Case {
    int layer, x;
    bool found;
    Part part;
    // Midpoints count from 1, so index 1 is boundaries[0]; the body and the edges give -1.
    int index;
  };
  const Case cases[] = {
      {0, 130, true, Part::Body, -1},
      {0, 150, true, Part::Midpoint, 1},
      {0, 103, true, Part::StartEdge, -1},
      {0, 95, true, Part::StartEdge, -1},   // just before the object, within 8 pixels
      {0, 197, true, Part::EndEdge, -1},
      {0, 90, false, Part::Body, -1},       // 10 pixels away: nothing
      {1, 303, true, Part::Midpoint, 1},    // the midpoint is nearer than the start
      {1, 300, true, Part::StartEdge, -1},
      {2, 103, true, Part::Body, -1},       // locked layers grip no edges
      {5, 103, false, Part::Body, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("layer " + std::to_string(c.layer) + " x " + std::to_string(c.x));
    // hitTest takes the area's own coordinates: x has no header width in it and equals the frame
    // here, and y is 5 pixels into the row.
    const auto hit = area().hitTest(c.x, c.layer * kH + 5);
    EXPECT_EQ(static_cast<bool>(hit.object), c.found);
    EXPECT_EQ(hit.part, c.part);
    EXPECT_EQ(hit.index, c.index);
  }
}

TEST_F(TimelineObjectAreaTest, AClickFocusesAndSelectsForThePressOnly) {
  placeAll({{0, 10, 59}});
  const auto clicked = at(0, 10);
  int selections = 0;
  services.events().selectionChanged().add([&] { ++selections; });
  now += 10'000;
  move(frameX(30), rowY(0));
  press(frameX(30), rowY(0));
  EXPECT_TRUE(clicked->selected) << "selected while pressed";
  EXPECT_EQ(scene().focusObject, clicked) << "a single click focuses";
  release(frameX(30), rowY(0));
  EXPECT_TRUE(scene().selection.empty()) << "the release lets the selection go";
  EXPECT_EQ(scene().focusObject, clicked) << "the focus stays";
  // One change for the press that selects and one for the release that clears; further
  // notifications are allowed.
  EXPECT_GE(selections, 2);

  holdKeys(Qt::ControlModifier);
  click(frameX(30), rowY(0));
  EXPECT_TRUE(clicked->selected) << "with Ctrl the selection stays";
}

TEST_F(TimelineObjectAreaTest, AMoveStopsAtTheNeighbourAndIsOneUndoStep) {
  placeAll({{0, 10, 39}, {0, 80, 89}});
  const auto moved = at(0, 10);
  // The pointer travels 45 frames, which would put the object at 55 .. 84 and over the neighbour
  // at 80. The move is cut to 40 frames, and the length of 30 stays.
  drag({{frameX(25), rowY(0)}, {frameX(45), rowY(0)}, {frameX(70), rowY(0)}});
  EXPECT_EQ(moved->start, 50) << "it touches the next object";
  EXPECT_EQ(moved->end, 79);
  services.undo().undo();
  EXPECT_EQ(moved->start, 10) << "one undo takes the whole drag back";

  // Starts again from 10 .. 39 after the undo. The pointer asks for 65 frames to the left, but
  // only 10 are free.
  drag({{frameX(25), rowY(0)}, {frameX(15), rowY(0)}, {frameX(-40), rowY(0)}});
  EXPECT_EQ(moved->start, 0) << "frame 0 stops a move to the left";
}

TEST_F(TimelineObjectAreaTest, AMoveAcrossLayersFallsBackToTheNearestLayerThatFits) {
  placeAll({{0, 10, 39}, {2, 0, 99}});
  const auto moved = at(0, 10);
  // On layer 2 the frames 10 .. 39 lie inside the object at 0 .. 99, so the drop cannot go where
  // the pointer is and layer 1 takes it.
  drag({{frameX(25), rowY(0)}, {frameX(25), rowY(1)}, {frameX(25), rowY(2) + 3}});
  EXPECT_EQ(moved->layer, 1) << "layer 2 is taken at these frames";
  EXPECT_EQ(moved->start, 10);

  holdKeys(Qt::ShiftModifier);
  // The distance along the frames is 75 pixels at both later points, against 10 and then 59 pixels
  // down, so the frame axis wins each time and 10 + 75 gives 85.
  drag({{frameX(25), rowY(1)}, {frameX(100), rowY(1) + 10}, {frameX(100), rowY(3) + 3}});
  EXPECT_EQ(moved->start, 85) << "Shift: the pointer went further along the frames";
  EXPECT_EQ(moved->layer, 1) << "so the layer stays";
}

TEST_F(TimelineObjectAreaTest, EdgesAndMidpointsKeepTheirSections) {
  // The limits of edge and midpoint drags, on an object at 100 .. 199 with midpoints at 120
  // and 180 and a neighbour ending at 89.
  placeAll({{0, 80, 89}, {0, 100, 199}, {0, 200, 209}});
  // The scene keeps the object alive after the temporary pointer is gone, and the undo below
  // changes this same object.
  Edit::Object& o = *at(0, 100);
  // Midpoints are stored as distances from the object's start, so 20 and 80 are frames 120 and
  // 180.
  o.boundaries = {20, 80};
  using namespace Component::Timeline;
  // The limits return the change that is allowed, not a frame: -10 puts the start at 90, just
  // after the neighbour's end at 89.
  EXPECT_EQ(limitStartChange(scene(), o, -50), -10) << "up to the neighbour";
  EXPECT_EQ(limitStartChange(scene(), o, 50), 19) << "one frame before the first midpoint";
  EXPECT_EQ(limitEndChange(scene(), o, 30), 0) << "the next object touches already";
  // 199 - 18 is 181, which leaves frames 180 and 181 after the last midpoint.
  EXPECT_EQ(limitEndChange(scene(), o, -50), -18) << "the last section keeps two frames";
  // Midpoint 1 may go down to 101, one frame after the start. Midpoint 2 may go up to 198 or down
  // to 121, one frame after midpoint 1.
  EXPECT_EQ(limitMidpointChange(o, 1, -50), -19);
  EXPECT_EQ(limitMidpointChange(o, 2, 50), 18);
  EXPECT_EQ(limitMidpointChange(o, 2, -70), -59);
  // Also clears the way for the pointer drag that follows, which works on the object without
  // midpoints.
  o.boundaries.clear();
  EXPECT_EQ(limitEndChange(scene(), o, -500), -99) << "without midpoints one frame stays";

  // The same through the pointer: the start edge dragged left stops at the neighbour.
  drag({{frameX(101), rowY(0)}, {frameX(80), rowY(0)}, {frameX(50), rowY(0)}});
  EXPECT_EQ(o.start, 90);
  EXPECT_EQ(o.end, 199);
  services.undo().undo();
  EXPECT_EQ(o.start, 100);
}

TEST_F(TimelineObjectAreaTest, ADraggedStartSnapsToANeighbourWithinEightPixels) {
  services.edit().settings.layerObjectMoveSnap = 1;
  // The cursor is put far from the frames of the drag, so the neighbour is the snap target under
  // test.
  services.edit().setCursorFrame(400);
  placeAll({{1, 30, 59}, {0, 100, 199}});  // the neighbour's end + 1 is frame 60
  const auto o = at(0, 100);
  // The pointer leaves the start at 66, which is 6 pixels from 60 and within reach. The neighbour
  // lies on layer 1, so snapping looks beyond the dragged object's own layer.
  drag({{frameX(100), rowY(0)}, {frameX(80), rowY(0)}, {frameX(66), rowY(0)}});
  EXPECT_EQ(o->start, 60) << "6 frames from the neighbour's end: snapped";
  services.undo().undo();
  drag({{frameX(100), rowY(0)}, {frameX(80), rowY(0)}, {frameX(70), rowY(0)}});
  EXPECT_EQ(o->start, 70) << "10 frames away: left where dropped";
}

TEST_F(TimelineObjectAreaTest, ACtrlBandAddsTheObjectsItTouches) {
  placeAll({{0, 10, 19}, {1, 250, 259}, {3, 10, 19}});
  holdKeys(Qt::ControlModifier);
  // The press lands on free space at frame 200, and the band runs back to frame 15 over layers 0
  // and 1. It covers only 15 .. 19 of the first object, and that is enough to select it.
  drag({{frameX(200), rowY(0)}, {frameX(100), rowY(1)}, {frameX(15), rowY(1)}});
  EXPECT_TRUE(at(0, 10)->selected);
  EXPECT_FALSE(at(1, 250)->selected) << "the band ends before it";
  EXPECT_FALSE(at(3, 10)->selected);
  EXPECT_EQ(scene().selection.objects.size(), 1u);
}

}  // namespace

namespace {

TEST_F(TimelineObjectAreaTest, TheMenuOnEmptySpaceOffersPasteAndSelectionByTheCursor) {
  placeAll({{0, 10, 39}, {1, 100, 129}, {2, 300, 309}});
  // The cursor stands exactly on the start of the second object, so the test also settles that an
  // equal frame counts as "from here on".
  services.edit().setCursorFrame(100);
  std::vector<std::string> shown;
  chooseInNextPopup("", "", &shown);
  // Frame 200 on row 0 is past the object at 10 .. 39, so the click meets empty space.
  area().procContextMenu(200, 5);
  const std::vector<std::string> head(shown.begin(), shown.begin() + 9);
  EXPECT_EQ(head, (std::vector<std::string>{"オブジェクトを追加", "フィルタ効果を追加", "-",
                                            "貼り付け", "空のフレームを挿入", "-",
                                            "オブジェクト選択", "-", "グリッド(BPM)の表示"}));

  // Ctrl has to be held here, because a selection is dropped after the menu when it is up.
  holdKeys(Qt::ControlModifier);
  chooseInNextPopup("オブジェクト選択", "現在のフレーム以降に開始するオブジェクトを選択");
  area().procContextMenu(200, 5);
  EXPECT_FALSE(at(0, 10)->selected);
  EXPECT_TRUE(at(1, 100)->selected) << "starts at the cursor";
  EXPECT_TRUE(at(2, 300)->selected);
}

TEST_F(TimelineObjectAreaTest, TheMenuOnEmptySpaceAddsObjectsAndFilterObjectsWhereClicked) {
  TestSupport::ScopedEffectEditAccess editAccess;
  struct Case {
    const char* subMenu;
    const char* kind;
    int layer;
  };
  const Case cases[] = {{"オブジェクトを追加", "テスト入力", 1},
                        {"フィルタ効果を追加", "テストフィルタ", 2}};
  for (const Case& c : cases) {
    chooseInNextPopup(c.subMenu, c.kind);
    // For layer 1 the y is 74 - 32 = 42, which falls in row 1; x 40 is frame 40, where the new
    // object must start.
    area().procContextMenu(40, rowY(c.layer) - kG);  // the area's own frame
    const auto made = at(c.layer, 40);
    ASSERT_NE(made, nullptr) << c.kind;
    EXPECT_EQ(made->start, 40) << c.kind;
    EXPECT_EQ(std::string(made->effects.front()->name), c.kind);
  }
  // Takes back the second addition only, so the object on layer 1 must still be there.
  services.undo().undo();
  EXPECT_EQ(at(2, 40), nullptr) << "each new object is one undo step";
  EXPECT_NE(at(1, 40), nullptr);
}

TEST_F(TimelineObjectAreaTest, TheMenuOnAnObjectSavesItsAliasWithItsFrames) {
  placeAll({{0, 100, 199}});
  const std::string folder = System::FileName::expandVariable("%Alias%");
  std::filesystem::create_directories(folder);
  // Must be in place before the menu opens: the name dialog is answered while procContextMenu
  // runs, and the file is read right after it returns. The name goes in before OK is pressed.
  const Dialog::ScopedDialogDriver driver([](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto* name = static_cast<Dialog::DialogItemText*>(dialog.items.at(0).get());
    qobject_cast<QLineEdit*>(name->hwnd.data())->setText("placed");
    for (QPushButton* button : window.findChildren<QPushButton*>())
      if (button->text() == "OK") button->click();
  });
  chooseInNextPopup("", "エイリアスを作成");
  area().procContextMenu(150, 5);

  // Read as binary so that the CR LF line ends reach the comparison unchanged.
  std::ifstream file(folder + "/placed.object", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // rfind with position 0 matches at the very start only, so this tests for a prefix.
  EXPECT_EQ(text.rfind("[Object]\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("frame=100,199"), std::string::npos) << "the alias keeps the frames\n"
                                                             << text;
}

// The chosen item runs after the menu has closed, on the selection the right click made; the
// selection goes only afterwards.
TEST_F(TimelineObjectAreaTest, AnItemChosenAfterARightClickActsOnTheClickedObject) {
  // Two objects share the same frames, so a single clipboard entry shows that the copy went by the
  // clicked object and not by its frames.
  placeAll({{0, 100, 199}, {1, 100, 199}});
  ASSERT_TRUE(services.edit().clipboard.empty());
  chooseInNextPopup("", "コピー");
  area().procContextMenu(150, 5);
  ASSERT_EQ(services.edit().clipboard.objects.size(), 1u) << "the clicked object was copied";
  EXPECT_TRUE(scene().selection.empty()) << "kept only while Ctrl is held";
}

TEST_F(TimelineObjectAreaTest, TheMenuOnAnObjectDeletesAMidpointOnlyWithinReach) {
  placeAll({{0, 100, 199}});
  at(0, 100)->boundaries = {50};
  std::vector<std::string> shown;
  chooseInNextPopup("", "中間点を削除", &shown);
  // The midpoint is at frame 150. The second click, at 153, is 3 pixels away and reaches it.
  area().procContextMenu(130, 5);  // 20 pixels from the midpoint
  EXPECT_EQ(at(0, 100)->boundaries.size(), 1u) << "greyed: nothing happens";
  EXPECT_EQ(shown.front(), "切り取り");

  chooseInNextPopup("", "中間点を削除");
  area().procContextMenu(153, 5);
  EXPECT_TRUE(at(0, 100)->boundaries.empty());
  EXPECT_TRUE(scene().selection.empty()) << "the right click's selection goes with Ctrl up";
}

}  // namespace

namespace {

TEST_F(TimelineObjectAreaTest, DroppedFilesBecomeObjectsOnLayerAfterLayerUntilOneIsRefused) {
  TestSupport::TempFolder folder;
  const std::string saved = folder.writeFile(
      "clip.object", "[Object]\r\nframe=0,29\r\n[Object.0]\r\neffect.name=テスト入力\r\n"
                     "[Object.1]\r\neffect.name=標準描画\r\n");
  const std::string unknown = folder.writeFile("notes.zzz", "?");

  Window::DropData refused{{unknown}};
  EXPECT_FALSE(area().procDragOver(50, 5, refused)) << "a file no effect takes is refused";
  Window::DropData accepted{{saved}};
  EXPECT_TRUE(area().procDragOver(50, 5, accepted));

  // The refused file stands third with a good one after it, which tells stopping at the refusal
  // apart from skipping it.
  Window::DropData files{{saved, saved, unknown, saved}};
  // y 33 is row 1 and x 50 is frame 50, so the first file lands at 50 .. 79 on layer 1 and the
  // second one layer lower. The result is false although two objects were made.
  EXPECT_FALSE(area().procDrop(50, 1 * kH + 5, files));
  ASSERT_NE(at(1, 50), nullptr);
  ASSERT_NE(at(2, 50), nullptr);
  EXPECT_EQ(at(1, 50)->start, 50);
  EXPECT_EQ(at(2, 50)->end, 79);
  EXPECT_EQ(at(3, 50), nullptr) << "the refused file stops the drop";
  EXPECT_EQ(at(4, 50), nullptr);
}

// Near the last layer the files that fit are placed and one message names those left out.
TEST_F(TimelineObjectAreaTest, FilesDroppedPastTheLastLayerAreNamedInOneMessage) {
  TestSupport::TempFolder folder;
  std::vector<std::string> files;
  for (const char* name : {"a.object", "b.object", "c.object", "d.object"})
    files.push_back(folder.writeFile(name, "[Object]\r\nframe=0,29\r\n[Object.0]\r\n"
                                           "effect.name=テスト入力\r\n[Object.1]\r\n"
                                           "effect.name=標準描画\r\n"));
  // The top row now shows layer kLayerLimit - 3, so a drop on row 1 starts at kLayerLimit - 2. Two
  // layers are left for four files.
  scene().displayLayer = Edit::kLayerLimit - 3;
  TestSupport::LogCapture log;
  Window::DropData dropped{files};
  EXPECT_FALSE(area().procDrop(50, 1 * kH + 5, dropped));
  EXPECT_NE(at(Edit::kLayerLimit - 2, 50), nullptr);
  EXPECT_NE(at(Edit::kLayerLimit - 1, 50), nullptr);
  // The message is posted; the UI loop shows it (and logs what it shows).
  Event::EventService::instance()->processEventCommands();
  // Keeps only the records with the drop's own message, so other log output cannot change the
  // count.
  std::vector<std::string> errors;
  for (const auto& record : log.records())
    if (record.text.find(Component::ObjectFileDrop::kNoLayerLeft) != std::string::npos)
      errors.push_back(record.text);
  ASSERT_EQ(errors.size(), 1u) << "one message for the drop";
  // The names left out follow each other in drop order, one to a line and without their folder.
  EXPECT_NE(errors[0].find("\nc.object\nd.object"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[0].find("b.object"), std::string::npos);
}

TEST_F(TimelineObjectAreaTest, TheTimeTipShowsTheGrippedBoundaryAndItsTimeInTheObject) {
  placeAll({{0, 30, 89}});
  at(0, 30)->boundaries = {45};  // frame 75
  // x 88 grips the end edge, whose boundary is 89 + 1 = 90. At 30 frames a second that is 3.00 s
  // in the scene and 60 / 30 = 2.00 s in the object; the midpoint at 75 gives 2.50 s and 1.50 s.
  area().procMouseMove(88, 5);
  EXPECT_EQ(area().timeTipText(), "00:00:03.00 ( 00:02.00 )") << "the end edge: end + 1";
  area().procMouseMove(75, 5);
  EXPECT_EQ(area().timeTipText(), "00:00:02.50 ( 00:01.50 )") << "the midpoint";
}

// The tip stands at the gripped boundary: its distance from the start edge's tip is the
// boundary's distance from the start in pixels (one pixel a frame at 100 %).
TEST_F(TimelineObjectAreaTest, TheTimeTipStandsAtTheGrippedBoundary) {
  placeAll({{0, 30, 89}});
  at(0, 30)->boundaries = {45};  // frame 75
  struct Case {
    int x;
    int offset;  // frames from the start
  };
  // The last case points at 88 but expects 60, not 58: the tip belongs to the boundary at frame 90
  // and not to the pointer.
  const Case cases[] = {{30, 0}, {75, 45}, {88, 60}};
  area().procMouseMove(30, 5);
  area().procMouseHover();
  ASSERT_TRUE(Window::ToolTips::isShown());
  // Measured against the start edge's tip, so the window's place on the screen and the tip's own
  // offset cancel out.
  const int startX = Window::ToolTips::position().x();
  for (const Case& c : cases) {
    area().procMouseMove(c.x, 5);
    area().procMouseHover();
    ASSERT_TRUE(Window::ToolTips::isShown()) << c.x;
    EXPECT_EQ(Window::ToolTips::position().x() - startX, c.offset) << c.x;
  }
  // The tip is reached through static calls and not through the fixture, so it is put away before
  // the next test.
  Window::ToolTips::hide();
}

}  // namespace
