#include "gpu/svg/svg_weight.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gpu/image/jpeg_scans.h"
#include "gpu/image/still_header.h"

namespace Media::SvgWeight {
namespace {

// The costs of librsvg 2.54, in nanoseconds for each pixel of the figure, measured on this
// machine by drawing one rectangle of 80 % of the figure through one primitive at 1000 x 1000
// (CPU time; the times scale with the pixels from 200 to 2000 a side):
// - any primitive (feOffset) 0.17 s: kPrimitive;
// - feGaussianBlur 0.62 s whatever its deviation (three box blurs): kBlur;
// - feMorphology 0.56 s at a radius of 1 pixel, 0.87 s at 5, then about 2.9 s at 10 pixels and
//   any larger radius (up to 1000): kPrimitive + kMorphologyRadius a pixel of rx + ry, at most
//   kMorphologyMost;
// - feConvolveMatrix 0.36 s of order 3, 0.82 s of order 9: kPrimitive + kConvolveTap a tap;
// - feTurbulence 0.24 s of one octave, 0.81 s of ten: kPrimitive + kOctave an octave;
// - a filter region of 3 x 3 boxes cost 1.25 to 1.7 times the default one of 1.2 x 1.2 that
//   these were measured with: librsvg cuts the region to the figure, so the region's factor,
//   against the default's, is at most kMostRegion.
// A group of its own (4096 half-figure triangles of opacity 0.5: 2.85 s) costs kGroup over
// the whole figure; a plain shape costs what it covers (the same 4096 triangles opaque: 0.52 s,
// with fill-opacity 1.63 s), counted here as kShape over the whole figure, as a shape's extent
// is not weighed.
constexpr double kPrimitive = 200.0;
constexpr double kBlur = 650.0;
constexpr double kMorphologyRadius = 150.0;
constexpr double kMorphologyMost = 3000.0;
constexpr double kConvolveTap = 8.0;
constexpr double kOctave = 70.0;
constexpr double kLighting = 400.0;
constexpr double kDefaultRegion = 1.2;
constexpr double kMostRegion = 2.0;
constexpr double kGroup = 0.7;
constexpr double kShape = 0.5;

// What does not grow with the figure's pixels, in nanoseconds (wall time of one drawing at 100
// to 4000 pixels a side), and the memory librsvg and Cairo take meanwhile:
// - a path's edges are scan converted row by row (see kFullRow below);
// - one <text> is laid out as one line: 1000 characters 0.05 s, 3000 0.21 s, 5000 0.6 s,
//   10 000 4 s, 20 000 more than 40 s, at any size: kCharacterPair for each pair of its bytes;
//   its glyphs' outlines are then filled as one path whose rows all hold every glyph: 5000
//   characters of words at a font of 64 pixels 0.77 s, 640 pixels 3.3 s, 3000 at 160 pixels
//   0.38 s, at 640 1.7 s and no more at 2560 (cut to the figure): kCharacterPairRow for each
//   pair of bytes and each row of the largest font in it, up to the figure's side;
// - a marker is drawn at each vertex of the shape it marks: 10 000 small ones 0.22 s, 80 000
//   in four polylines 2 s: kMarker each, with what its content costs; on one polyline of
//   30 000 or more vertices, 26 s and more: kVertexPair for each pair of vertices of a shape
//   drawn with markers;
// - dashes become one polygon: 800 000 dashes (a dash of 1 pixel over a zigzag) 0.75 s and
//   270 MB, 8 million 5.9 s and 2.2 GB: kDash and kDashBytes a dash. Each dash is an outline
//   of its own across the stroke's width, its caps at both ends, however short (a dash of a
//   fiftieth of a pixel too): 8000 dashes round a rectangle stroked 500 pixels wide took 0.75 s
//   and 128 MB with butt caps, 80 000 of them 5 s and 2 GB; round a circle, 6300 dashes 500
//   pixels wide 0.55 s butt and 1.2 s square, 100 wide 0.13 and 0.29 s, 20 wide 0.03 and
//   0.06 s: kDashRow and kDashRowBytes a dash for each row of the stroke's width, up to the
//   figure's side. A round cap is a polygon of as many sides as the root of its radius, each
//   standing on rows of the width: the same dashes with round caps took 5.1 s and 150 MB 500
//   wide, 0.6 s and 90 MB 100 wide, 0.1 s and 50 MB 20 wide (80 000 round the rectangle 500
//   wide 83 s): kRoundCapRow and kRoundCapBytes a dash for each row and each pixel of that
//   root;
// - a round join or cap is a polygon of as many sides as the root of its radius in pixels:
//   10 000 joins of a stroke a million pixels wide 1.3 s and 500 MB: kRoundJoin and
//   kRoundJoinBytes a join for each pixel of that root (Cairo's fixed point ends near eight
//   million pixels: kMostHalfWidth); mitred and bevelled joins cost little at any width;
// - a picture embedded in the document is decoded whole, once (gdk-pixbuf and a Cairo copy):
//   16 000 x 16 000 pixels 3.7 s and 1.7 GB: kPictureDecode and kPictureBytes a pixel; each
//   drawing of it walks its pixels again (a 4000 x 4000 one drawn 20 times more, 1.6 s):
//   kPictureDraw;
// - a pattern draws its tile once into a picture of the tile's size in pixels (in a marker's
//   content, stretched by the stroke's width and the marker's view box; up to Cairo's
//   32 767 a side), which then paints the shape: a tile of 10 000 x 10 000 pixels 0.18 s and
//   350 MB: kTile and kTileBytes a pixel of the tile (a tiny tile costs what the shape covers).
constexpr double kVertexPair = 8.0;
// A path's, polyline's or polygon's edges are scan converted row by row (see scanNanoseconds),
// measured by drawing outlines of 500 to 300 000 vertices at 100 to 4000 pixels (wall time on
// a quiet machine):
// - a zigzag whose edges all span the figure and never cross: 10 000 edges 0.27 s and 20 000
//   1.1 s at 100 pixels (kOverlap for each pair of edges longer than kLongEdge rows that
//   overlap in rows), 20 000 3.0 s at 4000 (kFullRow an edge and row where none begins);
// - the same zigzag filled, its closing edge crossing all the others: 10 000 3.0 s at 4000
//   (kCrossedRow an edge and row where edges cross);
// - closed outlines of short edges that never cross, 20 000 to 100 000 vertices: 0.07 to
//   0.65 s at 1000 pixels, 0.18 to 0.93 s at 4000; random walks of short steps that cross
//   themselves, 100 000 0.45 s at 1000 and 300 000 2.2 s at 1000, 3.9 s at 2000 (kBusyRow an
//   edge and row where an edge begins or ends);
// - random points across the figure, every edge crossing about a tenth of the others: 3000
//   took 1.9 s at 1000 pixels and 4.5 s at 4000, 5000 3.7 s at 1000 and 11 s at 4000:
//   kCrossing a crossing and kCrossingRow for each crossing and row the edges stand on.
// Outlines of fewer than kDenseEdges edges are weighed as if every row they span were busy.
constexpr double kFullRow = 30.0;
// A fill by the even-odd rule of the same edges took about kEvenOdd times the nonzero one's
// (random points across the figure, 1000 to 3000 of them at 1000 to 4000 pixels, and random
// triangles: 0.96 to 1.46 times, most near 1.1), and memory for each crossing of its edges
// (3000 random triangles, about 9 million crossings: 548 MB against 52 MB nonzero; 1000 of
// them 78 MB against 25 MB, at 1000 or 2000 pixels alike): kEvenOddCrossingBytes a crossing.
constexpr double kEvenOdd = 1.15;
constexpr double kEvenOddCrossingBytes = 60.0;
// A stroke wider than kWideStroke pixels is weighed by the rows its outline's edges stand on
// (strokeOutline), or by its path's own edges where they cost more: wide strokes over many
// short edges, whose offsets and joins stand across many rows, measured (wall time at 1000
// pixels): 100 000 short edges of a mitred stroke 500 pixels wide took 70 s, 20 000 of them
// 5.1 s, with round joins 23 s and 240 MB; a zigzag of 10 000 edges of 10 pixels 0.16 s mitred
// 200 pixels wide and 0.64 s 2000 wide, with round joins 2.1 s 200 wide and 7.6 s 2000 wide.
// Each round join's arc costs kRoundJoinRow for each row its stroke's width spans, up to the
// figure's side. A rectangle's, circle's, ellipse's or line's wide stroke is not weighed
// apart: its outline's few edges cost less than the shape is weighed at (kShape): 300
// rectangles stroked 500 pixels wide with round joins took 0.05 s, 300 circles 300 wide 0.11 s,
// 1000 lines 300 wide with round caps 0.2 s, and a circle far larger than the figure is cut to
// it. Paths of more than kMostStrokedEdges edges stroked wide are refused
// unbuilt (their outline would take the weighing tens of megabytes): a closed outline of
// 130 000 short edges stroked 5 pixels wide took 1.5 s at 1000 pixels, 200 000 of them 2.8 s.
constexpr double kWideStroke = 4.0;
constexpr double kRoundJoinRow = 700.0;
constexpr std::size_t kMostStrokedEdges = std::size_t{1} << 17;
constexpr double kCrossedRow = 100.0;
constexpr double kBusyRow = 700.0;
constexpr double kOverlap = 6.0;
constexpr double kCrossingRow = 0.8;
constexpr double kCrossing = 1200.0;
constexpr std::size_t kDenseEdges = 64;
constexpr double kLongEdge = 4.0;
// Crossings are counted between rows sampled up to kSamplesARow times a row, with at most
// kCrossingSamples places, and kSamplesAnEdge for each edge, across them (the scan
// converter steps down a row about as many times, sorting its edges again where they
// cross): 30 000 random points within half a row took 92 s at 1000 pixels, within a fiftieth
// of a row 19 s, 3000 within half a row 0.2 s; a walk of 30 000 steps of up to 20 pixels
// packed into 40 rows 1.2 s, of 300 000 steps of up to 5 pixels across the figure 1.9 to
// 2.2 s (weighed at 1.6 s: crossings between the samples of an interval are missed).
constexpr std::size_t kCrossingSamples = 1 << 20;
constexpr double kSamplesARow = 16.0;
constexpr double kSamplesAnEdge = 16.0;
// A curve or arc is flattened into segments (see flattened()): 100 arcs of 100 000 pixels'
// radius, 100 000 segments, took 0.24 s, 1500 of ten million pixels (15 million segments)
// more than two minutes and 2.2 GB: kCurveSegment and kCurveSegmentBytes a segment; 100
// cubics whose control polygons span 6 million pixels (770 000 segments) took 0.29 s, 30 of
// them 0.03 s: kCurveSegmentPair for each pair of segments of one path. Past Cairo's
// fixed-point range (eight million pixels) the segments wrap around and cross the figure: 10
// cubics spanning 16 million pixels took 0.23 s, 30 3.7 s, 100 45 s: kWrappedSegmentPair.
constexpr double kCurveSegment = 2500.0;
constexpr double kCurveSegmentBytes = 150.0;
constexpr double kCurveSegmentPair = 0.0005;
constexpr double kWrappedSegmentPair = 0.03;
constexpr double kFixedRange = 8e6;
constexpr double kCharacterPair = 45.0;
constexpr double kCharacterPairRow = 0.25;
constexpr double kMostFontSize = 1e7;
constexpr double kMarker = 25000.0;
constexpr double kDash = 1000.0;
constexpr double kDashBytes = 300.0;
constexpr double kDashRow = 500.0;
constexpr double kDashRowBytes = 50.0;
constexpr double kRoundCapRow = 70.0;
constexpr double kRoundCapBytes = 600.0;
// A glyph's outline is taken as this many times the font's size long, for a stroked text's
// dashes.
constexpr double kGlyphOutline = 4.0;
constexpr double kRoundJoin = 200.0;
constexpr double kRoundJoinBytes = 75.0;
constexpr double kMostHalfWidth = 1e7;
constexpr double kPictureDecode = 8.0;
constexpr double kPictureBytes = 8.0;
constexpr double kPictureDraw = 6.0;
// A gradient's stops are added to its Cairo pattern one by one, each sorted among those
// before, for each shape it paints, and each pixel painted looks its stop up: one of 80 000
// stops over a figure of 1000 x 1000 took 4.5 s, of 8000 0.07 s: kStopPair for each pair of
// stops, kStopPixel for each stop over the figure.
constexpr double kStopPair = 0.6;
constexpr double kStopPixel = 0.015;
constexpr double kTile = 2.0;
constexpr double kTileBytes = 4.0;
constexpr double kMostTileSide = 32767.0;
// A path is no longer than this many times the sum of its numbers' sizes (a straight segment
// at most the sum of its coordinates, a curve's control polygon, an arc half a circle).
constexpr double kLengthFactor = 4.0;
// What an embedded picture's loader reads beside its pixels, and has no limit for: a PNG's
// compressed text chunks are inflated whole (380 zTXt chunks of 7.9 MB each, 10 KB compressed,
// took 10 s and 2.9 GB), its other ancillary chunks are held; a progressive JPEG's scans each
// pass over the whole picture (60 000 scans of a small one: more than two minutes).
// Compressed text past kMostCompressedText bytes (inflated to at most about a thousand times
// that), ancillary chunks past kMostAncillaryBytes, or scans past kMaxJpegScans are refused.
constexpr std::size_t kMostCompressedText = 64 * 1024;
constexpr std::size_t kMostAncillaryBytes = 4 * 1024 * 1024;
// A style sheet's selectors are matched against every element when the document is read:
// 1000 selectors over 10 000 elements took 0.6 s, 15 000 over 100 000 more than two minutes.
// Each pair of a selector and an element costs kSelectorElement; a selector with combinators
// walks the element's ancestors (1000 over 1000 elements 100 deep took 2.4 s): kSelectorAncestor
// an ancestor; a structural one (:nth-child and the like, or the ~ combinator) counts the
// siblings before the element and its ancestors (1000 selectors over 1000 siblings, 1.8 s):
// kSelectorSibling a sibling.
constexpr double kSelectorElement = 80.0;
constexpr double kSelectorAncestor = 22.0;
constexpr double kSelectorSibling = 4.0;

constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }

uint64_t saturatingTimes(uint64_t a, double times) {
  if (a == 0 || !(times > 0.0)) return 0;
  const double product = static_cast<double>(a) * times;
  return product >= 1.8e19 ? kSaturated : static_cast<uint64_t>(product);
}

bool isElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

bool named(const xmlNode* element, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(element->name), name) == 0;
}

