/*
 * Ties the five menu parts to their positions on the window's menu bar through builder callbacks,
 * and removes these callbacks when it is destroyed.
 */
#include "menu/main_menu.h"

#include "system/exception.h"
#include "ui/window_service.h"

namespace Menu {
namespace {

Window::WindowMenuManager& menuBar() {
  auto* windows = Window::WindowService::instance();
  if (!windows)
    throw System::makeException("Menu::MainMenu::MainMenu", "window service not found.");
  return windows->menuManager();
}

}  // namespace

MainMenu::MainMenu() {
  attach(file, Window::WindowMenuManager::File);
  attach(edit, Window::WindowMenuManager::Edit);
  attach(display, Window::WindowMenuManager::Display);
  attach(setting, Window::WindowMenuManager::Setting);
  attach(etc, Window::WindowMenuManager::Etc);
}

// The builders hold references to the member menus, so they are cleared before those members go. A
// window service that is already gone is accepted here, whereas the constructor throws.
MainMenu::~MainMenu() {
  auto* windows = Window::WindowService::instance();
  if (!windows) return;
  for (int position = 0; position < Window::WindowMenuManager::kTopMenuCount; ++position)
    windows->menuManager().setMenuBuilder(position, nullptr);
}

void MainMenu::attach(MenuBase& part, int position) {
  Window::WindowMenuManager& bar = menuBar();
  // Set before the builder is registered, because the parts build into their target.
  part.target = &bar.subMenuText(position);
  bar.setMenuBuilder(position, [&part](Window::BaseMenu&) { part.initialize(); });
}

}  // namespace Menu
