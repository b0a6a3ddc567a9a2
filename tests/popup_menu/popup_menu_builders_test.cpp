// The popup menus filled from the registry: grouping by label, hidden entries, the marks of
// the current value, and what choosing an entry does to the edit model.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_define.h"
#include "effect/effect_item_number.h"
#include "effect/effect_service.h"
#include "popup_menu/popup_menu_builders.h"
#include "tests/main_window/lists_test_support.h"
#include "ui/menu_popup.h"

namespace {

using ListsTest::chooseItem;
using ListsTest::itemNamed;
using ListsTest::texts;
using Strings = std::vector<std::string>;

// Each test sets up registry definitions or scene objects, has a builder fill a menu, then reads
// the menu's texts and marks or chooses an item and looks at the object.
class PopupMenuBuildersTest : public ::testing::Test {
 protected:
  Effect::EffectService& registry() { return *Effect::EffectService::instance(); }
  // Returns the registered definition itself, so a label or hide set through it is there when a
  // builder runs afterwards. The name must be registered: the result is dereferenced unchecked.
  Effect::EffectDefine& define(const char* name) { return *registry().findEffect(name); }

  // The object can hold more effects than were named: {"図形"} comes back as 図形, 標準描画. Indexes into
  // its effects must count the added one.
  std::shared_ptr<Edit::Object> put(int layer, int start, int end,
                                    std::initializer_list<const char*> effects) {
    return services_.put(layer, start, end, effects);
  }
  // Keeps the order of the effects, so comparing the result also checks where an effect was put.
  static Strings effectNames(const Edit::Object& object) {
    Strings names;
    for (const auto& effect : object.effects) names.push_back(effect->name);
    return names;
  }
  // The texts of the checked items of a level.
  static Strings checked(const QWidget* level) {
    Strings result;
    // A submenu counts here only as its one item in this level; the marks inside it need a second
    // call on its menu.
    for (const QAction* action : level->actions())
      if (action->isChecked()) result.push_back(action->text().toStdString());
    return result;
  }

  // Declared before editAccess_, so it is constructed first and destroyed last.
  ListsTest::KindServices services_;
  TestSupport::ScopedEffectEditAccess editAccess_;
};

TEST_F(PopupMenuBuildersTest, ObjectKindsAreGroupedByLabelInOrderAndHiddenOnesLeftOut) {
  // Labels that differ only in case are two groups; an empty label stays in the menu itself.
  define("動画ファイル").label = "メディア";
  define("画像ファイル").label = "メディア";
  define("音声ファイル").label = "Media";
  define("図形").label = "media";
  define("フレームバッファ").hide = 1;
  Window::PopupMenu menu;
  Menu::buildObjectAddMenu(menu, 2, 10, Effect::EffectService::kObjectKinds);

  const Strings top = texts(menu.handle());
  // Two kinds carry this label, so the count shows that they share one group; a search alone would
  // also pass with a group for each.
  EXPECT_EQ(std::count(top.begin(), top.end(), "メディア"), 1);
  EXPECT_NE(std::find(top.begin(), top.end(), "Media"), top.end());
  EXPECT_NE(std::find(top.begin(), top.end(), "media"), top.end());
  // Inputs and controls only: no filter, no output, nothing hidden.
  for (const char* absent : {"ぼかし", "標準描画", "フレームバッファ", "動画ファイル"})
    EXPECT_EQ(std::find(top.begin(), top.end(), absent), top.end()) << absent;
  EXPECT_NE(std::find(top.begin(), top.end(), "グループ制御"), top.end());
  // Compared as a list, so the order within the group matters too.
  EXPECT_EQ(texts(itemNamed(menu.handle(), "メディア")->menu()),
            (Strings{"動画ファイル", "画像ファイル"}));
}

TEST_F(PopupMenuBuildersTest, ChoosingAnObjectKindMakesTheObjectAtTheLayerAndFrame) {
  Window::PopupMenu menu;
  Menu::buildObjectAddMenu(menu, 2, 10, Effect::EffectService::kObjectKinds);
  chooseItem(menu, "図形");

  const auto object = services_.scene().findObject(2, 10, Edit::Scene::AnyMedia);
  // Stops the test here when nothing was made, as the lines below dereference the object.
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->start, 10);
  // Only the first effect is compared, because an object made from an input may get others behind
  // it.
  EXPECT_EQ(effectNames(*object).front(), "図形");
}

