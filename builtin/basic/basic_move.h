#pragma once
// "座標": moves the object by X, Y and Z; its position is a handle in the preview.
#include <memory>

#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/move_xy_anchor_effect.h"
#include "effect/output_view.h"

namespace Effect {

class BasicMove : public MoveXYZAnchorEffect {
 public:
  static constexpr const char* kName = "座標";

  BasicMove();
  std::shared_ptr<EffectBase> create() const override;
  OwnedImage filterVideo(EffectContext& context, OwnedImage image) override;

  // The position is a large circle where the object's view puts X, Y and Z; on the focus
  // object with a moving position also one circle per point and the trajectory. A drag
  // adds the circle's travel to X, Y and Z.
  void setAnchor(EffectContext& context, const EffectEntry& entry, int width, int height) override;
  // The circle of the current position, hidden unless the object has the focus and the
  // position is static; a moving position on the focus object also gets a marker there.
  void setCurrentAnchor(EffectContext& context, const EffectEntry& entry, int id,
                        int flags) override;
  // The circle of point `index` at the values stored there; none when the values do not
  // fit the object's points or no movement keeps a value of its own at the point.
  void setSectionAnchor(EffectContext& context, const EffectEntry& entry, int index,
                        int flags) override;
  // The object's projected origin at that instant, moved by X, Y and Z there.
  XMath::Vector getAnchorPosition(EffectContext& context, double frame) override;

  EffectItemNumber x;
  EffectItemNumber y;
  EffectItemNumber z;

 private:
  // Adds the large circle at the view's position; a drag starts from that position under
  // the view-projection.
  void addPositionCircle(EffectContext& context, const EffectEntry& entry, int id,
                         const OutputView& view, int flags);
};

}  // namespace Effect
