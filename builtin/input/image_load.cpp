#include "builtin/input/image_load.h"

#include <cmath>

#include "builtin/input/media_cache_access.h"
#include "edit/update_section.h"
#include "effect/edit_access.h"
#include "effect/effect_context.h"
#include "effect/effect_event_param.h"
#include "effect/movement_registry.h"
#include "effect/setting_window_access.h"
#include "media/input/input_file.h"
#include "media/input/input_plugin.h"
#include "media/input/input_service.h"
#include "render/cache_service.h"
#include "system/dialog.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/format.h"
#include "system/log.h"
#include "system/object_run_budget.h"

#include "builtin/input/input_file_filters.h"

namespace Effect {
namespace {

// The words for a picture file no reader took: none takes files of its kind, or its reader
// refused what the file holds (a damaged file, a form the reader does not take, a picture
// too large for it).
constexpr const char* kNoReaderForTheKind =
    "画像ファイルを読み込めませんでした。この種類のファイルを読み込めるプラグインがありません\n%s";
constexpr const char* kReaderRefusedTheFile =
    "画像ファイルを読み込めませんでした。ファイルが壊れているか、読み込めない形式です\n%s";
// A picture read reduced (Plugin::ImageFileReader).
constexpr const char* kDrawnReduced =
    "画像ファイルが大きいため、縮小して読み込みました。元の大きさで描画しますが、細部は粗くなります\n%s";

}  // namespace

UnreadPictureNotice& UnreadPictureNotice::shared() {
  static UnreadPictureNotice notice;
  return notice;
}

void UnreadPictureNotice::tell(const std::string& path) {
  if (!System::File::exists(path)) return;
  auto* inputs = Plugin::InputService::instance();
  const bool taken = inputs && inputs->isVideoExtension(System::FileName::getExtension(path));
  files_.tell({path}, taken ? kReaderRefusedTheFile : kNoReaderForTheKind, "Effect::ImageLoad");
}

ReducedPictureNotice& ReducedPictureNotice::shared() {
  static ReducedPictureNotice notice;
  return notice;
}

void ReducedPictureNotice::tell(const std::string& path) {
  files_.tell({path}, kDrawnReduced, "Effect::ImageLoad");
}

ImageLoad::ImageLoad()
    : EffectBase(kName, EffectType::Input, MediaType::Video, TargetType::Video),
      file(items, "ファイル", "", &InputFileFilters::image()),
      number(items, "表示番号", 0.0, 0.0, 10000.0, 1.0),
      sequence(items, "連番ファイル", false) {
  file.notify = sequence.notify = true;
}

std::shared_ptr<EffectBase> ImageLoad::create() const { return std::make_shared<ImageLoad>(); }

std::string ImageLoad::fileAt(const EffectContext& context) {
  if (file.path.empty() || !sequence.value) return file.path;
  // Without movement and with the value 0 the object's frames count through the sequence;
  // otherwise the value names the number.
  int64_t n = 0;
  if (number.movement() == defaultMovement() && !number.values.empty() && number.values[0] == 0)
    n = int64_t{context.frame} - context.objectFrames.start;
  else
    n = std::llround(number.getValue(context));
  return sequenceFiles_.fileFor(file.path, n);
}

OwnedImage ImageLoad::inputVideo(EffectContext& context) {
  Cache::CacheService* caches = Cache::CacheService::instance();
  if (!caches || file.path.empty()) return {};
  const std::string path = fileAt(context);
  auto picture = caches->image().getImage(path);
  if (!picture) {
    UnreadPictureNotice::shared().tell(path);
    // A picture that cannot be read (not there, or refused by its reader) fails work that
    // must come out whole, an exported frame, as an unreadable movie frame does; the preview
    // goes on without it.
    if (System::ObjectRunBudget::failsWhole())
      throw System::makeFormattedException(
          "Effect::ImageLoad::inputVideo", "the picture file could not be read.",
          "file = %s (it is not there, is damaged, or no reader takes it; the log says why)",
          path.c_str());
  } else {
    drawReducedAtOwnSize(context, *picture, path);
  }
  return uploadPicture(picture);
}

void ImageLoad::preInputVideo(EffectContext& context) {
  Cache::CacheService* caches = Cache::CacheService::instance();
  if (!caches || file.path.empty()) return;
  caches->image().preloadImage(fileAt(context));
}

std::string ImageLoad::unreadMedia() {
  // Only a file that is not there is looked for: reading every picture would hold up the
  // opening, and one its reader refuses is named when it is first drawn.
  return !file.path.empty() && !System::File::exists(file.path) ? file.path : std::string();
}

std::string ImageLoad::getDisplayName() const {
  return fileDisplayName(file.path, EffectBase::getDisplayName());
}

bool ImageLoad::isSupportedFile(const std::string& path) const {
  auto* inputs = Plugin::InputService::instance();
  return inputs && inputs->getInputFile(path, 1) != nullptr;
}

void ImageLoad::updateItemState() { number.visible = sequence.value; }

bool ImageLoad::editEvent(EffectEventParam& event) {
  switch (event.kind) {
    case EffectEventParam::ItemChanged:
      sequenceFiles_.invalidate();
      if (event.item() == &sequence) {
        if (event.scope) event.scope->rebuildEffectSetting = true;
        return true;
      }
      if (isSupportedFile(file.path)) return true;
      file.path.clear();
      Dialog::postError("%s", "このファイルには対応していません");
      return false;
    case EffectEventParam::FileSet:
      sequenceFiles_.invalidate();
      if (const std::string* path = event.filePath()) file.fromString(*path);
      return true;
    case EffectEventParam::ShowInfo:
      return showInfo();
    default:
      return false;
  }
}

bool ImageLoad::showInfo() const {
  if (file.path.empty()) return false;
  std::string text = file.path;
  auto* inputs = Plugin::InputService::instance();
  if (auto opened = inputs ? inputs->getInputFile(file.path, 1) : nullptr) {
    text = System::formatString("%s\nImage: %d x %d \n", file.path.c_str(),
                                opened->description().width, opened->description().height);
    if (const Plugin::InputPlugin* owner = opened->owner()) text += "Plugin: " + owner->name();
  }
  editAccess().showToolTip(text);
  return true;
}

void ImageLoad::initSetting(Component::EffectSetting& block) {
  requestInfoOnHover(block, *this, file);
}

}  // namespace Effect
