#pragma once
// A media probe for tests, installed while it lives: .svg files are figures, .mp4 files
// movies (with sound unless told otherwise) and .png files still images; a test can make
// every file fail to open.
#include <optional>
#include <string>
#include <string_view>

#include "effect/media_access.h"
#include "system/file.h"

namespace TestSupport {

class FakeMediaProbe : public Effect::MediaAccess {
 public:
  FakeMediaProbe() { Effect::setMediaAccess(this); }
  FakeMediaProbe(const FakeMediaProbe&) = delete;
  FakeMediaProbe& operator=(const FakeMediaProbe&) = delete;
  ~FakeMediaProbe() override { Effect::setMediaAccess(nullptr); }

  bool isMediaExtension(std::string_view extension) const override {
    return extension == "mp4" || extension == "png";
  }
  bool checkSvgFile(const std::string& path) const override {
    return System::FileName::getExtension(path) == "svg";
  }
  std::optional<Effect::MediaFileInfo> probeMediaFile(const std::string& path) const override {
    const std::string extension = System::FileName::getExtension(path);
    if (!opens || (extension != "mp4" && extension != "png")) return std::nullopt;
    Effect::MediaFileInfo info;
    info.hasVideo = true;
    info.videoFrames = extension == "png" ? 1 : 300;
    info.width = 640;
    info.height = 360;
    info.rate = 25;
    info.scale = 1;
    info.hasAudio = extension == "mp4" && hasAudio;
    info.audioRate = 48000;
    return info;
  }

  bool opens = true;
  bool hasAudio = true;
};

}  // namespace TestSupport
