#pragma once
// The input service as the effect framework sees it: the description of a file opened for
// video or audio (the media inputs), and what a dropped file holds (the registry and the
// edit commands). The program installs it once the service exists.
#include "effect/media_access.h"

namespace Plugin {

class InputService;

class InputServiceMediaAccess : public Effect::MediaAccess {
 public:
  explicit InputServiceMediaAccess(InputService& service) : service_(service) {}
  std::optional<Effect::MediaInputFile> getInputFile(const std::string& path,
                                                     int mediaKind) const override;
  bool isMediaExtension(std::string_view extension) const override;
  bool checkSvgFile(const std::string& path) const override;
  std::optional<Effect::MediaFileInfo> probeMediaFile(const std::string& path) const override;

 private:
  InputService& service_;
};

}  // namespace Plugin