struct XmlTextDeleter {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// The attribute's text, whatever its namespace ("href" finds "xlink:href" too).
std::optional<std::string> attribute(xmlNode* element, const char* name) {
  const std::unique_ptr<xmlChar, XmlTextDeleter> value(
      xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
  if (!value) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value.get()));
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A presentation property: the last declaration of the style attribute, else the attribute.
std::optional<std::string> property(xmlNode* element, const char* name) {
  std::optional<std::string> found;
  if (const auto style = attribute(element, "style")) {
    std::string_view rest(*style);
    while (!rest.empty()) {
      const auto end = rest.find(';');
      const std::string_view item = rest.substr(0, end);
      const auto colon = item.find(':');
      if (colon != std::string_view::npos && trim(item.substr(0, colon)) == name)
        found = std::string(trim(item.substr(colon + 1)));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return found ? found : attribute(element, name);
}

// The numbers of a list ("1 2", "1,2"), at most `most` of them; a text that is not a number
// ends the list.
std::vector<double> numbers(std::string_view text, std::size_t most) {
  std::vector<double> values;
  while (values.size() < most) {
    while (!text.empty() && (text.front() == ' ' || text.front() == ',' || text.front() == '\t' ||
                             text.front() == '\n' || text.front() == '\r'))
      text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) break;
    values.push_back(value);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  }
  return values;
}

// A length or fraction of the filter region: "120%" is 1.2; a plain number as written.
std::optional<double> regionLength(xmlNode* element, const char* name) {
  const auto text = attribute(element, name);
  if (!text) return std::nullopt;
  const std::string_view value = trim(*text);
  const auto parsed = numbers(value, 1);
  if (parsed.empty()) return std::nullopt;
  return !value.empty() && value.back() == '%' ? parsed[0] / 100.0 : parsed[0];
}

// The "#id" a reference names ("url(#id)" or "#id"), or nothing for any other reference.
std::optional<std::string> localReference(std::string_view text) {
  text = trim(text);
  if (text.starts_with("url(")) {
    text.remove_prefix(4);
    const auto close = text.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    text = trim(text.substr(0, close));
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) text = text.substr(1);
    if (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  }
  if (text.size() < 2 || text.front() != '#') return std::nullopt;
  return std::string(text.substr(1));
}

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

// Whether an element of this name is drawn where it stands (a definition is drawn only
// where it is referenced).
bool drawnInPlace(const xmlNode* element) {
  static constexpr const char* kDefinitions[] = {
      "defs",   "symbol",         "clipPath",       "mask",  "pattern", "marker",
      "filter", "linearGradient", "radialGradient", "style", "title",   "desc",
      "metadata"};
  return std::none_of(std::begin(kDefinitions), std::end(kDefinitions),
                      [&](const char* name) { return named(element, name); });
}

bool isShape(const xmlNode* element) {
  static constexpr const char* kShapes[] = {"path",    "rect",     "circle", "ellipse", "line",
                                            "polyline", "polygon", "text",   "image"};
  return std::any_of(std::begin(kShapes), std::end(kShapes),
                     [&](const char* name) { return named(element, name); });
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The count and the sum of the sizes of the numbers in path data or a list of points, whatever
// letters stand between them.
struct NumberRun {
  double count = 0.0;
  double sum = 0.0;
};

NumberRun numberRun(std::string_view text) {
  NumberRun run;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const char c = *at;
    if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) {
      ++at;
      continue;
    }
    if (c == '+') ++at;  // from_chars reads no plus sign
    double value = 0.0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error == std::errc::invalid_argument || next == at) {
      ++at;
      continue;
    }
    at = next;
    run.count += 1.0;
    if (std::isfinite(value)) run.sum += std::abs(value);
    else run.sum = std::numeric_limits<double>::infinity();
  }
  return run;
}

