// The style of an SVG document for its weighing (svg_weight.h): its style sheets, read as if
// each declaration stood on every element (what they name, the widest stroke, the smallest
// dashes) with what matching their selectors against every element costs, and what each
// element takes from its ancestors: its markers, paint, dashes, stroke, font, fill rule and
// how much the transforms and view boxes above it enlarge it, with its embedded picture and
// its characters.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/svg/svg_weight_costs.h"
#include "gpu/svg/svg_weight_parts.h"

namespace Media::SvgWeight::detail {

// The length along a stroke that each dash a stroke-dasharray gives takes, with the gap
// after it (the list's sum over half its count: a list of an odd count is repeated, each
// number in turn a dash and a gap): none for "none", or when a dash is negative or all are
// zero (librsvg then strokes a solid line).
double Weigher::dashSpacing(std::string_view text) const {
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
double Weigher::fontSize(std::string_view text, double parent) const {
  const auto value = length(text, parent, parent);
  return value ? std::min(std::abs(*value), kMostFontSize) : std::max(parent, 32.0);
}

double Weigher::strokeWidth(std::string_view text) const {
  return std::abs(length(text, 1e4, figureSide_).value_or(1.0));
}

// A style sheet's declarations ("name: value", between ';', '{' and '}'), each given to
// `take`.
template <typename Take>
void Weigher::declarations(std::string_view text, Take&& take) {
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

void Weigher::countSelectors(std::string_view text, Selectors& selectors) {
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
void Weigher::weighSelectors(const Selectors& selectors) {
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

void Weigher::readSheets(xmlNode* root) {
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
double Weigher::markerScale(xmlNode* marker, double widestStroke) const {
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
double Weigher::viewBoxScale(xmlNode* element) const {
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
double Weigher::viewportSide(xmlNode* element, const char* name, bool fraction) const {
  const auto text = attribute(element, name);
  const double value =
      text ? std::abs(length(*text, 1.0, figureSide_).value_or(figureSide_)) : figureSide_;
  return fraction && text ? value * figureSide_ : value;
}

void Weigher::readContexts() {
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

}  // namespace Media::SvgWeight::detail
