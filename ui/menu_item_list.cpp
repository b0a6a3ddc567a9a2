/*
 * Fills a menu with items whose texts are asked for again at each rebuild. Adding a list reserves
 * a block of consecutive command ids whose callbacks share one select function; a rebuild replaces
 * the actions but uses the same ids, so the commands outlast the items. Registering shortcuts does
 * a last rebuild without numbers and then fixes the list, which keeps each shortcut's text and
 * index together.
 */
#include "ui/menu_item_list.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cerrno>
#include <string>

#include "system/exception.h"
#include "system/log.h"
#include "ui/keyboard_shortcut.h"
#include "ui/menu_base.h"

namespace Window::WindowMenu {
namespace {

// Cuts at `length` UTF-16 units without splitting a surrogate pair.
QString cutText(QString text, qsizetype length) {
  if (text.size() <= length) return text;
  // If the last unit to be kept is the first half of a pair, it goes too: a limit of 259 then
  // leaves 258 units.
  if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  text.truncate(length);
  return text;
}

}  // namespace

ItemList::ItemList(RootMenu& root, QMenu* menu, int firstId, int count, Provider provider)
    : root_(&root), menu_(menu), firstId_(firstId), count_(count),
      provider_(std::move(provider)) {}

ItemList& ItemList::add(BaseMenu& menu, int count, Select select, Provider provider) {
  auto* handle = qobject_cast<QMenu*>(menu.handle());
  if (!handle) {
    throw System::makeErrnoException("AppendMenu", "Window::WindowMenu::ItemList::ItemList",
                                     EINVAL);
  }
  RootMenu& root = menu.root();
  count = std::max(count, 0);
  // Read before the loop, as each allocation raises the count. With 2 commands present and a count
  // of 3 the ids are 40002 to 40004, for k from 0 to 2.
  const int firstId = RootMenu::kFirstCommandId + static_cast<int>(root.commandCount());
  // One function object serves all the items, so any state it holds is common to them.
  auto shared = std::make_shared<Select>(std::move(select));
  for (int k = 0; k < count; ++k) {
    root.allocateCommand([shared, k] {
      if (*shared) (*shared)(k);
    });
  }
  root.itemLists_.push_back(
      std::make_unique<ItemList>(root, handle, firstId, count, std::move(provider)));
  return *root.itemLists_.back();
}

void ItemList::updateItemList(bool numbered) {
  if (fixed_ || !menu_) return;
  // The old items leave the menu now and are deleted once control is back in the loop: the
  // rebuild may run from inside a signal of one of them.
  for (QAction* action : menu_->actions()) {
    menu_->removeAction(action);
    // An action with another parent just leaves the menu; deleting it is up to its owner.
    if (action->parent() == menu_) action->deleteLater();
  }
  std::vector<std::string> texts = provider_ ? provider_() : std::vector<std::string>();
  if (texts.size() > static_cast<std::size_t>(count_)) {
    System::Log::warn("Window::WindowMenu::ItemList::updateItemList",
                      "item list has %zu texts for %d items.", texts.size(), count_);
    // Keeps firstId_ + i below inside the reserved block.
    texts.resize(static_cast<std::size_t>(count_));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const QString programText = QString::fromStdString(texts[i]);
    QString text = translate_ ? QString::fromStdString(translateMenuText(texts[i])) : programText;
    if (numbered) {
      text = cutText(QStringLiteral("&") + QString::number(i + 1) + QLatin1Char(' ') + text,
                     kMaxTextLength);
    }
    root_->appendAction(menu_, firstId_ + static_cast<int>(i), text, programText);
  }
}

ItemList& ItemList::translateTexts() {
  translate_ = true;
  return *this;
}

void ItemList::registerShortcuts(const std::string& caption) {
  updateItemList(false);
  // Set after the rebuild, because updateItemList returns at once for a fixed list.
  fixed_ = true;
  auto* shortcut = Shortcut::instance();
  if (!shortcut || !menu_) return;
  const std::string shownPrefix = translateMenuText(caption) + ":";
  for (QAction* action : menu_->actions()) {
    shortcut->registerShortcut(caption + ":" + menuProgramText(*action), 0, {}, root_,
                               action->data().toInt(), {},
                               shownPrefix + action->text().toStdString());
  }
}

}  // namespace Window::WindowMenu
