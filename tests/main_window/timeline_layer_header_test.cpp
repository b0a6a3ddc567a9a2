// The layer header column's edits: a click shows or hides a layer, Ctrl+click selects its
// objects, a drag moves it, and the menu's lock, show, other layers, rename, insert and
// delete; every edit is one undo step.
#include <algorithm>

#include "edit/edit_ui.h"
#include "edit/layer.h"
#include "edit/object.h"
#include "main_window/layer_display_name.h"
#include "tests/main_window/timeline_test_support.h"

namespace {

using namespace TimelineTest;

// The rename dialog answered with a fixed text, or cancelled.
class RenameAnswer : public Edit::EditUi {
 public:
  // The text argument carries the layer's own name in and the answer out. The Cancel path returns
  // before writing, so the caller's text stays as it was.
  bool inputText(const std::string& title, std::string& text) override {
    asked = title;
    shown = text;
    if (!answer) return false;
    text = *answer;
    return true;
  }
  // No value stands for Cancel; an empty string is a confirmed dialog with nothing typed. The two
  // must stay apart, since one leaves the name alone and the other clears it.
  std::optional<std::string> answer;
  std::string asked, shown;
};

class TimelineLayerHeaderTest : public TimelineFixture {
 protected:
  TimelineLayerHeaderTest() { timeline->procPaint(); }  // the view's layers get their slots
  // The registered answer is a local of the test body and is gone by now, so the pointer must not
  // stay set for the next test.
  ~TimelineLayerHeaderTest() override { Edit::setEditUi(nullptr); }

