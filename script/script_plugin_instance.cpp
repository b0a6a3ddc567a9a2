/*
 * Holds what script runs of both kinds share: the binding to an effect or a movement, the exchange
 * of object variables, the object image with its pending quads, and a kept host failure. A binding
 * fills only the pointers of its own kind, and the accessors turn a missing one into an exception.
 * For an effect, setObjectVariables publishes the context's state through setFieldNumber before
 * the run, and getObjectVariables reads the changeable part back through getFieldNumber
 * afterwards. Those field functions and the execute functions only throw here, so a working engine
 * has to override the ones it uses.
 */
#include "script/script_plugin_instance.h"

#include <algorithm>
#include <stdexcept>

#include "edit/scene.h"
#include "effect/effect_context.h"
#include "effect/effect_item_number.h"
#include "effect/script_effect.h"
#include "effect/script_movement.h"
#include "gpu/resource_buffer.h"
#include "render/effect_chain.h"
#include "render/quad_batch.h"
#include "system/exception.h"

namespace Plugin {

ScriptPluginInstance::Binding ScriptPluginInstance::Binding::forEffect(
    Effect::ScriptEffect& effect, Effect::EffectContext& context) {
  // The binding keeps plain pointers and owns nothing, so the effect, its record and the context
  // must outlive the instance. Checking the record here lets definition() dereference its pointer
  // without a test.
  if (!effect.record()) throw std::invalid_argument("script effect without its script");
  Binding binding;
  binding.context = &context;
  binding.definition = effect.record().get();
  binding.effectContext = &context;
  binding.effect = &effect;
  return binding;
}

ScriptPluginInstance::Binding ScriptPluginInstance::Binding::forMovement(
    const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
    const Effect::SectionPosition& section, const Effect::EffectContext& context) {
  // The effect and effectContext pointers stay null, which makes isEffectRun() false and
  // getEffect() and getRenderVideoTarget() throw. The definition points into the movement itself,
  // so the movement must outlive the run.
  Binding binding;
  binding.context = &context;
  binding.definition = &movement.record;
  binding.movement = &movement;
  binding.item = &item;
  binding.section = &section;
  return binding;
}

ScriptPluginInstance::ScriptPluginInstance(const Binding& binding) : binding_(binding) {}

ScriptPluginInstance::~ScriptPluginInstance() = default;

void ScriptPluginInstance::executeEffect(const std::string&) {
  throw System::makeNotImplementedException("Plugin::ScriptPluginInstance::executeEffect");
}

double ScriptPluginInstance::executeMovement(const std::string&) {
  throw System::makeNotImplementedException("Plugin::ScriptPluginInstance::executeMovement");
}

void ScriptPluginInstance::setScriptVariables() {
  throw System::makeNotImplementedException("Plugin::ScriptPluginInstance::setScriptVariables");
}

double ScriptPluginInstance::getFieldNumber(const char*) {
  throw System::makeNotImplementedException("Plugin::ScriptPluginInstance::getFieldNumber");
}

void ScriptPluginInstance::setFieldNumber(const char*, double) {
  throw System::makeNotImplementedException("Plugin::ScriptPluginInstance::setFieldNumber");
}

void ScriptPluginInstance::setFieldBoolean(const char*, bool) {
  throw System::makeNotImplementedException("Plugin::ScriptPluginInstance::setFieldBoolean");
}

// ---- object variables --------------------------------------------------------------------

void ScriptPluginInstance::setObjectVariables() {
  // Throws for a movement run, before any field is written.
  Effect::EffectContext& context = getRenderVideoTarget();
  const Edit::Scene* scene = context.scene;
  // Without a scene, times are worked out at 30 frames a second. The frame rate is rate / scale,
  // so 30000 and 1001 give about 29.97.
  const double rate = scene ? scene->rate : 30.0;
  const double scale = scene ? scene->scale : 1.0;
  const int first = context.objectFrames.start;
  const int last = context.objectFrames.end;
  setFieldNumber("w", objectImage_ ? objectImage_->width() : 0);
  setFieldNumber("h", objectImage_ ? objectImage_->height() : 0);
  setFieldNumber("index", context.partIndex);
  setFieldNumber("num", context.partCount);
  // Scripts count from the object's own start: with a start of 100, frame 115 is passed as 15, and
  // a time of 115 at 30 frames a second as 0.5.
  setFieldNumber("frame", context.frame - first);
  setFieldNumber("time", (context.time - first) * scale / rate);
  // The end frame belongs to the object, hence the 1: frames 10 to 39 make 30. The cast comes
  // first so that the whole sum is done in double and can't overflow an int.
  const double totalFrames = static_cast<double>(last) - first + 1;
  setFieldNumber("totalframe", totalFrames);
  setFieldNumber("totaltime", totalFrames * scale / rate);
  setFieldNumber("framerate", rate / scale);
  setFieldNumber("screen_w", scene ? scene->width : 0);
  setFieldNumber("screen_h", scene ? scene->height : 0);
  setFieldNumber("layer", context.layerIndex + 1);
  // Objects that aren't video get only the fields above; getObjectVariables stops at the same
  // test, so it never reads fields that weren't written.
  if (getEffect().mediaType != Effect::MediaType::Video) return;

  const Effect::OutputView& state = context.outputView;
  const Effect::OutputView view = Render::Chain::getOutputView(context);
  // x, y and z carry what the chain's view adds to the context's own position, which goes out as
  // ox, oy and oz. Only the latter are read back, so a script moves the object through them.
  setFieldNumber("x", view.x - state.x);
  setFieldNumber("y", view.y - state.y);
  setFieldNumber("z", view.z - state.z);
  setFieldNumber("ox", state.x);
  setFieldNumber("oy", state.y);
  setFieldNumber("oz", state.z);
  setFieldNumber("rx", state.rotationX);
  setFieldNumber("ry", state.rotationY);
  setFieldNumber("rz", state.rotationZ);
  setFieldNumber("cx", state.centerX);
  setFieldNumber("cy", state.centerY);
  setFieldNumber("cz", state.centerZ);
  setFieldNumber("zoom", std::max({state.scaleX, state.scaleY, state.scaleZ}));
  const float zx = state.scaleX;
  const float zy = state.scaleY;
  double aspect = 0.0;
  // The larger factor is the divisor, so the result lies between -1 and 1 for factors that aren't
  // negative, and the test avoids 0 / 0. Factors 1 and 2 give 0.5, while 2 and 1 give -0.5; the
  // sign tells which side is shortened.
  if (zx > 0.0f || zy > 0.0f) aspect = zx < zy ? 1.0 - zx / zy : zy / zx - 1.0;
  setFieldNumber("aspect", aspect);
  setFieldNumber("alpha", state.opacity);
}

void ScriptPluginInstance::getObjectVariables() {
  Effect::EffectContext& context = getRenderVideoTarget();
  if (getEffect().mediaType != Effect::MediaType::Video) return;
  Effect::OutputView& state = context.outputView;
  const auto read = [this](const char* name) { return static_cast<float>(getFieldNumber(name)); };
  state.x = read("ox");
  state.y = read("oy");
  state.z = read("oz");
  state.rotationX = read("rx");
  state.rotationY = read("ry");
  state.rotationZ = read("rz");
  state.centerX = read("cx");
  state.centerY = read("cy");
  state.centerZ = read("cz");

  // The zoom scales the three factors together, keeping their proportions; factors that
  // are all zero cannot be scaled, so X and Y take the zoom itself.
  const float zoom = read("zoom");
  // Finds the same maximum that was sent out as zoom, so an untouched zoom gives a factor of 1.
  // With factors 1, 2 and 4, a zoom changed from 4 to 2 gives 0.5, 1 and 2.
  float* largest = &state.scaleX;
  if (state.scaleY > *largest) largest = &state.scaleY;
  if (state.scaleZ > *largest) largest = &state.scaleZ;
  if (*largest <= 0.0f) {
    state.scaleX = zoom;
    state.scaleY = zoom;
  } else {
    const float factor = zoom / *largest;
    state.scaleX *= factor;
    state.scaleY *= factor;
    state.scaleZ *= factor;
  }
  const float aspect = read("aspect");
  // Must follow the zoom step, since the larger of the scaled X and Y is the side that keeps its
  // length. Continuing with 0.5 and 1, an aspect of 0.5 gives X = 1 * (1 - 0.5) = 0.5 and Y = 1,
  // undoing the formula in setObjectVariables.
  const float larger = std::max(state.scaleX, state.scaleY);
  if (aspect < 0.0f) {
    state.scaleX = larger;
    state.scaleY = larger * (1.0f + aspect);
  } else {
    state.scaleX = larger * (1.0f - aspect);
    state.scaleY = larger;
  }
  state.opacity = read("alpha");
}

// ---- images and items --------------------------------------------------------------------

void ScriptPluginInstance::setObjectImage(Effect::OwnedImage image) {
  // Quads of the picture held so far are drawn before it goes.
  if (objectImage_ && image.get() != objectImage_.get()) flushDraws();
  objectImage_ = std::move(image);
}

Render::QuadBatch& ScriptPluginInstance::drawBatch() {
  // Made at the first request, so a run that draws no quads has no batch and flushDraws does
  // nothing.
  if (!drawBatch_) drawBatch_ = std::make_unique<Render::QuadBatch>();
  return *drawBatch_;
}

void ScriptPluginInstance::flushDraws() {
  if (drawBatch_) drawBatch_->flush();
}

const Effect::EffectItemNumber* ScriptPluginInstance::findNumberItem(
    const std::string& name) const {
  const Effect::ScriptEffect& effect = getEffect();
  const bool digit = !name.empty() && name.front() >= '0' && name.front() <= '9';
  // "0" looks up "track0" and "speed" looks up "@local speed". An empty name counts as no digit.
  const Effect::EffectItem* item =
      effect.findScriptVariable(digit ? "track" + name : "@local " + name);
  if (!item || item->typeCode != Effect::ItemType::Number) return nullptr;
  const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(item);
  // An unknown name or an item of another type is an ordinary null, but an item marked as a number
  // whose class disagrees is an error in the host and throws.
  if (!number) throw System::makeException("Effect::EffectItem::to", "invalid effect item type.");
  return number;
}

// ---- accessors ---------------------------------------------------------------------------

Effect::EffectContext& ScriptPluginInstance::getRenderVideoTarget() const {
  // Only forEffect sets this pointer; it gives writable access to the context, where context() is
  // const and works for both kinds of run.
  if (!binding_.effectContext)
    throw System::makeException("Plugin::ScriptPluginInstance::getRenderVideoTarget",
                                "not effect script.");
  return *binding_.effectContext;
}

Effect::ScriptEffect& ScriptPluginInstance::getEffect() const {
  if (!binding_.effect)
    throw System::makeException("Plugin::ScriptPluginInstance::getEffect", "not effect script.");
  return *binding_.effect;
}

const Effect::ScriptMovement& ScriptPluginInstance::getMovement() const {
  // Set only by forMovement, as are the item and the section below, so all three throw in an
  // effect run.
  if (!binding_.movement)
    throw System::makeException("Plugin::ScriptPluginInstance::getMovement",
                                "not movement script.");
  return *binding_.movement;
}

const Effect::EffectItemNumber& ScriptPluginInstance::getEffectItem() const {
  if (!binding_.item)
    throw System::makeException("Plugin::ScriptPluginInstance::getEffectItem",
                                "not movement script.");
  return *binding_.item;
}

const Effect::SectionPosition& ScriptPluginInstance::getTargetSection() const {
  if (!binding_.section)
    throw System::makeException("Plugin::ScriptPluginInstance::getTargetSection",
                                "not movement script.");
  return *binding_.section;
}

// ---- host failures -----------------------------------------------------------------------

void ScriptPluginInstance::keepHostFailure(std::exception_ptr failure, std::string text) {
  // Replaces a failure kept earlier: only the latest is thrown again.
  hostFailure_ = std::move(failure);
  hostFailureText_ = std::move(text);
}

std::exception_ptr ScriptPluginInstance::takeHostFailure() {
  hostFailureText_.clear();
  // Leaves null behind, so a failure is handed out once and can't surface again at a later call.
  return std::exchange(hostFailure_, nullptr);
}

}  // namespace Plugin
