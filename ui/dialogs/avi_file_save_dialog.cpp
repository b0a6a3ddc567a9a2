/*
 * Fills two list boxes from the writer's fixed choices, runs the dialog and copies the selections
 * back. The lists have to be filled before create, which runs the dialog with them.
 */
#include "ui/dialogs/avi_file_save_dialog.h"

#include "output/avi_file_save.h"

namespace Dialog {
namespace {

template <std::size_t N>
DialogItemListBox* addChoices(DialogTemplate& dialog, const char* label,
                              const char* const (&choices)[N], const std::string& current) {
  DialogItemListBox* list = dialog.addListBox(label, 0);
  for (const char* choice : choices) list->addItem(choice);
  list->selectItem(current);
  return list;
}

// The checked at() makes a selection outside the list throw std::out_of_range.
const std::string& selectedText(const DialogItemListBox& list) {
  return list.texts.at(static_cast<std::size_t>(list.selected));
}

}  // namespace

bool AviFileSaveDialog::open(QWidget* owner, std::string& videoType, std::string& audioType) {
  DialogItemListBox* video = addChoices(*this, "Video", Plugin::kAviVideoTypes, videoType);
  DialogItemListBox* audio = addChoices(*this, "Audio", Plugin::kAviAudioTypes, audioType);
  // Returning here leaves both of the caller's strings as they were.
  if (!create(0, owner)) return false;
  videoType = selectedText(*video);
  audioType = selectedText(*audio);
  return true;
}

}  // namespace Dialog
