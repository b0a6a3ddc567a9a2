/*
 * Gathers the current limits from whichever services exist, lets edit() run the form on a plain
 * Values copy, and hands the answers back to those same services. edit() itself touches no
 * service, so the memory ceiling is passed in.
 */
#include "menu/cache_size_dialog.h"

#include <algorithm>

#include "media/input/input_service.h"
#include "render/cache_service.h"
#include "render/render_service.h"
#include "system/setting_service.h"

namespace Dialog {

int32_t CacheSizeDialog::installedMemory() {
  if (auto* settings = Setting::SettingService::instance())
    return settings->system.installedMemory;
  // Only tests run without the settings service; they are given the common figure.
  return kMemoryWithoutSettings;
}

// The upper bound never falls below the lower one: with 64 MB of memory the image range becomes
// 100 to 100 and the audio range 10 to 64. On Cancel `values` keeps what it held.
bool CacheSizeDialog::edit(Values& values, int32_t memory) {
  const DialogItemInteger* image =
      addInteger("画像キャッシュサイズ [MB]", values.imageCacheSize, kMinimumImageCache,
                 std::max(memory, kMinimumImageCache));
  const DialogItemInteger* audio =
      addInteger("音声キャッシュサイズ [MB]", values.audioCacheSize, kMinimumAudioCache,
                 std::max(memory, kMinimumAudioCache));
  const DialogItemInteger* handles = addInteger("ファイルハンドルキャッシュ数", values.fileHandleMax,
                                                kMinimumFileHandles, kMaximumFileHandles);
  const DialogItemInteger* buffer =
      addInteger("プレビュー再生のバッファリング時間 [ms]", values.bufferTime,
                 kMinimumBufferTime, kMaximumBufferTime);
  if (!create(0)) return false;
  // The order must match the fields of Values, as the braces assign by position.
  values = {image->value, audio->value, handles->value, buffer->value};
  return true;
}

bool CacheSizeDialog::open() {
  auto* caches = Cache::CacheService::instance();
  auto* inputs = Plugin::InputService::instance();
  auto* render = Render::RenderService::instance();
  // These fill the form for a service that is absent; what is entered for it is then dropped.
  Values values{768, 64, 20, 500};
  if (caches) {
    values.imageCacheSize = caches->image().imageCacheSize();
    values.audioCacheSize = caches->audio().audioCacheSize();
  }
  if (inputs) values.fileHandleMax = inputs->fileHandleMax();
  if (render) values.bufferTime = render->player().bufferTime();
  if (!edit(values, installedMemory())) return false;
  // One cache after the other, each under its own lock.
  if (caches) {
    caches->image().setImageCacheSize(values.imageCacheSize);
    caches->audio().setAudioCacheSize(values.audioCacheSize);
  }
  if (inputs) inputs->setFileHandleMax(values.fileHandleMax);
  if (render) render->player().setBufferTime(values.bufferTime);
  return true;
}

}  // namespace Dialog
