#include "script/movement_header_reader.h"

#include <exception>
#include <string>
#include <string_view>

#include "effect/script_lines.h"
#include "effect/script_movement.h"
#include "effect/effect_item_number.h"
#include "script/header_warnings.h"
#include "script/script_service.h"

namespace Plugin {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The text after the first ":" of the line; empty without one.
std::string_view afterColon(std::string_view line) {
  const std::size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

// The field of `text` before the first "," (all of it without one), trimmed; `rest`
// receives what follows the ",".
std::string_view firstField(std::string_view text, std::string_view* rest = nullptr) {
  const std::size_t comma = text.find(',');
  if (rest) *rest = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  return trimmed(text.substr(0, comma));
}

class MovementHeaderReader {
 public:
  MovementHeaderReader(Effect::ScriptMovement& movement, std::string* label)
      : movement_(movement),
        label_(label),
        warnings_(movement.record, "Effect::ScriptMovement::makeScriptParams") {}

  // The position reading goes on at after the line [start, end).
  std::size_t readLine(std::string_view text, std::size_t start, std::size_t end) {
    const std::string_view line = text.substr(start, end - start);
    const std::size_t next = Effect::scriptNextLine(text, end);
    if (line.substr(0, 2) != "--") return next;
    warnings_.atLine(start);
    // In the order they are compared: the first word the line begins with decides.
    if (line.starts_with("--twopoint")) {
      movement_.ignoreMidpoints = Effect::MovementBase::AlwaysOn;
    } else if (line.starts_with("--speed")) {
      std::string_view rest;
      const int accelerate = warnings_.integer(firstField(afterColon(line), &rest), 10, 0);
      const int decelerate = warnings_.integer(firstField(rest), 10, 0);
      movement_.accelerate = accelerate > 0 ? 1 : 0;
      movement_.decelerate = decelerate > 0 ? 1 : 0;
    } else if (line.starts_with("--param")) {
      // A track keeps as many params as its text can carry back from a project file.
      if (movement_.defaultParams.size() >= Effect::EffectItemNumber::kMaxListCount) {
        warnings_.refuse("more than " + std::to_string(Effect::EffectItemNumber::kMaxListCount) +
                         " params; the param is left out");
        return next;
      }
      movement_.defaultParams.push_back(
          warnings_.number(firstField(afterColon(line)), 0.0, "param"));
    } else if (line.starts_with("--timecontrol")) {
      movement_.timeControl = true;
      movement_.midpointAnchors = false;
    } else if (line.starts_with("--script")) {
      const std::string name(afterColon(line));
      movement_.record.engine = ScriptService::findEngine(name.c_str());
      movement_.record.engineName = name;
      engineChosen_ = true;
    } else if (line.starts_with("--label")) {
      if (label_) *label_ = std::string(afterColon(line));
    } else if (line.starts_with("--information")) {
      movement_.record.information = std::string(afterColon(line));
    } else if (line.starts_with("--[[")) {
      const std::size_t close = text.find("]]", start + 4);
      if (close == std::string_view::npos) return next;
      return Effect::scriptNextLine(text, Effect::scriptLineEnd(text, close));
    }
    return next;
  }

  bool engineChosen() const { return engineChosen_; }
  // Logs the error that ended the reading, at the line it happened.
  void fail(const std::exception& failure) { warnings_.refuse(failure.what()); }

 private:
  Effect::ScriptMovement& movement_;
  std::string* label_;
  HeaderWarnings warnings_;
  bool engineChosen_ = false;
};

}  // namespace

void readMovementHeader(Effect::ScriptMovement& movement, std::string* label,
                        const char* engine) {
  Effect::ScriptRecord& record = movement.record;
  bool engineChosen = false;
  {
    MovementHeaderReader reader(movement, label);
    const std::string_view text = record.text;
    // An error ends the reading at its line; the options set before it stay.
    try {
      std::size_t start = 0;
      while (start < text.size())
        start = reader.readLine(text, start, Effect::scriptLineEnd(text, start));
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
