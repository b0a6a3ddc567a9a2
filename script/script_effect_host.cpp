/*
 * Moves the items a script declares in its header to the effects made from that script. Reading
 * the header leaves declared items in the prototype's record, and sharing walks that list in
 * order, rebuilding each item by its type code for the new effect. The header must therefore be
 * read before its items are shared. A prototype without a record gets and gives no items.
 */
#include "script/script_effect_host.h"


#include "effect/effect_item_check.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_combo_file.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_font_select.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"
#include "effect/effect_item_string.h"
#include "effect/script_effect.h"
#include "script/script_header_reader.h"
#include "script/item_cast.h"
#include "system/exception.h"
#include "system/file.h"

namespace Plugin {

namespace {

using Effect::EffectItem;

// A new item of `effect` with the declared item's label and value.
std::unique_ptr<EffectItem> copyItem(Effect::ScriptEffect& effect, const EffectItem& declared) {
  Effect::EffectItemList& items = effect.items;
  const std::string_view label = declared.name;
  switch (declared.typeCode) {
    case Effect::ItemType::Number: {
      // The declared item keeps its numbers in step units.
      const auto& number = itemAs<Effect::EffectItemNumber>(declared);
      // The constructor takes real units, so the counts are divided back. With a scale of 10, a
      // stored default of 25 is passed as 2.5 with a step of 0.1.
      const double scale = number.scale();
      return std::make_unique<Effect::EffectItemNumber>(
          items, label, number.defaultValue() / scale, number.minimum() / scale,
          number.maximum() / scale, 1.0 / scale);
    }
    case Effect::ItemType::Check:
      return std::make_unique<Effect::EffectItemCheck>(
          items, label, itemAs<Effect::EffectItemCheck>(declared).value);
    case Effect::ItemType::String:
    case Effect::ItemType::ScriptString1:
    case Effect::ItemType::ScriptString2:
      // The type code goes along because three kinds share this class: quoted, braced and bare
      // header values would otherwise become indistinguishable.
      return std::make_unique<Effect::EffectItemString>(
          items, label, itemAs<Effect::EffectItemString>(declared).value, declared.typeCode);
    case Effect::ItemType::File:
      // Variables in the path are expanded for the new item only; the declared one keeps its text
      // as written.
      return std::make_unique<Effect::EffectItemFile>(
          items, label,
          System::FileName::expandVariable(itemAs<Effect::EffectItemFile>(declared).path));
    case Effect::ItemType::Color:
    case Effect::ItemType::ColorOrNone: {
      const auto& color = itemAs<Effect::EffectItemColor>(declared);
      // The type code keeps an item that may have no colour apart from a plain one, even when a
      // colour is set.
      return std::make_unique<Effect::EffectItemColor>(
          items, label, color.none ? Effect::EffectItemColor::kNoColor : color.rgb(),
          declared.typeCode);
    }
    case Effect::ItemType::Select: {
      const auto& select = itemAs<Effect::EffectItemSelect>(declared);
      return std::make_unique<Effect::EffectItemSelect>(items, label, select.value, select.list);
    }
    case Effect::ItemType::FontSelect: {
      // The declared face by name; a value its list lacks is the default font.
      const auto& font = itemAs<Effect::EffectItemSelect>(declared);
      // A declared item without a list of its own is looked up in the common font list.
      const auto list = font.list ? font.list : Effect::EffectItemFontSelect::getFontList();
      const auto face = list->entries.find(font.value);
      if (face == list->entries.end())
        return std::make_unique<Effect::EffectItemFontSelect>(items, label, nullptr);
      return std::make_unique<Effect::EffectItemFontSelect>(items, label,
                                                            std::string(face->second).c_str());
    }
    case Effect::ItemType::FigureSelect: {
      // The figure's name, or the file chosen instead of a figure.
      const auto& figure = itemAs<Effect::EffectItemComboFile>(declared);
      if (figure.id < 0 || !figure.list->entries.contains(figure.id)) {
        // A file, or no entry (an empty figure list): the same choice as the declared item.
        auto item = std::make_unique<Effect::EffectItemFigureSelect>(items, label, nullptr);
        // Built without a figure first, then overwritten with the declared choice, since there is
        // no list entry whose name could be passed.
        item->copyFrom(figure);
        return item;
      }
      return std::make_unique<Effect::EffectItemFigureSelect>(items, label,
                                                              figure.toString().c_str());
    }
    default:
      // Leaves shareItems by exception; items already added to the effect stay there.
      throw System::makeNotImplementedException("Effect::ScriptEffect::shareResource");
  }
}

}  // namespace

void ScriptEffectHost::makeScriptParams(Effect::ScriptEffect& prototype, std::string* label,
                                        const char* engine) {
  // The reader dereferences the record, so a prototype without one is skipped and its label stays
  // untouched.
  if (prototype.record()) readScriptHeader(prototype, label, engine);
}

void ScriptEffectHost::shareItems(Effect::ScriptEffect& effect,
                                  const Effect::ScriptEffect& prototype) {
  if (!prototype.record()) return;
  // Header order is kept, and each copy is bound to the variable its declaration named.
  for (const auto& [variable, declared] : prototype.record()->items)
    effect.addScriptItem(variable, copyItem(effect, *declared));
}

}  // namespace Plugin
