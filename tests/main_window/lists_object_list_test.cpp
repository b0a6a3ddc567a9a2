// The object list: the objects under the cursor frame in layer order, filtered by the
// window's options; rows that focus and select their object, switch it on and off and lock
// it; and the object menu.
#include "main_window/lists/object_list_component.h"

#include <QApplication>
#include <QTimer>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/object.h"
#include "edit/scene.h"
#include "main_window/lists/object_button_control.h"
#include "tests/main_window/lists_test_support.h"
#include "ui/menu_popup.h"
#include "ui/tool_tips.h"

namespace {

using Component::ObjectButtonControl;
using Component::ObjectListComponent;
using ControlTest::Colour::kBody;
using ListsTest::kBodySelect;
using Strings = std::vector<std::string>;
namespace Icon = Component::ObjectIcon;

// The tests drive a real list window through cursor moves, synthetic mouse events and built menus,
// then check the rows, the edit data and single pixels. An object reaches the list in two steps:
// put() makes it on the scene, and setCursorFrame() updates the rows. Clicks are aimed with these
// constants: row 0 starts at y = 24 and row 1 at 24 + 21 = 45, so they must match the window's own
// layout.
constexpr int kFirstRow = 24;
constexpr int kRowHeight = 21;
// The tick box of a row: 3 pixels in from the right edge, 13 wide; the lock left of it.
constexpr int kEnableX = 390;
// The lock covers x = 368 to 380 and the tick box 384 to 396, so 374 and 390 each fall inside one
// button and clear of the other.
constexpr int kLockX = 374;

int rowTop(int index) { return kFirstRow + index * kRowHeight; }

// The window is held in an optional so that a test can destroy it and build a second one while the
// services of the base fixture live on.
class ObjectListTest : public ListsTest::ListFixture {
 protected:
  ObjectListTest() {
    window.emplace();
    place(*window);
  }
  // Tests that hold Ctrl do not let it go themselves. Taking the reader away here covers them,
  // also when an ASSERT ends the test early.
  ~ObjectListTest() override { mice().setModifierReader(nullptr); }

