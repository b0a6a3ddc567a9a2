// The object setting window: the blocks of the focus object's chain, folding, the title
// bar's toggles, reordering and removing filters, the section a frame shows, scrolling,
// and the refresh by the closing edit scopes.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

#include "edit/edit_command_flag.h"
#include "edit/edit_command_section.h"
#include "edit/effect_command.h"
#include "edit/undo_item.h"
#include "effect/effect_item_select.h"
#include "setting_window/rows/effect_item_select_controls.h"
#include "tests/setting_window/window_test_support.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/menu_popup.h"

namespace {

using WindowTest::enabledItem;

using Component::SectionState;
using TestSupport::NumberFilter;
using TestSupport::TestFilter;

// Drives the object setting window through focused objects and checks that its blocks stay in step
// with the effect chain. The objects built by objectWith hold an input, an output and then the
// filters; block 0 covers the first two, so block n shows effects[n + 1]. Tests change the data by
// clicks, direct calls or edit commands, and the closing edit scope or a fired event brings the
// window up to date. Blocks and rows may be remade on the way, so they are fetched again after a
// change unless their survival is the point. The highlighted effect is a static shared by all
// blocks and has to be null again when a test ends.
class SettingWindow : public WindowTest::SettingWindowFixture {};

// Three filters after the input and output make five effects but four blocks.
TEST_F(SettingWindow, BlocksFollowTheChainWithTheInputAndItsOutputInOne) {
  auto object = objectWith<NumberFilter, TestFilter, NumberFilter>();
  focus(object);
  ASSERT_EQ(win().blocks.size(), 4u);
  EXPECT_EQ(block(0).effect, object->effects[0]);
  EXPECT_EQ(block(0).secondEffect, object->effects[1]);
  EXPECT_EQ(block(0).titleBar.titleText.text, "テスト入力 [標準描画]");
  EXPECT_EQ(block(1).effect, object->effects[2]);
  EXPECT_EQ(block(2).effect, object->effects[3]);
  EXPECT_EQ(block(3).effect, object->effects[4]);
  EXPECT_EQ(block(0).titleBar.enableToggle.toolTipText, "オブジェクトの表示・非表示");
  EXPECT_EQ(block(1).titleBar.enableToggle.toolTipText, "フィルタ効果の有効・無効");
  // The number item makes its row in the block, under the title line.
  ASSERT_EQ(block(1).rows.size(), 1u);
  // The row refers to the effect's own item and back to its block, so neither is a copy.
  EXPECT_EQ(block(1).rows[0]->getItem(), object->effects[2]->items[0]);
  EXPECT_EQ(block(1).rows[0]->block, &block(1));
  // The title line takes settingItemHeight + 4 pixels; the rows' layout heights are added to it,
  // and the next block begins where this one ends.
  const int32_t title = Setting::Style::settingItemHeight + 4;
  EXPECT_EQ(block(1).fullRect.height, title + block(1).rows[0]->layoutH);
  EXPECT_EQ(block(1).fullRect.y, block(0).fullRect.y + block(0).fullRect.height);
  // Showing the same object again keeps the blocks; nothing clears them.
  const Component::EffectSetting* first = &block(0);
  // Comparing addresses tells a kept block from one rebuilt with equal contents.
  win().showObject(object);
  EXPECT_EQ(&block(0), first);
  win().showObject(nullptr);
  EXPECT_TRUE(win().blocks.empty());
  EXPECT_EQ(win().contentHeight, 0);
}

TEST_F(SettingWindow, FoldingABlockDropsItsRowsAndShortensTheContent) {
  auto object = objectWith<NumberFilter, NumberFilter>();
  focus(object);
  // Measured with everything open, so the last check can show that unfolding restores exactly this
  // height.
  const int32_t before = win().contentHeight;
  const Window::Rect& fold = block(1).titleBar.foldButton.visibleRect;
  click(fold.x + fold.width / 2, fold.y + fold.height / 2);
  EXPECT_TRUE(object->effects[2]->hide);
  EXPECT_TRUE(block(1).rows.empty());
  EXPECT_EQ(block(1).fullRect.height, Setting::Style::settingItemHeight + 4);
  EXPECT_LT(win().contentHeight, before);
  // Folding all: some are open, so all fold; again, all open.
  block(0).toggleFoldAll();
  // The flag is set on the whole chain, including the output, which has no block of its own.
  for (const auto& effect : object->effects) EXPECT_TRUE(effect->hide);
  block(0).toggleFoldAll();
  for (const auto& effect : object->effects) EXPECT_FALSE(effect->hide);
  EXPECT_EQ(block(1).rows.size(), 1u);
  EXPECT_EQ(win().contentHeight, before);
}

TEST_F(SettingWindow, TheEnableAndLockTogglesAreOneUndoStepEach) {
  // Undo runs in reverse order, so the lock is taken back before the enable flag.
  auto object = objectWith<NumberFilter>();
  focus(object);
  const auto& effect = object->effects[2];
  const size_t steps = undoSteps();
  const Window::Rect& enable = block(1).titleBar.enableToggle.visibleRect;
  // A toggle that is not laid out has zero width, and a click at its centre would land on
  // something else.
  ASSERT_GT(enable.width, 0);
  click(enable.x + enable.width / 2, enable.y + enable.height / 2);
  EXPECT_TRUE(effect->disable);
  EXPECT_EQ(undoSteps(), steps + 1);
  // Looked up after the first click, so it belongs to whatever title bar the window holds by then.
  const Window::Rect& lock = block(1).titleBar.lockToggle.visibleRect;
  click(lock.x + lock.width / 2, lock.y + lock.height / 2);
  EXPECT_TRUE(effect->lock);
  EXPECT_EQ(undoSteps(), steps + 2);
  services.undo().undo();
  EXPECT_FALSE(effect->lock);
  // The window follows the undone flag through the closing scope.
  EXPECT_FALSE(win().blocks.at(1)->titleBar.lockToggle.checked);
  services.undo().undo();
  EXPECT_FALSE(effect->disable);
  // The enable toggle shows the inverse of the stored flag: checked means disable is false.
  EXPECT_TRUE(win().blocks.at(1)->titleBar.enableToggle.checked);
}

TEST_F(SettingWindow, AnAudioOnlyEffectHasNoLockAndAnInputWithVideoHasClippingAndCamera) {
  auto object = objectWith<NumberFilter>();
  // Set before focus, because the title bar is laid out from the effect when the block is made.
  object->effects[2]->mediaType = 2;
  focus(object);
  // A toggle that does not apply is given no width rather than being drawn disabled.
  EXPECT_EQ(block(1).titleBar.lockToggle.fullRect.width, 0);
  EXPECT_GT(block(1).titleBar.enableToggle.fullRect.width, 0);
  EXPECT_GT(block(0).titleBar.clippingToggle.fullRect.width, 0);
  EXPECT_GT(block(0).titleBar.cameraToggle.fullRect.width, 0);
  // The camera toggle sets the object's flag as one command.
  const Window::Rect& camera = block(0).titleBar.cameraToggle.visibleRect;
  const uint8_t was = object->camera;
  click(camera.x + camera.width / 2, camera.y + camera.height / 2);
  EXPECT_NE(object->camera, was);
}

// An input whose name is its shape, as a figure's is.
class ShapeInput : public Effect::EffectBase {
 public:
  ShapeInput() : EffectBase("形入力", Effect::EffectType::Input, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<ShapeInput>(); }
  // The name is worked out from the current value at each call, so a changed choice renames the
  // effect without any separate name to update.
  std::string getDisplayName() const override { return shape.value == 2 ? "星" : "円"; }