// What Cairo flattens path data into at `pixels` pixels a user unit: each curve or arc as
// many segments as the root of its extent in pixels over Cairo's tolerance of a tenth of a
// pixel (a cubic's or quadratic's control polygon; an arc's radius, or for a small arc the
// chord when that is shorter), and whether a curve reaches past Cairo's fixed-point range;
// and a length its stroke is no longer than, in user units (a curve's control polygon, an
// arc's whole ellipse).
struct Flattened {
  double segments = 0.0;
  bool beyondRange = false;
  double length = 0.0;
};

// A straight edge of an outline, in user units.
struct Edge {
  double x0, y0, x1, y1;
};

// `edges`, when given, receives the path's edges as the scan converter meets them: each
// straight segment, and each leg of a curve's control polygon (a curve crosses a line no more
// often than its control polygon does) or an arc's chord.
Flattened flattened(std::string_view d, double pixels, std::vector<Edge>* edges = nullptr,
                    bool closed = true) {
  constexpr double kTolerance = 0.1;
  const char* at = d.data();
  const char* const end = at + d.size();
  const auto skip = [&]() {
    while (at < end && (isSpace(*at) || *at == ',')) ++at;
  };
  const auto number = [&](double& value) {
    skip();
    if (at < end && *at == '+') ++at;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error == std::errc::invalid_argument || next == at) return false;
    at = next;
    // A number past a double's range is taken as the largest.
    if (error == std::errc::result_out_of_range || !std::isfinite(value))
      value = std::numeric_limits<double>::max();
    return true;
  };
  const auto flag = [&](double& value) {
    skip();
    if (at >= end || (*at != '0' && *at != '1')) return false;
    value = *at++ == '1' ? 1.0 : 0.0;
    return true;
  };
  Flattened result;
  const auto curve = [&](double extent) {
    const double px = std::min(std::abs(extent) * pixels, 1e30);
    if (px > kFixedRange) result.beyondRange = true;
    result.segments += std::sqrt(px / kTolerance);
  };
  double x = 0.0, y = 0.0, startX = 0.0, startY = 0.0;
  const auto edge = [&](double toX, double toY) {
    if (edges) edges->push_back({x, y, toX, toY});
    result.length += std::hypot(toX - x, toY - y);
  };
  // The last curve's control point next to its end, and its kind ('C' or 'Q'), which a
  // smooth curve reflects; the leg to the reflected point lengthens the control polygon.
  double controlX = 0.0, controlY = 0.0;
  char controlKind = 0;
  const auto reflected = [&](char kind, double toX, double toY) {
    const double rx = controlKind == kind ? 2.0 * x - controlX : x;
    const double ry = controlKind == kind ? 2.0 * y - controlY : y;
    result.length += std::hypot(rx - x, ry - y) + std::hypot(toX - rx, toY - ry) -
                     std::hypot(toX - x, toY - y);
    return std::pair{rx, ry};
  };
  char command = 0;
  while (at < end) {
    skip();
    if (at >= end) break;
    if (std::isalpha(static_cast<unsigned char>(*at))) command = *at++;
    const bool relative = std::islower(static_cast<unsigned char>(command));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    const double baseX = relative ? x : 0.0, baseY = relative ? y : 0.0;
    std::array<double, 7> v{};
    const auto read = [&](std::size_t count) {
      for (std::size_t i = 0; i < count; ++i)
        if (!number(v[i])) return false;
      return true;
    };
    bool ok = true;
    char kind = 0;
    switch (upper) {
      case 'Z':
        edge(startX, startY);
        x = startX;
        y = startY;
        skip();
        // Numbers after a close, or what is not path data, end it.
        if (at < end && !std::isalpha(static_cast<unsigned char>(*at))) ok = false;
        break;
      case 'M': case 'L': case 'T':
        if ((ok = read(2))) {
          if (upper == 'T') {
            const auto [cx, cy] = reflected('Q', baseX + v[0], baseY + v[1]);
            controlX = cx;
            controlY = cy;
            kind = 'Q';
          }
          if (upper != 'M') {
            edge(baseX + v[0], baseY + v[1]);
          } else if (closed && (x != startX || y != startY)) {
            edge(startX, startY);  // as filled
            result.length -= std::hypot(startX - x, startY - y);  // not stroked
          }
          x = baseX + v[0];
          y = baseY + v[1];
          if (upper == 'M') {
            startX = x;
            startY = y;
            command = relative ? 'l' : 'L';  // pairs after a move are lines
          }
        }
        break;
      case 'H': case 'V':
        if ((ok = read(1))) {
          edge(upper == 'H' ? baseX + v[0] : x, upper == 'H' ? y : baseY + v[0]);
          (upper == 'H' ? x : y) = (upper == 'H' ? baseX : baseY) + v[0];
        }
        break;
      case 'C': case 'S': case 'Q': {
        const std::size_t pairs = upper == 'C' ? 3 : 2;
        if ((ok = read(2 * pairs))) {
          double left = x, right = x, top = y, bottom = y;
          for (std::size_t i = 0; i < pairs; ++i) {
            left = std::min(left, baseX + v[2 * i]);
            right = std::max(right, baseX + v[2 * i]);
            top = std::min(top, baseY + v[2 * i + 1]);
            bottom = std::max(bottom, baseY + v[2 * i + 1]);
          }
          curve(std::max(right - left, bottom - top));
          if (upper == 'S') reflected('C', baseX + v[0], baseY + v[1]);
          controlX = baseX + v[2 * pairs - 4];
          controlY = baseY + v[2 * pairs - 3];
          kind = upper == 'Q' ? 'Q' : 'C';
          for (std::size_t i = 0; i < pairs; ++i) {
            edge(baseX + v[2 * i], baseY + v[2 * i + 1]);
            x = baseX + v[2 * i];
            y = baseY + v[2 * i + 1];
          }
          x = baseX + v[2 * pairs - 2];
          y = baseY + v[2 * pairs - 1];
        }
        break;
      }
      case 'A':
        if ((ok = read(3) && flag(v[3]) && flag(v[4]) && number(v[5]) && number(v[6]))) {
          const double radius = std::max(std::abs(v[0]), std::abs(v[1]));
          const double chord = std::hypot(baseX + v[5] - x, baseY + v[6] - y);
          curve(v[3] > 0.0 ? std::max(radius, chord / 2.0) : std::min(radius, chord));
          // Radii too small for the chord are enlarged alike until the smaller spans half of
          // it; the arc is no longer than its ellipse (a radius of zero draws the chord).
          const double smallest = std::min(std::abs(v[0]), std::abs(v[1]));
          if (smallest > 0.0)
            result.length += 2.0 * std::numbers::pi *
                             std::max(radius, chord * radius / (2.0 * smallest));
          edge(baseX + v[5], baseY + v[6]);
          x = baseX + v[5];
          y = baseY + v[6];
        }
        break;
      default:
        ok = false;
    }
    if (!ok) break;  // librsvg stops drawing the data at its first error
    controlKind = kind;
  }
  if (closed && (x != startX || y != startY)) {
    edge(startX, startY);  // a fill closes the path
    result.length -= std::hypot(startX - x, startY - y);  // not stroked
  }
  if (!std::isfinite(result.length)) result.length = std::numeric_limits<double>::max();
  return result;
}

