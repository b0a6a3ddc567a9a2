/*
 * Shows the media readers as table rows, lets the user reorder them and edit their extensions, and
 * applies the result after OK. Each row holds its own copy of the extension text and a pointer to
 * its reader, so moves and edits stay in the table while the dialog runs. After OK the row
 * positions become the priorities and the texts go to the readers; then the extension maps are
 * rebuilt and the opened media dropped, in that order. The readers belong to the input service,
 * and the rows merely point at them.
 */
#include "ui/dialogs/input_plugin_dialog.h"

#include <QAction>
#include <QKeyEvent>
#include <memory>

#include "media/input/input_plugin.h"
#include "media/input/input_service.h"
#include "render/cache_service.h"
#include "system/file.h"
#include "ui/dialogs/dialog_items.h"

namespace Dialog {
namespace {

using InputPluginItem = InputPluginDialog::InputPluginItem;
using PluginList = DialogItemListView<InputPluginItem>;

constexpr int32_t kListHeight = 400;
constexpr int32_t kMinimumWidth = 700;

// Plain ASCII ranges keep the test independent of the locale, and the bytes of a multi-byte UTF-8
// character match none of them.
bool isExtensionCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ',' ||
         c == '_' || c == '-';
}

std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The comma is added once there is text before it: "avi" and "mp4" give "avi,mp4", and an empty
// list gives an empty text.
std::string joined(const std::vector<std::string>& extensions) {
  std::string text;
  for (const std::string& extension : extensions) {
    if (!text.empty()) text += ',';
    text += extension;
  }
  return text;
}

// Every decoded picture and sound block, and every open file, goes: they were opened
// through the readers of the old order.
void dropOpenedMedia(Plugin::InputService& inputs) {
  inputs.clearFileCache();
  if (auto* caches = Cache::CacheService::instance()) {
    // Each waits for the loads queued on its thread, then empties under its own lock.
    caches->image().store().clear();
    caches->audio().store().clear();
  }
}

}  // namespace

// Nothing takes the place of a dropped character: ".avi, .mp4" becomes "avi,mp4". Case is kept
// here; copyFromEditor lowers it afterwards.
std::string cleanExtensionText(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (isExtensionCharacter(c)) clean += c;
  return clean;
}

// Inside these initializers plugin means the parameter. The member of that name is declared last,
// so it is not yet set while name and extension are built.
InputPluginItem::InputPluginItem(Plugin::InputPlugin& plugin)
    : name(translateDialogText(plugin.name())),
      extension(cleanExtensionText(joined(plugin.getExtList()))),
      plugin(&plugin) {}

std::string_view InputPluginItem::getText(int column) {
  if (column == 0) return name;
  if (column == 1) return extension;
  return {};
}

void InputPluginItem::copyToEditor(int column, DialogItem& editor) {
  if (column == 1) static_cast<DialogItemText&>(editor).text = extension;
}

void InputPluginItem::copyFromEditor(int column, DialogItem& editor) {
  if (column != 1) return;
  // Typing ".AVI, .Mp4" stores "avi,mp4". Typing just "*." cleans to nothing, and the row goes
  // back to its reader's default list.
  extension = lowerCase(cleanExtensionText(static_cast<DialogItemText&>(editor).text));
  if (extension.empty()) resetExtension();
}

void InputPluginItem::resetExtension() {
  extension = cleanExtensionText(joined(System::FileFilter::getExtensionList(plugin->filter())));
}

bool InputPluginDialog::open() {
  Plugin::InputService* inputs = Plugin::InputService::instance();
  if (!inputs) return false;
  auto* list = addItem(std::make_unique<PluginList>(kListHeight, true));
  list->columns.push_back({"プラグイン(優先順位)", 300, nullptr, true});
  auto editor = std::make_unique<DialogItemText>("", "", false);
  // Enter, once released, closes the cell with its text.
  editor->messageHook = [list](QWidget*, QEvent* event) {
    if (event->type() != QEvent::KeyRelease) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
    // tested.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) list->endEdit();
    return false;
  };
  list->columns.push_back({"拡張子", 400, std::move(editor), true});
  for (const auto& plugin : inputs->plugins()) list->addRow(std::make_unique<InputPluginItem>(*plugin));

  Window::PopupMenu& menu = list->contextMenu;
  // The list pointer is captured by value because the menu keeps these actions after open's locals
  // are gone. The result is null when no row was clicked, so each user of it tests first.
  const auto clicked = [list] { return static_cast<InputPluginItem*>(list->contextItem); };
  menu.insertItem(kMoveTop, [list, clicked] {
    if (InputPluginItem* row = clicked()) list->moveItem(list->getItemLine(row), 0);
  });
  menu.insertItem(kMoveBottom, [list, clicked] {
    if (InputPluginItem* row = clicked())
      list->moveItem(list->getItemLine(row), static_cast<int>(list->items.size()) - 1);
  });
  menu.insertSeparator();
  menu.insertItem(kResetExtension, [list, clicked] {
    if (InputPluginItem* row = clicked()) {
      row->resetExtension();
      list->update();
    }
  });
  menu.insertSeparator();
  // The command id is kept so that onContextMenu can find this entry again and enable it according
  // to the clicked reader's kinds.
  const int settingId = menu.insertItem(kPluginSetting, [list, clicked] {
                          InputPluginItem* row = clicked();
                          // The program's windows are not native handles a plug-in could
                          // use: it gets no owner, as the writers' settings do.
                          if (row && (row->plugin->kinds() & Plugin::kReaderSettings))
                            row->plugin->showSetting(nullptr);
                        }).commandId();
  list->onContextMenu = [list, clicked, settingId] {
    // Without a clicked row the entry keeps its last state.
    if (InputPluginItem* row = clicked())
      if (QAction* action = list->contextMenu.findAction(settingId))
        action->setEnabled((row->plugin->kinds() & Plugin::kReaderSettings) != 0);
  };

  if (!create(kMinimumWidth)) return false;
  const std::vector<InputPluginItem*> rows = list->viewItems();
  // A row's place on screen is its priority, counted from 0: a reader moved to the top gets 0 and
  // the one below it 1.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i]->plugin->setPriority(static_cast<int32_t>(i));
    rows[i]->plugin->setExtText(rows[i]->extension);
  }
  // This has to follow the loop, so that the maps are built from the new priorities and extension
  // texts.
  inputs->updateExtTypeList();
  dropOpenedMedia(*inputs);
  return true;
}

}  // namespace Dialog
