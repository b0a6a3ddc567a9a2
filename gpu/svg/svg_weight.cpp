#include "gpu/svg/svg_weight.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }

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

class Weigher {
 public:
  Weigher(xmlNode* root, int32_t width, int32_t height) {
    collect(root);
    // The figure's pixels a user unit: the root's view box stretched over the size (the
    // larger of the two factors, as a sliced view box takes), else one.
    double userWidth = width;
    double userHeight = height;
    if (const auto box = attribute(root, "viewBox")) {
      const auto values = numbers(*box, 4);
      if (values.size() == 4 && values[2] > 0.0 && values[3] > 0.0) {
        scale_ = std::max(width / values[2], height / values[3]);
        userWidth = values[2];
        userHeight = values[3];
      }
    }
    figureArea_ = userWidth * userHeight;
  }

  Weight weigh(int32_t width, int32_t height) {
    Weight weight;
    if (nodes_.size() > kMaxElements) {
      weight.elements = nodes_.size();
      return weight;
    }
    const Cost total = expand(0, weight.cycle);
    weight.elements = total.elements;
    weight.nanoseconds = total.perPixel * static_cast<double>(width) * static_cast<double>(height);
    return weight;
  }

 private:
  struct Cost {
    uint64_t elements = 0;
    double perPixel = 0.0;  // nanoseconds a pixel of the figure
  };
  enum class State : uint8_t { Unvisited, Open, Done };

  void collect(xmlNode* root) {
    // Document order, without recursion: a document may nest deeply.
    std::vector<xmlNode*> pending{root};
    while (!pending.empty()) {
      if (nodes_.size() > kMaxElements) return;  // refused whatever else it holds
      xmlNode* node = pending.back();
      pending.pop_back();
      const std::size_t index = nodes_.size();
      nodes_.push_back(node);
      if (auto id = attribute(node, "id")) ids_.emplace(std::move(*id), index);
      std::vector<xmlNode*> children;
      for (xmlNode* child = node->children; child; child = child->next)
        if (isElement(child)) children.push_back(child);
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

  // What the element costs where it is drawn, without its children.
  double ownCost(xmlNode* element) {
    double perPixel = isShape(element) ? kShape : 0.0;
    bool group = false;
    if (const auto opacity = property(element, "opacity")) {
      const auto value = numbers(*opacity, 1);
      group = value.empty() || value[0] < 1.0;
    }
    if (property(element, "mask") || property(element, "clip-path")) group = true;
    if (const auto filter = property(element, "filter")) {
      group = true;
      if (const auto id = localReference(*filter))
        if (const auto index = find(*id); index && named(nodes_[*index], "filter"))
          perPixel += filterCost(*index);
    }
    return group ? perPixel + kGroup : perPixel;
  }

  // The element's cost with its children and what its <use> references, memoised; a
  // reference back into an element being weighed is a cycle.
  Cost expand(std::size_t start, bool& cycle) {
    std::vector<State> state(nodes_.size(), State::Unvisited);
    std::vector<Cost> costs(nodes_.size());
    std::vector<std::size_t> stack{start};
    while (!stack.empty()) {
      const std::size_t index = stack.back();
      xmlNode* element = nodes_[index];
      const auto referenced = named(element, "use") ? reference(element) : std::nullopt;
      if (state[index] == State::Unvisited) {
        state[index] = State::Open;
        for (xmlNode* child = element->children; child; child = child->next)
          if (isElement(child)) push(indexOf_.at(child), state, stack, cycle);
        if (referenced) push(*referenced, state, stack, cycle);
        if (cycle) return {};
        continue;
      }
      stack.pop_back();
      if (state[index] == State::Done) continue;
      Cost cost{1, ownCost(element)};
      for (xmlNode* child = element->children; child; child = child->next) {
        if (!isElement(child)) continue;
        const Cost& part = costs[indexOf_.at(child)];
        cost.elements = saturatingAdd(cost.elements, part.elements);
        // A definition's content is drawn only where something references it.
        if (drawnInPlace(child)) cost.perPixel += part.perPixel;
      }
      if (referenced) {
        const Cost& part = costs[*referenced];
        cost.elements = saturatingAdd(cost.elements, part.elements);
        cost.perPixel += part.perPixel;
      }
      costs[index] = cost;
      state[index] = State::Done;
    }
    return costs[start];
  }

  std::optional<std::size_t> reference(xmlNode* use) const {
    const auto href = attribute(use, "href");
    if (!href) return std::nullopt;
    const auto id = localReference(*href);
    return id ? find(*id) : std::nullopt;
  }

  static void push(std::size_t index, const std::vector<State>& state,
                   std::vector<std::size_t>& stack, bool& cycle) {
    if (state[index] == State::Open) cycle = true;
    else if (state[index] == State::Unvisited) stack.push_back(index);
  }

  std::vector<xmlNode*> nodes_;
  std::unordered_map<const xmlNode*, std::size_t> indexOf_;
  std::unordered_map<std::string, std::size_t> ids_;
  std::unordered_map<std::size_t, double> filterCosts_;
  double scale_ = 1.0;
  double figureArea_ = 0.0;
};

}  // namespace

bool textTooCostly(std::string_view text) {
  if (text.size() > kMaxBytes) return true;
  // '<' cannot stand in an attribute's value: the '=' up to the next '<' count at least the
  // attributes of the element it opens.
  uint64_t attributes = 0;
  for (const char c : text) {
    if (c == '<') attributes = 0;
    else if (c == '=' && ++attributes > kMaxAttributes) return true;
  }
  return false;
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
