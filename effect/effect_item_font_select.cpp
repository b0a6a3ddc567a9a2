/*
 * Builds one shared list of font families on first need and lets each font item pick its entry
 * from it. The list and the default family's value live together in a state guarded by a mutex,
 * and whoever finds the list absent rebuilds it under that lock. Dropping the list only forces the
 * next user to rebuild; items made earlier keep the list they hold. Copies of a font item are
 * plain selects.
 */
#include "effect/effect_item_font_select.h"

#include <mutex>

#include "effect/render_access.h"
#include "system/log.h"
#include "system/setting_service.h"

namespace Effect {

namespace {

struct FontState {
  std::mutex mutex;
  std::shared_ptr<EffectItemSelect::SharedList> list;
  int defaultValue = 0;
};

FontState& fontState() {
  static FontState state;
  return state;
}

// Builds the list under the state's lock.
void buildFontList(FontState& state) {
  // The caller must hold the mutex, which is not recursive, so nothing called from here may come
  // back through getFontList or getDefaultFontValue.
  auto list = EffectItemSelect::createSharedList();
  std::vector<std::string> families;
  families = renderAccess().fontFamilies();
  if (families.empty()) families.push_back(EffectItemFontSelect::getDefaultFamily());
  for (std::size_t i = 0; i < families.size(); ++i)
    list->addItem(static_cast<int>(i), families[i]);
  const std::string defaultFamily = EffectItemFontSelect::getDefaultFamily();
  // With families A, B and C and default C the value is 2; a default that is not listed gives 0.
  state.defaultValue = list->contains(defaultFamily) ? list->getValue(defaultFamily) : 0;
  // The list is published last, so a throw further up leaves it null and the next call tries
  // again.
  state.list = std::move(list);
}

struct FontChoice {
  std::shared_ptr<EffectItemSelect::SharedList> list;
  int value;
};

FontChoice chooseFamily(const char* family) {
  FontState& state = fontState();
  std::unique_lock lock(state.mutex);
  if (!state.list) buildFontList(state);
  // List and value are taken under one lock, so the value belongs to this very list even if it is
  // dropped right after.
  FontChoice choice{state.list, state.defaultValue};
  if (!family) return choice;
  const bool installed = renderAccess().isFontInstalled(family);
  if (installed && choice.list->contains(family)) {
    choice.value = choice.list->getValue(family);
    return choice;
  }
  // The shared state is no longer needed, so other threads need not wait for the logging.
  lock.unlock();
  System::Log::warn("Effect::EffectItemFontSelect::EffectItemFontSelect",
                    "font family not installed [%s]; using the default family", family);
  return choice;
}

}  // namespace

EffectItemFontSelect::EffectItemFontSelect(EffectItemList& items, std::string_view itemName,
                                           const char* family)
    : EffectItemSelect(items, ItemType::FontSelect, itemName, 0, nullptr) {
  // The base starts with placeholders, and both fields are then replaced from the same choice.
  FontChoice choice = chooseFamily(family);
  list = std::move(choice.list);
  value = choice.value;
}

std::unique_ptr<EffectItem> EffectItemFontSelect::clone() const {
  return std::make_unique<EffectItemSelect>(static_cast<const EffectItemSelect&>(*this));
}

ControlKind EffectItemFontSelect::getControlKind() const { return ControlKind::FontSelect; }

std::shared_ptr<EffectItemSelect::SharedList> EffectItemFontSelect::getFontList() {
  FontState& state = fontState();
  std::lock_guard lock(state.mutex);
  if (!state.list) buildFontList(state);
  return state.list;
}

int EffectItemFontSelect::getDefaultFontValue() {
  FontState& state = fontState();
  std::lock_guard lock(state.mutex);
  if (!state.list) buildFontList(state);
  return state.defaultValue;
}

std::string EffectItemFontSelect::getDefaultFamily() {
  constexpr const char* kFallback = "Yu Gothic UI";
  if (!Setting::SettingService::instance()) return kFallback;
  const std::string& family = Setting::Style::defaultFamily;
  return family.empty() ? kFallback : family;
}

void EffectItemFontSelect::dropFontList() {
  FontState& state = fontState();
  std::lock_guard lock(state.mutex);
  // The old defaultValue can stay, because its readers rebuild a missing list first and that sets
  // it anew.
  state.list.reset();
}

}  // namespace Effect
