#include "script/script_header_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "effect/effect_item_check.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_combo_file.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_font_select.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"
#include "effect/effect_item_string.h"
#include "effect/script_effect.h"
#include "effect/script_lines.h"
#include "effect/text_conversion.h"
#include "script/header_numbers.h"
#include "script/header_warnings.h"
#include "script/script_service.h"
#include "system/text.h"

namespace Plugin {

using Effect::EffectItem;
using Effect::ScriptEffect;

namespace {

bool isControlScriptHeaderReader(char c) { return static_cast<unsigned char>(c) < 0x20; }

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A cursor over one directive line.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  void skipSpaces() {
    while (at_ < line_.size() && line_[at_] == ' ') ++at_;
  }
  // A variable name from the cursor: to ":" or a control character, trailing spaces
  // dropped; one ":" skipped.
  std::string_view name() {
    skipSpaces();
    const std::size_t start = at_;
    while (at_ < line_.size() && line_[at_] != ':' && !isControlScriptHeaderReader(line_[at_])) ++at_;
    const std::string_view text = trimRight(line_.substr(start, at_ - start));
    if (at_ < line_.size() && line_[at_] == ':') ++at_;
    return text;
  }
  // A field: spaces skipped, to `separator` or the end, trailing spaces dropped; one
  // separator skipped.
  std::string_view field(char separator = ',') {
    skipSpaces();
    const std::size_t start = std::min(at_, line_.size());
    while (at_ < line_.size() && line_[at_] != separator) ++at_;
    const std::string_view text = trimRight(line_.substr(start, at_ - start));
    if (at_ < line_.size()) ++at_;
    return text;
  }
  // The text from the cursor (spaces kept) to `stop` or the end; one `stop` skipped.
  std::string_view until(char stop) {
    const std::size_t start = std::min(at_, line_.size());
    while (at_ < line_.size() && line_[at_] != stop) ++at_;
    const std::string_view text = line_.substr(start, at_ - start);
    if (at_ < line_.size()) ++at_;
    return text;
  }
  void seek(std::size_t at) { at_ = at; }
  bool atEnd() const { return at_ >= line_.size(); }

