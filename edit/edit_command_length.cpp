// The commands that change object lengths and frames in bulk, split the sound of a movie off
// into an audio object, and open a media file as a new scene.
#include "edit/edit_command_length.h"

#include <algorithm>
#include <string>

#include "edit/edit_command_object.h"
#include "edit/edit_command_scope.h"
#include "edit/edit_limits.h"
#include "edit/edit_service.h"
#include "edit/edit_ui.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "effect/effect_base.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "effect/media_access.h"
#include "system/dialog.h"
#include "system/file.h"
#include "system/log.h"

namespace Edit::EditCommand {

namespace {

// The layer for the sound of `object`: its own layer or the first one below it with no
// object in its frames; -1 when there is none inside the table's limit.
int findSoundLayer(const Scene& scene, const Object& object) {
  // The search starts at layer 0 for an object whose layer is -1, so the layer table is not asked
  // for a negative index.
  for (int layer = std::max(object.layer, 0); layer < kLayerLimit; ++layer)
    if (!findNearestObject(scene.getLayerObjects(layer), object.start, object.end)) return layer;
  // separateAudioObject takes -1 as "no room" and returns before it opens a step.
  return -1;
}

}  // namespace

// Works in two passes: the first only checks the scene as it stands, the second moves objects
// inside one undo step, so a refusal leaves neither a half-moved scene nor an undo step. With
// frame 100 and length 30, an object at 100..149 goes to 130..179, while one at 80..120 stays. All
// moved objects shift by the same amount, so their order and the gaps between them are kept.
void insertNullFrame(int frame) {
  EditService* service = EditService::instance();
  const auto answer = editUi().askFrameLength("空のフレームを挿入", 0);
  // A cancelled dialog and a length of zero or less both end here, before anything is checked or
  // logged.
  if (!answer || *answer <= 0) return;
  const int length = *answer;
  const Scene& current = *service->currentScene();
  // Every object that moves must still end inside the frame range; otherwise nothing moves.
  for (int layer = 0; layer <= current.lastUsedLayer(); ++layer) {
    const LayerObjects& slot = current.getLayerObjects(layer);
    // Looking at the last object of each layer is enough because the list is in frame order: it
    // has the highest end, and if it starts before the frame, so do the others. The sum is made in
    // 64 bits so that a large length cannot overflow before the range check.
    if (!slot.objects.empty() && slot.objects.back()->start >= frame &&
        !isValidFrame(int64_t{slot.objects.back()->end} + length)) {
      System::Log::warn("Edit::EditCommand::insertNullFrame", "frame out of range. length=%d",
                        length);
      return;
    }
  }
  System::Log::info("Edit::EditCommand::insertNullFrame", "insert null frame length=%d", length);

  CommandStep step(*service, Refresh::Layers | Refresh::SectionFromCursor | Refresh::EditData);
  step.run([&](UpdateSection& scope) {
    Scene& scene = *scope.scene;
    for (int layer = 0; layer <= scene.lastUsedLayer(); ++layer) {
      const LayerObjects& slot = scene.getLayerObjects(layer);
      // Objects that end before the frame are skipped at once; the first one found may still begin
      // before it, which the test below sorts out.
      for (std::size_t i = lowerBoundObjectEnd(slot, frame); i < slot.objects.size(); ++i) {
        const auto& object = slot.objects[i];
        // An object that begins before the frame stays, even when it reaches over it.
        if (object->start < frame) continue;
        // The undo item has to hold the old frames, so it is pushed before start and end are
        // written.
        service->undoService->pushObjectUpdate(object);
        object->start += length;
        object->end += length;
        // The frames are written straight into the object, so the scene must be told that the
        // object needs sorting again.
        scene.markSort(*object);
      }
    }
  });
}

void changeObjectLength() {
  EditService* service = EditService::instance();
  const TargetObjects targets(*service->currentScene());
  if (targets.empty()) return;
  // A list of its own, since the targets may refer to the scene's selection; it keeps the objects
  // alive and the set fixed through the dialog and the step.
  const TargetObjects::List objects = targets.objects();
  const Object& first = *objects.front();
  // The end frame belongs to the object, hence the + 1: frames 10..19 propose a length of 10.
  const auto answer = editUi().askFrameLength("オブジェクトの長さを変更", first.end - first.start + 1);
  if (!answer) return;
  // Answers below 2, zero and negative ones included, become a length of one frame; only a
  // cancelled dialog leaves the objects alone.
  const int length = *answer < 2 ? 1 : *answer;
  System::Log::info("Edit::EditCommand::changeObjectLength",
                    "change object length num=%d length=%d", static_cast<int>(objects.size()),
                    length);

  CommandStep step(*service, Refresh::Layers | Refresh::SectionFromCursor | Refresh::EditData);
  step.run([&](UpdateSection& scope) {
    for (const auto& object : objects) {
      service->undoService->pushObjectUpdate(object);
      // The value passed is a length in frames, the same for each target, not a factor.
      scope.scene->scaleObjectLength(*object, length);
    }
  });
}

bool canSeparateAudioObject() {
  EditService* service = EditService::instance();
  const TargetObjects targets(*service->currentScene());
  if (targets.size() != 1) return false;
  const Object& object = *targets.objects().front();
  // The tests below read effects[0] as the input and effects[1] as the effect behind it, so both
  // must exist before either is dereferenced.
  if (object.effects.size() < 2 || !object.effects[0] || !object.effects[1]) return false;
  const Effect::EffectBase& input = *object.effects[0];
  return input.effectType == Effect::EffectType::Input && input.mediaType == 3 &&
         object.effects[1]->mediaType == 3 && input.canSeparateAudio(0);
}

void separateAudioObject() {
  // Besides refusing unsuitable targets, this guarantees exactly one target, which makes the
  // front() below valid.
  if (!canSeparateAudioObject()) return;
  EditService* service = EditService::instance();
  // The shared pointer is copied out of the temporary target list, so the object stays held after
  // that list is gone.
  const std::shared_ptr<Object> object = TargetObjects(*service->currentScene()).objects().front();
  const int soundLayer = findSoundLayer(*service->currentScene(), *object);
  if (soundLayer < 0) return;
  System::Log::info("Edit::EditCommand::separateAudioObject", "separate audio layer=%d",
                    object->layer);
  Undo::UndoService* undo = service->undoService;

  CommandStep step(*service, Refresh::Layers | Refresh::SettingWindows | Refresh::EditData,
                   object);
  step.run([&](UpdateSection& scope) {
    auto audio = scope.scene->createEmptyObject(soundLayer, object->start, object->end);
    // createEmptyObject is given only the layer and the frames, so the other object properties are
    // carried over one by one.
    audio->clipping = object->clipping;
    audio->camera = object->camera;
    audio->boundaries = object->boundaries;
    // The chain is copied while the source is still unchanged; after the source has been given its
    // picture output, the new object would start from the wrong chain.
    object->copyEffects(*audio);
    undo->pushObjectCreate(audio);
    undo->pushObjectEffect(object);
    // The picture stays with the source, the sound goes with the new object; both keep the
    // input's settings.
    object->setEffectByName("標準描画", nullptr);
    object->fitEffectsToInput();
    // Each of the two chains is recorded just before its own change, after the creation of the new
    // object has been recorded.
    undo->pushObjectEffect(audio);
    audio->setEffectByName("音声再生", nullptr);
    audio->fitEffectsToInput();
  });
}

bool createSceneFromFile(const std::string& path) {
  EditService* service = EditService::instance();
  Effect::EffectService* registry = Effect::EffectService::instance();
  // Without a registry the name stays null and the file is refused like one of an unknown kind.
  const char* effectName = registry ? registry->getFileEffectName(path) : nullptr;
  if (!effectName) {
    Dialog::postError("%s", "このファイルには対応していません");
    return false;
  }
  // A figure makes a 256 x 256 scene; media give their own size and rates.
  SceneSettings proposal{"", 256, 256, 1, 1, service->currentScene()->audioRate};
  // The string_view makes this a comparison of the text; two plain char pointers would be compared
  // by address.
  if (std::string_view(effectName) != "図形") {
    const auto info = Effect::mediaAccess().probeMediaFile(path);
    if (!info) {
      Dialog::postError("%s", "このファイルには対応していません");
      return false;
    }
    // These values remain for media without video: a sound file at 48000 Hz proposes 32 x 32 with
    // rate 1, scale 1 and audio rate 48000. Media without sound keep the current scene's audio
    // rate.
    proposal.width = 32;
    proposal.height = 32;
    if (info->hasVideo) {
      proposal.width = info->width;
      proposal.height = info->height;
      proposal.rate = info->rate;
      proposal.scale = info->scale;
    }
    if (info->hasAudio) proposal.audioRate = info->audioRate;
  }
  const std::string expanded = System::FileName::expandVariable(path);
  const std::size_t slash = expanded.find_last_of("/\\");
  // The scene is named after the file without its folder and last extension: clips/intro.v2.mp4
  // gives "intro.v2".
  std::string name = slash == std::string::npos ? expanded : expanded.substr(slash + 1);
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  if (!service->createScene(name, proposal.width, proposal.height, proposal.rate, proposal.scale,
                            proposal.audioRate))
    return false;

  // Must follow createScene, because createObject works on the current scene, which is the new one
  // by now. It runs as a step of its own, and the object is given the path as it came in, not the
  // expanded one.
  createObject(effectName, 0, 0, fileInitializer(path));
  return true;
}

bool importLegacyScene(const std::string& path) {
  const std::string expanded = System::FileName::expandVariable(path);
  System::Log::info("Edit::EditCommand::importLegacyScene", "import scene [%s]",
                    expanded.c_str());
  // The importer gets the expanded path, the same one the log line shows.
  return EditService::instance()->importSceneFromKvo(expanded);
}

}  // namespace Edit::EditCommand
