#pragma once
// The preview's render work as the edit model gives it up (system/preview_work.h): the
// preview's and the player's requests of both render workers. Installed before the render
// service is made, it answers from the service while one exists (a hold and its release
// happen on the UI thread, which makes and releases the service, so both find the same).
#include "system/preview_work.h"

namespace Render {

class PreviewWorkAccess : public System::PreviewWork {
 public:
  void hold() override;
  void release() override;
};

}  // namespace Render