// The edges of a list of points, the last back to the first when it is filled.
std::vector<Edge> pointEdges(std::string_view points, bool closed) {
  const std::vector<double> values = numbers(points, std::numeric_limits<std::size_t>::max());
  std::vector<Edge> edges;
  const std::size_t count = values.size() / 2;
  if (count < 2) return edges;
  edges.reserve(count);
  for (std::size_t i = 0; i < (closed ? count : count - 1); ++i) {
    const std::size_t next = (i + 1) % count;
    edges.push_back({values[2 * i], values[2 * i + 1], values[2 * next], values[2 * next + 1]});
  }
  return edges;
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

// The pairs out of order in a sequence (merge sort), the sequence sorted meanwhile.
double inversions(std::vector<int32_t>& values, std::vector<int32_t>& scratch) {
  double count = 0.0;
  scratch.resize(values.size());
  for (std::size_t width = 1; width < values.size(); width *= 2) {
    for (std::size_t left = 0; left < values.size(); left += 2 * width) {
      const std::size_t middle = std::min(left + width, values.size());
      const std::size_t right = std::min(left + 2 * width, values.size());
      std::size_t a = left, b = middle, out = left;
      while (a < middle && b < right) {
        if (values[b] < values[a]) {
          count += static_cast<double>(middle - a);
          scratch[out++] = values[b++];
        } else {
          scratch[out++] = values[a++];
        }
      }
      while (a < middle) scratch[out++] = values[a++];
      while (b < right) scratch[out++] = values[b++];
    }
    values.swap(scratch);
  }
  return count;
}

// What Cairo's scan converter takes for one outline's edges, with the rows along `v` (device
// pixels, `rows` of them) and `u` across them. It walks each row once for each edge on it:
// cheaply on a row where no edge begins, ends or crosses another (kFullRow), more where two
// cross (kCrossedRow) and more again where one begins or ends (kBusyRow); each crossing costs
// besides, and again for each row of the figure (kCrossing, kCrossingRow), and so does each
// pair of long edges that overlap in rows (kOverlap). The crossings are counted between pairs
// of sampled rows, as the edges across both change their order, and given in `crossings`
// (none when the rows alone refuse the outline). With `rowsOnly`, only the rows are weighed.
struct DeviceEdge {
  double u0, v0, u1, v1;
};

double scanNanoseconds(const std::vector<DeviceEdge>& edges, int32_t rowCount, bool rowsOnly,
                       double& crossings) {
  const std::size_t rows = static_cast<std::size_t>(std::max(rowCount, 1));
  const double last = static_cast<double>(rows);
  // Where each edge stands in rows, cut to the figure (Cairo drops what lies outside).
  std::vector<DeviceEdge> kept;
  kept.reserve(edges.size());
  for (DeviceEdge e : edges) {
    if (e.v0 > e.v1) {
      std::swap(e.v0, e.v1);
      std::swap(e.u0, e.u1);
    }
    if (!(e.v1 >= 0.0) || !(e.v0 < last)) continue;  // outside, or not a number
    kept.push_back(e);
  }
  if (kept.size() < kDenseEdges) {
    double spanned = 0.0;
    for (const DeviceEdge& e : kept) spanned += std::min(e.v1, last) - std::max(e.v0, 0.0) + 1.0;
    return kBusyRow * spanned;
  }
  const auto rowOf = [&](double v) {
    return static_cast<std::size_t>(std::clamp(v, 0.0, last - 1.0));
  };
  std::vector<int32_t> change(rows + 1, 0);
  // Edges of more than kLongEdge rows, by row: the pairs of them that overlap cost besides.
  std::vector<int32_t> longChange(rows + 1, 0);
  std::vector<int32_t> starts(rows, 0);
  std::vector<uint8_t> busy(rows, 0);
  for (const DeviceEdge& e : kept) {
    const std::size_t first = rowOf(e.v0), end = rowOf(e.v1);
    ++change[first];
    --change[end + 1];
    if (e.v1 - e.v0 > kLongEdge) {
      ++longChange[first];
      --longChange[end + 1];
      ++starts[first];
    }
    if (e.v0 >= 0.0) busy[first] = 1;
    if (e.v1 < last) busy[end] = 1;
  }
  // Rows sampled for crossings: the edges' order across two sampled rows, compared. As many
  // as the edges' rows let kCrossingSamples places across them stand in, up to
  // kSamplesARow a row: short edges packed together cross between rows far apart unseen,
  // and edges within a row cross each other there (the scan converter sorts them again at
  // each of its steps down the row).
  double edgeRows = 0.0;
  {
    int64_t on = 0;
    for (std::size_t row = 0; row < rows; ++row) edgeRows += static_cast<double>(on += change[row]);
  }
  // The places and the samples stay within a few times the edges (and the rows), so that a
  // document of many outlines is weighed in a time of its size.
  const double edgeCount = static_cast<double>(kept.size());
  const double places = std::min(static_cast<double>(kCrossingSamples), kSamplesAnEdge * edgeCount);
  const std::size_t samples = static_cast<std::size_t>(std::clamp(
      places * last / std::max(edgeRows, 1.0), 2.0,
      std::max(std::min(last * kSamplesARow, kSamplesAnEdge * edgeCount), 2.0)));
  // Up to each row, the rows with an edge on them and the edges of the rows where none
  // begins or ends.
  std::vector<double> activeRows(rows + 1, 0.0);
  std::vector<double> fullRows(rows + 1, 0.0);
  double full = 0.0, busyRows = 0.0, overlaps = 0.0;
  int64_t active = 0, longActive = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    active += change[row];
    longActive += longChange[row];
    const double a = static_cast<double>(active);
    (busy[row] ? busyRows : full) += a;
    fullRows[row + 1] = fullRows[row] + (busy[row] ? 0.0 : a);
    overlaps += static_cast<double>(starts[row]) * static_cast<double>(longActive);
    activeRows[row + 1] = activeRows[row] + (active > 0 ? 1.0 : 0.0);
  }
  if (rowsOnly) return kFullRow * full + kBusyRow * busyRows;
  const double walked = kFullRow * full + kBusyRow * busyRows + kOverlap * overlaps;
  if (walked > kMaxNanoseconds) return walked;  // refused whatever it crosses
  const auto sampleRow = [&](std::size_t j) {
    return (static_cast<double>(j) + 0.5) * last / static_cast<double>(samples);
  };
  // For each sampled row, the edges across it by where they cross it.
  std::vector<std::vector<std::pair<double, int32_t>>> across(samples);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const DeviceEdge& e = kept[i];
    const double fromSample = std::ceil(e.v0 * static_cast<double>(samples) / last - 0.5);
    const auto first = static_cast<std::size_t>(std::max(fromSample, 0.0));
    std::size_t j = first;
    for (; j < samples && sampleRow(j) <= e.v1; ++j) {
      const double v = sampleRow(j);
      const double t = e.v1 > e.v0 ? (v - e.v0) / (e.v1 - e.v0) : 0.0;
      across[j].emplace_back(e.u0 + t * (e.u1 - e.u0), static_cast<int32_t>(i));
    }
    // An edge between two sampled rows stands in the one above at its top and in the one
    // below at its bottom: edges packed between them cross each other there unseen else.
    if (j == first && first > 0 && first < samples) {
      across[first - 1].emplace_back(e.u0, static_cast<int32_t>(i));
      across[first].emplace_back(e.u1, static_cast<int32_t>(i));
    }
  }
  // What a sum up to each row holds between sampled intervals `from` and `to` (a fraction of a
  // row for intervals within one).
  const auto between = [&](const std::vector<double>& sums, std::size_t from, std::size_t to) {
    const auto at = [&](std::size_t interval) {
      const double row = static_cast<double>(interval) * last / static_cast<double>(samples);
      const auto whole = std::min(static_cast<std::size_t>(row), rows - 1);
      return sums[whole] + (row - static_cast<double>(whole)) * (sums[whole + 1] - sums[whole]);
    };
    return at(to) - at(from);
  };
  std::vector<int32_t> rank(kept.size(), -1);
  std::vector<int32_t> order, scratch;
  double crossingRows = 0.0, crossedRows = 0.0;
  for (std::size_t j = 0; j < samples; ++j) {
    std::sort(across[j].begin(), across[j].end());
    if (j > 0) {
      order.clear();
      for (const auto& [u, index] : across[j])
        if (rank[index] >= 0) order.push_back(rank[index]);
      const double crossed = inversions(order, scratch);
      crossings += crossed;
      // The crossings of the interval, as many over the whole height, each row the edges
      // stand on.
      const bool closing = j + 1 == samples;
      crossingRows += crossed * static_cast<double>(samples) *
                      between(activeRows, j - 1, closing ? j + 1 : j);
      // A row where two edges cross is walked as one where an edge begins.
      crossedRows += std::min(1.0, crossed / (last / static_cast<double>(samples))) *
                     between(fullRows, j - 1, closing ? j + 1 : j);
      for (const auto& [u, index] : across[j - 1]) rank[index] = -1;
    }
    int32_t position = 0;
    for (const auto& [u, index] : across[j]) rank[index] = position++;
  }
  return walked + (kCrossedRow - kFullRow) * crossedRows + kCrossingRow * crossingRows +
         kCrossing * crossings;
}

// What the edges cost with the rows along the figure's height, and when a transform of the
// document may turn them (`turned`), the larger of that and the cost with the rows along its
// width (the translation of an ancestor is not followed).
double edgeNanoseconds(const std::vector<Edge>& edges, double pixels, double originX,
                       double originY, int32_t width, int32_t height, bool turned,
                       bool rowsOnly = false, double* crossings = nullptr) {
  if (edges.empty()) return 0.0;
  std::vector<DeviceEdge> device;
  device.reserve(edges.size());
  const auto place = [&](double value, double origin) {
    const double at = (value - origin) * pixels;
    return std::isnan(at) ? 0.0 : std::clamp(at, -1e9, 1e9);
  };
  for (const Edge& e : edges)
    device.push_back({place(e.x0, originX), place(e.y0, originY), place(e.x1, originX),
                      place(e.y1, originY)});
  double crossed = 0.0, crossedAcross = 0.0;
  const double along = scanNanoseconds(device, height, rowsOnly, crossed);
  if (crossings) *crossings = crossed;
  if (along > kMaxNanoseconds || !turned) return along;
  for (DeviceEdge& e : device) {
    std::swap(e.u0, e.v0);
    std::swap(e.u1, e.v1);
  }
  const double across = scanNanoseconds(device, width, rowsOnly, crossedAcross);
  if (crossings) *crossings = std::max(crossed, crossedAcross);
  return std::max(along, across);
}

// A length in user units: "in", "cm" and the like as the CSS pixels they are, "%" of the
// figure's larger side, "em" and "ex" at `em` user units (the font's size is not followed).
std::optional<double> length(std::string_view text, double em, double percentBase) {
  text = trim(text);
  double value = 0.0;
  const char* start = text.data() + (text.starts_with('+') ? 1 : 0);
  const auto [end, error] = std::from_chars(start, text.data() + text.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  const std::string_view unit = trim(text.substr(static_cast<std::size_t>(end - text.data())));
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"", 1.0},         {"px", 1.0},        {"in", 96.0}, {"cm", 96.0 / 2.54},
      {"mm", 9.6 / 2.54}, {"pt", 96.0 / 72.0}, {"pc", 16.0}};
  for (const auto& [name, factor] : kUnits)
    if (unit == name) return value * factor;
  if (unit == "%") return value * percentBase / 100.0;
  if (unit == "em" || unit == "ex") return value * em;
  return std::nullopt;
}

