/*
 * Cuts pixels off the four sides of a picture by copying what remains into a new buffer. Unless
 * the centre is to move, it also shifts the output view so that the kept pixels stay where they
 * were. When the context describes a whole picture, the image is a part of it: the cuts are then
 * carried into the part's own pixels, and the whole's size and middle are updated with the view.
 * For editing, a handle is placed on the middle of each side, and dragging it is turned back into
 * a change of that side's cut.
 */
#include "builtin/filter/clip_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effect/anchor_event.h"
#include "effect/anchor_list.h"
#include "effect/render_access.h"
#include "effect/setting_window_access.h"
#include "gpu/resource_buffer.h"

namespace Effect {

ClipFilter::ClipFilter()
    : EffectBase(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      top(items, "上", 0.0, 0.0, 4000.0, 1.0),
      bottom(items, "下", 0.0, 0.0, 4000.0, 1.0),
      left(items, "左", 0.0, 0.0, 4000.0, 1.0),
      right(items, "右", 0.0, 0.0, 4000.0, 1.0),
      moveCenter(items, "中心の位置を変更", false) {
  label = "クリッピング";
}

std::shared_ptr<EffectBase> ClipFilter::create() const { return std::make_shared<ClipFilter>(); }

namespace {

// Used for the reach as well as for the cutting itself, so that both work from the same whole
// pixels.
int64_t cutOf(double pixels) { return std::llround(pixels); }

// The point a handle edits: the object's end, a midpoint the frame lies on, or every point
// when the frame lies between two.
int handlePointAt(const EffectContext& context) {
  const ObjectFrames& frames = context.objectFrames;
  // The end is numbered one past the midpoints: with two midpoints it is point 3.
  if (context.frame == frames.end) return static_cast<int>(frames.midpoints.size()) + 1;
  const SectionPosition position = SectionPosition::calculate(frames, context.frame, context.frame);
  // No frames into the section means that the frame lies exactly on the point that starts it.
  return position.framesInSection == 0.0 ? position.sectionIndex : Anchor::kCurrentPositionId;
}

}  // namespace

std::optional<PictureReach> ClipFilter::pictureReach(EffectContext& context) {
  // With the centre unchanged the kept pixels stay in place, so each point reads just itself.
  if (!moveCenter.value) return PictureReach{};
  // For example, cuts of 100 on the left and 20 on the right put the kept middle 40 pixels right
  // of the old one. Centring moves it 40 to the left, so the reach is 40 on the right and 0 on the
  // left.
  const double t = static_cast<double>(cutOf(context.pixelsY(top.getValue(context))));
  const double b = static_cast<double>(cutOf(context.pixelsY(bottom.getValue(context))));
  const double l = static_cast<double>(cutOf(context.pixelsX(left.getValue(context))));
  const double r = static_cast<double>(cutOf(context.pixelsX(right.getValue(context))));
  // Centred on the object, the kept part moves towards the larger cut's side: a point of the
  // frame shows the picture that far the other way.
  return PictureReach{std::max(0.0, (r - l) / 2.0), std::max(0.0, (b - t) / 2.0),
                      std::max(0.0, (l - r) / 2.0), std::max(0.0, (t - b) / 2.0)};
}

OwnedImage ClipFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image) return image;
  const int64_t t = cutOf(context.pixelsY(top.getValue(context)));
  const int64_t b = cutOf(context.pixelsY(bottom.getValue(context)));
  const int64_t l = cutOf(context.pixelsX(left.getValue(context)));
  const int64_t r = cutOf(context.pixelsX(right.getValue(context)));
  if (t == 0 && b == 0 && l == 0 && r == 0) return image;
  // This has to come before the size test below: the cuts count from the whole's edges, so they
  // may exceed the part's size while some of the part is still kept.
  if (context.wholePicture) return clipPart(context, std::move(image), l, t, r, b);
  // Signed 64-bit arithmetic lets an excessive cut go negative instead of wrapping: 100 - 60 - 60
  // is -20, which yields no image.
  const int64_t width = int64_t{image->width()} - l - r;
  const int64_t height = int64_t{image->height()} - t - b;
  if (width < 1 || height < 1) return {};