  static std::shared_ptr<Effect::EffectItemSelect::SharedList> shapes() {
    auto list = Effect::EffectItemSelect::createSharedList();
    list->addItem(1, "円");
    list->addItem(2, "星");
    return list;
  }
  // The base class is constructed first, so its items list already exists when this member is
  // handed it. The initial value 1 gives the name 円.
  Effect::EffectItemSelect shape{items, "図形の種類", 1, shapes()};
};

// A choice that renames the block's effect shows the new name in its title at once, and
// the undo brings the old one back.
TEST_F(SettingWindow, TheTitleFollowsAValueThatRenamesTheEffect) {
  // Built by hand because the input must be a ShapeInput. The input goes in before the output, as
  // block 0 pairs them and its title shows the output's name in brackets.
  auto object = TestSupport::place(0, 0, 99);
  auto input = std::make_shared<ShapeInput>();
  object->effects.push_back(input);
  object->effects.push_back(std::make_shared<TestSupport::TestOutput>());
  focus(object);
  ASSERT_EQ(win().blocks.size(), 1u);
  EXPECT_EQ(block(0).titleBar.titleText.text, "円 [標準描画]");
  // The row is found by the item's address, so it has to be the item of this very effect.
  auto* row =
      dynamic_cast<Component::EffectItemSelectControl*>(block(0).findItemControl(&input->shape));
  ASSERT_NE(row, nullptr);
  row->selectIndex(2);
  ASSERT_EQ(input->shape.value, 2);
  // Nothing focuses the object again in between; the edit itself has to refresh the title.
  EXPECT_EQ(block(0).titleBar.titleText.text, "星 [標準描画]");
  services.undo().undo();
  ASSERT_EQ(input->shape.value, 1);
  EXPECT_EQ(block(0).titleBar.titleText.text, "円 [標準描画]");
}

// The switch button of a title bar takes the bar's colour as the toggles do, whichever of
// them paints: plain, with the bar under the pointer, and while its block is highlighted;
// under the pointer itself it shows the hover face.
TEST_F(SettingWindow, TheSwitchButtonTakesTheColourOfItsTitleBar) {
  using namespace ControlTest::Colour;
  constexpr uint32_t kBarHover = 0x00a0c0, kBarHighlight = 0x8000c0, kUnpainted = 0x123456;
  // The brushes belong to the shared service, so they are recoloured before the window paints with
  // them.
  Window::StyleBrushList& brushes = service().styleBrushes();
  brushes.GroupingHover.get()->setColor(ControlTest::colourOf(kBarHover));
  brushes.GroupingSelect.get()->setColor(ControlTest::colourOf(kBarHighlight));
  auto object = objectWith<NumberFilter>();
  focus(object);
  Component::EffectSettingHeader& bar = block(1).titleBar;
  Control::BitmapButtonControl& button = bar.switchButton;
  const Window::Rect& place = button.visibleRect;
  // The sample point is one pixel inside the corner, which needs a button with some width around
  // its picture.
  ASSERT_GT(place.width, 4);
  const Window::Rect& title = bar.titleText.visibleRect;
  // A corner of the button, beside its picture.
  const int x = place.x + 1;
  const int y = place.y + 1;
  // Assigning the static repaints nothing by itself; the new state shows only at the next redraw.
  const auto highlight = [&](bool on) {
    Component::EffectSetting::highlightedEffect = on ? block(1).effect.get() : nullptr;
  };

  struct Case {
    const char* state;
    int pointerX, pointerY;
    bool highlighted;
    uint32_t face;
  };
  // The point (2, 790) keeps the pointer off the bar, so the first and third cases differ only in
  // the highlight. The last case expects the hover face of the button, not the colour of the bar.
  const Case cases[] = {
      {"plain", 2, 790, false, kGrouping},
      {"the bar under the pointer", title.x + 2, title.y + title.height / 2, false, kBarHover},
      {"its block highlighted", 2, 790, true, kBarHighlight},
      {"the button under the pointer", place.x + place.width / 2, place.y + place.height / 2,
       false, kBodyHover},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    move(c.pointerX, c.pointerY);
    highlight(c.highlighted);
    // Whatever stood there before, the button paints its own face.
    {
      // The marker colour makes a redraw that leaves the background alone fail, even where the old
      // pixel happened to be right. Inside the scope the coordinates start at the button's corner,
      // so the fill begins at 0, 0.
      Media::SolidColorBrush unpainted(ControlTest::colourOf(kUnpainted));
      Media::RenderTarget::DrawScope scope(service().renderTarget(), place.x, place.y,
                                           place.x + place.width, place.y + place.height, true);
      service().renderTarget().fillRectangle(0, 0, place.width, place.height, unpainted);
    }
    button.redraw();
    EXPECT_EQ(pixel(x, y), c.face);
  }
  // The static holds a plain pointer to an effect of this test, so it must not outlive the test.
  highlight(false);
}

TEST_F(SettingWindow, DraggingAFilterSwapsItWithTheNextFilterAsOneUndoStep) {
  auto object = objectWith<NumberFilter, TestFilter>();
  focus(object);
  // Copies of the shared pointers, not references: a reference would follow the slot and hold the
  // other effect after the swap.
  const auto a = object->effects[2];
  const auto b = object->effects[3];
  // This reference is used after the swap too, which works because the block itself changes places
  // instead of being made anew.
  Component::EffectSetting& blockA = block(1);
  EXPECT_TRUE(blockA.isMovable());
  // Up never swaps: the effect above is the output.
  blockA.setActive(true);
  EXPECT_FALSE(blockA.dragTo(-1000));
  const int32_t below = block(2).fullRect.height;
  // The swap needs the smaller of the lower block's height and the average of both heights, plus
  // 5. With heights 60 and 30 that is min(30, 45) + 5 = 35, so 34 is refused. With 20 and 30 it is
  // min(30, 25) + 5 = 30.
  EXPECT_FALSE(blockA.dragTo(std::min(below, (blockA.fullRect.height + below) / 2) + 4));
  const size_t steps = undoSteps();
  EXPECT_TRUE(blockA.dragTo(std::min(below, (blockA.fullRect.height + below) / 2) + 5));
  EXPECT_EQ(object->effects[2], b);
  EXPECT_EQ(object->effects[3], a);
  EXPECT_EQ(block(2).effect, a) << "the block moved with its effect";
  // Ending the capture closes the drag: the active flag and the highlight go, while the swap stays
  // and counts as one undo step.
  blockA.procCaptureCancel();
  EXPECT_FALSE(blockA.active);
  EXPECT_EQ(Component::EffectSetting::highlightedEffect, nullptr);
  EXPECT_EQ(undoSteps(), steps + 1);
  services.undo().undo();
  EXPECT_EQ(object->effects[2], a);
  EXPECT_EQ(object->effects[3], b);
}

TEST_F(SettingWindow, ALoneFilterIsNotMovable) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  EXPECT_FALSE(block(1).isMovable());
  const Window::Rect& area = block(1).visibleRect;
  // Two pixels above the bottom edge is on the block's body, away from the title bar, so the press
  // reaches the block itself.
  press(area.x + area.width / 2, area.y + area.height - 2);
  EXPECT_FALSE(block(1).active);
  release(area.x + area.width / 2, area.y + area.height - 2);
}

