#pragma once
// The handles and lines a script effect declares for the preview: a group of points bound
// to the script's tracks, to one of its table variables, or given as positions only, with
// the lines that join them. The preview draws them while the object is the one being
// edited; a drag of a handle comes back to the script effect (Effect::ScriptEffect::
// anchorEvent), which moves the bound values.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "effect/anchor_list.h"
#include "effect/effect_context.h"
#include "effect/script_effect.h"

namespace Plugin {

// The most points one declaration may have: as many as an object can have.
inline constexpr int64_t kMaxScriptAnchorPoints = int64_t{1} << 20;

enum class AnchorSource { Tracks, Variable, Positions };
enum class AnchorShape { None, Line, Loop, Star, Arm };

struct AnchorRequest {
  AnchorSource source = AnchorSource::Positions;
  std::string_view name;   // the binding: "track" or a table variable's name
  int pointCount = 0;      // 0 .. kMaxScriptAnchorPoints
  bool depth = false;      // 3-D points (x, y, z)
  bool inOut = false;      // two groups: the first half "in", the second "out"
  Anchor::Color color{1.0f, 1.0f, 1.0f, 1.0f};  // of the lines of a single group
  AnchorShape shape = AnchorShape::None;
  int firstId = 0;  // the id of the first handle; the others follow it

  int dimension() const { return depth ? 3 : 2; }
};

// Whether the context's frame shows the effect's handles: a frame of the editing preview,
// the effect and its object's layer unlocked, and the object the scene's focus object.
bool showsScriptAnchors(const Effect::ScriptEffect& effect, const Effect::EffectContext& context);

// The number of points of a "track" declaration: the most values any of its tracks holds
// (a missing track counts as none).
int trackAnchorCount(const Effect::ScriptEffect& effect, int dimension);

// The id after the handles of a declaration of `pointCount` points that starts at
// `firstId`; ids stay below those of the preview's own handles, wrapping round.
int nextScriptAnchorId(int firstId, int pointCount);

// Adds the handles (not for positions) and lines of the request for the effect's entry in
// its object's chain; `values` holds dimension × points numbers.
void addScriptAnchors(const Effect::ScriptEffect& effect, Effect::EffectContext& context,
                      const std::shared_ptr<Effect::EffectBase>& entry,
                      const AnchorRequest& request, const std::vector<float>& values);

}  // namespace Plugin
