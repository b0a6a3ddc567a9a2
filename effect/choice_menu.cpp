#include "effect/choice_menu.h"

namespace Effect {
namespace {

class NoChoiceMenu : public ChoiceMenu {
 public:
  std::optional<std::size_t> choose(const std::vector<std::string>&) override { return {}; }
};

NoChoiceMenu headless;
ChoiceMenu* installed = nullptr;

}  // namespace

void setChoiceMenu(ChoiceMenu* menu) { installed = menu; }

ChoiceMenu& choiceMenu() { return installed ? *installed : headless; }

}  // namespace Effect
