/*
 * Builds toolkit menus whose items carry a command id, and keeps callbacks, actions and state
 * providers under that id in the root's tables. Inserting an item reserves the id first and then
 * creates the action; where the root runs items on trigger, the action finds its callback through
 * the id again. Opening a menu created here leads to updateMenuState, which applies the tables to
 * the actions. The text before translation stays on the action as a property, so shortcut names do
 * not depend on the language. Clearing restarts the ids, so everything keyed by them has to go
 * together.
 */
#include "ui/menu_base.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>
#include <cerrno>

#include "system/exception.h"
#include "system/translate_service.h"
#include "ui/keyboard_shortcut.h"
#include "ui/loop_guard.h"
#include "ui/menu_item_list.h"

namespace Window {
namespace {

// A wrapper whose menu was deleted (the menus were rebuilt after a language change) names
// no menu any more: using it is the caller's fault, reported like an invalid handle.
QWidget* requireHandle(const BaseMenu& menu, const char* call, const char* place) {
  QWidget* handle = menu.handle();
  if (!handle) throw System::makeErrnoException(call, place, EINVAL);
  return handle;
}

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An item text is its text, then from the first tab on its key text.
qsizetype keyTextStart(const QString& text) {
  // For "Open\tCtrl+O" this is 4, the tab itself. Without a tab it is the size, so left() keeps
  // the whole text and mid() from there is empty.
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  return tab < 0 ? text.size() : tab;
}
QString withoutKeyText(const QString& text) { return text.left(keyTextStart(text)); }

// The action's property that holds the item's text before translation.
constexpr const char* kProgramTextProperty = "velumoProgramText";

}  // namespace

std::string translateMenuText(std::string_view text) {
  return Translate::translateText(Translate::TranslateService::TextKind::Menu, text);
}

std::string menuProgramText(const QAction& action) {
  const QVariant text = action.property(kProgramTextProperty);
  // An action without the property was appended with an empty program text, so its shown text
  // takes that role.
  return (text.isValid() ? text.toString() : withoutKeyText(action.text())).toStdString();
}

BaseMenu::BaseMenu(BaseMenu& parent, std::string_view caption)
    : root_(&parent.root()),
      caption_(caption),
      shortcutCaption_(parent.shortcutCaption().empty() ? caption_ : parent.shortcutCaption()) {
  constexpr const char* kPlace = "Window::BaseMenu::BaseMenu";
  // A sub-menu of a top menu or deeper: its caption joins the place of its items.
  if (!parent.shortcutCaption().empty()) {
    // With menus A > B > C under the root, A has no place, B has "B" and C has "B:C", the parts
    // translated.
    shortcutPlace_ = parent.shortcutPlace();
    if (!shortcutPlace_.empty()) shortcutPlace_ += ':';
    shortcutPlace_ += translateMenuText(caption_);
  }
  QWidget* parentHandle = requireHandle(parent, "InsertMenu", kPlace);
  auto* menu = new QMenu(toQString(translateMenuText(caption)), parentHandle);
  if (auto* bar = qobject_cast<QMenuBar*>(parentHandle)) bar->addMenu(menu);
  else if (auto* parentMenu = qobject_cast<QMenu*>(parentHandle)) parentMenu->addMenu(menu);
  // Opening any menu of the tree refreshes the root's tables, as the bar's drop-downs do.
  RootMenu* root = root_;
  // Captures the root, not this wrapper: destroying a BaseMenu leaves its toolkit menu alive, so
  // the menu can open after the wrapper is gone. The root must still exist then. The guard keeps
  // an exception from a predicate or provider out of the toolkit's signal code.
  QObject::connect(menu, &QMenu::aboutToShow, menu,
                   [root] { runGuarded([root] { root->updateMenuState(); }); });
  handle_ = menu;
}

void BaseMenu::markSubMenu(const BaseMenu& subMenu) {
  const int position = getSubMenuPosition(subMenu);
  if (position < 0) return;
  // A position from 0 up also means that handle_ is not null, since getSubMenuPosition gives -1
  // without a handle.
  QAction* entry = handle_->actions()[position];
  entry->setCheckable(true);
  entry->setChecked(true);
}

MenuItem BaseMenu::insertItem(std::string_view text, std::function<void()> callback) {
  return insertItem(text, translateMenuText(text), std::move(callback));
}

MenuItem BaseMenu::insertItem(std::string_view text, std::string_view shownText,
                              std::function<void()> callback) {
  // Checked before the id is reserved, so a failure here leaves no command without an item.
  QWidget* handle = requireHandle(*this, "InsertMenu", "Window::BaseMenu::insertItem");
  const int id = root_->allocateCommand(std::move(callback));
  root_->appendAction(handle, id, toQString(shownText), toQString(text));
  return MenuItem(*this, id);
}

void BaseMenu::insertSeparator() {
  QWidget* handle = requireHandle(*this, "InsertMenu", "Window::BaseMenu::insertSeparator");
  auto* separator = new QAction(handle);
  separator->setSeparator(true);
  handle->addAction(separator);
}

int BaseMenu::getSubMenuPosition(const BaseMenu& subMenu) const {
  if (!handle_ || !subMenu.handle()) return -1;
  const QList<QAction*> actions = handle_->actions();
  for (qsizetype i = 0; i < actions.size(); ++i) {
    if (QMenu::menuInAction(actions[i]) == subMenu.handle()) return static_cast<int>(i);
  }
  return -1;
}

void BaseMenu::appendItem(std::string_view text, std::function<void()> action, bool enabled) {
  const MenuItem item = insertItem(text, std::move(action));
  // Set once and not entered in the enable table, so opening the menu does not enable the item
  // again.
  if (!enabled) item.action()->setEnabled(false);
}

void BaseMenu::appendSeparator() { insertSeparator(); }

RootMenu::RootMenu() : BaseMenu(this, nullptr) {}

RootMenu::~RootMenu() {
  // A shortcut must never run a command of a menu that is gone.
  if (auto* shortcut = Shortcut::instance())
    shortcut->removeIf([this](const Shortcut::Entry& entry) { return entry.root == this; });
}

int RootMenu::allocateCommand(std::function<void()> callback) {
  // Commands leave the table only all together, so its size is the next free offset: with three
  // commands stored the new id is 40003. ItemList::add relies on this to get consecutive ids.
  const int id = kFirstCommandId + static_cast<int>(commands_.size());
  commands_.emplace(id, std::move(callback));
  return id;
}

bool RootMenu::runCommand(int commandId) {
  const auto found = commands_.find(commandId);
  if (found == commands_.end()) return false;
  const std::function<void()> callback = found->second;
  if (callback) callback();
  // True means that the id is known; an empty callback counts as run.
  return true;
}

QAction* RootMenu::findAction(int commandId) const {
  const auto found = actions_.find(commandId);
  return found == actions_.end() ? nullptr : found->second.data();
}

QAction* RootMenu::appendAction(QWidget* handle, int commandId, const QString& text,
                                const QString& programText) {
  auto* action = new QAction(text, handle);
  // ItemList::registerShortcuts reads the id back from here.
  action->setData(commandId);
  if (!programText.isEmpty()) action->setProperty(kProgramTextProperty, programText);
  handle->addAction(action);
  if (runsOnTrigger()) {
    QObject::connect(action, &QAction::triggered, action, [this, commandId] {
      runGuarded([this, commandId] { runCommand(commandId); });
    });
  }
  // Assigned rather than emplaced: a rebuilt item list uses its ids again, and each must then lead
  // to the new action instead of the removed one.
  actions_[commandId] = action;
  return action;
}

void RootMenu::setEnable(int commandId, Predicate predicate) {
  enableTable_.emplace(commandId, std::move(predicate));
}

void RootMenu::setCheck(int commandId, Predicate predicate) {
  // updateMenuState sets just the checked state, which does not show on an action that is not
  // checkable. The item must therefore exist before its predicate is registered.
  if (QAction* action = findAction(commandId)) action->setCheckable(true);
  checkTable_.emplace(commandId, std::move(predicate));
}

void RootMenu::setText(int commandId, TextProvider provider) {
  textTable_.emplace(commandId, std::move(provider));
}

void RootMenu::updateItemText(int commandId, std::string_view text) {
  QAction* action = findAction(commandId);
  if (!action) return;
  const QString current = action->text();
  // The rest is taken from the tab on, tab included: "Open\tCtrl+O" with the new text "Close"
  // becomes "Close\tCtrl+O".
  action->setText(toQString(text) + current.mid(keyTextStart(current)));
}

void RootMenu::setItemKeyText(int commandId, std::string_view keyText) {
  QAction* action = findAction(commandId);
  if (!action) return;
  // The old key text goes first, so repeated calls replace it instead of adding a second one.
  QString text = withoutKeyText(action->text());
  if (!keyText.empty()) text += QLatin1Char('\t') + toQString(keyText);
  action->setText(text);
}

void RootMenu::updateMenuState() {
  // Predicates and providers are called while their table is being walked, so they must not
  // register entries or clear the commands. An empty one would throw std::bad_function_call.
  // Entries whose action has been deleted are passed over.
  for (const auto& [id, predicate] : enableTable_)
    if (QAction* action = findAction(id)) action->setEnabled(predicate());
  for (const auto& [id, predicate] : checkTable_)
    if (QAction* action = findAction(id)) action->setChecked(predicate());
  // The provider runs even when the item is gone; updateItemText then drops the result.
  for (const auto& [id, provider] : textTable_) updateItemText(id, provider());
  for (const auto& list : itemLists_)
    if (!list->fixed()) list->updateItemList(true);
}

void RootMenu::clearCommands() {
  // Shortcuts refer to commands by id, and ids start again at 40000: an entry left behind would
  // run whatever command got its id next.
  if (auto* shortcut = Shortcut::instance())
    shortcut->removeIf([this](const Shortcut::Entry& entry) { return entry.root == this; });
  // Destroys the lists, so references returned by ItemList::add end here.
  itemLists_.clear();
  enableTable_.clear();
  checkTable_.clear();
  textTable_.clear();
  actions_.clear();
  commands_.clear();
}

MenuItem& MenuItem::setRadioCheck() {
  if (QAction* item = action()) {
    item->setCheckable(true);
    // An exclusive group of its own gives the item the dot without unchecking the items of
    // other choices in the same menu.
    auto* group = new QActionGroup(item);
    // The optional policy lets the checked item be unchecked by choosing it again, which a plain
    // exclusive group refuses.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    group->addAction(item);
  }
  return *this;
}

MenuItem& MenuItem::setChecked(bool checked) {
  if (QAction* item = action()) {
    // Holds until the next opening if the item also has a check predicate, which then overwrites
    // it.
    item->setCheckable(true);
    item->setChecked(checked);
  }
  return *this;
}

MenuItem& MenuItem::setEnable(RootMenu::Predicate predicate) {
  root_->setEnable(commandId_, std::move(predicate));
  return *this;
}

MenuItem& MenuItem::setCheck(RootMenu::Predicate predicate) {
  root_->setCheck(commandId_, std::move(predicate));
  return *this;
}

MenuItem& MenuItem::setText(RootMenu::TextProvider provider) {
  root_->setText(commandId_, std::move(provider));
  return *this;
}

MenuItem& MenuItem::setShortcut(int defaultCode) {
  // Call this while the item exists: both names are read from its action now, and without one they
  // end at the colon.
  if (auto* shortcut = Shortcut::instance())
    shortcut->registerShortcut(getShortcutName(), defaultCode, {}, root_, commandId_, place_,
                               getShownShortcutName());
  return *this;
}

std::string MenuItem::getShortcutName() const {
  const QAction* item = action();
  // An item "Copy" in a sub-menu of the top menu "Edit" gives "Edit:Copy"; the sub-menu's caption
  // is not part of the name but goes to the registration separately as place_.
  return caption_ + ":" + (item ? menuProgramText(*item) : std::string());
}

std::string MenuItem::getShownShortcutName() const {
  const QAction* item = action();
  // Uses the text as it stands at this moment, including a change already made by a text provider.
  const std::string text = item ? withoutKeyText(item->text()).toStdString() : std::string();
  return translateMenuText(caption_) + ":" + text;
}

}  // namespace Window