TEST_F(SettingWindow, RemovingAFilterRebuildsTheBlocksThroughTheClosingScope) {
  auto object = objectWith<NumberFilter, TestFilter>();
  focus(object);
  ASSERT_EQ(win().blocks.size(), 3u);
  Edit::EditCommand::removeEffect(object, object->effects[2].get());
  // No call to the window stands between the command and this check, so the rebuild must come from
  // the command.
  ASSERT_EQ(win().blocks.size(), 2u);
  EXPECT_EQ(block(1).effect, object->effects[2]);
  EXPECT_EQ(object->effects[2]->name, std::string(TestFilter::kName));
  services.undo().undo();
  EXPECT_EQ(win().blocks.size(), 3u);
}

TEST_F(SettingWindow, AnObjectLeavingItsLayerClearsTheWindow) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  // The layer is written directly, which notifies nobody; the event below, naming no object, is
  // what makes the window look at its object again.
  object->layer = -1;
  services.events().editDataChanged().fire(nullptr);
  EXPECT_EQ(win().currentObject(), nullptr);
  EXPECT_TRUE(win().blocks.empty());
}

TEST_F(SettingWindow, AnEventForAnotherObjectIsIgnored) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  auto other = TestSupport::place(1, 0, 10);
  // Emptying the blocks makes a rebuild visible: they stay empty if the event is ignored and
  // return to two if it is handled. The current object is kept, or the second event would have
  // nothing to match.
  win().clearBlocks();
  services.events().editDataChanged().fire(other);
  EXPECT_TRUE(win().blocks.empty());
  services.events().editDataChanged().fire(object);
  EXPECT_EQ(win().blocks.size(), 2u);
}