// How much a transform list may stretch a length at most: the product of its functions'.
double transformScale(std::string_view text) {
  double scale = 1.0;
  while (!text.empty()) {
    const auto open = text.find('(');
    const auto close = text.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) break;
    const std::string_view name = trim(text.substr(0, open));
    const auto values = numbers(text.substr(open + 1, close - open - 1), 6);
    double factor = 1.0;
    if (name.ends_with("scale") && !values.empty()) {
      factor = std::max(std::abs(values[0]), values.size() > 1 ? std::abs(values[1]) : 0.0);
    } else if (name.ends_with("matrix") && values.size() >= 4) {
      factor = std::max(std::abs(values[0]) + std::abs(values[1]),
                        std::abs(values[2]) + std::abs(values[3]));
    } else if (name.ends_with("skewX") || name.ends_with("skewY")) {
      if (!values.empty()) factor = 1.0 + std::abs(std::tan(values[0] * 3.14159265358979 / 180.0));
    }
    if (std::isfinite(factor)) scale *= std::max(factor, 1.0);
    else scale = std::numeric_limits<double>::infinity();
    text.remove_prefix(close + 1);
    while (!text.empty() && (isSpace(text.front()) || text.front() == ',')) text.remove_prefix(1);
  }
  return scale;
}

// Whether a transform list may turn what it draws off the figure's rows: a rotation or skew,
// or a matrix that is not only a scale and translation (or one not read).
bool turns(std::string_view text) {
  if (text.find("rotate") != std::string_view::npos || text.find("skew") != std::string_view::npos)
    return true;
  for (auto at = text.find("matrix"); at != std::string_view::npos; at = text.find("matrix", at + 1)) {
    const auto open = text.find('(', at);
    const auto values = numbers(open == std::string_view::npos ? "" : text.substr(open + 1), 4);
    if (values.size() < 4 || values[1] != 0.0 || values[2] != 0.0) return true;
  }
  return false;
}

// The pixels of every frame of a GIF, each at least its logical screen, walked through its
// blocks: gdk-pixbuf decodes every frame of an animation.
double gifPixels(std::span<const uint8_t> bytes, double screen) {
  std::size_t at = 13;
  if (bytes[10] & 0x80) at += std::size_t{3} << ((bytes[10] & 7) + 1);  // the global colours
  const auto skipBlocks = [&]() {
    while (at < bytes.size() && bytes[at] != 0) at += std::size_t{1} + bytes[at];
    ++at;
  };
  double pixels = 0.0;
  while (at < bytes.size()) {
    const uint8_t kind = bytes[at++];
    if (kind == 0x3b) break;  // the trailer
    if (kind == 0x21) {       // an extension: its label, then its blocks
      ++at;
      skipBlocks();
    } else if (kind == 0x2c) {  // a frame: its descriptor, colours, code size and blocks
      if (at + 9 > bytes.size()) break;
      const double frame = double(bytes[at + 4] | bytes[at + 5] << 8) * double(bytes[at + 6] | bytes[at + 7] << 8);
      pixels += std::max(screen, frame);
      const uint8_t flags = bytes[at + 8];
      at += 9;
      if (flags & 0x80) at += std::size_t{3} << ((flags & 7) + 1);
      ++at;
      skipBlocks();
    } else {
      break;
    }
  }
  return std::max(pixels, screen);
}

// Whether a PNG's chunks stay within what its loader reads in a moment (see
// kMostCompressedText): a compressed text chunk (zTXt, or iTXt with its compression flag set)
// counts its bytes against kMostCompressedText, every ancillary chunk against
// kMostAncillaryBytes.
bool pngChunksWeighable(std::span<const uint8_t> bytes) {
  std::size_t at = 8;  // the signature
  std::size_t compressed = 0;
  std::size_t ancillary = 0;
  while (at + 8 <= bytes.size()) {
    const std::size_t size = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                             std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const std::size_t start = at + 8;
    const std::size_t available = std::min(size, bytes.size() - start);
    if (type == "IEND") break;
    if (type == "zTXt") {
      compressed += available;
    } else if (type == "iTXt") {
      // The keyword, its end, then the compression flag.
      const auto chunk = bytes.subspan(start, available);
      const auto end = std::find(chunk.begin(), chunk.end(), uint8_t{0});
      if (end != chunk.end() && end + 1 != chunk.end() && *(end + 1) != 0) compressed += available;
    }
    if (type[0] >= 'a' && type[0] <= 'z') ancillary += available;
    if (compressed > kMostCompressedText || ancillary > kMostAncillaryBytes) return false;
    if (size > bytes.size() - start) break;  // cut short: the loader stops there too
    at = start + size + 4;                   // the data, then its check
  }
  return true;
}

// The pixels librsvg decodes for the picture a reference names: none for a file or a remote
// address, which a document read from memory without a base file cannot reach (librsvg loads
// nothing but data: addresses then), nothing when the picture's size cannot be read from its
// header, when its chunks or scans are more than its loader reads in a moment, or when its
// media type names a format other than the one its bytes begin with (gdk-pixbuf would read
// them by that type's own header).
std::optional<double> picturePixels(std::string_view href) {
  href = trim(href);
  if (href.size() < 5 || g_ascii_strncasecmp(href.data(), "data:", 5) != 0) return 0.0;
  const auto comma = href.find(',');
  if (comma == std::string_view::npos) return 0.0;  // not a data address: nothing loaded
  std::string type(trim(href.substr(5, comma - 5)));
  for (char& c : type) c = g_ascii_tolower(c);
  const bool base64 = type.ends_with(";base64");
  if (base64) type.resize(type.size() - 7);
  type = std::string(trim(type.substr(0, type.find(';'))));
  // The whole picture is read (the document's text is bounded, kMaxBytes): its chunks or
  // markers are walked below.
  const std::string_view data = href.substr(comma + 1);
  std::vector<uint8_t> bytes;
  if (base64) {
    bytes.resize(data.size() / 4 * 3 + 3);
    gint state = 0;
    guint save = 0;
    bytes.resize(g_base64_decode_step(data.data(), data.size(), bytes.data(), &state, &save));
  } else {
    bytes.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      const int high = i + 2 < data.size() ? g_ascii_xdigit_value(data[i + 1]) : -1;
      const int low = i + 2 < data.size() ? g_ascii_xdigit_value(data[i + 2]) : -1;
      if (data[i] == '%' && high >= 0 && low >= 0) {
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
      } else {
        bytes.push_back(static_cast<uint8_t>(data[i]));
      }
    }
  }
  const StillHeader header = readStillHeader(bytes);
  if (!header.sized()) return std::nullopt;
  static constexpr std::pair<StillFormat, std::string_view> kTypes[] = {
      {StillFormat::Png, "image/png"},   {StillFormat::Jpeg, "image/jpeg"},
      {StillFormat::Jpeg, "image/jpg"},  {StillFormat::Jpeg, "image/pjpeg"},
      {StillFormat::Gif, "image/gif"},   {StillFormat::Bmp, "image/bmp"},
      {StillFormat::Bmp, "image/x-bmp"}, {StillFormat::Bmp, "image/x-ms-bmp"},
      {StillFormat::Tiff, "image/tiff"}, {StillFormat::WebP, "image/webp"}};
  // No type, or the one a data address has when none is given, lets gdk-pixbuf sniff.
  const bool sniffed = type.empty() || type == "text/plain";
  if (!sniffed && std::none_of(std::begin(kTypes), std::end(kTypes), [&](const auto& known) {
        return known.first == header.format && known.second == type;
      }))
    return std::nullopt;
  double pixels = static_cast<double>(header.width) * static_cast<double>(header.height);
  if (header.format == StillFormat::Gif) {
    // The frames are counted through the whole animation.
    pixels = gifPixels(bytes, pixels);
  }
  if (header.format == StillFormat::Png && !pngChunksWeighable(bytes)) return std::nullopt;
  if (header.format == StillFormat::Jpeg && hasTooManyJpegScans(bytes)) return std::nullopt;
  return pixels;
}

// Whether an element of this name can carry markers.
bool takesMarkers(const xmlNode* element) {
  return named(element, "path") || named(element, "polyline") || named(element, "polygon") ||
         named(element, "line");
}

// What a shape's drawing takes from its ancestors (and the document's style sheet): the
// markers it is drawn with, its dashes and stroke, the patterns it is painted with, and how
// much the transforms above it stretch it.
struct Context {
  std::array<std::optional<std::size_t>, 3> markers;  // start, middle, end
  std::array<std::optional<std::size_t>, 2> patterns;  // fill, stroke
  std::array<std::optional<std::size_t>, 2> gradients;  // fill, stroke
  double dashSpacing = 0.0;                            // none when not positive
  double strokeWidth = 1.0;
  double fontSize = 16.0;  // in user units
  bool round = false;  // round joins or caps
  bool roundCaps = false;
  bool mitred = true;  // mitre joins (the default), else bevelled or round
  double mitreLimit = 4.0;
  bool stroked = false;
  bool evenOdd = false;  // filled by the even-odd rule
  double scale = 1.0;
  bool inClip = false;  // inside a clip path or mask: a style sheet's clip is not weighed on it
};

