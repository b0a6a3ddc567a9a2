#pragma once
// The effects' choice menu as a context menu at the mouse cursor.
#include "effect/choice_menu.h"

namespace Window {

class PopupChoiceMenu : public Effect::ChoiceMenu {
 public:
  std::optional<std::size_t> choose(const std::vector<std::string>& entries) override;
};

}  // namespace Window