  Component::EditLayerHeaderControl& headers() { return timeline->layerHeaders; }
  // Looks the layer up by its present index on each call, so after a move or an insert it returns
  // whichever layer stands there now.
  Edit::Layer& layer(int index) { return *scene().getLayerObjects(index).layer; }
  // Window y of the middle of a row: layer 1 gives 32 + 28 + 14 = 74.
  static int headerY(int layer) { return kG + layer * kH + kH / 2; }
  // The layers' names in table order, "-" for an unnamed one.
  std::string names(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (layer(i).name.empty() ? "-" : layer(i).name) + ",";
    return text;
  }
  // Writes the names straight into the layers and makes no undo step, so an undo in a test takes
  // back only the edit under test.
  void nameLayers(int count) {
    for (int i = 0; i < count; ++i) layer(i).name = "L" + std::to_string(i);
  }
};

TEST_F(TimelineLayerHeaderTest, AClickHidesAndShowsTheLayerAndCtrlClickSelectsItsObjects) {
  move(kW / 2, headerY(1));
  click(kW / 2, headerY(1));
  EXPECT_TRUE(layer(1).hidden);
  click(kW / 2, headerY(1));
  EXPECT_FALSE(layer(1).hidden);
  services.undo().undo();
  EXPECT_TRUE(layer(1).hidden) << "each click is one undo step";
  // Takes back the first click too, so layer 1 is shown again before the Ctrl+click is tried.
  services.undo().undo();

  place(1, 0, 9);
  place(1, 20, 29);
  place(2, 0, 9);
  // Counting starts after the objects are placed, so only the click's own notification is in the
  // total. Three objects exist and two lie on layer 1, so a size of 2 shows that layer 2 was left
  // out.
  int selections = 0;
  services.events().selectionChanged().add([&] { ++selections; });
  holdKeys(Qt::ControlModifier);
  click(kW / 2, headerY(1));
  EXPECT_FALSE(layer(1).hidden) << "Ctrl+click does not hide";
  EXPECT_EQ(scene().selection.objects.size(), 2u);
  EXPECT_EQ(selections, 1);
}

TEST_F(TimelineLayerHeaderTest, DraggingAHeaderMovesTheLayerInOneUndoStep) {
  nameLayers(5);
  place(0, 0, 9);
  now += 10'000;
  move(kW / 2, headerY(0));
  press(kW / 2, headerY(0));
  // The drag stops on row 1 on its way to row 3. The single undo below must return past this
  // halfway place to the first order.
  move(kW / 2, headerY(1));
  move(kW / 2, headerY(3));
  release(kW / 2, headerY(3));
  EXPECT_EQ(names(5), "L1,L2,L3,L0,L4,");
  EXPECT_EQ(scene().getLayerObjects(3).objects.size(), 1u) << "its objects move with it";
  EXPECT_FALSE(layer(3).hidden) << "a drag that moved does not toggle";
  services.undo().undo();
  EXPECT_EQ(names(5), "L0,L1,L2,L3,L4,");
  // The object keeps its own layer number beside its place in the table; the undo has to restore
  // both.
  EXPECT_EQ(scene().getLayerObjects(0).objects.front()->layer, 0);
}

TEST_F(TimelineLayerHeaderTest, LockShowAndTheOtherLayers) {
  headers().toggleLayerLock(2);
  EXPECT_TRUE(layer(2).locked);
  headers().toggleLayerHide(2);
  EXPECT_TRUE(layer(2).hidden);
  services.undo().undo();
  EXPECT_FALSE(layer(2).hidden);

  headers().toggleOtherLayers(1);
  for (int i = 0; i < scene().layerCount(); ++i)
    EXPECT_EQ(layer(i).hidden, i != 1) << "every layer shown: all but the clicked one hide";
  // Layer 1 was the last one shown, so now all are hidden. The next call must therefore show the
  // clicked layer 4 as well as the others.
  headers().toggleLayerHide(1);
  headers().toggleOtherLayers(4);
  for (int i = 0; i < scene().layerCount(); ++i)
    EXPECT_FALSE(layer(i).hidden) << "any layer hidden: all are shown";
}

TEST_F(TimelineLayerHeaderTest, RenamingAsksForTheNameAndAnEmptyOneGivesTheDefaultBack) {
  RenameAnswer answer;
  Edit::setEditUi(&answer);
  answer.answer = "BGM";
  headers().renameLayer(3);
  EXPECT_EQ(answer.asked, "レイヤー名を変更");
  EXPECT_EQ(Component::layerDisplayName(scene(), 3), "BGM");
  answer.answer.reset();
  headers().renameLayer(3);
  EXPECT_EQ(answer.shown, "BGM") << "the dialog starts at the layer's own name";
  EXPECT_EQ(layer(3).name, "BGM") << "Cancel changes nothing";
  answer.answer = "";
  headers().renameLayer(3);
  // The default name counts from 1, so index 3 reads "Layer4".
  EXPECT_EQ(Component::layerDisplayName(scene(), 3), "Layer4");
}

TEST_F(TimelineLayerHeaderTest, InsertingAndDeletingLayersMoveTheLayersBelow) {
  nameLayers(5);
  place(3, 0, 9);
  place(4, 0, 9);
  headers().insertLayer(3);
  EXPECT_EQ(names(6), "L0,L1,L2,-,L3,L4,");
  EXPECT_EQ(scene().getLayerObjects(4).objects.front()->layer, 4) << "objects move down too";
  services.undo().undo();
  EXPECT_EQ(names(5), "L0,L1,L2,L3,L4,");

  // Holds the object itself, so that its layer number can still be read once it has left the
  // scene: -1 while deleted, 3 again after the undo.
  const auto removed = scene().getLayerObjects(3).objects.front();
  headers().deleteLayer(3);
  EXPECT_EQ(names(4), "L0,L1,L2,L4,");
  EXPECT_EQ(removed->layer, -1);
  EXPECT_EQ(scene().getLayerObjects(3).objects.front()->layer, 3) << "later layers move up";
  services.undo().undo();
  EXPECT_EQ(names(5), "L0,L1,L2,L3,L4,");
  EXPECT_EQ(removed->layer, 3) << "one undo brings the layer and its objects back";
}

TEST_F(TimelineLayerHeaderTest, TheMenuActsOnTheHoveredLayer) {
  move(kW / 2, headerY(2));
  std::vector<std::string> shown;
  chooseInNextPopup("", "レイヤーをロック", &shown);
  // The point 0, 0 lies on the first row, yet layer 2 gets locked: a hovered layer goes before the
  // click position.
  headers().procContextMenu(0, 0);
  EXPECT_TRUE(layer(2).locked);
  // The length is capped so that a shorter menu fails the comparison instead of running past the
  // end of the list.
  const std::vector<std::string> head(shown.begin(), shown.begin() + std::min<size_t>(9, shown.size()));
  EXPECT_EQ(head, (std::vector<std::string>{"レイヤーをロック", "レイヤーの表示", "レイヤー名を変更",
                                            "他のレイヤーを表示/非表示", "-", "レイヤーを挿入",
                                            "レイヤーを削除", "-", "グリッド(BPM)の表示"}));
}

// The pointer was not seen over the column (it came back from a menu to the point it left
// at): the menu acts on the layer under the click.
TEST_F(TimelineLayerHeaderTest, WithNoLayerHoveredTheMenuActsOnTheLayerUnderTheClick) {
  move(kW / 2, headerY(2));
  headers().procMouseLeave();
  chooseInNextPopup("", "レイヤーをロック");
  // The control's own y starts below the ruler: 98 / 28 gives row 3. Leaving the column dropped
  // the hover on layer 2, so this position decides.
  headers().procContextMenu(kW / 2, headerY(3) - kG);
  EXPECT_TRUE(layer(3).locked);
  EXPECT_FALSE(layer(2).locked);
}

}  // namespace
