#pragma once
// The last step of a language change: one edit-update scope with every refresh request set
// is opened and closed at once, so that the setting windows are rebuilt and every listener
// hears of a change and draws its texts in the new language.
#include <cstdint>

#include "system/service_holder.h"

namespace Edit {

class EditService;

// Opens and closes that scope on the edit service. A scope already open (a change started
// from inside an edit) is left alone: it refreshes everything it asked for when it closes.
void refreshEverything(EditService& edit);

// Adds refreshEverything to the translation service's language change for as long as it
// lives; made after the edit service, released before it.
class LanguageRefresh : public System::Service<LanguageRefresh> {
 public:
  LanguageRefresh();
  ~LanguageRefresh();
  LanguageRefresh(const LanguageRefresh&) = delete;
  LanguageRefresh& operator=(const LanguageRefresh&) = delete;

 private:
  uint64_t refreshId_ = 0;  // 0 without the translation service
};

}  // namespace Edit
