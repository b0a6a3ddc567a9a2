/*
 * Prepares a frame's sound on the calling thread and leaves the sample work to tasks run later on
 * the object thread. run() queues the clearing of the target first, then walkLayers() goes through
 * the layers from 0 upwards and posts one task per control or sounding object. One context_ is
 * refilled for each object and copied into its task, so the walk can move on while earlier tasks
 * still wait. groups_ is a stack of the group controls whose layer range is still open.
 */
#include "render/audio_pass.h"

#include <cstring>

#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "media/audio/audio_buffer.h"
#include "render/audio_timing.h"
#include "render/control_state.h"
#include "render/effect_chain.h"
#include "render/recursion_key.h"
#include "render/render_audio_worker.h"
#include "render/scene_render_pass.h"
#include "system/object_run_budget.h"

namespace Render {
namespace {

namespace Type = Effect::EffectType;
namespace MediaType = Effect::MediaType;

constexpr const char* kGroupAudioControl = "グループ制御(音声)";

Effect::EffectBase* firstEffect(const Edit::Object& object, std::size_t index = 0) {
  return index < object.effects.size() ? object.effects[index].get() : nullptr;
}

}  // namespace

AudioPass::AudioPass(RenderAudioWorker& worker, Edit::Scene& scene, int frame,
                     Media::AudioBuffer* target)
    : worker_(worker), scene_(scene) {
  context_.scene = &scene;
  context_.frame = frame;
  context_.time = frame;
  context_.frameOffset = 0;
  // No object is chosen yet, so the object start is 0; setObject() replaces objectSample for each
  // object.
  const FrameAudioRange range = frameAudioRange(scene, frame, 0);
  context_.audio.target = target;
  context_.audio.audioRate = range.audioRate;
  context_.audio.sceneSample = range.sceneSample;
  context_.audio.sampleCount = range.sampleCount;
  context_.audio.objectSample = range.objectSample;
}

void AudioPass::run() {
  Media::AudioBuffer* target = context_.audio.target;
  const int count = std::max(context_.audio.sampleCount, 0);
  // Posted before the recursion check, so a scene that is already being rendered still gets a
  // target of the right length filled with silence. Being first in the queue, it also comes before
  // every mix into the target.
  worker_.postObjectTask([target, count] {
    target->resize(count, 2);
    target->clear();
  });
  RecursionKey recursion(worker_, scene_.id);
  if (!recursion.inserted()) return;  // silence
  walkLayers();
}

void AudioPass::walkLayers() {
  const int last = scene_.layerCount() - 1;
  for (int layer = 0; layer <= last; ++layer) {
    auto object = scene_.findObject(layer, context_.frame, Edit::Scene::Audio);
    if (!object) continue;
    context_.layerIndex = layer;
    while (!groups_.empty() && groups_.back().lastLayer < layer) groups_.pop_back();
    // The innermost open group governs this layer. With a group whose last layer is 5, layer 5
    // still sees it, while at layer 6 it has been popped.
    context_.audio.groupAudioControl = groups_.empty() ? nullptr : groups_.back().object;

    const Effect::EffectBase* first = firstEffect(*object);
    if (!first) continue;
    if (first->effectType == Type::Control) {
      if (std::strcmp(first->name, kGroupAudioControl) == 0) {
        if (GroupAudioControlState* state = published<GroupAudioControlState>(object))
          state->enclosingLayer = groups_.empty() ? -1 : groups_.back().object->layer;
        // Posted before the group is pushed, so the control's own task sees the enclosing group
        // and not itself.
        postControlTask(object);
        context_.audio.groupAudioControl = object;
        groups_.push_back({object, ScenePass::lastGovernedLayer(*object)});
      } else {
        postControlTask(object);
      }
    } else if (first->effectType == Type::Input) {
      // The second effect decides whether an input object sounds; an object with a picture output
      // only is passed over.
      const Effect::EffectBase* output = firstEffect(*object, 1);
      if (output && (output->mediaType == MediaType::Audio ||
                     output->mediaType == MediaType::VideoAudio))
        postObjectTask(object);
    }
  }
}

void AudioPass::setObject(const std::shared_ptr<Edit::Object>& object) {
  context_.setObject(object, object->frames());
  // Must follow context_.setObject(), because the range is computed from the object's start frame
  // held in the context.
  context_.audio.objectSample = getFrameAudioRange(context_).objectSample;
}

void AudioPass::postObjectTask(const std::shared_ptr<Edit::Object>& object) {
  setObject(object);
  Chain::collectChain(context_, Chain::Audio);
  Chain::collectGroupAudioControls(context_);
  Chain::preInputAudio(context_);
  // The task owns its copy, since context_ is overwritten for the next layer, perhaps before the
  // task runs.
  worker_.postObjectTask([copy = context_]() mutable {
    // Every script run for the object's sound in this block shares one time budget.
    const System::ObjectRunBudget scripts;
    Effect::EffectBase* input = firstEffect(*copy.object);
    if (!input) return;
    Effect::OwnedAudio sound = input->inputAudio(copy);
    // An object without samples takes no part: its filters and output are not called.
    if (!sound || sound->sampleCount() <= 0) return;
    sound = Chain::filterAudio(copy, std::move(sound));
    if (!sound || sound->sampleCount() <= 0) return;
    Chain::outputAudio(copy, sound);
  });
  // Keeps this object's chain from being carried into the next object or control.
  context_.objectChain.reset();
}

void AudioPass::postControlTask(const std::shared_ptr<Edit::Object>& object) {
  setObject(object);
  Effect::EffectBase* control = firstEffect(*object);
  // Runs during the walk, ahead of the posted task that calls controlAudio().
  control->preInputAudio(context_);
  worker_.postObjectTask([copy = context_]() mutable {
    const System::ObjectRunBudget scripts;
    if (Effect::EffectBase* effect = firstEffect(*copy.object)) effect->controlAudio(copy);
  });
}

}  // namespace Render
