/*
 * Paints the anchor handles over the preview, from the pixels that the layout has already stored
 * in each one. drawAnchors collects the drawable items, sorts them into back-to-front order, picks
 * a brush and width for each and passes them to drawAnchor, which turns a type into strokes on the
 * canvas. The hovered handle is painted once more at the end, so its highlight lies over its
 * neighbours. Nothing here changes the control or its list; which handles stand out depends on the
 * host's selection and hover option and on the section passed in.
 */
#include "main_window/preview/anchor_drawing.h"

#include <algorithm>
#include <vector>

#include "edit/object.h"
#include "effect/setting_window_access.h"

namespace Anchor {

namespace {

// The paired widths leave a rim: a 2.2 stroke over a 2.8 outline shows 0.3 of edge colour on each
// side, and so does a 1.2 stroke over 1.2 + 0.6 = 1.8.
constexpr float kThinWidth = 1.2f;     // handles at rest
constexpr float kWideWidth = 2.2f;     // markers, and hovered or selected handles
constexpr float kOutlineWidth = 2.8f;  // the outline under wide strokes
constexpr float kOutlineExtra = 0.6f;  // the outline under strokes of a given width
constexpr float kSquareHalf = 6.0f;

const Paint kEdge{AnchorBrush::AnchorEdge, std::nullopt};

Paint own(const PreviewAnchor& item) { return {AnchorBrush::Anchor, item.color}; }

float ringRadius(AnchorType type) {
  switch (type) {
    case AnchorType::SmallCircle: return 10.0f;
    case AnchorType::MediumCircle: return 20.0f;
    default: return 36.0f;
  }
}

std::vector<ViewPoint> squareAround(ViewPoint p) {
  return {{p.x - kSquareHalf, p.y - kSquareHalf}, {p.x + kSquareHalf, p.y - kSquareHalf},
          {p.x + kSquareHalf, p.y + kSquareHalf}, {p.x - kSquareHalf, p.y + kSquareHalf}};
}

// The owner test must come before the dereference, because markers carry no owner.
bool isWholeObjectOfSelected(const AnchorControl& control, const PreviewAnchor& item) {
  return item.id == kCurrentPositionId && (item.flags & Flag::ObjectAnchor) && item.owner &&
         control.host().isSelected(*item.owner);
}

AnchorBrush axisBrush(const PreviewAnchor& item, AnchorBrush x, AnchorBrush y, AnchorBrush z,
                      AnchorBrush otherwise) {
  // The first matching flag wins, so an item with several axis flags takes the brush of the
  // earliest one in X, Y, Z order.
  if (item.flags & Flag::AxisX) return x;
  if (item.flags & Flag::AxisY) return y;
  if (item.flags & Flag::AxisZ) return z;
  return otherwise;
}

}  // namespace

SectionHighlight settingSectionHighlight() {
  const Effect::SettingWindowAccess& access = Effect::settingWindowAccess();
  return {access.getSettingPointIndex(), access.settingShowsSectionEnd()};
}

AnchorBrush anchorBrush(const PreviewAnchor& item, const SectionHighlight& section) {
  switch (item.type) {
    case AnchorType::LargeCircle:
    case AnchorType::Frame:
      // Only ids below kCurrentPositionId are compared with the section. With section 2 on show
      // and its end shown too, id 2 gets AnchorIn, id 3 gets AnchorOut and id 4 stays Anchor.
      if (item.id >= 0 && item.id < kCurrentPositionId && section.currentSection >= 0) {
        if (item.id == section.currentSection) return AnchorBrush::AnchorIn;
        if (section.showsSectionEnd && item.id == section.currentSection + 1)
          return AnchorBrush::AnchorOut;
      }
      return AnchorBrush::Anchor;
    case AnchorType::Line:
      return axisBrush(item, AnchorBrush::HandleX, AnchorBrush::HandleY, AnchorBrush::HandleZ,
                       AnchorBrush::Anchor);
    default:
      return AnchorBrush::Anchor;
  }
}

void drawAnchor(AnchorCanvas& canvas, const PreviewAnchor& item, AnchorBrush brush, float width,
                bool dashed, bool hovered) {
  const auto& px = item.pixels;
  // An item without pixels has nothing to draw, and front() below needs at least one.
  if (px.empty()) return;
  const ViewPoint p = px.front();
  const Paint paint{brush, std::nullopt};
  switch (item.type) {
    case AnchorType::Icon:
      if (px.size() < 2) return;
      if (hovered) {
        // The two pixels are opposite corners; the other two are built from them, in an order that
        // walks round the box without crossing it. The picture itself is not drawn in this branch,
        // only the frame around it.
        const std::vector<ViewPoint> box{px[0], {px[1].x, px[0].y}, px[1], {px[0].x, px[1].y}};
        canvas.polygon(box, kEdge, kOutlineWidth, false);
        canvas.polygon(box, paint, kWideWidth, false);
      } else {
        canvas.icon(item.icon, px[0], px[1]);
      }
      return;
    case AnchorType::Cross: {
      const auto draw = [&](const Paint& with, float w) {
        canvas.line({p.x - 8.0f, p.y}, {p.x + 8.0f, p.y}, with, w, false);
        canvas.line({p.x, p.y - 8.0f}, {p.x, p.y + 8.0f}, with, w, false);
        canvas.ring(p, 4.0f, with, w, false);
      };
      // The whole figure is outlined before any of it is coloured; outlining part by part would
      // lay the ring's dark edge over the coloured arms.
      draw(kEdge, kOutlineWidth);
      draw(paint, kWideWidth);
      return;
    }
    case AnchorType::ColorPoint:
      canvas.ring(p, 4.0f, kEdge, kOutlineWidth, false);
      canvas.ring(p, 4.0f, own(item), kWideWidth, false);
      return;
    case AnchorType::Line:
      if (px.size() < 2) return;
      // Both outlines go down before both fills, so the end disc's outline does not cut across the
      // coloured line. The disc sits on the second pixel, the far end of the axis.
      canvas.line(px[0], px[1], kEdge, kOutlineWidth, false);
      canvas.disc(px[1], 5.3f, kEdge);
      canvas.line(px[0], px[1], paint, kWideWidth, false);
      canvas.disc(px[1], 5.0f, paint);
      return;
    case AnchorType::Square:
      if (hovered) {
        // The fill covers the same 12 by 12 area as the outline at rest and ignores the width.
        canvas.fillRect({p.x - kSquareHalf, p.y - kSquareHalf},
                        {p.x + kSquareHalf, p.y + kSquareHalf}, paint);
      } else {
        canvas.polygon(squareAround(p), kEdge, width + kOutlineExtra, false);
        canvas.polygon(squareAround(p), paint, width, false);
      }
      return;
    case AnchorType::SmallCircle:
    case AnchorType::MediumCircle:
    case AnchorType::LargeCircle:
      canvas.ring(p, ringRadius(item.type), kEdge, width + kOutlineExtra, false);
      // Only the coloured stroke is dashed. The solid outline shows through the gaps, so the ring
      // still reads as a closed shape.
      canvas.ring(p, ringRadius(item.type), paint, width, dashed);
      return;
    case AnchorType::Frame:
      canvas.polygon(px, kEdge, width + kOutlineExtra, false);
      canvas.polygon(px, paint, width, dashed);
      return;
    // The whole outline, then the whole line over it: one stroke each however many points,
    // and no segment's outline crosses the line of the one before at a join.
    case AnchorType::ColorPolyline:
      if (px.size() < 2) return;
      canvas.polyline(px, kEdge, width + kOutlineExtra, false);
      canvas.polyline(px, own(item), width, dashed);
      return;
    case AnchorType::Polyline:
      // Always the line colour, whatever brush is asked for.
      if (px.size() < 2) return;
      canvas.polyline(px, kEdge, kOutlineWidth, false);
      canvas.polyline(px, {AnchorBrush::AnchorLine, std::nullopt}, kWideWidth, false);
      return;
    case AnchorType::Dot:
      canvas.disc(p, 3.3f, kEdge);
      canvas.disc(p, 3.0f, paint);
      return;
    // Camera handles are in the list but have no figure.
    case AnchorType::Viewpoint:
      return;
  }
}

void drawAnchors(const AnchorControl& control, AnchorCanvas& canvas,
                 const SectionHighlight& section) {
  // Returning before begin() keeps begin() and end() paired.
  if (control.anchors().empty()) return;
  canvas.begin();
  // Pointers into the control's list, so sorting neither copies items nor changes the order of the
  // list itself.
  std::vector<const PreviewAnchor*> order;
  // NoDraw items are left out of the sorted pass only; the hovered block below does not test the
  // flag, so they appear under the pointer.
  for (const PreviewAnchor& item : control.anchors().items())
    if (!(item.flags & Flag::NoDraw)) order.push_back(&item);
  // Higher types first: frames and circles under squares, lines and points; icons on top.
  std::stable_sort(order.begin(), order.end(), [](const PreviewAnchor* a, const PreviewAnchor* b) {
    // For example Frame (9) is drawn before Square (5) and Square before Icon (1). The stable sort
    // keeps items of one type in the order they were added, so later ones lie on top.
    return a->type > b->type;
  });
  const PreviewAnchor* hovered = control.hovered();
  const bool hideOthers = hovered && control.host().hoverHidesOtherAnchors();
  for (const PreviewAnchor* item : order) {
    // This test stands before the Hidden and hover tests, so the whole-object handle of a selected
    // object is drawn even when those would skip it.
    if (isWholeObjectOfSelected(control, *item)) {
      drawAnchor(canvas, *item, AnchorBrush::AnchorSelect, kWideWidth, false, false);
      continue;
    }
    if (item->flags & Flag::Hidden) continue;
    // Handles are compared by effectKey and not by effect, because markers have an empty effect
    // but still belong to one. Pinned handles stay whichever effect is hovered.
    if (hideOthers && item->effectKey != hovered->effectKey && !(item->flags & Flag::Pinned))
      continue;
    drawAnchor(canvas, *item, anchorBrush(*item, section), kThinWidth,
               item->id != kCurrentPositionId, false);
  }
  // An axis line keeps its own axis colour in a hover shade, and a selected object's whole-object
  // handle keeps the selection brush, so hovering does not hide either state.
  if (hovered) {
    AnchorBrush brush = AnchorBrush::AnchorHover;
    if (hovered->type == AnchorType::Line)
      brush = axisBrush(*hovered, AnchorBrush::HandleXHover, AnchorBrush::HandleYHover,
                        AnchorBrush::HandleZHover, AnchorBrush::AnchorHover);
    else if (isWholeObjectOfSelected(control, *hovered))
      brush = AnchorBrush::AnchorSelect;
    drawAnchor(canvas, *hovered, brush, kWideWidth, false, true);
  }
  canvas.end();
}

}  // namespace Anchor
