/*
 * Connects a list row's value button to the one popup list that the rows share. A press asks the
 * row for its entries and current value, refills the list and shows it with the row as owner; a
 * choice goes back through selectIndex. The wheel handlers use that owner to tell whose list is
 * open.
 */
#include "setting_window/rows/choice_list.h"

#include <utility>

#include "effect/effect_item_select.h"
#include "ui/list_box.h"

namespace Component {

int32_t listedOrFirst(const ChoiceEntries& entries, int32_t value) {
  // With entries 2 and 5, a value of 5 stays 5 and a value of 3 becomes 2, the lowest key of the
  // ordered map.
  if (entries.empty() || entries.count(value)) return value;
  return entries.begin()->first;
}

std::string shownChoiceName(const ChoiceEntries& entries, int32_t value) {
  if (!entries.count(value)) return {};
  return Effect::getSelectItemName(entries, value);
}

void showChoiceList(EffectItemSelectBase& row, const Control::TextButtonWheelControl& button,
                    const ChoiceEntries& entries, int current) {
  Window::ListBox::initialize();
  int index = 0;
  for (const auto& [value, name] : entries) {
    // The value is copied into the action because the loop variable is gone by the time of the
    // choice; the row is held by reference and must outlive the open list.
    Window::ListBox::addItem(Effect::getSelectItemName(entries, value),
                             [&row, value = value] { row.selectIndex(value); });
    // The selection is a position, not a value: with entries 2 and 5, a current value of 5 marks
    // position 1. A value not in the list marks nothing here.
    if (value == current) Window::ListBox::setCurrentSelection(index);
    ++index;
  }
  const Window::Rect& at = button.fullRect;
  Window::ListBox::show(at.x, at.y, at.width, at.height, &row);
}

void attachChoiceList(EffectItemSelectBase& row, Control::TextButtonWheelControl& button,
                      std::function<const ChoiceEntries&()> entries,
                      std::function<int()> current) {
  button.clickCallback = [&row, &button, entries = std::move(entries),
                          current = std::move(current)](Control::ButtonControl&) {
    showChoiceList(row, button, entries(), current());
  };
  // The wheel walks the list only while this row's list is open.
  button.wheelPredicate = [&row](Control::TextButtonWheelControl&) {
    // Matches the row pointer that showChoiceList passed to show, so a list opened by another row
    // does not move.
    return Window::ListBox::isOpen() && Window::ListBox::ownerData() == &row;
  };
  // A notch towards the user is the next entry.
  button.wheelCallback = [](Control::TextButtonWheelControl&, int32_t delta) {
    Window::ListBox::moveSelection(delta < 0 ? 1 : -1);
  };
}

}  // namespace Component