// What the document's style sheets declare, taken as declared on every element: a selector
// may pick any of them, and its rule outweighs the element's own attributes.
struct Sheet {
  std::vector<std::size_t> references;  // markers and patterns
  double dashSpacing = std::numeric_limits<double>::infinity();
  double strokeWidth = 0.0;
  double fontSize = 0.0;
  bool round = false;
  bool roundCaps = false;
  bool stroked = false;
  bool evenOdd = false;
  std::vector<std::size_t> filters;
  std::vector<std::size_t> clips;  // clip paths and masks
  std::vector<std::size_t> gradients;
  double perPixel = 0.0;  // groups and filters
};

// The most markers, patterns or filters that style sheets may name: each is weighed on every
// shape.
constexpr std::size_t kMostSheetReferences = 16;

class Weigher {
 public:
  Weigher(xmlNode* root, int32_t width, int32_t height) : width_(width), height_(height) {
    collect(root);
    // The figure's pixels a user unit: the root's view box stretched over the size (the
    // larger of the two factors, as a sliced view box takes), else one.
    double userWidth = width;
    double userHeight = height;
    if (const auto box = attribute(root, "viewBox")) {
      const auto values = numbers(*box, 4);
      if (values.size() == 4 && values[2] > 0.0 && values[3] > 0.0) {
        scale_ = std::max(width / values[2], height / values[3]);
        originX_ = values[0];
        originY_ = values[1];
        userWidth = values[2];
        userHeight = values[3];
      }
    }
    figureArea_ = userWidth * userHeight;
    figureSide_ = std::max(userWidth, userHeight);
    if (nodes_.size() <= kMaxElements) {
      readSheets(root);
      readContexts();
    }
  }

  Weight weigh(int32_t width, int32_t height) {
    Weight weight;
    if (nodes_.size() > kMaxElements) {
      weight.elements = nodes_.size();
      return weight;
    }
    const Cost total = expand(0, weight.cycle);
    weight.elements = total.elements;
    weight.nanoseconds = total.perPixel * static_cast<double>(width) * static_cast<double>(height) +
                         total.nanoseconds + decoding_ + matching_;
    weight.bytes = total.bytes + pictureBytes_;
    weight.unweighable = unweighable_;
    return weight;
  }

 private:
  struct Cost {
    uint64_t elements = 0;
    double perPixel = 0.0;     // nanoseconds a pixel of the figure
    double nanoseconds = 0.0;  // whatever the figure's size
    double bytes = 0.0;        // the most taken at once while it is drawn
    double vertices = 0.0;     // of the shapes that take markers, for a marked <use>

    void add(const Cost& part, double times) {
      elements = saturatingAdd(elements, saturatingTimes(part.elements, times));
      perPixel += part.perPixel * times;
      nanoseconds += part.nanoseconds * times;
      bytes = std::max(bytes, part.bytes);
      vertices += part.vertices * times;
    }
  };
  enum class State : uint8_t { Unvisited, Open, Done };

  void collect(xmlNode* root) {
    // Document order, without recursion: a document may nest deeply. Each node's parent
    // comes before it.
    std::vector<std::pair<xmlNode*, std::size_t>> pending{{root, 0}};
    while (!pending.empty()) {
      if (nodes_.size() > kMaxElements) return;  // refused whatever else it holds
      const auto [node, parent] = pending.back();
      pending.pop_back();
      const std::size_t index = nodes_.size();
      nodes_.push_back(node);
      parents_.push_back(parent);
      if (auto id = attribute(node, "id")) ids_.emplace(std::move(*id), index);
      std::vector<std::pair<xmlNode*, std::size_t>> children;
      for (xmlNode* child = node->children; child; child = child->next)
        if (isElement(child)) children.emplace_back(child, index);
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    indexOf_.reserve(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) indexOf_.emplace(nodes_[i], i);
  }

  std::optional<std::size_t> find(const std::string& id) const {
    const auto found = ids_.find(id);
    if (found == ids_.end()) return std::nullopt;
    return found->second;
  }

  // The element of this name a reference ("url(#id)") names.
  std::optional<std::size_t> referenced(const std::optional<std::string>& value,
                                        const char* name) const {
    if (!value) return std::nullopt;
    const auto id = localReference(*value);
    if (!id) return std::nullopt;
    const auto index = find(*id);
    if (!index || !named(nodes_[*index], name)) return std::nullopt;
    return index;
  }

  // The length along a stroke that each dash a stroke-dasharray gives takes, with the gap
  // after it (the list's sum over half its count: a list of an odd count is repeated, each
  // number in turn a dash and a gap): none for "none", or when a dash is negative or all are
  // zero (librsvg then strokes a solid line).
  double dashSpacing(std::string_view text) const {
    double period = 0.0;
    double count = 0.0;
    while (!text.empty()) {
      while (!text.empty() && (isSpace(text.front()) || text.front() == ',')) text.remove_prefix(1);
      std::size_t end = 0;
      while (end < text.size() && !isSpace(text[end]) && text[end] != ',') ++end;
      if (end == 0) break;
      const auto value = length(text.substr(0, end), 1.0, figureSide_);
      if (!value || *value < 0.0) return 0.0;
      period += *value;
      count += 1.0;
      text.remove_prefix(end);
    }
    return count > 0.0 ? 2.0 * period / count : 0.0;
  }

  // A font's size in user units: a length, a fraction of the parent's, or a keyword (taken as
  // the largest of them, twice the default).
  double fontSize(std::string_view text, double parent) const {
    const auto value = length(text, parent, parent);
    return value ? std::min(std::abs(*value), kMostFontSize) : std::max(parent, 32.0);
  }

  double strokeWidth(std::string_view text) const {
    return std::abs(length(text, 1e4, figureSide_).value_or(1.0));
  }

  // A style sheet's declarations ("name: value", between ';', '{' and '}'), each given to
  // `take`.
  template <typename Take>
  static void declarations(std::string_view text, Take&& take) {
    while (!text.empty()) {
      const auto end = text.find_first_of(";{}");
      const std::string_view item = text.substr(0, end);
      const auto colon = item.find(':');
      if (colon != std::string_view::npos) {
        std::string_view value = trim(item.substr(colon + 1));
        if (value.ends_with("!important")) value = trim(value.substr(0, value.size() - 10));
        take(trim(item.substr(0, colon)), value);
      }
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }

  // The selectors of a style sheet, by what matching them walks.
  struct Selectors {
    double all = 0.0;
    double combined = 0.0;    // with combinators: the ancestors are walked
    double structural = 0.0;  // counting siblings
  };

  static void countSelectors(std::string_view text, Selectors& selectors) {
    while (!text.empty()) {
      const auto open = text.find('{');
      if (open == std::string_view::npos) break;
      std::string_view list = text.substr(0, open);
      // What stands after the last block's end, or an at-rule's name before it.
      if (const auto close = list.rfind('}'); close != std::string_view::npos)
        list.remove_prefix(close + 1);
      const auto end = text.find('}', open);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view selector = trim(list.substr(0, comma));
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        if (selector.empty() || selector.front() == '@') continue;
        selectors.all += 1.0;
        if (selector.find_first_of(" \t\n\r\f>+~") != std::string_view::npos)
          selectors.combined += 1.0;
        if (selector.find("nth-") != std::string_view::npos ||
            selector.find("last-") != std::string_view::npos ||
            selector.find("only-") != std::string_view::npos ||
            selector.find('~') != std::string_view::npos)
          selectors.structural += 1.0;
      }
    }
  }

  // What matching the selectors against every element costs (see kSelectorElement).
  void weighSelectors(const Selectors& selectors) {
    if (selectors.all == 0.0) return;
    // Each element's ancestors, and the siblings before it and before each ancestor, summed
    // over the elements, parents before their children.
    std::vector<double> depth(nodes_.size(), 0.0);
    std::vector<double> before(nodes_.size(), 0.0);
    double depths = 0.0;
    double siblings = 0.0;
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
      double position = 0.0;
      for (xmlNode* sibling = nodes_[i]->prev; sibling; sibling = sibling->prev)
        if (isElement(sibling)) {
          position = before[indexOf_.at(sibling)] - before[parents_[i]] + 1.0;
          break;
        }
      depth[i] = depth[parents_[i]] + 1.0;
      before[i] = before[parents_[i]] + position;
      depths += depth[i];
      siblings += before[i];
    }
    const double elements = static_cast<double>(nodes_.size());
    matching_ = kSelectorElement * selectors.all * elements +
                kSelectorAncestor * selectors.combined * depths +
                kSelectorSibling * selectors.structural * siblings;
  }

