#pragma once
// The effects' way to let the user pick one of a few named entries (a preset menu) without
// knowing the windows: the program installs a popup menu at the mouse; without one, as in
// tools and tests, nothing is ever chosen.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Effect {

class ChoiceMenu {
 public:
  virtual ~ChoiceMenu() = default;
  // Shows the entries and waits until the user chose one or dismissed them; the chosen
  // entry's index, or nothing.
  virtual std::optional<std::size_t> choose(const std::vector<std::string>& entries) = 0;
};

// Installs the menu (nullptr: the headless default again).
void setChoiceMenu(ChoiceMenu* menu);
ChoiceMenu& choiceMenu();

}  // namespace Effect
