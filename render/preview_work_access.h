#pragma once
// The preview's render work as the edit model gives it up (system/preview_work.h): the
// preview's and the player's requests of both render workers. Installed before the render
// service is made, it answers from the service while one exists (a hold and its release
// happen on the UI thread, which makes and releases the service, so both find the same).
// A hold that gave up the preview's frame has the preview ask for it again once the edit is
// done, whether or not the edit changed anything the preview shows.
#include "system/preview_work.h"

namespace Render {

class PreviewWorkAccess : public System::PreviewWork {
 public:
  void hold() override;
  void release() override;
  bool knownSlow() override;
  bool overdue() override;
};

}  // namespace Render
