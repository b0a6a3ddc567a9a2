// The shipped English file against the built-in catalogue as the program registers it:
// every name the object setting window and the menus show for it (an effect and its menu
// label, each parameter item, each choice of a select item, each movement) has its English
// in the file's [Effect] section, the table those names are shown through.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "catalogue_test_support.h"
#include "effect/effect_define.h"
#include "effect/effect_item_select.h"
#include "effect/effect_service.h"
#include "effect/movement_define.h"
#include "system/ini_file.h"
#include "system/japanese_text.h"
#include "system/translate_table.h"

namespace {

using TestSupport::CatalogueTest;

constexpr const char* kEnglishFile = VELUMO_SOURCE_DIR "/app/language/English.vll2";

TEST_F(CatalogueTest, EveryNameTheCatalogueShowsHasItsEnglish) {
  Effect::EffectService& registry = build();
  System::IniFile file;
  file.loadFile(kEnglishFile);
  ASSERT_TRUE(file.hasSection("Effect")) << kEnglishFile;
  Translate::TranslateTable effects;
  effects.load(file.getSection("Effect"));

  std::set<std::string> shown;
  for (const auto& [name, define] : registry.getEffectDefines()) {
    shown.emplace(define.getName());
    shown.emplace(define.label);
    const Effect::EffectBase& prototype = *define.getPrototype();
    for (const Effect::EffectItem* item : prototype.items) {
      shown.insert(item->name.str());
      if (const auto* select = dynamic_cast<const Effect::EffectItemSelect*>(item))
        for (const auto& [value, choice] : select->list->entries) shown.emplace(choice);
    }
  }
  for (const auto& [name, define] : registry.getMovementDefines()) shown.emplace(define.getName());
  ASSERT_GT(shown.size(), 300u);

  for (const std::string& text : shown) {
    if (!TestSupport::holdsJapanese(text)) continue;
    const std::string_view english = effects.translate(text);
    EXPECT_NE(english, text) << "[Effect] lacks " << text;
    EXPECT_FALSE(TestSupport::holdsJapanese(english)) << text << "=" << english;
  }
}

}  // namespace
