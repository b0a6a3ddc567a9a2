/*
 * Runs the menu settings dialogs on one shared base. The base's open builds the table, asks the
 * derived class for its rows through createItemList, fills the context menu, and after OK writes
 * each row's place, label and shown flag to its entry. Until then the edits touch only the copies
 * held in the rows. Labels are stored untranslated but shown and typed translated, so
 * copyFromEditor has to find the stored word behind a text. The moves by label work on a snapshot
 * of the displayed rows while the table itself changes.
 */
#include "ui/dialogs/menu_define_dialog.h"

#include <algorithm>

#include "effect/effect_service.h"
#include "effect/effect_translate.h"
#include "effect/movement_preset.h"
#include "effect/palette_preset_color.h"
#include "gpu/draw2d/direct2d_service.h"
#include "ui/dialogs/dialog_items.h"

namespace Dialog {
namespace {

constexpr int32_t kMenuDefineDialogListHeight = 640;
constexpr int32_t kMenuDefineDialogMinimumWidth = 600;

using MenuDefineItem = MenuDefineDialogBase::MenuDefineItem;
using MenuDefineList = MenuDefineDialogBase::MenuDefineList;

// The rows as the table shows them now.
std::vector<MenuDefineItem*> displayedRows(MenuDefineList& list) {
  // The view list is refreshed before it is read. The callers get a vector of their own, so they
  // can walk it while moving rows in the table.
  list.updateItemViewList();
  return list.viewItems();
}

// The row's line is looked up at each call, because an earlier move may have shifted it.
void moveRowTo(MenuDefineList& list, const MenuDefineItem& row, int position) {
  list.moveItem(list.getItemLine(&row), position);
}

void setAllShown(MenuDefineList& list, bool shown) {
  for (MenuDefineItem* row : list.dataItems()) {
    row->shown = shown;
    // The check box follows the row when the change is reported.
    list.setStateImageFromControl(list.getItemLine(row), shown ? kStateChecked : kStateUnchecked);
  }
}

// The registry's lists are read-only for the menus that show them; these dialogs are
// where the user settings of the entries change.
template <class T>
std::vector<T*> writable(const std::vector<const T*>& defines) {
  std::vector<T*> list;
  list.reserve(defines.size());
  // Writing through the cast pointer is defined only as long as the entry itself was not created
  // const.
  for (const T* define : defines) list.push_back(const_cast<T*>(define));
  return list;
}

}  // namespace

// hide is a number with the opposite sense of shown: 0 gives a ticked row. open turns it back when
// it writes the entry.
MenuDefineItem::MenuDefineItem(Menu::MenuDefineBase& define)
    : name(define.getDisplayName()), label(define.label), shown(define.hide == 0), define(&define) {}

std::string_view MenuDefineItem::getText(int column) {
  if (column == 0) return name;
  if (column == 1) {
    // Shown as the menus show it; the stored label stays as it is.
    shownLabel = Effect::translateEffectText(label);
    // The caller gets a view into this member, which stays valid until the label column is asked
    // for again; a local string would be gone on return.
    return shownLabel;
  }
  return {};
}

void MenuDefineItem::copyToEditor(int column, DialogItem& editor) {
  if (column == 1)
    static_cast<DialogItemNameComboBox&>(editor).text = Effect::translateEffectText(label);
}

void MenuDefineItem::copyFromEditor(int column, DialogItem& editor) {
  if (column != 1) return;
  const std::string& text = static_cast<DialogItemNameComboBox&>(editor).text;
  // A label left as shown, or chosen from the list, keeps its stored words: the menus of
  // every language group the entry with the others of that label.
  if (text == Effect::translateEffectText(label)) return;
  // If some row stores X and the table shows it as Y, typing Y here stores X, so both rows stay in
  // one group. The first match in data order wins.
  if (table)
    for (const MenuDefineItem* row : static_cast<MenuDefineList*>(table)->dataItems())
      if (!row->label.empty() && text == Effect::translateEffectText(row->label)) {
        label = row->label;
        return;
      }
  // A text that no row shows becomes a new label, stored exactly as typed.
  label = text;
}

bool MenuDefineDialogBase::open() {
  auto* list = addItem(std::make_unique<MenuDefineList>(kMenuDefineDialogListHeight, true));
  list->columns.push_back({"項目(表示順)", 400, nullptr, true});
  addLabelColumn(*list);
  list->checkBoxes = true;
  createItemList(*list);
  fillContextMenu(*list);
  if (!create(kMenuDefineDialogMinimumWidth)) return false;
  const std::vector<MenuDefineItem*> rows = list->viewItems();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Menu::MenuDefineBase& define = *rows[i]->define;
    // The displayed position becomes the order, counted from 0: the third row gets 2. Every row is
    // written, moved or not, so the orders of the list have no gaps or duplicates.
    define.order = static_cast<int32_t>(i);
    define.label = rows[i]->label;
    define.hide = rows[i]->shown ? 0 : 1;
    define.markUserSaved();
  }
  return true;
}

