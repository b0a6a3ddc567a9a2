// The values a script effect's handles are bound to, and the drag that moves them: the
// tracks track0 to track2, and table variables, whose text is a list of numbers.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "effect/anchor_event.h"
#include "effect/anchor_points.h"
#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_string.h"
#include "effect/script_anchor_binding.h"
#include "effect/script_effect.h"
#include "system/exception.h"

namespace Effect {

namespace {

constexpr const char* kTrackNames[] = {"track0", "track1", "track2"};
constexpr std::string_view kLocalPrefix = "@local ";

[[noreturn]] void throwInvalidItemType() {
  throw System::makeException("Effect::EffectItem::to", "invalid effect item type.");
}

// The text of a table variable's item, or null when the item is of another kind.
std::string* tableText(EffectItem* item) {
  if (!item || item->typeCode != ItemType::ScriptString2) return nullptr;
  auto* text = dynamic_cast<EffectItemString*>(item);
  if (!text) throwInvalidItemType();
  return &text->value;
}

// One number of a table text: leading white space and a plus sign are allowed, the number
// may be followed by anything. Nothing when the piece does not start with a finite number
// a float can hold.
std::optional<float> readTablePiece(std::string_view piece) {
  while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front())))
    piece.remove_prefix(1);
  if (piece.size() >= 2 && piece.front() == '+' && piece[1] != '-' && piece[1] != '+')
    piece.remove_prefix(1);
  float value = 0.0f;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc{} || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A track's value at point `point` of the context's object, as its handle shows it: the
// stored value of the point while values and sections agree, else the track's value at
// the point's frame.
float trackPointValue(const EffectItemNumber& track, const EffectContext& context, int point) {
  const auto& values = track.values;
  if (values.empty()) return 0.0f;
  const auto stored = [&](std::size_t index) {
    return static_cast<float>(static_cast<double>(values[index]) / track.scale());
  };
  const std::size_t count = values.size();
  const int midpoints = static_cast<int>(context.objectFrames.midpoints.size());
  if (count < 2 || point < 1) return stored(0);
  if (point > midpoints) return stored(count - 1);
  if (count == static_cast<std::size_t>(midpoints) + 2) return stored(static_cast<std::size_t>(point));
  // Sampling another instant: on a copy, so the running context keeps its time.
  EffectContext copy = context;
  const double frame = anchorPointFrame(context.objectFrames, point);
  setContextTime(copy, frame);
  return static_cast<float>(track.getValueAtFrame(copy, frame));
}

}  // namespace

EffectItemNumber* ScriptEffect::getTrackItem(int index) const {
  if (index < 0 || index > 2) return nullptr;
  EffectItem* item = findScriptVariable(kTrackNames[index]);
  if (!item || item->typeCode != ItemType::Number) return nullptr;
  auto* track = dynamic_cast<EffectItemNumber*>(item);
  if (!track) throwInvalidItemType();
  return track;
}

std::vector<float> ScriptEffect::getTrackPoints(const EffectContext& context, int trackCount,
                                                int pointCount) const {
  trackCount = std::clamp(trackCount, 0, 3);
  pointCount = std::max(pointCount, 0);
  const EffectItemNumber* tracks[3] = {};
  for (int j = 0; j < trackCount; ++j) tracks[j] = getTrackItem(j);
  std::vector<float> points;
  points.reserve(static_cast<std::size_t>(trackCount) * static_cast<std::size_t>(pointCount));
  for (int point = 0; point < pointCount; ++point)
    for (int j = 0; j < trackCount; ++j)
      points.push_back(tracks[j] ? trackPointValue(*tracks[j], context, point) : 0.0f);
  return points;
}

int ScriptEffect::findTableVariable(std::string_view name) const {
  const auto indexOf = [&](std::string_view wanted) {
    for (std::size_t index = 0; index < scriptVariables_.size(); ++index)
      if (scriptVariables_[index].name == wanted) return static_cast<int>(index);
    return -1;
  };
  const int found = indexOf(name);
  if (found >= 0) return found;
  std::string local(kLocalPrefix);
  local += name;
  return indexOf(local);
}

std::vector<float> ScriptEffect::getTableValues(std::string_view name) const {
  const int index = findTableVariable(name);
  if (index < 0) return {};
  const std::string* text = tableText(scriptVariables_[static_cast<std::size_t>(index)].item);
  if (!text) return {};
  std::vector<float> values;
  std::string_view rest = *text;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::optional<float> value = readTablePiece(rest.substr(0, comma));
    if (!value) break;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return values;
}

void ScriptEffect::setTableValues(std::string_view name, const std::vector<float>& values) {
  const int index = findTableVariable(name);
  if (index < 0) return;
  std::string* text = tableText(scriptVariables_[static_cast<std::size_t>(index)].item);
  if (!text) return;
  std::string joined;
  for (std::size_t at = 0; at < values.size(); ++at) {
    if (at) joined += ',';
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer,
                                            static_cast<double>(values[at]),
                                            std::chars_format::fixed, 2);
    joined.append(buffer, error == std::errc{} ? end : buffer);
  }
  *text = std::move(joined);
}

bool ScriptEffect::anchorEvent(Anchor::AnchorEvent& event) {
  if (event.kind != Anchor::EventKind::Drag) return false;
  const XMath::Vector moved = event.movePosition();
  const XMath::Vector last = event.currentPoint;
  const double delta[3] = {moved.x - last.x, moved.y - last.y, moved.z - last.z};
  event.currentPoint = {moved.x, moved.y, moved.z, 1.0f};
  const ScriptAnchorBinding binding = ScriptAnchorBinding::fromExtra(event.extra);
  const int dimension = binding.dimension;
  if (binding.variable == ScriptAnchorBinding::kTracks) {
    // A track keeps whole steps: the handle's current position goes only as far as the
    // track went, so that the rest of a step is carried into the next drag step. Otherwise
    // a slow drag, whose every step is less than half a step of the track, would never move
    // it, and steps a little over a half would run the handle ahead of the pointer.
    float* reached[3] = {&event.currentPoint.x, &event.currentPoint.y, &event.currentPoint.z};
    const float from[3] = {last.x, last.y, last.z};
    for (int axis = 0; axis < dimension; ++axis) {
      EffectItemNumber* track = getTrackItem(axis);
      if (!track) continue;
      track->addValue(event.frames, binding.point, delta[axis]);
      const double steps = std::round(delta[axis] * track->scale());
      if (std::isfinite(steps) && track->scale() > 0)
        *reached[axis] = static_cast<float>(from[axis] + steps / track->scale());
    }
    return true;
  }
  if (binding.variable < 0 || static_cast<std::size_t>(binding.variable) >= scriptVariables_.size())
    return true;
  const std::string name = scriptVariables_[static_cast<std::size_t>(binding.variable)].name;
  std::vector<float> values = getTableValues(name);
  values.resize(static_cast<std::size_t>(binding.valueCount), 0.0f);
  const int64_t first = int64_t{dimension} * binding.point;
  if (first + dimension > binding.valueCount) return true;
  for (int axis = 0; axis < dimension; ++axis)
    values[static_cast<std::size_t>(first + axis)] += static_cast<float>(delta[axis]);
  setTableValues(name, values);
  return true;
}

}  // namespace Effect