  void readSheets(xmlNode* root) {
    Selectors selectors;
    // A style sheet from elsewhere (a processing instruction, an import) is not weighed.
    for (xmlNode* node = root->doc ? root->doc->children : nullptr; node; node = node->next)
      if (node->type == XML_PI_NODE && node->name &&
          std::strcmp(reinterpret_cast<const char*>(node->name), "xml-stylesheet") == 0)
        unweighable_ = true;
    for (xmlNode* node : nodes_) {
      if (node->ns && node->ns->href &&
          std::strcmp(reinterpret_cast<const char*>(node->ns->href),
                      "http://www.w3.org/2001/XInclude") == 0)
        unweighable_ = true;  // a document included from elsewhere is not weighed
      if (!named(node, "style")) continue;
      const std::unique_ptr<xmlChar, XmlTextDeleter> content(xmlNodeGetContent(node));
      if (!content) continue;
      const std::string_view text(reinterpret_cast<const char*>(content.get()));
      if (text.find("@import") != std::string_view::npos) unweighable_ = true;
      turned_ = turned_ || turns(text);
      countSelectors(text, selectors);
      declarations(text, [&](std::string_view name, std::string_view value) {
        const std::optional<std::string> owned{std::string(value)};
        if (name.starts_with("marker")) {
          if (const auto index = referenced(owned, "marker")) sheet_.references.push_back(*index);
        } else if (name == "fill" || name == "stroke") {
          if (name == "stroke" && value != "none") sheet_.stroked = true;
          if (const auto index = referenced(owned, "pattern")) sheet_.references.push_back(*index);
          for (const char* kind : {"linearGradient", "radialGradient"})
            if (const auto index = referenced(owned, kind)) sheet_.gradients.push_back(*index);
        } else if (name == "fill-rule") {
          sheet_.evenOdd = sheet_.evenOdd || value == "evenodd";
        } else if (name == "stroke-dasharray") {
          const double spacing = dashSpacing(value);
          if (spacing > 0.0) sheet_.dashSpacing = std::min(sheet_.dashSpacing, spacing);
        } else if (name == "font-size") {
          sheet_.fontSize = std::max(sheet_.fontSize, fontSize(value, 16.0));
        } else if (name == "stroke-width") {
          sheet_.strokeWidth = std::max(sheet_.strokeWidth, strokeWidth(value));
        } else if (name == "stroke-linejoin" || name == "stroke-linecap") {
          sheet_.round = sheet_.round || value == "round" || value == "arcs";
          if (name == "stroke-linecap") sheet_.roundCaps = sheet_.roundCaps || value == "round";
        } else if (name == "opacity") {
          sheet_.perPixel += kGroup;
        } else if (name == "mask" || name == "clip-path") {
          sheet_.perPixel += kGroup;
          if (const auto index = referenced(owned, name == "mask" ? "mask" : "clipPath"))
            sheet_.clips.push_back(*index);
        } else if (name == "filter") {
          sheet_.perPixel += kGroup;
          if (const auto index = referenced(owned, "filter")) sheet_.filters.push_back(*index);
        }
      });
    }
    for (auto* list : {&sheet_.references, &sheet_.filters, &sheet_.clips, &sheet_.gradients}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
      if (list->size() > kMostSheetReferences) unweighable_ = true;
    }
    weighSelectors(selectors);
    if (unweighable_) sheet_ = {};
    for (const std::size_t filter : sheet_.filters) sheet_.perPixel += filterCost(filter);
  }

  // How much larger than in the user space it stands in a marker's content is drawn: by the
  // stroke's width for markerUnits="strokeWidth" (the default), taken as the widest stroke
  // of the document (the shapes that reference it are not followed), and by its size against
  // its view box.
  double markerScale(xmlNode* marker, double widestStroke) const {
    double scale = attribute(marker, "markerUnits").value_or("") == "userSpaceOnUse"
                       ? 1.0
                       : std::max(widestStroke, 1.0);
    if (const auto box = attribute(marker, "viewBox")) {
      const auto values = numbers(*box, 4);
      if (values.size() == 4 && values[2] > 0.0 && values[3] > 0.0) {
        const auto side = [&](const char* name) {
          return std::abs(
              length(attribute(marker, name).value_or("3"), 1.0, figureSide_).value_or(3.0));
        };
        scale *= std::max({side("markerWidth") / values[2], side("markerHeight") / values[3], 1.0});
      }
    }
    return std::isfinite(scale) ? scale : std::numeric_limits<double>::max();
  }

  // How much a nested view box (of an inner <svg>, a <symbol> or a <pattern>) enlarges its
  // content: its viewport's larger side over the box's smaller one, as a sliced view box
  // stretches. The viewport's side is its width or height attribute, of a pattern's
  // box a fraction of the figure, and for an <svg> or <symbol> without one the figure's
  // side (a <use> that gives a <symbol> a larger size is followed where it is drawn).
  double viewBoxScale(xmlNode* element) const {
    const auto box = attribute(element, "viewBox");
    const auto values = box ? numbers(*box, 4) : std::vector<double>{};
    if (values.size() != 4 || !(values[2] > 0.0) || !(values[3] > 0.0)) return 1.0;
    const bool fraction = named(element, "pattern") &&
                          attribute(element, "patternUnits").value_or("") != "userSpaceOnUse";
    const double side = std::max(viewportSide(element, "width", fraction),
                                 viewportSide(element, "height", fraction));
    const double scale = side / std::min(values[2], values[3]);
    return std::isfinite(scale) ? std::max(scale, 1.0) : std::numeric_limits<double>::max();
  }

  // A viewport's side in user units: its attribute, else the figure's side.
  double viewportSide(xmlNode* element, const char* name, bool fraction) const {
    const auto text = attribute(element, name);
    const double value =
        text ? std::abs(length(*text, 1.0, figureSide_).value_or(figureSide_)) : figureSide_;
    return fraction && text ? value * figureSide_ : value;
  }

  void readContexts() {
    contexts_.resize(nodes_.size());
    characters_.assign(nodes_.size(), 0.0);
    largestFont_.assign(nodes_.size(), 0.0);
    double widestStroke = sheet_.strokeWidth;
    for (xmlNode* element : nodes_)
      if (const auto value = property(element, "stroke-width"))
        widestStroke = std::max(widestStroke, strokeWidth(*value));
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      xmlNode* element = nodes_[i];
      Context context = i == 0 ? Context{} : contexts_[parents_[i]];
      if (named(element, "marker")) context.scale *= markerScale(element, widestStroke);
      if (i > 0 && (named(element, "svg") || named(element, "symbol") || named(element, "pattern")))
        context.scale *= viewBoxScale(element);
      if (i > 0 && (named(nodes_[parents_[i]], "clipPath") || named(nodes_[parents_[i]], "mask")))
        context.inClip = true;
      const auto marker = [&](const char* name, std::size_t slot) {
        if (const auto value = property(element, name))
          context.markers[slot] = referenced(value, "marker");
      };
      marker("marker", 0);
      marker("marker", 1);
      marker("marker", 2);
      marker("marker-start", 0);
      marker("marker-mid", 1);
      marker("marker-end", 2);
      for (const std::size_t slot : {0, 1})
        if (const auto value = property(element, slot == 0 ? "fill" : "stroke")) {
          context.patterns[slot] = referenced(value, "pattern");
          context.gradients[slot] = referenced(value, "linearGradient");
          if (!context.gradients[slot])
            context.gradients[slot] = referenced(value, "radialGradient");
        }
      if (const auto value = property(element, "stroke-dasharray"))
        context.dashSpacing = dashSpacing(*value);
      if (const auto value = property(element, "stroke-width"))
        context.strokeWidth = strokeWidth(*value);
      if (const auto value = property(element, "font-size"))
        context.fontSize = fontSize(*value, context.fontSize);
      for (const char* name : {"stroke-linejoin", "stroke-linecap"})
        if (const auto value = property(element, name))
          context.round = *value == "round" || *value == "arcs" ||
                          (context.round && *value == "inherit");
      if (const auto value = property(element, "stroke-linecap"))
        context.roundCaps = *value == "round" || (context.roundCaps && *value == "inherit");
      if (const auto value = property(element, "stroke-linejoin"))
        context.mitred = value->starts_with("miter") || (context.mitred && *value == "inherit");
      if (const auto value = property(element, "stroke-miterlimit")) {
        const auto limit = numbers(*value, 1);
        if (!limit.empty() && limit[0] >= 1.0) context.mitreLimit = std::min(limit[0], 1e6);
      }
      if (const auto value = property(element, "fill-rule"))
        context.evenOdd = *value == "evenodd" || (context.evenOdd && *value == "inherit");
      if (const auto value = property(element, "stroke"))
        context.stroked = *value == "inherit" ? context.stroked : trim(*value) != "none";
      if (const auto value = attribute(element, "transform"))
        context.scale *= transformScale(*value);
      for (const char* name : {"transform", "patternTransform"})
        if (const auto value = property(element, name)) turned_ = turned_ || turns(*value);
      // A marker may be turned along the shape it marks.
      if (named(element, "marker") && trim(attribute(element, "orient").value_or("0")) != "0")
        turned_ = true;
      contexts_[i] = context;

      if (named(element, "image") || named(element, "feImage")) {
        if (const auto href = attribute(element, "href")) {
          const auto pixels = picturePixels(*href);
          if (!pixels) unweighable_ = true;
          pictures_.emplace(i, pixels.value_or(0.0));
          decoding_ += kPictureDecode * pixels.value_or(0.0);
          pictureBytes_ += kPictureBytes * pixels.value_or(0.0);
        }
      }
      for (xmlNode* child = element->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
          characters_[i] += static_cast<double>(child->content ? std::strlen(
                                                    reinterpret_cast<const char*>(child->content))
                                                               : 0);
    }
    // The characters of each element with its descendants', children after their parents.
    for (std::size_t i = nodes_.size(); i-- > 1;) characters_[parents_[i]] += characters_[i];
    // The largest font of each element with its descendants.
    for (std::size_t i = 0; i < nodes_.size(); ++i)
      largestFont_[i] = std::max(contexts_[i].fontSize * contexts_[i].scale, sheet_.fontSize);
    for (std::size_t i = nodes_.size(); i-- > 1;)
      largestFont_[parents_[i]] = std::max(largestFont_[parents_[i]], largestFont_[i]);
  }