// Midpoints are offsets from the start while the frame is absolute, and the section count is the
// number of midpoints plus one.
TEST_F(SettingWindow, TheSectionOfAFrameInEachViewMode) {
  struct Case {
    int start, end;
    std::vector<int32_t> midpoints;
    int frame, mode;
    SectionState want;
  };
  // A frame past the middle of its section counts to the next point. With start 100 and midpoints
  // 10 and 30, the middle is at 100 + 10 + 20 / 2 = 120, so 120 still gives point 1 and 121 gives
  // point 2. Mode 2 also keeps the section that holds the frame, hence the 1 and 2 at frame 121.
  // In the last pair the final section is 10 - 0 - 4 = 6 long, so its middle is 4 + 3 = 7 and
  // frame 8 goes to the end point.
  const Case cases[] = {
      // No midpoints: up to the middle the start point, beyond it the end point.
      {0, 100, {}, 50, 2, {0, 0, 1}},
      {0, 100, {}, 51, 0, {1, 1, 1}},
      {0, 100, {}, 51, 1, {1, 1, 1}},
      {0, 100, {}, 51, 2, {0, 1, 1}},
      // A midpoint's own frame begins its section; before the start gives 0.
      {100, 160, {10, 30}, 110, 2, {1, 1, 3}},
      {100, 160, {10, 30}, 120, 0, {1, 1, 3}},
      {100, 160, {10, 30}, 121, 0, {2, 2, 3}},
      {100, 160, {10, 30}, 121, 2, {1, 2, 3}},
      {100, 160, {10, 30}, 50, 0, {0, 0, 3}},
      // The last section is E - S - m[n-1] long.
      {0, 10, {4}, 7, 0, {1, 1, 2}},
      {0, 10, {4}, 8, 0, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    // The function needs only the object's range and midpoints, so a bare object without a window
    // will do.
    Edit::Object object(0, c.start, c.end);
    object.boundaries = c.midpoints;
    const SectionState got = Component::sectionAtFrame(object, c.frame, c.mode);
    EXPECT_EQ(got.displaySection, c.want.displaySection) << c.frame << " mode " << c.mode;
    EXPECT_EQ(got.currentSection, c.want.currentSection) << c.frame << " mode " << c.mode;
    EXPECT_EQ(got.sectionCount, c.want.sectionCount);
  }
}

TEST_F(SettingWindow, SetFrameTellsListFourOnlyWhenThePointChanges) {
  auto object = objectWith<NumberFilter>();
  Edit::EditCommand::createSection(object, 40);
  focus(object);
  std::vector<int> told;
  services.events().settingFrameChanged().add([&](int point) { told.push_back(point); });
  // Boundaries are offsets, so the start is added to get a frame. The repeated call lands on the
  // same point and must not notify again.
  win().setFrame(object->start + object->boundaries[0]);
  win().setFrame(object->start + object->boundaries[0]);
  EXPECT_EQ(told, std::vector<int>{1});
  EXPECT_EQ(win().currentSection(), 1);
  // The last frame is past the middle of the final section, so the current point becomes the end,
  // number 2 with one midpoint.
  services.edit().setCursorFrame(object->end);
  EXPECT_EQ(win().currentSection(), 2);
  EXPECT_EQ(told, std::vector<int>{1}) << "cursor moves never tell list 4";
}

TEST_F(SettingWindow, ScrollingStaysBetweenTheTopAndTheContentWithItsMargin) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  const int32_t h = win().rect.height;
  const int32_t r = Component::SettingComponent::rowHeight();
  // The margin is an eighth of the window, held between one and four rows. With 24-pixel rows, a
  // height of 800 gives 100, cut to 96, and a height of 400 gives 50.
  const int32_t margin = std::clamp(h / 8, r, 4 * r);
  // Shorter than the window: nowhere to scroll.
  win().setScrollPosition(500);
  EXPECT_EQ(win().scrollPosition(), 0);
  // Overwritten directly to make room for scrolling; a new layout would replace it, so none may
  // happen before the checks.
  win().contentHeight = 3000;
  win().setScrollPosition(100000);
  // The header takes part of the window's height, so the content scrolls that much further, plus
  // the margin, before the end is reached.
  EXPECT_EQ(win().scrollPosition(), 3000 + WindowTest::kHeaderHeight - h + margin);
  // The container holds its own copy of the position, and the two must agree or the blocks are
  // placed elsewhere than the window reports.
  EXPECT_EQ(win().blockContainer.scrollY, win().scrollPosition());
  win().setScrollPosition(-5);
  EXPECT_EQ(win().scrollPosition(), 0);
  // A right-button drag moves the content with the pointer.
  win().setScrollPosition(100);
  win().procRButtonDown(5, 5);
  // Dragging down by 30 lowers the position from 100 to 70; the larger drag would go below zero
  // and is held at 0.
  win().procMouseDrag(0, 30);
  EXPECT_EQ(win().scrollPosition(), 70);
  win().procMouseDrag(0, 300);
  EXPECT_EQ(win().scrollPosition(), 0);
}