 private:
  std::string_view line_;
  std::size_t at_ = 0;
};

// The text after the first ":" of the line; empty without one.
std::string_view afterColonScriptHeaderReader(std::string_view line) {
  const std::size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

std::string_view unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

enum class Directive {
  Track, Check, Color, File, Font, Figure, Value, Select, Dialog, Param, Script, Label,
  Information, BlockComment,
};

struct DirectiveWord {
  const char* word;
  Directive directive;
};
// In the order they are compared: the first word the line begins with decides.
constexpr DirectiveWord kDirectives[] = {
    {"--track", Directive::Track},   {"--check", Directive::Check},
    {"--color", Directive::Color},   {"--file", Directive::File},
    {"--font", Directive::Font},     {"--figure", Directive::Figure},
    {"--value", Directive::Value},   {"--select", Directive::Select},
    {"--dialog", Directive::Dialog}, {"--param", Directive::Param},
    {"--script", Directive::Script}, {"--label", Directive::Label},
    {"--information", Directive::Information}, {"--[[", Directive::BlockComment},
};

// The keys an effect's own section of a project file holds besides its items' names.
constexpr std::string_view kSectionKeys[] = {"effect.name", "effect.disable", "display.hide",
                                             "display.lock"};
// A label longer than this is refused: no row shows it, and a file line holds it and the value.
constexpr std::size_t kMaxLabelSize = 1024;

// Whether a project file can hold `label` as the key of an item's line: a key ends at its
// first "=", a line that begins with ";" is a comment, one in brackets a section header.
bool storableLabel(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabelSize) return false;
  if (label.front() == '[' || label.front() == ';') return false;
  if (label.find('=') != std::string_view::npos) return false;
  for (std::string_view key : kSectionKeys)
    if (label == key) return false;
  return true;
}

// The name a script sees of its variable: without the "@local " or "@" the binding adds.
std::string_view shownVariable(std::string_view variable) {
  if (startsWith(variable, "@local ")) return variable.substr(7);
  if (startsWith(variable, "@")) return variable.substr(1);
  return variable;
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

class HeaderReader {
 public:
  HeaderReader(ScriptEffect& prototype, std::string* label)
      : prototype_(prototype),
        record_(*prototype.record()),
        label_(label),
        warnings_(record_, "Effect::ScriptEffect::makeScriptParams") {}

  // The position reading goes on at after the line [start, end).
  std::size_t readLine(std::string_view text, std::size_t start, std::size_t end) {
    const std::string_view line = text.substr(start, end - start);
    const std::size_t next = Effect::scriptNextLine(text, end);
    if (!startsWith(line, "--")) return next;
    for (const DirectiveWord& entry : kDirectives) {
      const std::string_view word = entry.word;
      if (!startsWith(line, word)) continue;
      if (entry.directive == Directive::BlockComment) {
        const std::size_t close = text.find("]]", start + word.size());
        if (close == std::string_view::npos) return next;
        return Effect::scriptNextLine(text, Effect::scriptLineEnd(text, close));
      }
      warnings_.atLine(start);
      // A value that does not read throws: the reading ends at this line (readScriptHeader).
      readDirective(entry.directive, line, word.size());
      return next;
    }
    return next;
  }

  bool engineChosen() const { return engineChosen_; }
  // Logs the error that ended the reading, at the line it happened.
  void fail(const std::exception& failure) { warnings_.refuse(failure.what()); }

 private:
  void readDirective(Directive directive, std::string_view line, std::size_t wordLength) {
    LineReader reader(line);
    // The variable a parameter directive binds: "@name" right after the word, or the text
    // after "--" up to ":".
    const bool named = wordLength < line.size() && line[wordLength] == '@';
    const auto variable = [&](bool plainIsField) {
      reader.seek(named ? wordLength + 1 : 2);
      const std::string name(reader.name());
      if (named) return "@local " + name;
      return plainIsField ? name : "@local " + name;
    };
    switch (directive) {
      case Directive::Track: {
        const std::string name = variable(true);
        const std::string_view label = reader.field();
        const std::string_view minimum = reader.field();
        const std::string_view maximum = reader.field();
        const std::string_view initial = reader.field();
        const std::string_view step = reader.field();
        readTrack(name, label, minimum, maximum, initial, step);
        break;
      }
      case Directive::Check: {
        const std::string name = variable(true);
        const std::string_view label = reader.field();
        const bool on = warnings_.integer(reader.field(), 10, 0) != 0;
        addCheck(name, label, on);
        break;
      }
      case Directive::Color: {
        const std::string name = variable(false);
        std::string label(reader.field());
        std::string value(reader.field());
        if (value.empty()) {
          value = std::move(label);
          label = "色";
        }
        const bool none = value.empty() || value == "nil";
        const uint32_t rgb = none ? 0 : colorValue(value);
        const auto shown = itemLabel(label, name);
        if (!shown) break;
        if (none) {
          add(name, std::make_unique<Effect::EffectItemColor>(
                        prototype_.items, *shown, Effect::EffectItemColor::kNoColor,
                        Effect::ItemType::ColorOrNone));
        } else {
          add(name, std::make_unique<Effect::EffectItemColor>(prototype_.items, *shown, rgb));
        }
        break;
      }
      case Directive::File: {
        const std::string name = variable(false);
        std::string label(reader.field());
        if (label.empty()) label = "ファイル";
        const auto shown = itemLabel(label, name);
        if (!shown) break;
        add(name, std::make_unique<Effect::EffectItemFile>(prototype_.items, *shown, ""));
        break;
      }
      case Directive::Font: {
        const std::string name = variable(false);
        const std::string_view label = reader.field();
        const std::string face(reader.field());
        // Only a face of the font list: another name throws and ends the reading.
        Effect::EffectItemFontSelect::getFontList()->getValue(face);
        const auto shown = itemLabel(label, name);
        if (!shown) break;
        add(name,
            std::make_unique<Effect::EffectItemFontSelect>(prototype_.items, *shown, face.c_str()));
        break;
      }
      case Directive::Figure: {
        const std::string name = variable(false);
        const std::string_view label = reader.field();
        addFigure(name, label, reader.field());
        break;
      }
      case Directive::Value: {
        const std::string name = variable(false);
        const std::string_view label = reader.field();
        const std::string_view value = reader.field(';');
        if (const auto shown = itemLabel(label, name)) makeValueItem(prototype_, name, *shown, value);
        break;
      }
      case Directive::Select:
        readSelect(variable(false), reader);
        break;
      case Directive::Dialog:
        readDialog(afterColonScriptHeaderReader(line));
        break;
      case Directive::Param:
        readParam(afterColonScriptHeaderReader(line));
        break;
      case Directive::Script: {
        const std::string name(afterColonScriptHeaderReader(line));
        record_.engine = ScriptService::findEngine(name.c_str());
        record_.engineName = name;
        engineChosen_ = true;
        break;
      }
      case Directive::Label:
        if (label_) *label_ = std::string(afterColonScriptHeaderReader(line));
        break;
      case Directive::Information:
        record_.information = std::string(afterColonScriptHeaderReader(line));
        break;
      case Directive::BlockComment:
        break;
    }
  }

  // A number item. Its row and its text form need a range whose minimum is not above its
  // maximum, a default inside it, a positive step, and every one of them a whole number of
  // steps that fits the item's integers.
  void readTrack(const std::string& name, std::string_view label, std::string_view minimumField,
                 std::string_view maximumField, std::string_view initialField,
                 std::string_view stepField) {
    // The numbers are read first: one that does not read ends the reading, label or not.
    double minimum = warnings_.number(minimumField, 0.0, "track minimum");
    double maximum = warnings_.number(maximumField, 0.0, "track maximum");
    double initial = warnings_.number(initialField, 0.0, "track default");
    double step = warnings_.number(stepField, 0.1, "track step");
    const auto shown = itemLabel(label, name);
    if (!shown) return;
    if (step <= 0.0) {
      warnings_.refuse("track step " + System::formatNumber(step) +
                       " is not above 0; read as 0.1");
      step = 0.1;
    }
    if (minimum > maximum) {
      warnings_.refuse("track minimum " + System::formatNumber(minimum) + " is above its maximum " +
                       System::formatNumber(maximum) + "; the two are swapped");
      std::swap(minimum, maximum);
    }
    // The item counts in steps (a step that gives less than one step per unit counts as 1).
    const double unit = Effect::roundToInt(1.0 / step) < 1 ? 1.0 : step;
    const double limit = std::floor(static_cast<double>(INT32_MAX) * unit);
    const auto fit = [&](double& value, const char* what) {
      if (std::fabs(value) <= limit) return;
      const double fitted = std::copysign(limit, value);
      warnings_.refuse(std::string("track ") + what + " " + System::formatNumber(value) +
                       " is too large for its step; read as " + System::formatNumber(fitted));
      value = fitted;
    };
    fit(minimum, "minimum");
    fit(maximum, "maximum");
    fit(initial, "default");
    if (initial < minimum || initial > maximum) {
      const double inside = std::clamp(initial, minimum, maximum);
      warnings_.refuse("track default " + System::formatNumber(initial) + " is outside " +
                       System::formatNumber(minimum) + " to " + System::formatNumber(maximum) +
                       "; read as " + System::formatNumber(inside));
      initial = inside;
    }
    add(name, std::make_unique<Effect::EffectItemNumber>(prototype_.items, *shown, initial,
                                                         minimum, maximum, step));
  }

  void addCheck(const std::string& name, std::string_view label, bool on) {
    if (const auto shown = itemLabel(label, name))
      add(name, std::make_unique<Effect::EffectItemCheck>(prototype_.items, *shown, on));
  }

  // A hexadecimal colour; one that cannot be read is black.
  uint32_t colorValue(std::string_view hex) {
    return static_cast<uint32_t>(warnings_.integer(hex, 16, 0)) & 0xFFFFFFu;
  }

  void readSelect(const std::string& name, LineReader& reader) {
    std::string label(reader.field());
    int initial = 0;
    if (const std::size_t equals = label.find('=');
        equals != std::string::npos && label.find('=', equals + 1) == std::string::npos) {
      initial = warnings_.integer(std::string_view(label).substr(equals + 1), 10, 0);
      label.resize(equals);
    }
    auto list = Effect::EffectItemSelect::createSharedList();
    while (!reader.atEnd()) {
      const std::string_view choice = reader.field();
      const std::size_t equals = choice.find('=');
      if (choice.empty() || equals == std::string_view::npos ||
          choice.find('=', equals + 1) != std::string_view::npos)
        break;
      const std::string_view valueText = choice.substr(equals + 1);
      const std::string_view choiceName = choice.substr(0, equals);
      const int value = warnings_.integer(valueText, 10, 0);
      // A file names the choice, and the name reads back as the first value it has: two
      // choices of one name, or of one value, cannot both be kept.
      if (list->entries.contains(value) || list->contains(choiceName)) {
        warnings_.refuse("choice " + inQuotes(choice) +
                         " repeats the name or the value of an earlier one; it is left out");
        continue;
      }
      list->addItem(value, choiceName);
    }
    if (list->entries.empty()) {
      warnings_.refuse("select " + inQuotes(label) + " has no choices; the item is left out");
      return;
    }
    const auto shown = itemLabel(label, name);
    if (!shown) return;
    // A default that no choice has becomes the smallest choice.
    if (!list->entries.contains(initial)) initial = list->firstValue();
    add(name, std::make_unique<Effect::EffectItemSelect>(prototype_.items, *shown, initial, list));
  }

  void readDialog(std::string_view entries) {
    LineReader reader(entries);
    while (!reader.atEnd()) {
      const std::string_view label = reader.field();
      if (label.empty()) return;
      std::string_view declaration = reader.until('=');
      if (declaration.empty()) return;
      if (startsWith(declaration, "local ")) declaration.remove_prefix(6);
      const std::string_view value = reader.field(';');
      const std::string_view suffix = label.size() > 3 ? label.substr(label.size() - 4) : "";
      const std::string_view shortLabel = label.substr(0, label.size() >= 4 ? label.size() - 4 : 0);
      const std::string variable = "@" + std::string(declaration);
      if (suffix == "/chk") {
        addCheck(variable, shortLabel, warnings_.integer(value, 10, 0) != 0);
      } else if (suffix == "/col") {
        const uint32_t rgb = colorValue(unquoted(value));
        const auto shown = itemLabel(shortLabel, variable);
        if (!shown) continue;
        add(variable, std::make_unique<Effect::EffectItemColor>(prototype_.items, *shown, rgb));
      } else if (suffix == "/fig") {
        addFigure(variable, shortLabel, unquoted(value));
      } else {
        const std::string name(declaration);
        if (const auto shown = itemLabel(label, name)) makeValueItem(prototype_, name, *shown, value);
      }
    }
  }

  void readParam(std::string_view entries) {
    LineReader reader(entries);
    while (!reader.atEnd()) {
      const std::string name(reader.until('='));
      if (name.empty()) return;
      const std::string_view value = reader.field(';');
      if (const auto shown = itemLabel(name, name)) makeValueItem(prototype_, name, *shown, value);
    }
  }

  void addFigure(const std::string& variable, std::string_view label, std::string_view figure) {
    const std::string name(figure);
    // Only a figure of the list: another name throws and ends the reading.
    Effect::EffectItemFigureSelect::getFigureList()->getValue(name);
    const auto shown = itemLabel(label, variable);
    if (!shown) return;
    add(variable,
        std::make_unique<Effect::EffectItemFigureSelect>(prototype_.items, *shown, name.c_str()));
  }

  // The label an item is made under, or none when the item is left out. Rows show the label
  // and the project file keys the item's value by it, so it must be there and be a key the
  // file can hold: a missing or unusable label becomes the variable's name.
  std::optional<std::string> itemLabel(std::string_view label, const std::string& variable) {
    if (storableLabel(label)) return std::string(label);
    const std::string_view fallback = shownVariable(variable);
    if (!storableLabel(fallback)) {
      warnings_.refuse("label " + inQuotes(label) + " of " + inQuotes(variable) +
                       " cannot be shown or stored; the item is left out");
      return std::nullopt;
    }
    warnings_.refuse("label " + inQuotes(label) + " cannot be shown or stored; " +
                     inQuotes(fallback) + " is shown instead");
    return std::string(fallback);
  }

  void add(const std::string& variable, std::unique_ptr<EffectItem> item) {
    addDeclaredItem(prototype_, variable, std::move(item));
  }

  ScriptEffect& prototype_;
  Effect::ScriptRecord& record_;
  std::string* label_;
  HeaderWarnings warnings_;
  bool engineChosen_ = false;
};

}  // namespace

EffectItem& addDeclaredItem(ScriptEffect& prototype, const std::string& variable,
                            std::unique_ptr<EffectItem> item) {
  EffectItem& added = *item;
  prototype.record()->items.emplace_back(variable, std::shared_ptr<const EffectItem>(added.clone()));
  prototype.addScriptItem(variable, std::move(item));
  return added;
}

EffectItem& makeValueItem(ScriptEffect& prototype, const std::string& variable,
                          std::string_view label, std::string_view value) {
  uint8_t kind = Effect::ItemType::ScriptString1;
  std::string_view text = value;
  if (!value.empty() && value.front() == '"' && value.back() == '"') {
    kind = Effect::ItemType::String;
    text = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string_view();
  } else if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
    kind = Effect::ItemType::ScriptString2;
    text = value.substr(1, value.size() - 2);
  }
  return addDeclaredItem(
      prototype, variable,
      std::make_unique<Effect::EffectItemString>(prototype.items, label, text, kind));
}

void readScriptHeader(ScriptEffect& prototype, std::string* label, const char* engine) {
  Effect::ScriptRecord& record = *prototype.record();
  bool engineChosen = false;
  {
    HeaderReader reader(prototype, label);
    const std::string_view text = record.text;
    // An error ends the reading at its line; the items made before it stay.
    try {
      std::size_t start = 0;
      while (start < text.size()) {
        const std::size_t end = Effect::scriptLineEnd(text, start);
        start = reader.readLine(text, start, end);
      }
    } catch (const std::exception& failure) {
      reader.fail(failure);
    }
    engineChosen = reader.engineChosen();
  }
  if (engineChosen) return;
  record.engine = ScriptService::findEngine(engine);
  record.engineName = engine ? engine : "";
}

}  // namespace Plugin
