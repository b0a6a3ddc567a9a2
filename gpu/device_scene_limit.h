#pragma once
// The graphics device's bound on a scene's size, which the project loader asks
// (edit/scene_size_limit.h): the device's largest picture side, and whether the pictures a
// frame of the scene holds at once can be had, from the device and from the machine's memory.
#include <cstdint>

#include "edit/scene_size_limit.h"

namespace Media {

class DeviceSceneLimit : public Edit::SceneSizeLimit {
 public:
  // The pictures of the scene's size a frame holds at once: the frame being drawn, the one
  // the preview shows, and one the frame's work keeps beside them (a clipping's snapshot).
  static constexpr uint64_t kFramePictures = 3;

  // `memoryBytes`: what those pictures may take together at most (the machine's memory).
  explicit DeviceSceneLimit(uint64_t memoryBytes) : memoryBytes_(memoryBytes) {}

  // The device's largest texture side, within the program's own; the program's own while
  // there is no device.
  int32_t maxSide() const override;
  // Whether the frame's pictures, in the device's pixel format, fit in the memory and one of
  // them in what the device can make (asked without making it); without a device only the
  // memory counts. Any thread; it gets a context of its own on its first use.
  bool holds(int32_t width, int32_t height) const override;

 private:
  uint64_t memoryBytes_;
};

}  // namespace Media
