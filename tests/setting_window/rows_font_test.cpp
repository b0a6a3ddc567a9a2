// The font row: the label's font menu chooses a font by its name, the value button's list by
// its value, each one undo step of the shown object alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <optional>

#include "effect/effect_item_font_select.h"
#include "gpu/draw2d/direct2d_service.h"
#include "setting_window/rows/effect_item_font_select_control.h"
#include "setting_window/rows/item_row_factory.h"
#include "system/service_holder.h"
#include "tests/builtin/catalogue_test_support.h"
#include "tests/setting_window/rows_test_support.h"
#include "ui/list_box.h"
#include "ui/menu_popup.h"

namespace {

// Two installed families for the items' font list.
class TwoFamilies : public TestSupport::FigureNames {
 public:
  std::vector<std::string> fontFamilies() const override {
    return {"DejaVu Sans", "DejaVu Serif"};
  }
  bool isFontInstalled(std::string_view family) const override {
    return family == "DejaVu Sans" || family == "DejaVu Serif";
  }
};

class FontFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "書体フィルタ";
  FontFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) { font.notify = true; }
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<FontFilter>(); }
  bool editEvent(Effect::EffectEventParam& event) override {
    ++notices;
    return event.kind == Effect::EffectEventParam::ItemChanged;
  }

  Effect::EffectItemFontSelect font{items, "フォント", "DejaVu Sans"};
  int notices = 0;
};

// The menu item with the text, in the menu or any of its sub-menus.
QAction* findItem(const QWidget* menu, const std::string& text) {
  for (QAction* action : menu->actions()) {
    if (action->text().toStdString() == text && !action->menu()) return action;
    if (action->menu())
      if (QAction* found = findItem(action->menu(), text)) return found;
  }
  return nullptr;
}

class RowsFont : public RowsTest::RowFixture {
 protected:
  RowsFont() {
    Effect::setRenderAccess(&families);
    Effect::EffectItemFontSelect::dropFontList();
    if (!Media::Direct2DService::instance()) fonts.emplace();
  }
  ~RowsFont() override {
    Window::ListBox::close();
    Effect::EffectItemFontSelect::dropFontList();
    Effect::setRenderAccess(nullptr);
  }
  static FontFilter& filterOf(const std::shared_ptr<Edit::Object>& object) {
    return static_cast<FontFilter&>(*object->effects[0]);
  }

  TwoFamilies families;
  std::optional<System::ServiceHolder<Media::Direct2DService>> fonts;
};

TEST_F(RowsFont, TheFontMenuAndTheListChooseTheFontOfTheShownObjectOnly) {
  auto own = objectWith<FontFilter>(0);
  auto other = objectWith<FontFilter>(1);
  select(own);
  select(other);
  showEffect(own, 0);
  auto row = std::dynamic_pointer_cast<Component::EffectItemFontSelectControl>(
      Component::createItemRow(container, block, filterOf(own).font));
  ASSERT_NE(row, nullptr);
  layOut();
  EXPECT_EQ(row->valueButton.text, "DejaVu Sans");

  Window::PopupMenu menu;
  row->buildFontMenu(menu);
  menu.updateMenuState();
  const QAction* current = findItem(menu.handle(), "DejaVu Sans");
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->isChecked()) << "the current font is marked";
  QAction* serif = findItem(menu.handle(), "DejaVu Serif");
  ASSERT_NE(serif, nullptr);
  EXPECT_TRUE(menu.runCommand(serif->data().toInt()));
  EXPECT_EQ(row->valueButton.text, "DejaVu Serif");
  EXPECT_EQ(filterOf(own).font.value,
            Effect::EffectItemFontSelect::getFontList()->getValue("DejaVu Serif"));
  EXPECT_EQ(filterOf(own).notices, 1);
  EXPECT_EQ(filterOf(other).font.value, Effect::EffectItemFontSelect::getDefaultFontValue())
      << "the other selected object keeps its font";
  EXPECT_EQ(undoSteps(), 1u);

  // The list at the value button, walked by the wheel while it is open.
  click(250, 10);
  ASSERT_TRUE(Window::ListBox::isOpen());
  move(250, 200);
  move(250, 10);
  wheel(250, 10, 120);
  EXPECT_EQ(row->valueButton.text, "DejaVu Sans") << "a notch away is the entry before";
  EXPECT_EQ(undoSteps(), 2u);
  services.undo().undo();
  services.undo().undo();
  EXPECT_EQ(filterOf(own).font.value, Effect::EffectItemFontSelect::getDefaultFontValue());
}

// A value the font list lacks (an item state from elsewhere) shows no name, and the font
// menu still opens with no font marked.
TEST_F(RowsFont, AValueTheListLacksShowsNothingAndTheMenuStillOpens) {
  auto object = objectWith<FontFilter>(0);
  showEffect(object, 0);
  filterOf(object).font.value = 1 << 20;
  std::shared_ptr<Component::EffectItemFontSelectControl> row;
  ASSERT_NO_THROW(row = std::dynamic_pointer_cast<Component::EffectItemFontSelectControl>(
                      Component::createItemRow(container, block, filterOf(object).font)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->valueButton.text, "");
  Window::PopupMenu menu;
  EXPECT_NO_THROW(row->buildFontMenu(menu));
  menu.updateMenuState();
  const QAction* sans = findItem(menu.handle(), "DejaVu Sans");
  ASSERT_NE(sans, nullptr);
  EXPECT_FALSE(sans->isChecked());
}

}  // namespace
