#pragma once
// The name a layer shows wherever the main window names it: the timeline's layer column, the
// object list and the preview's handle tooltips.
#include <cstdint>
#include <string>

namespace Edit {
class Scene;
}

namespace Component {

// The layer's own name, or the word "Layer" (translated through the name table) and its
// 1-based number.
std::string layerDisplayName(int32_t layer, const std::string& ownName);
std::string layerDisplayName(const Edit::Scene& scene, int32_t layer);

}  // namespace Component
