#pragma once
// "画像ファイル": a still image, or one image of a numbered sequence per frame.
#include <cstddef>
#include <memory>
#include <string>

#include "effect/effect_base.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_number.h"
#include "effect/unread_file_notice.h"
#include "builtin/input/image_sequence.h"

namespace Effect {

// Tells the user that a picture file a project names cannot be read and why: in an error box
// that names the file, once per file, for the first few files of each project opened; the
// rest (a project may name thousands) are named in the log only. A file that is not there
// says nothing here: the project's opening names it with the other files the project cannot
// read, in one box. Any thread.
class UnreadPictureNotice {
 public:
  static constexpr std::size_t kMostBoxes = UnreadFileNotice::kMostBoxes;
  // The process-wide notice the picture objects use.
  static UnreadPictureNotice& shared();
  void tell(const std::string& path);

 private:
  UnreadFileNotice files_;
};

// Tells the user that a picture file is larger than an object holds (more than a 4K
// frame's pixels) and is drawn reduced: at its own size, less sharp. Nothing failed: an
// information box and INFO in the log, once per file for each project opened. Any thread.
class ReducedPictureNotice {
 public:
  static ReducedPictureNotice& shared();
  void tell(const std::string& path);

 private:
  UnreadFileNotice files_{true, UnreadFileNotice::Kind::Notice};
};

class ImageLoad : public EffectBase {
 public:
  static constexpr const char* kName = "画像ファイル";

  ImageLoad();
  std::shared_ptr<EffectBase> create() const override;
  OwnedImage inputVideo(EffectContext& context) override;
  void preInputVideo(EffectContext& context) override;
  std::string getDisplayName() const override;
  // The file row shows the file's information while the pointer rests on it.
  void initSetting(Component::EffectSetting& block) override;
  bool editEvent(EffectEventParam& event) override;
  bool isSupportedFile(const std::string& path) const override;
  std::string unreadMedia() override;
  void updateItemState() override;

  // The file shown at the context's frame: the chosen file, or with "連番ファイル" on the
  // file of the sequence for that frame.
  std::string fileAt(const EffectContext& context);

  EffectItemFile file;
  EffectItemNumber number;
  EffectItemCheck sequence;

 private:
  // The information tooltip: the path, the picture's size and the reader's name.
  bool showInfo() const;

  ImageSequence sequenceFiles_;
};

}  // namespace Effect