  // An object on the layer with the named effects, in one edit scope that tells the
  // listeners of the change.
  std::shared_ptr<Edit::Object> put(int layer, int start, int end,
                                    std::initializer_list<const char*> effects) {
    return services_.put(layer, start, end, effects);
  }
  // The cast is unchecked and relies on the list holding only object rows. at() throws on a bad
  // index, so a missing row fails the test instead of reading past the end.
  ObjectButtonControl& row(std::size_t index) {
    return static_cast<ObjectButtonControl&>(*window->list.items.at(index));
  }
  // The first effect's name of every listed row, top to bottom.
  Strings rowNames() {
    Strings names;
    // Reads effects.front(), so every listed object must have at least one effect.
    for (std::size_t i = 0; i < window->list.items.size(); ++i)
      names.emplace_back(row(i).object()->effects.front()->name);
    return names;
  }
  void holdControl(bool held) {
    // The lambda stands in for the keyboard: whoever asks for the modifiers gets Ctrl until
    // nullptr removes it.
    if (held)
      mice().setModifierReader([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
    else
      mice().setModifierReader(nullptr);
  }
  // Runs an item of the window's options sub-menu.
  void chooseOption(const std::string& item) {
    // The menu is built anew for each choice, so it reflects the options as they are now. Choosing
    // an item flips its option: the first choice switches it off, the next one on again.
    Window::PopupMenu menu;
    window->createPopupMenu(menu);
    choose(menu, item, ObjectListComponent::kOptionMenu);
  }

  std::optional<ObjectListComponent> window;
};

TEST_F(ObjectListTest, TheObjectsUnderTheCursorAreListedInLayerOrder) {
  // The upper object is made first, so a list in order of creation would fail the case for frame
  // 9.
  const auto upper = put(3, 0, 9, {"画像ファイル"});
  const auto lower = put(1, 5, 20, {"図形"});
  put(1, 30, 40, {"動画ファイル"});
  struct Case {
    int frame;
    std::vector<std::shared_ptr<Edit::Object>> listed;
  };
  // Both ends of a span count: the object from 0 to 9 is listed at 9 and gone at 10. Frame 25 lies
  // in the gap between the spans 5 to 20 and 30 to 40 of one layer.
  const Case cases[] = {
      {0, {upper}},
      {9, {lower, upper}},  // the first layer first; the upper object ends on this frame
      {10, {lower}},
      {25, {}},
  };
  for (const Case& c : cases) {
    services_.edit().setCursorFrame(c.frame);  // the cursor event updates the list
    EXPECT_EQ(window->listedObjects(), c.listed) << "frame " << c.frame;
    // Stops the test here on a wrong count, before the loop asks for rows that may not exist.
    ASSERT_EQ(window->list.items.size(), c.listed.size()) << "frame " << c.frame;
    for (std::size_t i = 0; i < c.listed.size(); ++i) EXPECT_EQ(row(i).object(), c.listed[i]);
  }
}

TEST_F(ObjectListTest, TheOptionsChooseTheKindsAndMediaListed) {
  // One object per layer, every one under frame 0.
  const char* const chain[] = {"画像ファイル", "音声ファイル", "動画ファイル", "色調補正",
                               "音量調整",     "グループ制御", "カメラ制御"};
  for (int layer = 0; layer < 7; ++layer) put(layer, 0, 10, {chain[layer]});
  services_.edit().setCursorFrame(0);
  // All seven rows are there before any choice, which shows that the options start switched on.
  // The steps below depend on that.
  ASSERT_EQ(rowNames(), Strings(std::begin(chain), std::end(chain)));

  struct Step {
    const char* option;
    Strings listed;
  };
  // Each step builds on the one before. The sound option is chosen three times, off, on and off,
  // and the other four once, so all five end switched off. The last step changes no row, as the
  // media option has already emptied the list, but the checks after the loop need it.
  const Step steps[] = {
      {"音声系のオブジェクトを表示する",  // camera lights count as "other" media too
       {"画像ファイル", "動画ファイル", "色調補正", "グループ制御"}},
      {"音声系のオブジェクトを表示する", Strings(std::begin(chain), std::end(chain))},
      {"制御オブジェクトを表示する",
       {"画像ファイル", "音声ファイル", "動画ファイル", "色調補正", "音量調整"}},
      {"フィルタオブジェクトを表示する", {"画像ファイル", "音声ファイル", "動画ファイル"}},
      {"映像(画像)系のオブジェクトを表示する", {"音声ファイル"}},
      {"メディアオブジェクトを表示する", {}},
      {"音声系のオブジェクトを表示する", {}},
  };
  for (const Step& s : steps) {
    chooseOption(s.option);
    EXPECT_EQ(rowNames(), s.listed) << "after " << s.option;
  }

  // Every option is off now: the menu shows them unchecked, and a new window (the next start)
  // reads them back from the parameter store.
  Window::PopupMenu menu;
  window->createPopupMenu(menu);
  const QAction* options = ListsTest::itemNamed(menu.handle(), ObjectListComponent::kOptionMenu);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(ListsTest::texts(options->menu()),
            (Strings{"メディアオブジェクトを表示する", "フィルタオブジェクトを表示する",
                     "制御オブジェクトを表示する", "-", "映像(画像)系のオブジェクトを表示する",
                     "音声系のオブジェクトを表示する"}));
  // The separator is among these actions too. It passes because an action that cannot be checked
  // reports false.
  for (const QAction* item : options->menu()->actions())
    EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
  EXPECT_EQ(ListsTest::texts(menu.handle()).back(), "ウィンドウを閉じる");

  // The first window of this test started with every kind listed, so the zeros read below come
  // from what was stored and not from the defaults.
  window.reset();
  window.emplace();
  const ObjectListComponent::Options& loaded = window->options;
  EXPECT_EQ(std::vector<int>({loaded.video, loaded.audio, loaded.control, loaded.filter,
                              loaded.media}),
            std::vector<int>(5, 0));
  place(*window);
  services_.edit().setCursorFrame(0);
  EXPECT_TRUE(window->list.items.empty());
}

TEST_F(ObjectListTest, TheIconFollowsTheKindOfTheFirstEffect) {
  struct Case {
    const char* effect;
    bool clipping;
    int icon;
  };
  // The clipping flag goes before the kind of the effect: the image file with the flag set gets
  // the clipping icon. Filters differ by medium, the picture filter getting the sparkle and the
  // sound filter the gear.
  const Case cases[] = {
      {"動画ファイル", false, Icon::kMovie},      {"画像ファイル", true, Icon::kClipping},
      {"音声ファイル", false, Icon::kSpeaker},    {"図形", false, Icon::kPicture},
      {"色調補正", false, Icon::kSparkle},        {"音量調整", false, Icon::kGear},
      {"グループ制御", false, Icon::kLink},       {"カメラ制御", false, Icon::kCamera},
      {"シーンチェンジ", false, Icon::kGear},
  };
  for (const Case& c : cases) {
    Edit::Object object(0, 0, 9);
    object.setEffectByName(c.effect, nullptr);
    object.clipping = c.clipping ? 1 : 0;
    EXPECT_EQ(Component::objectKindIcon(object), c.icon) << c.effect;
  }
  // An object without effects must be handled as well, since there is no first effect to ask for
  // its kind. It falls back to the gear.
  EXPECT_EQ(Component::objectKindIcon(Edit::Object(0, 0, 9)), Icon::kGear) << "no effect";
}

TEST_F(ObjectListTest, ARowShowsItsObjectsStateAndKeepsItWhenReused) {
  const auto audio = put(0, 0, 9, {"音声ファイル"});
  services_.edit().setCursorFrame(0);
  ASSERT_EQ(window->list.items.size(), 1u);
  // The address is kept to prove that the same control is bound to another object later. Because
  // the row is reused, binding has to set each part of its state again, including the lock that an
  // audio object hides.
  ObjectButtonControl* reused = &row(0);
  EXPECT_FALSE(reused->lockButton.visible) << "an audio object has no lock";
  EXPECT_EQ(reused->enableButton.toolTipText, "オブジェクトの表示・非表示");
  EXPECT_TRUE(reused->enableButton.checked);
  EXPECT_EQ(reused->iconId(), Icon::kSpeaker);

  // The same number of objects at frame 20: the row is bound to the filter object.
  const auto filter = put(0, 15, 30, {"色調補正"});
  // The flags are written straight into the effect, without an edit scope. The object starts at
  // frame 15 and is not listed yet, so the row first reads them when the cursor moves to 20.
  filter->effects.front()->lock = true;
  filter->effects.front()->disable = true;
  services_.edit().setCursorFrame(20);
  // This has to be an ASSERT: if the row had been replaced, the checks below would go through a
  // stale pointer.
  ASSERT_EQ(&row(0), reused);
  EXPECT_EQ(reused->object(), filter);
  EXPECT_EQ(reused->iconId(), Icon::kSparkle);
  EXPECT_TRUE(reused->lockButton.visible);
  EXPECT_TRUE(reused->lockButton.checked);
  // The tick is the inverse of the effect's disable flag, whereas the lock button shows the lock
  // flag as it is.
  EXPECT_FALSE(reused->enableButton.checked);
  EXPECT_EQ(reused->enableButton.toolTipText, "フィルタ効果の有効・無効");
}

TEST_F(ObjectListTest, TheCheckButtonsSwitchAndLockTheObject) {
  const auto object = put(1, 0, 9, {"画像ファイル"});
  services_.edit().setCursorFrame(0);
  ASSERT_EQ(window->list.items.size(), 1u);
  // In a window 400 wide the tick box starts at 400 - 3 - 13 = 384 and the lock at 384 - 3 - 13 =
  // 368. Both start at y = 24 + 3 = 27.
  const Window::Rect& enable = row(0).enableButton.fullRect;
  const Window::Rect& lock = row(0).lockButton.fullRect;
  EXPECT_EQ(enable, (Window::Rect{384, rowTop(0) + 3, 13, 13}));
  EXPECT_EQ(lock, (Window::Rect{368, rowTop(0) + 3, 13, 13}));

  click(kEnableX, rowTop(0) + 8);
  EXPECT_TRUE(object->effects.front()->disable);
  EXPECT_FALSE(row(0).enableButton.checked) << "the edit event updated the row";
  click(kLockX, rowTop(0) + 8);
  EXPECT_TRUE(object->effects.front()->lock);
  EXPECT_TRUE(row(0).lockButton.checked);
  EXPECT_EQ(services_.scene().focusObject, nullptr) << "the buttons do not click the row";

  // The effect is locked by now, and the tick box still works: the lock does not keep the object
  // from being switched on again.
  click(kEnableX, rowTop(0) + 8);
  EXPECT_FALSE(object->effects.front()->disable);
}

TEST_F(ObjectListTest, APressFocusesAndSelectsTheObjectUntilTheRelease) {
  const auto first = put(0, 0, 9, {"画像ファイル"});
  const auto locked = put(1, 0, 9, {"図形"});
  // The lock that blocks selecting belongs to the layer. It is a different flag from the effect's
  // lock, which the row's button sets.
  services_.scene().editLayerObjects(1)->layer->locked = true;
  services_.edit().setCursorFrame(0);
  ASSERT_EQ(window->list.items.size(), 2u);

  // Moves the fixture's clock on, so that the press stands well apart in time from any earlier
  // event.
  now += 10'000;
  press(100, rowTop(0) + 5);
  // The selected flag and the key watch are checked before the release, because the release clears
  // a selection made without Ctrl.
  EXPECT_EQ(services_.scene().focusObject, first);
  EXPECT_TRUE(first->selected);
  EXPECT_EQ(mice().keyWatchTarget(), &row(0)) << "the row watches the Ctrl key";
  window->procPaint();
  EXPECT_EQ(pixel(200, rowTop(0) + 10), kBodySelect);
  release(100, rowTop(0) + 5);
  EXPECT_TRUE(services_.scene().selection.empty()) << "without Ctrl the selection is transient";
  window->procPaint();
  EXPECT_EQ(pixel(200, rowTop(0) + 10), kBodySelect) << "the focus object, nothing selected";
  EXPECT_EQ(pixel(200, rowTop(1) + 10), kBody);

  click(100, rowTop(1) + 5);
  EXPECT_EQ(services_.scene().focusObject, locked) << "a locked layer's object is focused";
  EXPECT_FALSE(locked->selected) << "but never selected";
}

TEST_F(ObjectListTest, CtrlAddsToTheSelectionFromTheFocus) {
  const auto first = put(0, 0, 9, {"画像ファイル"});
  const auto second = put(1, 0, 9, {"図形"});
  services_.edit().setCursorFrame(0);
  services_.edit().setFocusObject(first);
  // Ctrl is held only after the focus is set and stays held through the release. That keeps the
  // selection, where a plain click would lose it again.
  holdControl(true);
  click(100, rowTop(1) + 5);
  EXPECT_EQ(services_.scene().selection.objects,
            (std::vector<std::shared_ptr<Edit::Object>>{first, second}))
      << "the focus object first, then the clicked one; kept while Ctrl is held";
  EXPECT_EQ(services_.scene().focusObject, first) << "Ctrl does not move the focus";
}

TEST_F(ObjectListTest, TheObjectMenuFollowsTheSelection) {
  const auto first = put(0, 0, 9, {"画像ファイル"});
  const auto second = put(1, 0, 9, {"図形"});
  services_.edit().setCursorFrame(0);

  // With nothing selected the menu leaves out cut, copy and delete. Paste remains as the first
  // item, but disabled.
  Window::PopupMenu empty;
  window->buildContextMenu(empty);
  const Strings emptyShown = ListsTest::texts(empty.handle());
  EXPECT_EQ(Strings(emptyShown.begin(), emptyShown.begin() + 3),
            (Strings{"貼り付け", "-", "オプション"}));
  EXPECT_FALSE(ListsTest::itemNamed(empty.handle(), "貼り付け")->isEnabled())
      << "nothing to paste";

  // Two objects selected; a right click on a row with Ctrl held keeps that selection.
  services_.edit().selectObject(first, true);
  services_.edit().selectObject(second, true);
  holdControl(true);
  Strings shown;
  // The context menu blocks in its own event loop until it closes, so the inspection is queued
  // before procContextMenu() is called and runs while the menu is open. It must close the menu, or
  // the call would not return.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return ADD_FAILURE() << "no context menu is open";
    shown = ListsTest::texts(menu);
    menu->close();
  });
  row(0).procContextMenu(5, 5);
  EXPECT_EQ(services_.scene().selection.objects.size(), 2u);
  ASSERT_GE(shown.size(), 9u);
  EXPECT_EQ(Strings(shown.begin(), shown.begin() + 9),
            (Strings{"切り取り", "コピー", "貼り付け", "削除", "-", "グループ化", "グループ解除",
                     "-", "オプション"}));
}

TEST_F(ObjectListTest, ARightClickWithoutCtrlAddsTheRowsObjectForTheMenu) {
  const auto first = put(0, 0, 9, {"画像ファイル"});
  services_.edit().setCursorFrame(0);
  bool selectedInMenu = false;
  Strings shown;
  QTimer::singleShot(0, [&] {
    // The flag is copied while the menu is open, since a selection made without Ctrl need not
    // outlast it.
    selectedInMenu = first->selected;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return ADD_FAILURE() << "no context menu is open";
    shown = ListsTest::texts(menu);
    menu->close();
  });
  row(0).procContextMenu(5, 5);
  EXPECT_TRUE(selectedInMenu);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "切り取り") << "the menu acts on the selection";
  EXPECT_EQ(services_.scene().focusObject, nullptr) << "the focus stays";
}

TEST_F(ObjectListTest, HoveringARowNamesItsLayerAndObject) {
  put(0, 0, 9, {"画像ファイル"});
  put(2, 0, 9, {"図形"});
  // A layer without a name is shown by its number counted from 1, so layer 0 reads Layer1. Layer 1
  // holds no object and takes no row, which makes row(1) the object on layer 2.
  services_.scene().editLayerObjects(2)->layer->name = "背景";
  services_.edit().setCursorFrame(0);
  row(0).procMouseHover();
  EXPECT_EQ(Window::ToolTips::text().toStdString(), "Layer1 : 画像ファイル");
  EXPECT_EQ(Window::ToolTips::timeout(), -1) << "gone at the next move";
  row(1).procMouseHover();
  EXPECT_EQ(Window::ToolTips::text().toStdString(), "背景 : 図形");
  // The tip is reached through static functions and is not owned by the fixture, so it is hidden
  // here to keep it out of the next test.
  Window::ToolTips::hide();
}

}  // namespace