  // What a pixel of the filter an element names costs over the filter's region, each time
  // an element is drawn with it; memoised by filter.
  double filterCost(std::size_t filter) {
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
  std::pair<double, double> outline(xmlNode* element) const {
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

  // The patterns and markers the element's drawing draws, each with how many times.
  std::vector<std::pair<std::size_t, double>> references(std::size_t index) const {
    std::vector<std::pair<std::size_t, double>> found;
    xmlNode* element = nodes_[index];
    if (named(element, "use") || named(element, "pattern") || named(element, "feImage")) {
      if (const auto href = attribute(element, "href"))
        if (const auto id = localReference(*href))
          if (const auto target = find(*id)) found.emplace_back(*target, 1.0);
    }
    // A clip path's or mask's content is drawn again for each element drawn through it.
    if (drawnInPlace(element) || named(element, "symbol")) {
      if (const auto clip = referenced(property(element, "clip-path"), "clipPath"))
        found.emplace_back(*clip, 1.0);
      if (const auto mask = referenced(property(element, "mask"), "mask"))
        found.emplace_back(*mask, 1.0);
      if (!contexts_[index].inClip)
        for (const std::size_t clip : sheet_.clips) found.emplace_back(clip, 1.0);
    }
    if (!isShape(element)) return found;
    const Context& context = contexts_[index];
    for (const auto& pattern : context.patterns)
      if (pattern) found.emplace_back(*pattern, 1.0);
    if (takesMarkers(element)) {
      const double vertices = outline(element).first;
      for (const auto& marker : context.markers)
        if (marker) found.emplace_back(*marker, vertices);
      for (const std::size_t sheetReference : sheet_.references)
        found.emplace_back(sheetReference, vertices);
    } else {
      for (const std::size_t sheetReference : sheet_.references)
        if (named(nodes_[sheetReference], "pattern")) found.emplace_back(sheetReference, 1.0);
    }
    return found;
  }

  // The markers a <use> inherits are drawn on the vertices of what it draws.
  std::vector<std::size_t> inheritedMarkers(std::size_t index) const {
    std::vector<std::size_t> found;
    for (const auto& marker : contexts_[index].markers)
      if (marker) found.push_back(*marker);
    for (const std::size_t sheetReference : sheet_.references)
      if (named(nodes_[sheetReference], "marker")) found.push_back(sheetReference);
    return found;
  }

  // What the element costs where it is drawn, without its children and what it references.
  Cost ownCost(std::size_t index) {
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
  double gradientStops(std::size_t gradient) const {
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
  double tilePixels(std::size_t pattern, std::size_t shape) const {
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

  // The element's cost with its children and what it references, memoised; a reference back
  // into an element being weighed is a cycle.
  Cost expand(std::size_t start, bool& cycle) {
    std::vector<State> state(nodes_.size(), State::Unvisited);
    std::vector<Cost> costs(nodes_.size());
    std::vector<std::size_t> stack{start};
    while (!stack.empty()) {
      const std::size_t index = stack.back();
      xmlNode* element = nodes_[index];
      const auto referencesOf = references(index);
      const bool use = named(element, "use");
      if (state[index] == State::Unvisited) {
        state[index] = State::Open;
        for (xmlNode* child = element->children; child; child = child->next)
          if (isElement(child)) push(indexOf_.at(child), state, stack, cycle);
        for (const auto& reference : referencesOf) push(reference.first, state, stack, cycle);
        if (use)
          for (const std::size_t marker : inheritedMarkers(index)) push(marker, state, stack, cycle);
        if (cycle) return {};
        continue;
      }
      stack.pop_back();
      if (state[index] == State::Done) continue;
      Cost cost = ownCost(index);
      for (xmlNode* child = element->children; child; child = child->next) {
        if (!isElement(child)) continue;
        Cost part = costs[indexOf_.at(child)];
        // A definition's content is drawn only where something references it.
        if (!drawnInPlace(child)) part.perPixel = part.nanoseconds = part.bytes = part.vertices = 0.0;
        cost.add(part, 1.0);
      }
      for (const auto& [target, times] : referencesOf) {
        const Cost& part = costs[target];
        if (named(nodes_[target], "marker")) {
          cost.add(part, times);
          cost.nanoseconds += kMarker * times;
        } else if (named(nodes_[target], "pattern") && !named(element, "pattern")) {
          // The tile is drawn once into a picture of its size, which paints the shape.
          const double tile = tilePixels(target, index);
          cost.elements = saturatingAdd(cost.elements, part.elements);
          cost.nanoseconds += part.nanoseconds + (kTile + part.perPixel) * tile;
          cost.bytes = std::max({cost.bytes, part.bytes, kTileBytes * tile});
        } else if (use) {
          // What a <use> draws again is weighed where it stands, at its own scale: one that
          // enlarges it (its transforms against those above the referenced element) crosses
          // as many more rows with each edge, and so on for what is weighed a row or a pixel
          // of length (3000 random points of one unit drawn a hundred times larger took 3 s
          // a band of a figure of 4000 pixels, weighed at their own size).
          const double above = contexts_[parents_[target]].scale;
          double enlarged = std::max(1.0, contexts_[index].scale / std::max(above, 1e-300));
          // A symbol's view box is stretched over the size the <use> gives it, weighed at
          // the symbol's own.
          if (named(nodes_[target], "symbol") && attribute(nodes_[target], "viewBox"))
            enlarged *= std::max(1.0, std::max(viewportSide(element, "width", false),
                                               viewportSide(element, "height", false)) /
                                          std::max(viewportSide(nodes_[target], "width", false),
                                                   viewportSide(nodes_[target], "height", false)));
          Cost larger = part;
          if (part.nanoseconds > 0.0) larger.nanoseconds = part.nanoseconds * enlarged;
          cost.add(larger, times);
        } else {
          cost.add(part, times);
        }
      }
      if (use) {
        double vertices = 0.0;
        for (const auto& [target, times] : referencesOf) vertices += costs[target].vertices;
        for (const std::size_t marker : inheritedMarkers(index)) {
          cost.add(costs[marker], vertices);
          cost.nanoseconds += kMarker * vertices;
        }
      }
      costs[index] = cost;
      state[index] = State::Done;
    }
    return costs[start];
  }

  static void push(std::size_t index, const std::vector<State>& state,
                   std::vector<std::size_t>& stack, bool& cycle) {
    if (state[index] == State::Open) cycle = true;
    else if (state[index] == State::Unvisited) stack.push_back(index);
  }

  std::vector<xmlNode*> nodes_;
  std::vector<std::size_t> parents_;
  std::unordered_map<const xmlNode*, std::size_t> indexOf_;
  std::unordered_map<std::string, std::size_t> ids_;
  std::unordered_map<std::size_t, double> filterCosts_;
  std::vector<Context> contexts_;
  std::vector<double> characters_;
  std::vector<double> largestFont_;  // in user units of the figure, stretched by transforms
  std::unordered_map<std::size_t, double> pictures_;
  Sheet sheet_;
  double decoding_ = 0.0;
  double matching_ = 0.0;
  double pictureBytes_ = 0.0;
  bool unweighable_ = false;
  bool turned_ = false;  // a transform of the document may turn what it draws
  double scale_ = 1.0;
  double originX_ = 0.0;  // the view box's corner, in user units
  double originY_ = 0.0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double figureArea_ = 0.0;
  double figureSide_ = 0.0;
};

}  // namespace

bool tooManyAttributes(std::string_view text) {
  // '<' cannot stand in an attribute's value: the '=' up to the next '<' count at least the
  // attributes of the element it opens.
  uint64_t attributes = 0;
  for (const char c : text) {
    if (c == '<') attributes = 0;
    else if (c == '=' && ++attributes > kMaxAttributes) return true;
  }
  return false;
}

bool textTooCostly(std::string_view text) {
  return text.size() > kMaxBytes || tooManyAttributes(text);
}

bool endsTheLibrary(xmlNode* root) {
  // Depth first without recursion: a document may nest as deep as the parser allows.
  std::vector<xmlNode*> pending;
  if (isElement(root)) pending.push_back(root);
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    if (named(node, "feConvolveMatrix")) {
      // Counted as the library reads them, and the order's kernel as it would size it.
      const auto kernel = numbers(attribute(node, "kernelMatrix").value_or(""),
                                  kMaxKernelNumbers + 1);
      if (kernel.size() > kMaxKernelNumbers) return true;
      auto order = numbers(attribute(node, "order").value_or("3"), 2);
      if (order.size() == 1) order.push_back(order[0]);
      if (order.size() == 2 && std::abs(order[0]) * std::abs(order[1]) >
                                   static_cast<double>(kMaxKernelNumbers))
        return true;
    }
    for (xmlNode* child = node->children; child; child = child->next)
      if (isElement(child)) pending.push_back(child);
  }
  return false;
}

Weight weigh(xmlNode* root, int32_t width, int32_t height) {
  if (!isElement(root)) return {};
  Weigher weigher(root, width, height);
  return weigher.weigh(width, height);
}

}  // namespace Media::SvgWeight
