/*
 * Fills the Etc menu and produces the lists behind its two information dialogs. The content
 * functions gather titles, columns and rows from the plug-in and effect services into a
 * ListViewContent, and showListView turns that into a modal dialog. The lists are built anew at
 * each opening, so they show what is loaded at that moment. A missing service leaves its rows out
 * and the dialog still opens.
 */
#include "menu/etc_menu.h"

#include <utility>

#include "media/input/input_plugin.h"
#include "media/input/input_service.h"
#include "output/output_plugin.h"
#include "output/output_service.h"
#include "effect/effect_service.h"
#include "ui/dialogs/dialog_item.h"
#include "ui/dialogs/list_view_dialog.h"
#include "ui/message_box.h"

namespace Menu {
namespace {

constexpr int kNameColumnWidth = 550;
constexpr int kKindColumnWidth = 150;

// Modal on the manager window; nothing is read back.
void showListView(ListViewContent content) {
  Dialog::ListViewDialog dialog(content.title);
  // The columns are copied over one by one because the dialog has its own column type; the rows
  // can be moved, as the content was passed by value.
  for (const ListViewContent::Column& column : content.columns)
    dialog.columns.push_back({column.title, column.width});
  dialog.rows = std::move(content.rows);
  dialog.size = content.width;
  dialog.open();
}

void showPluginList() { showListView(pluginListContent()); }
void showScriptList() { showListView(scriptListContent()); }

void showVersion() {
  Window::MessageBoxRequest request;
  request.icon = Window::MessageBoxIcon::Information;
  request.buttons = Window::MessageBoxButtons::Ok;
  request.caption = kProductName;
  request.text = kVersionText;
  Window::showMessageBox(request);
}

}  // namespace

// The running width is what sizes the dialog: columns of 550 and 150 add up to 700.
void ListViewContent::addColumn(std::string columnTitle, int columnWidth) {
  columns.push_back({std::move(columnTitle), columnWidth});
  width += columnWidth;
}

// All columns must be added before the first row, since a row is measured against the columns
// present at that time and dropped without notice if the counts differ.
void ListViewContent::addRow(std::vector<std::string> texts) {
  if (texts.size() == columns.size()) rows.push_back(std::move(texts));
}

ListViewContent pluginListContent() {
  ListViewContent content;
  content.title = "プラグイン情報";
  content.addColumn("プラグイン", kNameColumnWidth);
  content.addColumn("種別", kKindColumnWidth);
  if (auto* inputs = Plugin::InputService::instance()) {
    // Translated once before the loop, as the kind is the same for each plug-in of the list.
    const std::string kind = Dialog::translateDialogText("入力プラグイン");
    for (const auto& plugin : inputs->plugins())
      if (plugin && !plugin->information().empty())
        content.addRow({plugin->information(), kind});
  }
  if (auto* outputs = Plugin::OutputService::instance()) {
    const std::string kind = Dialog::translateDialogText("出力プラグイン");
    for (const auto& plugin : outputs->plugins())
      if (plugin && !plugin->information().empty())
        content.addRow({plugin->information(), kind});
  }
  return content;
}

ListViewContent scriptListContent() {
  ListViewContent content;
  content.title = "スクリプト情報";
  content.addColumn("スクリプト情報", kNameColumnWidth);
  content.addColumn("種別", kKindColumnWidth);
  if (const auto* effects = Effect::EffectService::instance()) {
    // The kind comes with each script and is shown as it is, unlike the plug-in kinds, which are
    // translated here.
    for (const auto& script : effects->getScriptInfoList())
      content.addRow({script.text, script.kind});
  }
  return content;
}

void EtcMenu::initialize() {
  Window::BaseMenu& menu = targetMenu();
  menu.insertItem("プラグイン情報", showPluginList);
  menu.insertItem("スクリプト情報", showScriptList);
  menu.insertSeparator();
  menu.insertItem("バージョン情報", showVersion);
}

}  // namespace Menu
