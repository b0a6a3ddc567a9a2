// The preview window's context menu without a render service: the items for an empty and a
// non-empty selection and their enable states, the midpoint items at the cursor frame, and
// the selection a right click on a handle makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/edit_command_group.h"
#include "edit/edit_command_object.h"
#include "edit/edit_settings.h"
#include "edit/object.h"
#include "effect/anchor_list.h"
#include "gpu/image/image_buffer.h"
#include "tests/main_window/preview_window_support.h"
#include "tests/ui/popup_answer_support.h"
#include "ui/menu_popup.h"

namespace {

using Strings = std::vector<std::string>;

// Each test sets up the scene, builds the context menu and checks the items by their shown text. A
// chosen item is judged by what it leaves in the edit model: the objects of a layer, their
// midpoints or the selection. The handle tests first lay a picture and handles out, so that a
// window point can be turned into a hit. Selection, focus and cursor belong to the shared scene,
// so a menu has to be built after the state it should reflect.
class PreviewMenuTest : public PreviewTest::PreviewWindowFixture {
 protected:
  // The enable state of each named item of the menu's top level.
  static std::vector<bool> enabled(const Window::RootMenu& menu, const Strings& items) {
    std::vector<bool> states;
    for (const std::string& item : items) {
      const QAction* action = ListsTest::itemNamed(menu.handle(), item);
      EXPECT_NE(action, nullptr) << item;
      // A missing item counts as disabled, so the result keeps one state per name and the caller's
      // comparison stays aligned after the non-fatal failure.
      states.push_back(action && action->isEnabled());
    }
    return states;
  }
  // Shows a 200 x 100 picture at 100 % and puts the handles on it.
  void showHandles(Anchor::PreviewAnchorList handles) {
    // The layout runs last, once picture, zoom and handles are in place, because pictureCentre()
    // reads the rectangle that the anchors hold.
    Media::ImageBuffer picture(28, 200, 100);
    preview_->preview.setPicture(picture);
    preview_->displayZoom = 100;
    auto& video = preview_->preview.video;
    video.anchors.setAnchors(std::move(handles));
    video.layoutAnchors();
  }
  // The window point of the picture's centre, where a handle at view (0, 0) lies.
  std::pair<int, int> pictureCentre() const {
    const auto& video = preview_->preview.video;
    const Anchor::PictureRect& picture = video.anchors.pictureRect();
    // The picture's rectangle is relative to the video area, so that area's corner is added and
    // the window's own corner taken off. A picture from 10 to 210 in an area 5 right of the
    // window's edge gives 5 + 110 = 115.
    return {video.fullRect.x - preview_->rect.x +
                static_cast<int>((picture.left + picture.right) / 2),
            video.fullRect.y - preview_->rect.y +
                static_cast<int>((picture.top + picture.bottom) / 2)};
  }
};

TEST_F(PreviewMenuTest, AnEmptySelectionOffersPasteWhileTheClipboardHoldsObjects) {
  auto object = put(0, 0, 29);
  {
    Window::PopupMenu menu;
    preview_->buildContextMenu(menu);
    const Strings shown = ListsTest::texts(menu.handle());
    ASSERT_GE(shown.size(), 2u);
    // Only the first two items are compared, so that later additions further down the menu don't
    // break this test.
    EXPECT_EQ(Strings(shown.begin(), shown.begin() + 2),
              (Strings{"貼り付け", "グリッド(カメラ制御)の表示"}));
    EXPECT_EQ(ListsTest::itemNamed(menu.handle(), "切り取り"), nullptr);
    EXPECT_EQ(enabled(menu, {"貼り付け"}), std::vector<bool>{false}) << "nothing to paste";
  }
  // A copy of the focus object fills the clipboard.
  scene().focusObject = object;
  Edit::EditCommand::copyObject();
  // With the focus gone again, the second menu is still that of an empty selection, and only the
  // clipboard differs from the first.
  scene().focusObject = nullptr;
  // The object ends at frame 29, so layer 0 is free at 100 and the pasted copy comes last in the
  // layer's list.
  scene().cursorFrame = 100;
  Window::PopupMenu menu;
  preview_->buildContextMenu(menu);
  ListsTest::chooseItem(menu, "貼り付け");
  ASSERT_EQ(scene().getLayerObjects(0).objects.size(), 2u) << "pasted at the cursor";
  EXPECT_EQ(scene().getLayerObjects(0).objects.back()->start, 100);
}

TEST_F(PreviewMenuTest, ASelectionOffersEditingMidpointsAndGroupsAsTheyApply) {
  auto object = put(0, 0, 99);
  edit().selectObject(object, true);
  // Frame 50 lies inside the object's 0 to 99 and on no midpoint, so one can be added there but
  // none deleted.
  scene().cursorFrame = 50;
  Window::PopupMenu menu;
  preview_->buildContextMenu(menu);
  const Strings shown = ListsTest::texts(menu.handle());
  ASSERT_GE(shown.size(), 14u);
  // The order is part of the check, and "-" stands for a separator.
  EXPECT_EQ(Strings(shown.begin(), shown.begin() + 14),
            (Strings{"切り取り", "コピー", "貼り付け", "削除", "-", "中間点を追加",
                     "中間点を削除", "-", "グループ化", "グループ解除", "-",
                     "グリッド(カメラ制御)の表示", "編集視点(カメラ制御)表示",
                     "クリッピングオブジェクトの視覚化"}));
  EXPECT_EQ(enabled(menu, {"切り取り", "貼り付け", "中間点を追加", "中間点を削除", "グループ化",
                           "グループ解除"}),
            (std::vector<bool>{true, false, true, false, false, false}))
      << "one ungrouped object, no midpoint at the cursor, an empty clipboard";
  // Without a render service nothing renders the picture or keeps the grid's settings.
  EXPECT_EQ(enabled(menu, {"クリップボードにイメージをコピー",
                           "クリップボードにイメージをコピー(背景透過)"}),
            (std::vector<bool>{false, false}));
  // enabled() looks at the top level alone, so the grid item is looked up through the submenu of
  // its parent.
  const QAction* options = ListsTest::itemNamed(menu.handle(), "オプション");
  ASSERT_NE(options, nullptr);
  const QAction* grid = ListsTest::itemNamed(options->menu(), "グリッド(カメラ制御)の設定");
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(grid->isEnabled());
  EXPECT_EQ(shown.back(), "ウィンドウを閉じる") << "the window menu ends it";
}

// The options the handles follow flip their edit settings, as the render workers read them.
TEST_F(PreviewMenuTest, TheHandleOptionsFlipTheSettingsTheRenderWorkersRead) {
  // Pointers to members let one loop read the same field from both places where the setting is
  // kept.
  const struct {
    const char* item;
    int32_t Edit::EditSettings::*field;
  } cases[] = {
      {"オブジェクトのスナップ(プレビュー)", &Edit::EditSettings::anchorObjectMoveSnap},
      {"オブジェクトの移動軌跡に点を表示", &Edit::EditSettings::displayObjectMovePoint},
      {"区間のアンカー表示をオブジェクトの中心位置にする",
       &Edit::EditSettings::displayObjectCenterAnchor},
  };
  for (const auto& c : cases) {
    const int32_t before = edit().sharedSetting(c.field);
    // The item is chosen twice: a setting that starts at 1 must go to 0 and then back to 1. The
    // second choice also leaves the setting as it was found.
    for (const int32_t expected : {before != 0 ? 0 : 1, before}) {
      Window::PopupMenu menu;
      preview_->buildContextMenu(menu);
      ListsTest::chooseItem(menu, c.item, "オプション");
      // Both the shared value and the plain field must follow, since an update of just one would
      // leave its readers with the old state.
      EXPECT_EQ(edit().sharedSetting(c.field), expected) << c.item;
      EXPECT_EQ(edit().settings.*c.field, expected) << c.item;
    }
  }
}

TEST_F(PreviewMenuTest, TheMidpointItemsActOnTheSelectionAtTheCursorFrame) {
  auto object = put(0, 0, 99);
  auto other = put(1, 60, 99);
  edit().selectObject(object, true);
  edit().selectObject(other, true);
  // Frame 50 is inside the first object (0 to 99) but before the second (60 to 99), so of the two
  // selected objects only the first can take a midpoint.
  scene().cursorFrame = 50;
  {
    Window::PopupMenu menu;
    preview_->buildContextMenu(menu);
    EXPECT_EQ(enabled(menu, {"グループ化"}), std::vector<bool>{true}) << "two selected";
    ListsTest::chooseItem(menu, "中間点を追加");
  }
  EXPECT_EQ(object->boundaries, std::vector<int32_t>{50});
  EXPECT_TRUE(other->boundaries.empty()) << "the cursor lies before the other object";
  // A new menu is needed after the add, because the enable states are those of the scene when the
  // menu was built.
  Window::PopupMenu menu;
  preview_->buildContextMenu(menu);
  EXPECT_EQ(enabled(menu, {"中間点を追加", "中間点を削除"}), (std::vector<bool>{false, true}))
      << "the cursor is on the new midpoint";
  ListsTest::chooseItem(menu, "中間点を削除");
  EXPECT_TRUE(object->boundaries.empty());
}

TEST_F(PreviewMenuTest, ARightClickSelectsTheObjectOfTheHandleUnderThePointer) {
  auto object = put(0, 0, 99);
  auto partner = put(1, 0, 99);
  edit().selectObject(object, true);
  edit().selectObject(partner, true);
  // Grouping works on the selection, so both objects are selected first. Clearing the selection
  // afterwards keeps the group, which the "with its group" case relies on.
  Edit::EditCommand::setGroup();
  edit().clearSelection(true);
  const auto effect = object->effects.front();
  const auto other = partner->effects.front();
  const XMath::Vector centre{0, 0, 0, 1};
  struct Case {
    const char* what;
    int id;
    bool wholeHandle;  // the frame also has the object's whole-object handle (elsewhere)
    bool control;
    bool group;
    std::size_t selected;
  };
  // The tested handle always sits at the centre. A point handle (id 1) selects its object only if
  // the same effect also has a whole-object handle in the frame: 1 object with it, 0 without. The
  // icon selects nothing even then, and the group setting raises the count from 1 to 2.
  const Case cases[] = {
      {"whole-object handle", Anchor::kCurrentPositionId, false, false, false, 1},
      {"with its group", Anchor::kCurrentPositionId, false, false, true, 2},
      {"point handle of an effect with a whole handle", 1, true, false, false, 1},
      {"point handle alone", 1, false, false, false, 0},
      {"icon", Anchor::kClippingIconId, true, false, false, 0},
      {"Ctrl held", Anchor::kCurrentPositionId, false, true, false, 0},
  };
  for (const Case& c : cases) {
    edit().clearSelection(true);
    edit().settings.clickAnchorObjectSelectGroup = c.group ? 1 : 0;
    // The reader outlives this pass of the loop, so it captures the case by value. The fixture's
    // destructor takes it out again.
    mice().setModifierReader([c] { return c.control ? Qt::ControlModifier : Qt::NoModifier; });
    Anchor::PreviewAnchorList handles;
    handles.addLargeCircle(object, effect, c.id, centre, XMath::identity(), 0);
    if (c.wholeHandle)
      handles.addLargeCircle(object, effect, Anchor::kCurrentPositionId, {0.9f, 0.9f, 0, 1},
                             XMath::identity(), 0);
    // Another effect's whole-object handle never stands for this one's points.
    handles.addLargeCircle(partner, other, Anchor::kCurrentPositionId, {-0.9f, -0.9f, 0, 1},
                           XMath::identity(), 0);
    showHandles(std::move(handles));
    const auto [x, y] = pictureCentre();
    preview_->selectAtMenuPoint(x, y);
    EXPECT_EQ(scene().selection.objects.size(), c.selected) << c.what;
    // The count alone could be met by the partner, whose handle is in every frame, so the clicked
    // object itself is checked too.
    if (c.selected > 0) {
      EXPECT_TRUE(object->selected) << c.what;
    }
  }
}

TEST_F(PreviewMenuTest, TheMenuAfterAHitOffersTheSelectionsItemsAndTheSelectionGoesAfterwards) {
  auto object = put(0, 0, 99);
  Anchor::PreviewAnchorList handles;
  handles.addLargeCircle(object, object->effects.front(), Anchor::kCurrentPositionId,
                         {0, 0, 0, 1}, XMath::identity(), 0);
  showHandles(std::move(handles));
  scene().cursorFrame = 40;
  const auto [x, y] = pictureCentre();
  Strings shown;
  // The answer has to be set up before procContextMenu(), which opens the popup and returns only
  // after the choice has been carried out.
  PopupTest::chooseInNextPopup("", "中間点を追加", &shown);
  preview_->procContextMenu(x, y);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "切り取り") << "the hit selected the object";
  // The midpoint shows that the selection still existed when the item ran, although it is gone
  // once the call returns.
  EXPECT_EQ(object->boundaries, std::vector<int32_t>{40});
  EXPECT_TRUE(scene().selection.empty()) << "kept only while Ctrl is held";

  // Off every handle nothing is selected: the empty selection's menu.
  shown.clear();
  PopupTest::chooseInNextPopup("", "", &shown);
  // The only handle is at the picture's centre, far from this corner of the window.
  preview_->procContextMenu(2, 2);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "貼り付け");
}

}  // namespace
