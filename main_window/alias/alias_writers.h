#pragma once
// Saves an object or one effect as an alias file the menus offer beside the effects: the
// user names it in the alias dialog (asked again when the name is taken and the overwrite
// is declined), the file is written, and the registry reads the aliases again. The object
// setting window's blocks and the timeline's object menu call these.
#include <memory>

namespace Edit {
class Object;
}  // namespace Edit

namespace Effect {
class EffectBase;
}  // namespace Effect

namespace Component {

// "<name>.object": the object's effects, its camera and clipping flags and, `withFrame`,
// its frames and midpoints.
void saveObjectAlias(const std::shared_ptr<Edit::Object>& object, bool withFrame);
// "<name>.effect": the one effect.
void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect);

}  // namespace Component
