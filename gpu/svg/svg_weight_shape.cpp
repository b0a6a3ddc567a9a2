// What an element of an SVG document costs where it is drawn, for its weighing (svg_weight.h):
// a group of its own and the filter it is drawn through (each primitive's cost a pixel over
// the filter's region), the gradients and pattern tiles it is painted with, its text, its
// outline's edges as filled, and its stroke: a wide stroke's outline (each edge offset to
// either side with the joins between them), its dashes with their caps, and its round joins.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gpu/svg/svg_weight_costs.h"
#include "gpu/svg/svg_weight_parts.h"

namespace Media::SvgWeight::detail {

namespace {

// What a pixel of one primitive costs; `scale` is the figure's pixels a user unit.
double primitiveCost(xmlNode* primitive, double scale, bool boxUnits) {
  if (named(primitive, "feGaussianBlur")) return kBlur;
  if (named(primitive, "feMorphology")) {
    if (boxUnits) return kPrimitive + kMorphologyMost;  // a fraction of a box not weighed
    auto radius = numbers(attribute(primitive, "radius").value_or("0"), 2);
    if (radius.empty()) radius.push_back(0.0);
    if (radius.size() == 1) radius.push_back(radius[0]);
    const double pixels = (std::abs(radius[0]) + std::abs(radius[1])) * scale;
    return kPrimitive + std::min(kMorphologyMost, kMorphologyRadius * pixels);
  }
  if (named(primitive, "feConvolveMatrix")) {
    auto order = numbers(attribute(primitive, "order").value_or("3"), 2);
    if (order.empty()) order.push_back(3.0);
    if (order.size() == 1) order.push_back(order[0]);
    return kPrimitive + kConvolveTap * std::abs(order[0]) * std::abs(order[1]);
  }
  if (named(primitive, "feTurbulence")) {
    const auto octaves = numbers(attribute(primitive, "numOctaves").value_or("1"), 1);
    return kPrimitive + kOctave * (octaves.empty() ? 1.0 : std::abs(octaves[0]));
  }
  if (named(primitive, "feDiffuseLighting") || named(primitive, "feSpecularLighting"))
    return kLighting;
  return kPrimitive;
}

// The outline a stroke `half` user units either side of the edges becomes, which Cairo fills
// as one polygon: each edge offset to both sides; where an edge follows another, on each side
// the join between their offsets (a mitre's point, within `mitreLimit` half widths, as two
// edges; a round join's arc is weighed apart, see kRoundJoinRow); at each end of a run of
// edges, the cap across it. At most six edges for each edge of the path.
std::vector<Edge> strokeOutline(const std::vector<Edge>& edges, double half, double mitreLimit) {
  std::vector<Edge> outline;
  outline.reserve(edges.size() * 4);
  const auto normal = [half](const Edge& e, double& nx, double& ny) {
    const double length = std::hypot(e.x1 - e.x0, e.y1 - e.y0);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    nx = -(e.y1 - e.y0) / length * half;
    ny = (e.x1 - e.x0) / length * half;
    return true;
  };
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    double nx = 0.0, ny = 0.0;
    if (!normal(e, nx, ny)) continue;
    outline.push_back({e.x0 + nx, e.y0 + ny, e.x1 + nx, e.y1 + ny});
    outline.push_back({e.x0 - nx, e.y0 - ny, e.x1 - nx, e.y1 - ny});
    const bool before = i > 0 && edges[i - 1].x1 == e.x0 && edges[i - 1].y1 == e.y0;
    if (!before) outline.push_back({e.x0 + nx, e.y0 + ny, e.x0 - nx, e.y0 - ny});
    double mx = 0.0, my = 0.0;
    const bool after = i + 1 < edges.size() && edges[i + 1].x0 == e.x1 &&
                       edges[i + 1].y0 == e.y1 && normal(edges[i + 1], mx, my);
    if (!after) {
      outline.push_back({e.x1 + nx, e.y1 + ny, e.x1 - nx, e.y1 - ny});
      continue;
    }
    // The mitre's point stands 1 / cos(a / 2) half widths out, a the angle between the
    // normals; past the limit it is bevelled.
    const double sumX = nx + mx, sumY = ny + my;
    const double squared = (sumX * sumX + sumY * sumY) / (4.0 * half * half);  // cos(a / 2)^2
    for (const double side : {1.0, -1.0}) {
      const double fromX = e.x1 + side * nx, fromY = e.y1 + side * ny;
      const double toX = e.x1 + side * mx, toY = e.y1 + side * my;
      if (squared * mitreLimit * mitreLimit >= 1.0) {
        const double tipX = e.x1 + side * sumX / (2.0 * squared);
        const double tipY = e.y1 + side * sumY / (2.0 * squared);
        outline.push_back({fromX, fromY, tipX, tipY});
        outline.push_back({tipX, tipY, toX, toY});
      } else {
        outline.push_back({fromX, fromY, toX, toY});
      }
    }
  }
  return outline;
}

}  // namespace

