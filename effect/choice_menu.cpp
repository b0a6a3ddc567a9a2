/*
 * Keeps a pointer to the program's menu without owning it, and falls back to one whose choose()
 * returns at once with nothing.
 */
#include "effect/choice_menu.h"

namespace Effect {
namespace {

class NoChoiceMenu : public ChoiceMenu {
 public:
  std::optional<std::size_t> choose(const std::vector<std::string>&) override { return {}; }
};

NoChoiceMenu headlessChoiceMenu;
ChoiceMenu* installedChoiceMenu = nullptr;

}  // namespace

void setChoiceMenu(ChoiceMenu* menu) { installedChoiceMenu = menu; }

ChoiceMenu& choiceMenu() { return installedChoiceMenu ? *installedChoiceMenu : headlessChoiceMenu; }

}  // namespace Effect