  auto kept = std::make_unique<Media::ResourceBuffer>(static_cast<int32_t>(width),
                                                      static_cast<int32_t>(height));
  kept->copyRect(*image, static_cast<int32_t>(l), static_cast<int32_t>(t),
                 static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!moveCenter.value) {
    // Cuts of 30 on the left and 10 on the right move the middle 10 pixels to the right, so the
    // centre, measured from the middle, drops by 10 to stay on the same point of the picture.
    context.outputView.centerX -= static_cast<float>(l - r) * 0.5f;
    context.outputView.centerY -= static_cast<float>(t - b) * 0.5f;
  }
  return adoptBuffer(std::move(kept));
}

// Needs context.wholePicture to be set. The result is empty when nothing is kept, and the context
// is then left as it was; otherwise the whole and the view are both rewritten to fit the returned
// piece.
OwnedImage ClipFilter::clipPart(EffectContext& context, OwnedImage image, int64_t l, int64_t t,
                                int64_t r, int64_t b) {
  EffectContext::WholePicture& whole = *context.wholePicture;
  OutputView& view = context.outputView;
  const double partWidth = image->width(), partHeight = image->height();
  // The part's top left corner, in the whole's pixels.
  const auto [partLeft, partTop] = context.partPlace(partWidth, partHeight);
  const double wholeWidth = whole.width - static_cast<double>(l + r);
  const double wholeHeight = whole.height - static_cast<double>(t + b);
  // Written as a negated test so that a size that is not a number is refused too.
  if (!(wholeWidth >= 1.0 && wholeHeight >= 1.0)) return {};
  // The whole's kept rectangle in the part's pixels.
  const auto within = [](double at, double size) {
    // A cut that falls outside the part is clamped to the part's edge and takes nothing from that
    // side.
    return static_cast<int64_t>(std::clamp(std::round(at), 0.0, size));
  };
  // Take a whole 1000 wide, a part 400 wide starting at 300, and cuts of 350 and 200. Then x0 is
  // 50, and x1 is 500 clamped to 400, which keeps 350 columns.
  const int64_t x0 = within(static_cast<double>(l) - partLeft, partWidth);
  const int64_t x1 = within(whole.width - static_cast<double>(r) - partLeft, partWidth);
  const int64_t y0 = within(static_cast<double>(t) - partTop, partHeight);
  const int64_t y1 = within(whole.height - static_cast<double>(b) - partTop, partHeight);
  if (x1 <= x0 || y1 <= y0) return {};  // nothing of the part is kept: none of it shows

  auto kept = std::make_unique<Media::ResourceBuffer>(static_cast<int32_t>(x1 - x0),
                                                      static_cast<int32_t>(y1 - y0));
  kept->copyRect(*image, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                 static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0));
  // The whole keeps its place (or is centred on the object), and the part its place in it.
  const double wholeCenterX =
      moveCenter.value ? whole.centerX : whole.centerX - static_cast<double>(l - r) / 2.0;
  const double wholeCenterY =
      moveCenter.value ? whole.centerY : whole.centerY - static_cast<double>(t - b) / 2.0;
  // Where the kept piece starts within the clipped whole: 300 + 50 - 350 = 0 in the example above.
  const double keptLeft = partLeft + static_cast<double>(x0 - l);
  const double keptTop = partTop + static_cast<double>(y0 - t);
  // Finds the centre's place in the clipped whole, then measures it from the kept piece's middle.
  // In the example, with the whole's centre at 0 and not moved, this is 450 / 2 - 75 - 0 - 350 / 2
  // = -25.
  view.centerX = static_cast<float>(wholeWidth / 2.0 + wholeCenterX - keptLeft -
                                    static_cast<double>(x1 - x0) / 2.0);
  view.centerY = static_cast<float>(wholeHeight / 2.0 + wholeCenterY - keptTop -
                                    static_cast<double>(y1 - y0) / 2.0);
  // Replaced last, because the steps above still read the old size and centre.
  whole = {wholeWidth, wholeHeight, wholeCenterX, wholeCenterY};
  return adoptBuffer(std::move(kept));
}

