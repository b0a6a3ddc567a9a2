// The device's bound on a scene's size: the largest texture side, the device's answer for a
// picture of the scene's size in its pixel format, and the memory the frame's pictures take.
#include "gpu/device_scene_limit.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "gpu/gl/gl_device.h"
#include "gpu/gpu_test_support.h"
#include "gpu/render_buffer.h"

namespace {

using Media::DeviceSceneLimit;
using TestSupport::GpuTest;

constexpr uint64_t kGigabyte = uint64_t{1} << 30;

TEST_F(GpuTest, TheLargestSceneSideIsTheDevicesLargestTextureSide) {
  const DeviceSceneLimit limit(UINT64_MAX);
  const int device = Media::GlDevice::live()->maxTextureSize();
  ASSERT_GE(device, 16384) << "an OpenGL 4.5 device makes textures of 16384 at least";
  EXPECT_EQ(limit.maxSide(), 16384);
  // A scene of the largest side is one the device can make a picture of; the device says no
  // to a side beyond its own.
  EXPECT_TRUE(limit.holds(16384, 1));
  EXPECT_TRUE(limit.holds(1, 16384));
  EXPECT_FALSE(Media::GlDevice::require("test").canMakeTexture(
      static_cast<uint32_t>(device) + 1, 1, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT));
}

// The frame's pictures (three of the scene's size, 8 bytes a pixel in the device's format)
// must fit in the memory given; one beyond it is refused before any is made.
TEST_F(GpuTest, AScenesPicturesMustFitInTheMemory) {
  ASSERT_EQ(service().pixelFormat, Media::DxgiFormat::R16G16B16A16_FLOAT);
  const DeviceSceneLimit limit(kGigabyte);
  const struct {
    int32_t width, height;
    bool holds;
  } cases[] = {
      {1920, 1080, true},
      // 3 x 128 MiB.
      {4096, 4096, true},
      // 3 x 512 MiB, over the gigabyte.
      {8192, 8192, false},
      {16384, 16384, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(limit.holds(c.width, c.height), c.holds) << c.width << " x " << c.height;
  // Without a device the memory alone counts.
  service_.reset();
  EXPECT_EQ(limit.maxSide(), 16384);
  EXPECT_TRUE(limit.holds(4096, 4096));
  EXPECT_FALSE(limit.holds(8192, 8192));
}

}  // namespace