void MenuDefineDialogBase::addLabelColumn(MenuDefineList& list) {
  auto editor = std::make_unique<DialogItemNameComboBox>("", "");
  // The table has no rows yet when open adds this column, so the labels are gathered when the
  // combo box asks for them. The reference captured is to the table itself and outlives this call.
  editor->choiceProvider = [&list](std::vector<std::string>& choices) {
    choices = getLabelList(list);
  };
  list.columns.push_back({"ラベル", 200, std::move(editor), true});
}

void MenuDefineDialogBase::fillContextMenu(MenuDefineList& list) {
  Window::PopupMenu& menu = list.contextMenu;
  const auto clicked = [&list] { return static_cast<MenuDefineItem*>(list.contextItem); };
  menu.insertItem(kMoveTop, [&list, clicked] {
    if (MenuDefineItem* row = clicked()) moveRowTo(list, *row, 0);
  });
  menu.insertItem(kMoveBottom, [&list, clicked] {
    if (MenuDefineItem* row = clicked())
      moveRowTo(list, *row, static_cast<int>(list.items.size()) - 1);
  });
  menu.insertSeparator();
  menu.insertItem(kSameLabelTop, [&list, clicked] {
    if (MenuDefineItem* row = clicked()) moveSameLabelToTop(list, *row);
  });
  menu.insertItem(kSameLabelBottom, [&list, clicked] {
    if (MenuDefineItem* row = clicked()) moveSameLabelToBottom(list, *row);
  });
  menu.insertSeparator();
  menu.insertItem(kGroupByLabel, [&list] { groupByLabel(list); });
  menu.insertSeparator();
  menu.insertItem(kShowAll, [&list] { setAllShown(list, true); });
  menu.insertItem(kHideAll, [&list] { setAllShown(list, false); });
}

void MenuDefineDialogBase::moveSameLabelToTop(MenuDefineList& list, const MenuDefineItem& clicked) {
  // Going from the top down with a rising target keeps the group's own order: with the labels B,
  // A, B, A and an A clicked, the first A goes to 0 and the second to 1, giving A, A, B, B.
  const std::string label = clicked.label;
  int position = 0;
  for (const MenuDefineItem* row : displayedRows(list)) {
    if (row->label != label) continue;
    moveRowTo(list, *row, position++);
  }
}

void MenuDefineDialogBase::moveSameLabelToBottom(MenuDefineList& list,
                                                 const MenuDefineItem& clicked) {
  const std::string label = clicked.label;
  const std::vector<MenuDefineItem*> rows = displayedRows(list);
  // The target starts one past the end and is lowered before each move, walking from the bottom
  // up. With A, B, A, B and an A clicked, the lower A goes to 3 and the upper one to 2, so their
  // order is kept.
  int position = static_cast<int>(rows.size());
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if ((*row)->label != label) continue;
    moveRowTo(list, **row, --position);
  }
}

void MenuDefineDialogBase::groupByLabel(MenuDefineList& list) {
  // Groups follow the first appearance of their label, and rows keep their order within a group:
  // B, A, B becomes B, B, A. Rows with an empty label form a group like the others. Each move
  // fills the next line from the top, leaving the rows already placed above it where they are.
  const std::vector<MenuDefineItem*> rows = displayedRows(list);
  std::vector<std::string> labels;
  for (const MenuDefineItem* row : rows)
    if (std::find(labels.begin(), labels.end(), row->label) == labels.end())
      labels.push_back(row->label);
  int position = 0;
  for (const std::string& label : labels)
    for (const MenuDefineItem* row : rows)
      if (row->label == label) moveRowTo(list, *row, position++);
}

std::vector<std::string> MenuDefineDialogBase::getLabelList(const MenuDefineList& list) {
  std::vector<std::string> labels;
  for (const MenuDefineItem* row : list.dataItems()) {
    if (row->label.empty()) continue;
    std::string shown = Effect::translateEffectText(row->label);
    // Duplicates are judged by the shown text, so two stored labels with the same translation give
    // one choice. copyFromEditor resolves that choice to the first row showing it.
    if (std::find(labels.begin(), labels.end(), shown) == labels.end())
      labels.push_back(std::move(shown));
  }
  return labels;
}

void EffectMenuDialog::createItemList(MenuDefineList& list) {
  // Every effect and alias with its types asked (an alias reads its file's types now),
  // sorted by order.
  if (const auto* registry = Effect::EffectService::instance())
    addRows(list, registry->getEffectList(0, 0, 0));
}

// Without the service the table stays empty, as in the other lists here. The registry hands out
// const entries for movements, hence writable.
void MovementMenuDialog::createItemList(MenuDefineList& list) {
  if (const auto* registry = Effect::EffectService::instance())
    addRows(list, writable(registry->getMovementList()));
}

void MovementParamsMenuDialog::createItemList(MenuDefineList& list) {
  if (const auto* registry = Effect::EffectService::instance())
    addRows(list, registry->movementParams.getList());
}

void PresetColorMenuDialog::createItemList(MenuDefineList& list) {
  if (const auto* registry = Effect::EffectService::instance())
    addRows(list, registry->palettes.getPresetColorList());
}

// Fonts come from the Direct2D service instead of the effect service, also as const entries.
void FontMenuDialog::createItemList(MenuDefineList& list) {
  if (const auto* fonts = Media::Direct2DService::instance())
    addRows(list, writable(fonts->getFontDefineList()));
}

}  // namespace Dialog
