/*
 * Offers the available languages in a list and switches the translation service to the chosen one,
 * testing a language file before anything is changed.
 */
#include "menu/language_dialog.h"

#include <exception>
#include <vector>

#include "system/dialog.h"
#include "system/language_file_check.h"
#include "system/translate_service.h"

namespace Dialog {

bool LanguageDialog::open() {
  Translate::TranslateService* translation = Translate::TranslateService::instance();
  if (!translation) return false;
  const std::vector<std::string> languages = Translate::TranslateService::getLanguageList();
  DialogItemListBox* list = addListBox("言語", 0);
  for (const std::string& language : languages) list->addItem(language);
  list->selectItem(translation->language);
  // One field only, but it is confirmed with the OK button.
  buttonMode = 1;
  if (!create(0)) return false;
  const int32_t chosen = list->selected;
  std::string title;
  // Index 0 and a missing selection leave the title empty, which stands for the default; index 2
  // takes languages[2], as the list and the vector share their order.
  if (chosen > 0 && chosen < static_cast<int32_t>(languages.size()))
    title = languages[static_cast<std::size_t>(chosen)];
  if (!title.empty()) {
    try {
      // Checked before the assignment below, so a file that throws leaves the service untouched.
      Translate::checkLanguage(title);
    } catch (const std::exception& failure) {
      showWarning(kPlace, failure.what());
      return false;
    }
  }
  // The title has to be stored before the update, which works from it.
  translation->language = title;
  translation->updateLanguage();
  return true;
}

}  // namespace Dialog
