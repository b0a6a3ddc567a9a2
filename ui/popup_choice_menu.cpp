/*
 * Offers strings as a context menu and returns the picked index, or nothing when none was picked.
 */
#include "ui/popup_choice_menu.h"

#include "ui/menu_popup.h"

namespace Window {

std::optional<std::size_t> PopupChoiceMenu::choose(const std::vector<std::string>& entries) {
  std::optional<std::size_t> chosen;
  PopupMenu menu;
  for (std::size_t index = 0; index < entries.size(); ++index)
    menu.insertItem(entries[index], [&chosen, index] { chosen = index; });
  // Blocks until the picked callback has run, so its reference to the local result stays valid.
  menu.show();
  return chosen;
}

}  // namespace Window
