/*
 * Builds the scene dialog from whichever values the caller passes and writes them back after OK. A
 * null argument gives a null field pointer, and that pointer later decides whether the value is
 * written. No argument is written before create has returned true.
 */
#include "ui/dialogs/scene_dialog.h"

#include <memory>

#include "edit/frame_rate.h"
#include "ui/dialogs/image_size_item.h"

namespace Dialog {

bool SceneDialog::open(std::string* name, int32_t* width, int32_t* height, int32_t* rate,
                       int32_t* scale, int32_t* audioRate, QWidget* owner) {
  DialogItemText* nameField = name ? addItem(std::make_unique<DialogItemText>("名前", *name, true))
                                   : nullptr;
  // Both pointers are tested before either is read, so a width passed without a height gives no
  // field and stays untouched.
  DialogItemImageSize* sizeField =
      width && height ? addItem(std::make_unique<DialogItemImageSize>("解像度", *width, *height))
                      : nullptr;
  // Rate and scale are edited as one number and split again after OK.
  DialogItemNumber* rateField =
      rate && scale ? addNumber("フレームレート", Edit::frameRateToValue(*rate, *scale),
                                kMinimumRate, kMaximumRate)
                    : nullptr;
  DialogItemInteger* audioField =
      audioRate ? addInteger("サンプリングレート", *audioRate, kMinimumAudioRate, kMaximumAudioRate)
                : nullptr;
  if (!create(0, owner)) return false;

  if (nameField) *name = nameField->text;
  if (sizeField) {
    *width = sizeField->imageWidth;
    *height = sizeField->imageHeight;
  }
  // Every number the field accepts has a pair; should one not, the old rate stays.
  if (rateField) Edit::frameRateFromValue(*rate, *scale, rateField->value);
  if (audioField) *audioRate = audioField->value;
  return true;
}

}  // namespace Dialog
