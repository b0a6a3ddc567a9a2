#pragma once
// Reading the header directives of a script registered as an effect: every "--track",
// "--check", "--color", "--file", "--font", "--figure", "--value", "--select", "--dialog" and
// "--param" line becomes a parameter item of the prototype bound to a script variable;
// "--script", "--label" and "--information" choose the engine, the menu label and the
// information text.
#include <memory>
#include <string>
#include <string_view>

#include "effect/effect_item.h"

namespace Effect {
class ScriptEffect;
}

namespace Plugin {

// Reads the whole text of the prototype's record. A value that does not read (a number, a
// font or figure the lists lack, an unknown "--script" engine) ends the reading at its line;
// the items before it stay. A value that reads but that an item, its row in the object
// setting window or the project file could not take is refused and the reading goes on: a
// number that is not finite reads as its field's default, a reversed range is swapped and a
// default outside it is brought inside, a step that is not positive is 0.1, a missing or
// unstorable label is the variable's name, and a choice without choices (or a label that
// neither can replace) leaves its item out. Each is a WARN line with the file and the line
// (HeaderWarnings). The engine is then the one "--script" named, else the one named `engine`
// (null: the default), whose absence throws "not found script plugin.".
void readScriptHeader(Effect::ScriptEffect& prototype, std::string* label, const char* engine);

// A value item: the text decides its kind (between double quotes a text, between braces a
// table, anything else an expression). Built under `label`, bound to `variable` and listed
// in the record.
Effect::EffectItem& makeValueItem(Effect::ScriptEffect& prototype, const std::string& variable,
                                  std::string_view label, std::string_view value);

// Takes a new item for the prototype: binds it and lists a copy in the record.
Effect::EffectItem& addDeclaredItem(Effect::ScriptEffect& prototype, const std::string& variable,
                                    std::unique_ptr<Effect::EffectItem> item);

}  // namespace Plugin
