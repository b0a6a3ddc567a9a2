/*
 * Finds a layer's label in two steps: the scene overload fetches the stored name, and the other
 * one replaces an empty name by a numbered word.
 */
#include "main_window/layer_display_name.h"

#include "edit/layer.h"
#include "edit/scene.h"
#include "system/translate_service.h"

namespace Component {

std::string layerDisplayName(int32_t layer, const std::string& ownName) {
  if (!ownName.empty()) return ownName;
  return Translate::translateText(Translate::TranslateService::TextKind::Name, "Layer") +
         std::to_string(layer + 1);
}

std::string layerDisplayName(const Edit::Scene& scene, int32_t layer) {
  const std::shared_ptr<Edit::Layer>& record = scene.getLayerObjects(layer).layer;
  // A layer without a record counts as unnamed, so layer 4 then shows the number 5.
  return layerDisplayName(layer, record ? record->name : std::string());
}

}  // namespace Component