// What a pixel of the filter an element names costs over the filter's region, each time
// an element is drawn with it; memoised by filter.
double Weigher::filterCost(std::size_t filter) {
  if (const auto known = filterCosts_.find(filter); known != filterCosts_.end())
    return known->second;
  xmlNode* element = nodes_[filter];
  const bool boxUnits = attribute(element, "primitiveUnits").value_or("") == "objectBoundingBox";
  double perPixel = 0.0;
  for (xmlNode* child = element->children; child; child = child->next)
    if (isElement(child)) perPixel += primitiveCost(child, scale_, boxUnits);
  // The region's width and height against the default's: fractions of the element's box,
  // 1.2 of it by default; in user space, against the figure's own.
  double region = regionLength(element, "width").value_or(kDefaultRegion) *
                  regionLength(element, "height").value_or(kDefaultRegion) /
                  (kDefaultRegion * kDefaultRegion);
  if (attribute(element, "filterUnits").value_or("") == "userSpaceOnUse")
    region = figureArea_ > 0.0 ? region * kDefaultRegion * kDefaultRegion / figureArea_
                               : kMostRegion;
  perPixel *= std::clamp(std::abs(region), 0.0, kMostRegion);
  filterCosts_.emplace(filter, perPixel);
  return perPixel;
}

// The vertices a shape's outline has (each pair of numbers a vertex, a control point too)
// and a length it is no longer than, in user units.
std::pair<double, double> Weigher::outline(xmlNode* element) const {
  const auto number = [&](const char* name) {
    return std::abs(length(attribute(element, name).value_or("0"), 1.0, figureSide_).value_or(0.0));
  };
  if (named(element, "path") || named(element, "polyline") || named(element, "polygon")) {
    const NumberRun run =
        numberRun(attribute(element, named(element, "path") ? "d" : "points").value_or(""));
    return {run.count / 2.0, kLengthFactor * run.sum};
  }
  if (named(element, "line"))
    return {2.0, number("x1") + number("x2") + number("y1") + number("y2")};
  if (named(element, "rect")) return {4.0, 2.0 * (number("width") + number("height"))};
  if (named(element, "circle")) return {4.0, 7.0 * number("r")};
  if (named(element, "ellipse")) return {4.0, 7.0 * std::max(number("rx"), number("ry"))};
  return {0.0, 0.0};
}