void ClipFilter::updateAnchor(EffectContext& context, int width, int height) {
  // Handles appear just for the focused object, on an unlocked layer, and when this effect's entry
  // can be found.
  if (lock || !context.anchorList || !context.object) return;
  const SettingWindowAccess& edit = settingWindowAccess();
  if (!edit.isFocusObject(context.scene, *context.object)) return;
  if (edit.isLayerLocked(context.scene, context.layerIndex)) return;
  const Anchor::EffectEntry entry = edit.findEffectEntry(*context.object, *this);
  if (!entry) return;

  // The handles stand in the picture's own pixels, so that a drag on a picture drawn smaller
  // moves a side by the distance the cut is measured in: the picture's pixels are scaled
  // to them before its placement.
  const float shareX = context.pictureShareX();
  const float shareY = context.pictureShareY();
  const XMath::Matrix transform =
      XMath::multiply(XMath::scaling(shareX, shareY, 1.0f),
                      getWorldViewMatrix(renderAccess().getOutputView(context)));
  // Dividing by the share cancels the scaling in the transform: 400 pixels at a share of 0.5 give
  // a half width of 400 here, which is drawn at 200, the picture's real edge.
  const float halfWidth = static_cast<float>(width) * 0.5f / shareX;
  const float halfHeight = static_cast<float>(height) * 0.5f / shareY;
  const struct {
    const EffectItemNumber& item;
    int flag;
    XMath::Vector point;
  } sides[] = {
      {left, kLeftHandle, {-halfWidth, 0.0f, 0.0f, 1.0f}},
      {top, kTopHandle, {0.0f, -halfHeight, 0.0f, 1.0f}},
      {right, kRightHandle, {halfWidth, 0.0f, 0.0f, 1.0f}},
      {bottom, kBottomHandle, {0.0f, halfHeight, 0.0f, 1.0f}},
  };
  const int point = handlePointAt(context);
  for (const auto& side : sides) {
    // A side whose value cannot be edited here gets no handle, while the others keep theirs.
    if (!side.item.isValueEditable(context)) continue;
    Anchor::AnchorItem& item = context.anchorList->addSmallCircle(
        context.object, entry, point, side.point, transform, side.flag);
    item.sourceMatrix = transform;
    item.startPoint = item.currentPoint = side.point;
  }
}

// Returns true for each drag, even one that changes no value, and false for other kinds of event.
bool ClipFilter::anchorEvent(Anchor::AnchorEvent& event) {
  if (event.kind != Anchor::EventKind::Drag) return false;
  const XMath::Vector moved = event.movePosition();
  const double dx = moved.x - event.currentPoint.x;
  const double dy = moved.y - event.currentPoint.y;
  bool changed = false;
  // The flags are tested bit by bit, so one event can move several sides. Right and bottom take
  // the negated distance because their cuts grow as the handle moves inwards: dragging the right
  // handle 10 to the left adds 10.
  if (event.flags & kLeftHandle) changed |= left.addValue(event.frames, event.id, dx);
  if (event.flags & kRightHandle) changed |= right.addValue(event.frames, event.id, -dx);
  if (event.flags & kTopHandle) changed |= top.addValue(event.frames, event.id, dy);
  if (event.flags & kBottomHandle) changed |= bottom.addValue(event.frames, event.id, -dy);
  // The reference point advances only with a change, so distance that had no effect still counts
  // in the next drag event.
  if (changed) event.currentPoint = moved;
  return true;
}

}  // namespace Effect
