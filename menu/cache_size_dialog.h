#pragma once
// The cache sizes: the decoded-picture and decoded-sound caches (up to the installed
// memory), the open media files kept, and how far ahead the preview playback buffers.
#include <string>

#include "ui/dialogs/dialog_template.h"

namespace Dialog {

class CacheSizeDialog : public DialogTemplate {
 public:
  static constexpr int32_t kMinimumImageCache = 100;  // MB
  static constexpr int32_t kMinimumAudioCache = 10;   // MB
  static constexpr int32_t kMinimumFileHandles = 5;
  static constexpr int32_t kMaximumFileHandles = 200;
  static constexpr int32_t kMinimumBufferTime = 100;    // ms
  static constexpr int32_t kMaximumBufferTime = 30000;  // ms
  static constexpr int32_t kMemoryWithoutSettings = 16384;  // MB

  struct Values {
    int32_t imageCacheSize;  // MB
    int32_t audioCacheSize;  // MB
    int32_t fileHandleMax;
    int32_t bufferTime;  // ms
  };

  explicit CacheSizeDialog(std::string caption) : DialogTemplate(std::move(caption)) {}

  // Shows the values of the caches, the input service and the preview player; on OK writes
  // them back and applies them at once: each cache shrinks to its new size (least recently
  // used first) and the open files to their new count. The buffering time is read when the
  // next playback starts. False (nothing written) on Cancel.
  bool open();
  // The dialog on the values alone, the caches' sizes up to `installedMemory` MB: true
  // with the entered values on OK.
  bool edit(Values& values, int32_t installedMemory);
  // The installed memory in MB as the settings service found it at start.
  static int32_t installedMemory();
};

}  // namespace Dialog
