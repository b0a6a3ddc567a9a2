/*
 * Draws the sound of a chosen file, or of the current scene when no file is set, as a waveform or
 * spectrum picture. For a frame, preInputVideo asks for the sound ahead and inputVideo collects
 * it, reads the items into a WaveSettings and hands both to drawSound. The GPU resource is made at
 * the first picture that needs it and can be shared between effects. Presets take a separate path:
 * a button offers the table, and the chosen row is written to the items inside an undoable edit.
 */
#include "builtin/input/wave_image_input.h"

#include <cmath>

#include "builtin/choice_lists.h"
#include "builtin/input/input_file_filters.h"
#include "builtin/input/media_cache_access.h"
#include "builtin/input/scene_sound_request.h"
#include "builtin/input/wave_image_draw.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "effect/setting_window_access.h"
#include "media/audio/audio_buffer.h"
#include "media/input/input_service.h"

namespace Effect {

WaveImageInput::WaveImageInput()
    : EffectBase(kName, EffectType::Input, MediaType::Video, TargetType::Video),
      InputMovieEffect({position, speed, &file, nullptr, nullptr}, InputMovieEffect::Audio),
      width(items, "横幅", 800.0, 10.0, 4000.0, 1.0),
      height(items, "高さ", 400.0, 10.0, 4000.0, 1.0),
      position(items, "再生位置", 0.0, 0.0, 20000.0, 0.001),
      speed(items, "再生速度", 100.0, -2000.0, 2000.0, 0.01),
      volume(items, "音量", 100.0, 0.0, 1000.0, 0.01),
      file(items, "ファイル", "", &InputFileFilters::audio()),
      color(items, "波形の色", 0xFFFFFF),
      preset(items, "波形のプリセット", 0.0f, 0.333f),
      spectrum(items, "スペクトラム表示", false, 0.333f, 0.666f),
      mirror(items, "ミラー表示", false, 0.666f, 1.0f),
      columns(items, "横解像度", 0, 0, 4000, ItemType::Integer, "---"),
      rows(items, "縦解像度", 0, 0, 4000, ItemType::Integer, "---"),
      columnSpace(items, "横スペース", 0, 0, 100, ItemType::Integer, "---"),
      rowSpace(items, "縦スペース", 0, 0, 100, ItemType::Integer, "---") {
  file.notify = speed.notify = true;
  // Without a file the display draws the sound of the scene it is in.
  file.emptyText = "現在のシーンの音声";
  initPositionItem();
  label = "カスタムオブジェクト";
  // The callback captures this effect itself, and choosePreset later looks for that same address
  // among the focused object's effects.
  preset.callback = [this](Component::EffectItemBaseControl&) { choosePreset(); };
}

std::shared_ptr<EffectBase> WaveImageInput::create() const {
  return std::make_shared<WaveImageInput>();
}

namespace {

// A size item at the frame, rounded to whole pixels (halves away from zero).
int32_t pixelsAt(const EffectItemNumber& item, const EffectContext& context) {
  return static_cast<int32_t>(std::lround(item.getValue(context)));
}

}  // namespace

OwnedImage WaveImageInput::inputVideo(EffectContext& context) {
  // These two own the audio that the plain pointer below refers to, so they have to outlive the
  // call to drawSound.
  OwnedAudio fileSound;
  std::shared_ptr<SceneSound> sceneSound;
  const Media::AudioBuffer* sound = nullptr;
  if (!file.path.empty()) {
    fileSound = inputFrameAudio(*this, file.path, context);
    sound = fileSound.get();
  } else {
    sceneSound = heldSceneSound(context);
    if (sceneSound) {
      // The scene's sound may still be in the making; its audio is read only once done has been
      // signalled.
      sceneSound->done.wait();
      sound = sceneSound->audio.get();
    }
  }
  // Covers a file that gave no audio, a scene sound that is not held, and audio without samples:
  // the result is an empty image, and no resource is created for it.
  if (!sound || sound->sampleCount() <= 0) return {};

  WaveSettings settings;
  // Width, height and volume are evaluated at the context's frame, so they can change over time;
  // the grid, the gaps and the switches have one value for the whole object.
  settings.width = pixelsAt(width, context);
  settings.height = pixelsAt(height, context);
  settings.rgb = color.rgb();
  settings.columns = columns.value;
  settings.rows = rows.value;
  settings.columnSpace = columnSpace.value;
  settings.rowSpace = rowSpace.value;
  settings.volume = volume.getValue(context);
  settings.spectrum = spectrum.value;
  settings.mirror = mirror.value;
  if (!resource_) createResource();
  return drawSound(*resource_, settings, *sound);
}

// Chooses between file and scene by the same test as inputVideo. The two must stay in step, or the
// sound prepared here would not be the one collected there.
void WaveImageInput::preInputVideo(EffectContext& context) {
  if (!file.path.empty())
    preInputFrameAudio(*this, file.path, context);
  else
    requestSceneSound(context);
}

std::string WaveImageInput::getDisplayName() const {
  return fileDisplayName(file.path, EffectBase::getDisplayName());
}

bool WaveImageInput::editEvent(EffectEventParam& event) { return handleEditEvent(event); }

bool WaveImageInput::isSupportedFile(const std::string& path) const {
  auto* inputs = Plugin::InputService::instance();
  return inputs && inputs->getInputFile(path, InputMovieEffect::Audio) != nullptr;
}

void WaveImageInput::initSetting(Component::EffectSetting& block) {
  requestInfoOnHover(block, *this, file);
}

void WaveImageInput::createResource() { resource_ = std::make_shared<CommonResource>(); }

// Both effects then hold the same resource. If the prototype has none yet, this one gets none
// either and makes its own at its first picture. A prototype of another type makes the cast throw
// std::bad_cast.
void WaveImageInput::shareResource(const EffectBase& prototype) {
  resource_ = dynamic_cast<const WaveImageInput&>(prototype).resource_;
}

// Sets the values only; recording the undo step and notifying the window are left to
// applyWavePreset. Size, volume, colour and file keep what the user set.
void WaveImageInput::applyPreset(const WavePreset& preset) {
  columns.value = preset.columns;
  rows.value = preset.rows;
  columnSpace.value = preset.columnSpace;
  rowSpace.value = preset.rowSpace;
  spectrum.value = preset.spectrum;
  mirror.value = preset.mirror;
}

void WaveImageInput::choosePreset() {
  std::vector<std::string> names;
  for (const WavePreset& row : WavePresetTable) names.emplace_back(row.name);
  const std::optional<std::size_t> chosen = settingWindowAccess().choose(names);
  // Nothing chosen, or an index outside the table, leaves the effect as it is.
  if (!chosen || *chosen >= WavePresetTable.size()) return;
  // The setting window shows the focused object: the preset goes to this effect of it.
  Edit::EditService* edit = Edit::EditService::instance();
  const std::shared_ptr<Edit::Scene> scene = edit ? edit->currentScene() : nullptr;
  const std::shared_ptr<Edit::Object> object = scene ? scene->focusObject.shared() : nullptr;
  if (!object) return;
  // Finds the shared pointer that owns this effect, which the undo record needs. When the focused
  // object does not hold this effect, nothing is changed.
  for (const std::shared_ptr<EffectBase>& effect : object->effects) {
    if (effect.get() != this) continue;
    applyWavePreset(object, std::static_pointer_cast<WaveImageInput>(effect),
                    WavePresetTable[*chosen]);
    return;
  }
}

void applyWavePreset(const std::shared_ptr<Edit::Object>& object,
                     const std::shared_ptr<WaveImageInput>& effect, const WavePreset& preset) {
  Edit::EditService* edit = Edit::EditService::instance();
  Undo::UndoService* undo = Undo::UndoService::instance();
  // Without the edit service there is no section to change the effect in, so the preset is
  // dropped; without the undo service it is still applied, only with no undo record.
  if (!edit || !effect) return;
  Edit::UpdateSection scope = edit->beginUpdate();
  scope.object = object;
  scope.notifyObject = true;
  scope.updateEffectSetting = true;
  scope.updateColorSetting = true;
  scope.beginUndo();
  // Has to come before applyPreset, while the effect still holds the values that an undo should
  // bring back.
  if (undo) undo->pushEffectUpdate(effect);
  effect->applyPreset(preset);
  scope.close();
}

}  // namespace Effect
