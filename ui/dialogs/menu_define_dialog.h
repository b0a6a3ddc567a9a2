#pragma once
// The menu settings of one list of definitions (effects and aliases, movements, movement
// presets, preset colours, fonts): a table of every entry with its label, a check box for
// "shown" and the rows in menu order. The user drags rows, relabels them, ticks the shown
// ones and uses the context menu to move and group rows by label. On OK every entry of the
// list takes its row's place as its order, its label and its shown flag; the values reach
// velumo2.ini when the entries are released at exit.
#include <memory>
#include <string>
#include <vector>

#include "effect/menu_define_base.h"
#include "ui/dialogs/dialog_list_view.h"
#include "ui/dialogs/dialog_template.h"

namespace Effect {
class EffectMenuDefine;
class MovementDefine;
class MovementParamsDefine;
class PresetColorDefine;
}  // namespace Effect
namespace Media {
class FontDefine;
}

namespace Dialog {

class MenuDefineDialogBase : public DialogTemplate {
 public:
  // One entry: copies of its display name, label and shown flag, edited until OK.
  class MenuDefineItem : public DialogItemListViewBase::Item {
   public:
    explicit MenuDefineItem(Menu::MenuDefineBase& define);
    std::string_view getText(int column) override;
    void copyToEditor(int column, DialogItem& editor) override;
    void copyFromEditor(int column, DialogItem& editor) override;
    void setChecked(bool value) override { shown = value; }
    bool isChecked() override { return shown; }

    std::string name;
    // Stored untranslated (the settings file and every language group the menus by it);
    // the table and its cell editor show it translated.
    std::string label;
    bool shown;
    Menu::MenuDefineBase* define;
    // The table the row is in, whose labels an edited cell may name.
    DialogItemListViewBase* table = nullptr;

   private:
    std::string shownLabel;
  };
  using MenuDefineList = DialogItemListView<MenuDefineItem>;

  // The context menu's entries.
  static constexpr const char* kMoveTop = "先頭に移動";
  static constexpr const char* kMoveBottom = "最後に移動";
  static constexpr const char* kSameLabelTop = "同じラベルの項目を全て先頭に移動";
  static constexpr const char* kSameLabelBottom = "同じラベルの項目を全て最後に移動";
  static constexpr const char* kGroupByLabel = "全ての項目をラベルのグループで纏める";
  static constexpr const char* kShowAll = "全ての項目の表示を有効にする";
  static constexpr const char* kHideAll = "全ての項目の表示を無効にする";

  explicit MenuDefineDialogBase(std::string title) : DialogTemplate(std::move(title)) {}

  // Runs the dialog over the main window; true after OK, with every entry written.
  bool open();

  // The rows' moves by label, in display order (the dialog's context menu runs them).
  static void moveSameLabelToTop(MenuDefineList& list, const MenuDefineItem& clicked);
  static void moveSameLabelToBottom(MenuDefineList& list, const MenuDefineItem& clicked);
  static void groupByLabel(MenuDefineList& list);
  // The distinct non-empty labels of the rows, in the order the rows were made.
  static std::vector<std::string> getLabelList(const MenuDefineList& list);

 protected:
  // Appends one row per entry, in the list's menu order.
  virtual void createItemList(MenuDefineList& list) = 0;

 private:
  void addLabelColumn(MenuDefineList& list);
  void fillContextMenu(MenuDefineList& list);
};

// The dialog of one kind of entries.
template <class T>
class MenuDefineDialog : public MenuDefineDialogBase {
 public:
  using DefineType = T;
  using MenuDefineDialogBase::MenuDefineDialogBase;

 protected:
  static void addRows(MenuDefineList& list, const std::vector<T*>& defines) {
    for (T* define : defines) {
      auto row = std::make_unique<MenuDefineItem>(*define);
      row->table = &list;
      list.addRow(std::move(row));
    }
  }
};

// The object-add menu: the effects in registry order, then the aliases, sorted by order.
class EffectMenuDialog : public MenuDefineDialog<Effect::EffectMenuDefine> {
 public:
  explicit EffectMenuDialog(std::string title = "オブジェクト追加メニューの設定")
      : MenuDefineDialog(std::move(title)) {}

 protected:
  void createItemList(MenuDefineList& list) override;
};

// The trackbar's movement menu.
class MovementMenuDialog : public MenuDefineDialog<Effect::MovementDefine> {
 public:
  explicit MovementMenuDialog(std::string title = "トラックバー移動メニューの設定")
      : MenuDefineDialog(std::move(title)) {}

 protected:
  void createItemList(MenuDefineList& list) override;
};

// The time-control menu's movement presets.
class MovementParamsMenuDialog : public MenuDefineDialog<Effect::MovementParamsDefine> {
 public:
  explicit MovementParamsMenuDialog(std::string title = "時間制御メニューの設定")
      : MenuDefineDialog(std::move(title)) {}

 protected:
  void createItemList(MenuDefineList& list) override;
};

class PresetColorMenuDialog : public MenuDefineDialog<Effect::PresetColorDefine> {
 public:
  explicit PresetColorMenuDialog(std::string title = "プリセット色メニューの設定")
      : MenuDefineDialog(std::move(title)) {}

 protected:
  void createItemList(MenuDefineList& list) override;
};

class FontMenuDialog : public MenuDefineDialog<Media::FontDefine> {
 public:
  explicit FontMenuDialog(std::string title = "フォントメニューの設定")
      : MenuDefineDialog(std::move(title)) {}

 protected:
  void createItemList(MenuDefineList& list) override;
};

}  // namespace Dialog