TEST_F(SettingWindow, AViewModeOptionRebuildsTheRowsAndTellsTheOtherWindows) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  int told = 0;
  // An event without an object stands for a change that concerns every window, so only those are
  // counted.
  services.events().editDataChanged().add([&](const Event::ObjectReference& changed) {
    if (!changed) ++told;
  });
  // Held weakly: a new row may well take the old one's address.
  const std::weak_ptr rowBefore = block(1).rows.at(0);
  win().setSectionViewMode(0);
  EXPECT_EQ(win().options().sectionViewMode, 0);
  EXPECT_EQ(told, 1);
  ASSERT_EQ(block(1).rows.size(), 1u);
  EXPECT_TRUE(rowBefore.expired()) << "every row is made again";
  win().toggleOption(&Component::SettingRowOptions::sliderButtonHidden);
  EXPECT_EQ(win().options().sliderButtonHidden, 1);
  // The option menu checks the current choices.
  Window::PopupMenu menu;
  win().appendOptionMenu(menu);
  // The check marks are brought up to date by this call, so it has to come before isChecked is
  // read.
  menu.updateMenuState();
  ASSERT_EQ(menu.menu()->actions().size(), 1);
  QMenu* options = menu.menu()->actions()[0]->menu();
  ASSERT_NE(options, nullptr);
  for (QAction* action : options->actions())
    if (action->text() == "スライダーの増減ボタンを表示") {
      // The option is stored as hidden but the menu entry says show, so a stored 1 leaves the
      // entry unchecked.
      EXPECT_FALSE(action->isChecked());
    }
}

