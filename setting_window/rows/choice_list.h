#pragma once
// The value button of the list rows: a press opens the shared popup list of the row's
// entries at the button (the current entry marked), a choice hands the entry's value to the
// row's selectIndex, and the wheel walks the list only while it is open for this row.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/text_button_control.h"

namespace Component {

using ChoiceEntries = std::map<int, std::string_view>;

// The value when the entries hold it, else their first (smallest) value; the value itself
// when there are no entries (the rows choose nothing then).
int32_t listedOrFirst(const ChoiceEntries& entries, int32_t value);

// The name a row shows for `value` (through the language table). A list may come from a
// file of someone else's and lack the value, or have no entries at all: the row then shows
// nothing instead of failing.
std::string shownChoiceName(const ChoiceEntries& entries, int32_t value);

// Opens the list of `entries` (names through the language table) for `row` at `button`.
void showChoiceList(EffectItemSelectBase& row, const Control::TextButtonWheelControl& button,
                    const ChoiceEntries& entries, int current);

// Makes `button` open the list on a press and take the wheel while it is open. `entries` and
// `current` are asked at each press: the row's list and value of that moment.
void attachChoiceList(EffectItemSelectBase& row, Control::TextButtonWheelControl& button,
                      std::function<const ChoiceEntries&()> entries,
                      std::function<int()> current);

}  // namespace Component