TEST_F(PopupMenuBuildersTest, TheOutputListMarksTheObjectsOutputAlsoThroughItsGroup) {
  define("標準描画").label = "描画";
  define("基本出力").label = "描画";
  const auto figure = put(0, 0, 9, {"図形"});
  // The output effect was not named in put; the marks expected below rest on it being there.
  ASSERT_EQ(effectNames(*figure), (Strings{"図形", "標準描画"}));
  Window::PopupMenu menu;
  Menu::buildEffectMenu(menu, figure, Effect::EffectType::Output, 1, nullptr);
  // The mark shows twice: on the group's item in the top level, and on the output itself inside
  // the group.
  EXPECT_EQ(checked(menu.handle()), Strings{"描画"});
  EXPECT_EQ(checked(itemNamed(menu.handle(), "描画")->menu()), Strings{"標準描画"});

  // A control object has no input: nothing is marked.
  const auto group = put(1, 0, 9, {"グループ制御"});
  Window::PopupMenu controlMenu;
  Menu::buildEffectMenu(controlMenu, group, Effect::EffectType::Output, 1, nullptr);
  EXPECT_TRUE(checked(controlMenu.handle()).empty());
}

TEST_F(PopupMenuBuildersTest, AFilterAddedFromTheListGoesBehindThePositionEffect) {
  const auto figure = put(0, 0, 9, {"図形", "色調補正"});
  Window::PopupMenu menu;
  // Index 2 is 色調補正, since 標準描画 was added at index 1. The chosen filter is expected right behind
  // it, at index 3.
  Menu::buildEffectMenu(menu, figure, Effect::EffectService::kFilterKinds, 1,
                        figure->effects[2].get());
  chooseItem(menu, "ぼかし");
  EXPECT_EQ(effectNames(*figure), (Strings{"図形", "標準描画", "色調補正", "ぼかし"}));
}

TEST_F(PopupMenuBuildersTest, TheFilterSwitchOffersTheSameLabelAndReplacesInPlace) {
  define("ぼかし").label = "加工";
  define("色調補正").label = "加工";
  define("音量調整").label = "加工";  // another medium: not offered for a video filter
  const auto figure = put(0, 0, 9, {"図形", "ぼかし"});
  Window::PopupMenu menu;
  Menu::buildFilterEffectMenu(menu, figure, figure->effects[2].get());

  const Strings offered = texts(menu.handle());
  // Compared as sets, so the order of the offered filters is left open.
  EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()),
            (std::set<std::string>{"ぼかし", "色調補正"}));
  EXPECT_EQ(checked(menu.handle()), Strings{"ぼかし"});
  chooseItem(menu, "色調補正");
  // Still three effects: the new filter has taken index 2 from ぼかし instead of being appended.
  EXPECT_EQ(effectNames(*figure), (Strings{"図形", "標準描画", "色調補正"}));
}

TEST_F(PopupMenuBuildersTest, TheControlSwitchOffersTheControlsOfScenesAndOfBothMedia) {
  const auto change = put(0, 0, 9, {"シーンチェンジ"});
  Window::PopupMenu menu;
  Menu::buildControlSwitchMenu(menu, change, change->effects[0].get());
  const Strings offered = texts(menu.handle());
  EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()),
            (std::set<std::string>{"シーンチェンジ", "シーンチェンジ2", "グループ制御"}))
      << "the camera control targets the camera: not offered";
  chooseItem(menu, "シーンチェンジ2");
  EXPECT_EQ(effectNames(*change).front(), "シーンチェンジ2");
}

TEST_F(PopupMenuBuildersTest, TheMovementMenuMarksTheTracksMovementAndSetsTheChosenOne) {
  const auto figure = put(0, 0, 9, {"図形"});
  // The cast to a reference throws if the item at this index is of another type, and the name
  // check below catches a different number item.
  auto& track = dynamic_cast<Effect::EffectItemNumber&>(*figure->effects[0]->items[2]);
  ASSERT_EQ(track.name, "X");
  Window::PopupMenu menu;
  Menu::buildMovementMenu(menu, figure, track);
  EXPECT_EQ(checked(menu.handle()), Strings{"直線移動"});

  chooseItem(menu, "移動無し");
  // Read through the reference taken before the menu was built, so the choice has to change this
  // very track.
  EXPECT_EQ(std::string(track.movement()->name), "移動無し");
}

}  // namespace