TEST_F(SettingWindow, TheFirstBlockCannotBeDeletedFromItsMenu) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  Window::PopupMenu first;
  // Block 0 stands for the input and output that the object is built on, while block 1 holds a
  // filter that can be removed.
  block(0).fillMenu(first);
  EXPECT_FALSE(enabledItem(first, "フィルタ効果を削除"));
  Window::PopupMenu second;
  block(1).fillMenu(second);
  EXPECT_TRUE(enabledItem(second, "フィルタ効果を削除"));
}

}  // namespace

namespace {

using TestSupport::NumberFilter;

class SettingWindowActions : public WindowTest::SettingWindowFixture {};

TEST_F(SettingWindowActions, ResettingABlockPutsTheDefaultsBackAsOneUndoStep) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  // This reference is read after the reset and again after the undo, so both must write into the
  // same effect and not replace it.
  auto& number = static_cast<NumberFilter&>(*object->effects[2]);
  number.x.setValue(250, 0);
  // Counted after the value is set, so only the reset can add to it.
  const size_t steps = undoSteps();
  // The call remakes the blocks, so block(1) must be asked for again afterwards and no reference
  // to it kept.
  block(1).setDefaultSetting();
  EXPECT_EQ(number.x.getDisplayValue(0), 0);
  EXPECT_EQ(undoSteps(), steps + 1);
  ASSERT_EQ(win().blocks.size(), 2u) << "the blocks are made again for the object";
  services.undo().undo();
  EXPECT_EQ(number.x.getDisplayValue(0), 250);
}