// What the element costs where it is drawn, without its children and what it references.
Weigher::Cost Weigher::ownCost(std::size_t index) {
  xmlNode* element = nodes_[index];
  Cost cost{1, sheet_.perPixel};
  bool group = false;
  if (const auto opacity = property(element, "opacity")) {
    const auto value = numbers(*opacity, 1);
    group = value.empty() || value[0] < 1.0;
  }
  if (property(element, "mask") || property(element, "clip-path")) group = true;
  if (const auto filter = property(element, "filter")) {
    group = true;
    if (const auto found = referenced(filter, "filter")) cost.perPixel += filterCost(*found);
  }
  if (group) cost.perPixel += kGroup;
  if (const auto picture = pictures_.find(index); picture != pictures_.end())
    cost.nanoseconds += kPictureDraw * picture->second;
  if (!isShape(element)) return cost;
  cost.perPixel += kShape;
  const auto paintedWith = [&](std::size_t gradient) {
    const double stops = gradientStops(gradient);
    cost.nanoseconds += kStopPair * stops * stops;
    cost.perPixel += kStopPixel * stops;
  };
  for (const auto& gradient : contexts_[index].gradients)
    if (gradient) paintedWith(*gradient);
  for (const std::size_t gradient : sheet_.gradients) paintedWith(gradient);
  if (named(element, "text")) {
    const double characters = characters_[index];
    const double rows = std::min(largestFont_[index] * scale_,
                                 static_cast<double>(std::max(width_, height_)));
    cost.nanoseconds += (kCharacterPair + kCharacterPairRow * std::max(rows, 0.0)) *
                        characters * characters;
  }
  const auto [vertices, longest] = outline(element);
  const double pixels = scale_ * contexts_[index].scale;
  const Context& context = contexts_[index];
  // An outline that is only stroked is not closed. A thin stroke's edges are not weighed
  // apart (they cost about as much as the outline's own); a wide one's outline is weighed
  // in its place (see kWideStroke).
  const bool filled = trim(property(element, "fill").value_or("")) != "none";
  const double strokePixels = std::min(
      std::max(context.strokeWidth, sheet_.strokeWidth) * pixels, 2.0 * kMostHalfWidth);
  const bool wide = (context.stroked || sheet_.stroked) && strokePixels > kWideStroke;
  const auto weighEdges = [&](std::vector<Edge> edges, bool closed) {
    if (!wide || closed) {
      const bool evenOdd = closed && (context.evenOdd || sheet_.evenOdd);
      double crossings = 0.0;
      cost.nanoseconds += edgeNanoseconds(edges, pixels, originX_, originY_, width_, height_,
                                          turned_, false, &crossings) *
                          (evenOdd ? kEvenOdd : 1.0);
      if (evenOdd) cost.bytes = std::max(cost.bytes, kEvenOddCrossingBytes * crossings);
      if (closed || !wide) return;
    }
    if (edges.size() > kMostStrokedEdges) {
      cost.nanoseconds += 2.0 * kMaxNanoseconds;  // refused unbuilt
      return;
    }
    const double half = std::max(context.strokeWidth, sheet_.strokeWidth) / 2.0;
    const double centre = edgeNanoseconds(edges, pixels, originX_, originY_, width_, height_, turned_);
    edges = strokeOutline(edges, half,
                          context.mitred && !sheet_.round ? context.mitreLimit : 0.0);
    cost.nanoseconds += std::max(centre, edgeNanoseconds(edges, pixels, originX_, originY_,
                                                         width_, height_, turned_, true));
  };
  // The length the stroke follows, for its dashes: a path's, polyline's or polygon's own,
  // else a bound from the shape's numbers, a text's from its characters.
  double strokeLength = longest;
  if (named(element, "text"))
    strokeLength = characters_[index] * kGlyphOutline * largestFont_[index] / context.scale;
  if (named(element, "polyline") || named(element, "polygon")) {
    const std::string points = attribute(element, "points").value_or("");
    if (filled) weighEdges(pointEdges(points, true), true);
    std::vector<Edge> open = pointEdges(points, named(element, "polygon"));
    strokeLength = 0.0;
    for (const Edge& e : open) strokeLength += std::hypot(e.x1 - e.x0, e.y1 - e.y0);
    if (!filled || wide) weighEdges(std::move(open), false);
  }
  if (named(element, "path")) {
    const std::string d = attribute(element, "d").value_or("");
    std::vector<Edge> edges;
    const Flattened curves = flattened(d, pixels, &edges, filled);
    strokeLength = curves.length;
    if (filled) weighEdges(std::move(edges), true);
    if (!filled || wide) {
      std::vector<Edge> open;
      flattened(d, pixels, &open, false);
      weighEdges(std::move(open), false);
    }
    cost.nanoseconds += kCurveSegment * curves.segments +
                        (curves.beyondRange ? kWrappedSegmentPair : kCurveSegmentPair) *
                            curves.segments * curves.segments;
    cost.bytes = std::max(cost.bytes, kCurveSegmentBytes * curves.segments);
  }
  if (takesMarkers(element)) {
    cost.vertices = vertices;
    const Context& marked = contexts_[index];
    if (marked.markers[0] || marked.markers[1] || marked.markers[2] ||
        std::any_of(sheet_.references.begin(), sheet_.references.end(),
                    [&](std::size_t reference) { return named(nodes_[reference], "marker"); }))
      cost.nanoseconds += kVertexPair * vertices * vertices;
  }
  double spacing = sheet_.dashSpacing;
  if (context.dashSpacing > 0.0) spacing = std::min(spacing, context.dashSpacing);
  if (std::isfinite(spacing) && strokeLength > 0.0) {
    // Each dash is an outline across the stroke's rows, with its caps (see kDashRow).
    const double dashes = std::min(strokeLength / spacing, 1e30);
    const double rows = std::min(strokePixels, static_cast<double>(std::max(width_, height_)));
    double each = kDash + kDashRow * rows;
    double eachBytes = kDashBytes + kDashRowBytes * rows;
    if (context.roundCaps || sheet_.roundCaps) {
      const double root = std::sqrt(std::max(strokePixels / 2.0, 1.0));
      each += kRoundCapRow * root * rows;
      eachBytes += kRoundCapBytes * root;
    }
    cost.nanoseconds += each * dashes;
    cost.bytes = std::max(cost.bytes, eachBytes * dashes);
  }
  if (context.round || sheet_.round) {
    const double halfWidth = std::min(std::max(context.strokeWidth, sheet_.strokeWidth) *
                                          scale_ * context.scale / 2.0,
                                      kMostHalfWidth);
    const double root = std::sqrt(std::max(halfWidth, 1.0));
    cost.nanoseconds += kRoundJoin * vertices * root;
    // Its arc's rows, where its segments begin and end.
    if (context.stroked || sheet_.stroked)
      cost.nanoseconds += kRoundJoinRow * vertices *
                          std::min(strokePixels, static_cast<double>(std::max(width_, height_)));
    cost.bytes = std::max(cost.bytes, kRoundJoinBytes * vertices * root);
  }
  return cost;
}

