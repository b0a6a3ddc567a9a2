// The weighing of an SVG document (svg_weight.h) as a whole: its elements gathered in document
// order, the references between them (<use>, patterns, markers, clip paths and masks), and
// the walk that adds each element's own cost to its children's and to what it references as
// many times as it draws them, finding a reference that loops; and the public functions, with
// the checks of a document's text and of what would end the library. The parts it adds up
// are in svg_weight_text.cpp, svg_weight_path.cpp, svg_weight_shape.cpp and
// svg_weight_style.cpp; the costs, with how they were measured, in svg_weight_costs.h.
#include "gpu/svg/svg_weight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gpu/svg/svg_weight_costs.h"
#include "gpu/svg/svg_weight_parts.h"

namespace Media::SvgWeight::detail {

Weigher::Weigher(xmlNode* root, int32_t width, int32_t height)
    : width_(width), height_(height) {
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

Weight Weigher::weigh(int32_t width, int32_t height) {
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

void Weigher::collect(xmlNode* root) {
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

std::optional<std::size_t> Weigher::find(const std::string& id) const {
  const auto found = ids_.find(id);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

// The element of this name a reference ("url(#id)") names.
std::optional<std::size_t> Weigher::referenced(const std::optional<std::string>& value,
                                               const char* name) const {
  if (!value) return std::nullopt;
  const auto id = localReference(*value);
  if (!id) return std::nullopt;
  const auto index = find(*id);
  if (!index || !named(nodes_[*index], name)) return std::nullopt;
  return index;
}

// The patterns and markers the element's drawing draws, each with how many times.
std::vector<std::pair<std::size_t, double>> Weigher::references(std::size_t index) const {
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
std::vector<std::size_t> Weigher::inheritedMarkers(std::size_t index) const {
  std::vector<std::size_t> found;
  for (const auto& marker : contexts_[index].markers)
    if (marker) found.push_back(*marker);
  for (const std::size_t sheetReference : sheet_.references)
    if (named(nodes_[sheetReference], "marker")) found.push_back(sheetReference);
  return found;
}

// The element's cost with its children and what it references, memoised; a reference back
// into an element being weighed is a cycle.
Weigher::Cost Weigher::expand(std::size_t start, bool& cycle) {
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

void Weigher::push(std::size_t index, const std::vector<State>& state,
                   std::vector<std::size_t>& stack, bool& cycle) {
  if (state[index] == State::Open) cycle = true;
  else if (state[index] == State::Unvisited) stack.push_back(index);
}

}  // namespace Media::SvgWeight::detail

namespace Media::SvgWeight {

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
  using detail::attribute, detail::isElement, detail::named, detail::numbers;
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
  using detail::isElement, detail::Weigher;
  if (!isElement(root)) return {};
  Weigher weigher(root, width, height);
  return weigher.weigh(width, height);
}

}  // namespace Media::SvgWeight