TEST_F(SettingWindowActions, TheSliderDialogStoresBothValuesOnOkOnly) {
  auto object = objectWith<NumberFilter>();
  focus(object);
  // Held weakly: a new row may well take the old one's address.
  const std::weak_ptr rowBefore = block(1).rows.at(0);
  {
    // The user closes the dialog with its close box: the cancel command.
    const Dialog::ScopedDialogDriver cancel(
        [](Dialog::DialogTemplate&, QDialog& window) { window.reject(); });
    // The dialog is answered inside this call by the driver in scope. The inner braces end that
    // driver before the next one is installed.
    win().openSliderSettings();
  }
  EXPECT_EQ(win().options().sliderMoveMode, 1);
  EXPECT_EQ(win().options().sliderMoveRatio, 100);
  // The locked pointer lasts only for this statement; kept any longer, it would hold the row alive
  // and the expiry check below could not pass.
  EXPECT_EQ(block(1).rows.at(0), rowBefore.lock()) << "a cancelled dialog changes nothing";
  const Dialog::ScopedDialogDriver driver([](Dialog::DialogTemplate& dialog, QDialog& window) {
    // ASSERT macros return from the enclosing function, which must be void; here they leave just
    // the lambda, not the test.
    ASSERT_EQ(dialog.items.size(), 2u);
    auto* mode = qobject_cast<QComboBox*>(dialog.items[0]->hwnd.data());
    ASSERT_EQ(mode->count(), 3);
    // The list index is stored as the mode itself, so picking index 2 gives sliderMoveMode 2.
    mode->setCurrentIndex(2);
    qobject_cast<QLineEdit*>(dialog.items[1]->hwnd.data())->setText("250");
    for (QPushButton* button : window.findChildren<QPushButton*>())
      if (button->text() == "OK") button->click();
  });
  win().openSliderSettings();
  EXPECT_EQ(win().options().sliderMoveMode, 2);
  EXPECT_EQ(win().options().sliderMoveRatio, 250);
  EXPECT_TRUE(rowBefore.expired()) << "every row is made with the new values";
}

}  // namespace

namespace {

class SettingWindowOptions : public WindowTest::SettingWindowFixture {};

TEST_F(SettingWindowOptions, TheOptionsComeFromTheSettingSectionAndGoBackToIt) {
  System::IniFile* store = Setting::ParameterIni::instance();
  ASSERT_NE(store, nullptr);
  // Closing the window writes its options to the store, so it is closed before the values are
  // planted; otherwise a later close would overwrite them.
  window.reset();
  store->getOrCreateValue("Setting", "SliderMoveRatio").text = "300";
  store->getOrCreateValue("Setting", "SectionViewMode").text = "1";
  window.emplace();
  EXPECT_EQ(win().options().sliderMoveRatio, 300);
  EXPECT_EQ(win().options().sectionViewMode, 1);
  EXPECT_EQ(win().options().sliderMoveMode, 1) << "a missing key takes its default";
  // This changes only the window's own copy; the store sees it when the window is destroyed.
  win().mutableOptions().sliderMoveMode = 0;
  window.reset();
  EXPECT_EQ(store->getOrCreateValue("Setting", "SliderMoveMode").toInt(), 0);
  // The test ends with a window in place, as it began.
  window.emplace();
}

}  // namespace

namespace {

class SettingWindowDrag : public WindowTest::SettingWindowFixture {};

// Sends real mouse events, so the title bar, the block and the capture are tested together, where
// the dragTo test calls the block directly.
TEST_F(SettingWindowDrag, AFilterDraggedByItsTitleMovesBelowTheNextAndBackByUndo) {
  auto object = objectWith<TestSupport::NumberFilter, TestSupport::TestFilter>();
  focus(object);
  // Copied so that it still names the dragged filter after the slots have changed.
  const auto a = object->effects[2];
  const size_t steps = undoSteps();
  const Window::Rect& title = block(1).titleBar.titleText.visibleRect;
  const int x = title.x + 4;
  const int y = title.y + title.height / 2;
  press(x, y);
  EXPECT_TRUE(block(1).active) << "the title bar handed the press to its block";
  EXPECT_EQ(Component::EffectSetting::highlightedEffect, a.get());
  // Half of this distance already equals the average height plus 5, which is enough to swap. With
  // heights 60 and 30 the halfway move is 50 against a needed 35; the second move carries on, to
  // show that several moves stay one undo step.
  const int32_t distance = block(1).fullRect.height + block(2).fullRect.height + 10;
  mouse(QEvent::MouseMove, x, y + distance / 2, Qt::LeftButton);
  mouse(QEvent::MouseMove, x, y + distance, Qt::LeftButton);
  // The release ends the drag, so the highlight and the undo count are checked only after it.
  release(x, y + distance);
  EXPECT_EQ(object->effects[3], a);
  EXPECT_EQ(block(2).effect, a);
  EXPECT_EQ(Component::EffectSetting::highlightedEffect, nullptr);
  EXPECT_EQ(undoSteps(), steps + 1) << "the whole drag is one step";
  services.undo().undo();
  EXPECT_EQ(object->effects[2], a);
}

}  // namespace