// The stops of a gradient: its own, else those of the gradient it refers to (a few steps at
// most, as a chain of references may loop).
double Weigher::gradientStops(std::size_t gradient) const {
  for (int step = 0; step < 8; ++step) {
    double stops = 0.0;
    for (xmlNode* child = nodes_[gradient]->children; child; child = child->next)
      if (isElement(child) && named(child, "stop")) stops += 1.0;
    if (stops > 0.0) return stops;
    const auto href = attribute(nodes_[gradient], "href");
    const auto id = href ? localReference(*href) : std::nullopt;
    const auto target = id ? find(*id) : std::nullopt;
    if (!target) return 0.0;
    gradient = *target;
  }
  return 0.0;
}

// The pixels of the tile of a pattern a shape is painted with.
double Weigher::tilePixels(std::size_t pattern, std::size_t shape) const {
  xmlNode* element = nodes_[pattern];
  const bool user = attribute(element, "patternUnits").value_or("") == "userSpaceOnUse";
  const double stretch = scale_ * contexts_[shape].scale *
                         transformScale(attribute(element, "patternTransform").value_or(""));
  const auto side = [&](const char* name) {
    // A fraction of the shape's box, taken as the figure's; a side not given may come from
    // the pattern it refers to.
    const double value =
        std::abs(length(attribute(element, name).value_or("1"), 1.0, figureSide_).value_or(1.0));
    return std::min((user ? value : value * figureSide_) * stretch, kMostTileSide);
  };
  return side("width") * side("height");
}

}  // namespace Media::SvgWeight::detail
