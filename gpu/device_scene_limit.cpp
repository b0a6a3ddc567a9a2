/*
 * Bounds a scene's size by the memory its pictures take together and by what the live device can
 * make, falling back to the program's own limits when there is no device.
 */
#include "gpu/device_scene_limit.h"

#include <algorithm>

#include "gpu/direct3d_service.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_pixel_format.h"
#include "gpu/pixel_format.h"

namespace Media {

int32_t DeviceSceneLimit::maxSide() const {
  const GlDevice* device = GlDevice::live();
  const auto side = static_cast<int32_t>(kMaxTextureSide);
  return device ? std::min(side, device->maxTextureSize()) : side;
}

bool DeviceSceneLimit::holds(int32_t width, int32_t height) const {
  if (width < 1 || height < 1) return false;
  const Direct3DService* service = Direct3DService::instance();
  const PixelFormatInfo* info =
      findPixelFormat(service ? service->pixelFormat : Direct3DService::kDefaultPixelFormat);
  if (!info) return false;
  const uint64_t picture = uint64_t{texelWidth(*info, static_cast<uint32_t>(width))} *
                           static_cast<uint64_t>(height) * info->texelBytes;
  // With 1920 texels across, 1080 rows and 8 bytes a texel, one picture takes 16,588,800 bytes and
  // the three 49,766,400; a total equal to the bound still passes.
  if (picture * kFramePictures > memoryBytes_) return false;
  if (!GlDevice::live()) return true;
  const GlDevice& device = GlDevice::require("Media::DeviceSceneLimit::holds");
  return device.canMakeTexture(texelWidth(*info, static_cast<uint32_t>(width)),
                               static_cast<uint32_t>(height), info->internalFormat,
                               info->transferFormat, info->transferType);
}

}  // namespace Media
