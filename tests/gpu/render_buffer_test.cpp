/*
 * Exercises the frame that drawing goes into: when its texture is made and replaced, how its
 * pixels reach main memory or another GPU buffer, and which helper buffers hang off it. Most tests
 * clear a frame to one known colour, read it back by one route and compare a pixel near the far
 * corner, so a wrong row pitch or size shows. The later tests go below the frame to the direct
 * reads, which fill memory the caller owns and throw when that memory does not fit, and to the
 * bit-exact read on several threads. The GPU tests share the fixture's service.
 */
#include "gpu/render_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "gpu/gl/cpu_access_buffer.h"
#include "gpu/gl/gl_texture.h"
#include "gpu/gpu_test_support.h"
#include "gpu/image/image_buffer.h"
#include "gpu/image/image_buffer_pool.h"
#include "gpu/readback_image.h"
#include "gpu/resource_buffer.h"

namespace {

using Media::RenderBuffer;
using testing::ElementsAre;
using testing::HasSubstr;
using TestSupport::GpuTest;
using TestSupport::halfPixel;
using TestSupport::nearHalf;
using TestSupport::Rgba;

// Fills the frame with one colour through the render target, as drawing would.
void fill(Media::Direct3DService& service, RenderBuffer& frame, const Rgba& color) {
  // The clear acts on whatever target is bound, so the frame is bound first and released
  // afterwards, leaving the next read or bind to start without it. The colour is stored as given:
  // callers pass it already premultiplied.
  service.setRenderTarget(frame);
  glClearBufferfv(GL_COLOR, 0, color.data());
  service.unbindRenderTargets();
}

// Works for images of four bytes a pixel only. The bytes come in memory order, so the same colour
// reads differently from an RGBA and a BGRA image. Going through `row` takes the pitch into
// account.
std::vector<int> bytesOf(const Media::ImageBuffer& image, uint32_t x, uint32_t y) {
  const uint8_t* pixel = image.row(y) + x * 4;
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

TEST_F(GpuTest, ATextureIsMadeOnlyWhenTheSizeChanges) {
  RenderBuffer frame;
  EXPECT_EQ(frame.format(), 10);
  EXPECT_EQ(frame.texture(), nullptr);
  frame.createTexture2D(0, 0);
  EXPECT_EQ(frame.texture(), nullptr);

  // From here the size is real: asking for the same size again has to keep both the texture and
  // the view, since views made earlier point into that texture.
  frame.createTexture2D(32, 16);
  const auto texture = frame.texture();
  ASSERT_NE(texture, nullptr);
  const auto view = frame.createRenderTargetView();
  frame.createTexture2D(32, 16);
  EXPECT_EQ(frame.texture(), texture);
  EXPECT_EQ(frame.createRenderTargetView(), view);

  // Swapping the sides keeps the texel count (32 x 16 = 16 x 32 = 512), so this shows that width
  // and height are compared separately.
  frame.createTexture2D(16, 32);
  EXPECT_NE(frame.texture(), texture);
  EXPECT_NE(frame.createRenderTargetView(), view) << "views go with the old texture";
  EXPECT_EQ(frame.texture()->width(), 16u);

  // A size that cannot be made throws. The message has to name both the device call that failed
  // and the method it failed in.
  EXPECT_THAT([&] { frame.createTexture2D(-4, 4); },
              testing::ThrowsMessage<std::exception>(AllOf(
                  HasSubstr("Direct3D.device->CreateTexture2D() failed."),
                  HasSubstr("Media::RenderBuffer::createTexture2D()"))));
  // One texel more than 16384, the largest side a Direct3D 11 texture can have.
  EXPECT_THAT([&] { frame.createTexture2D(16385, 4); },
              testing::ThrowsMessage<std::exception>(
                  HasSubstr("Direct3D.device->CreateTexture2D() failed.")));
}

// Frames in main memory in the formats of files and plug-ins. The frame holds the
// premultiplied colour; 8-bit images take it with straight alpha on request.
TEST_F(GpuTest, AFrameBecomesAnImageInEachOutputFormat) {
  struct Case {
    const char* name;
    Rgba frame;
    int32_t format;
    bool straightAlpha;
    std::vector<int> bytes;  // of pixel (0, 0), in memory order
  };
  // With straight alpha the colour is divided by alpha before rounding: 0.25 / 0.5 = 0.5, which is
  // 128 of 255, while premultiplied 0.25 stays 64. Without it, colour is clamped to 0..alpha: 0.8
  // becomes 0.5 (128) and -0.2 becomes 0. The opaque format ignores the request for straight alpha
  // and writes 255. Zero alpha gives zeros instead of a division by zero.
  const Case cases[] = {
      {"RGBA straight", {0.25f, 0.25f, 0.25f, 0.5f}, 28, true, {128, 128, 128, 128}},
      {"RGBA premultiplied", {0.25f, 0.25f, 0.25f, 0.5f}, 28, false, {64, 64, 64, 128}},
      {"BGRA straight", {0.25f, 0.125f, 0.0625f, 0.5f}, 87, true, {32, 64, 128, 128}},
      {"BGRA clamped to alpha", {0.8f, -0.2f, 0.3f, 0.5f}, 87, false, {77, 0, 128, 128}},
      {"BGRX opaque", {0.25f, 0.125f, 0.0625f, 0.5f}, 88, true, {16, 32, 64, 255}},
      {"transparent stays black", {0.0f, 0.0f, 0.0f, 0.0f}, 28, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderBuffer frame(3, 2);
    fill(service(), frame, c.frame);
    const auto image = frame.createImageBuffer(c.format, c.straightAlpha);
    ASSERT_EQ(image->format, c.format);
    ASSERT_EQ(image->width, 3u);
    // The last pixel of the 3 x 2 image. The frame has one colour throughout, so it must hold the
    // same bytes as pixel (0, 0), and reaching it depends on a right pitch.
    const std::vector<int> actual = bytesOf(*image, 2, 1);
    // One step of slack, since values such as 0.5 x 255 = 127.5 may round either way.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], c.bytes[i], 1) << "byte " << i;
  }

  // In the frame's own half-float format nothing is clamped: the negative green and the blue above
  // both 1 and alpha come through unchanged.
  RenderBuffer frame(3, 2);
  fill(service(), frame, {0.5f, -0.25f, 2.0f, 0.75f});
  const auto copy = frame.createImageBuffer(10, false);
  EXPECT_TRUE(nearHalf(halfPixel(*copy, 1, 1), {0.5f, -0.25f, 2.0f, 0.75f}));
}

// The flag decides about alpha alone. The opaque copy sets it to 1 and leaves the colour as
// stored: 0.25 stays 0.25 and is not divided by the old alpha of 0.5.
TEST_F(GpuTest, AResourceCopyIsExactOrOpaque) {
  RenderBuffer frame(4, 4);
  fill(service(), frame, {0.25f, 0.5f, 0.125f, 0.5f});
  const auto exact = frame.createResourceBuffer(true);
  EXPECT_TRUE(nearHalf(halfPixel(*exact->readBack(), 3, 3), {0.25f, 0.5f, 0.125f, 0.5f}));
  const auto opaque = frame.createResourceBuffer(false);
  EXPECT_TRUE(nearHalf(halfPixel(*opaque->readBack(), 3, 3), {0.25f, 0.5f, 0.125f, 1.0f}));
}

TEST_F(GpuTest, AMultisampledFrameIsResolvedForEveryRead) {
  RenderBuffer frame(5, 3, 10, {4, 0});
  ASSERT_TRUE(frame.isMultisampled());
  fill(service(), frame, {0.5f, 0.25f, 1.0f, 1.0f});
  // A multisampled frame gives no shader view, so a shader has to read a resolved copy such as the
  // one `createResourceBuffer` makes below.
  EXPECT_THAT([&] { frame.createShaderResourceView(); },
              testing::ThrowsMessage<std::exception>(
                  HasSubstr("Direct3D.device->CreateShaderResourceView() failed.")));

  // The clear gave all samples of a pixel the same colour, so resolving must return exactly that
  // colour, whichever route reads it.
  EXPECT_TRUE(nearHalf(halfPixel(*frame.readBack(), 4, 2), {0.5f, 0.25f, 1.0f, 1.0f}));
  const auto resolved = frame.createResourceBuffer(false);
  EXPECT_TRUE(nearHalf(halfPixel(*resolved->readBack(), 0, 0), {0.5f, 0.25f, 1.0f, 1.0f}));
  const auto bytes = frame.createImageBuffer(28, false);
  EXPECT_EQ(bytesOf(*bytes, 4, 2), (std::vector<int>{128, 64, 255, 255}));

  Media::ReadbackImage preview;
  preview.setImage(frame);
  preview.read([](const Media::ImageBuffer& image) {
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(bytesOf(image, 4, 2), (std::vector<int>{128, 64, 255, 255}));
  });
}

TEST_F(GpuTest, TheAuxiliaryBuffersAreMadeAndClearedOnce) {
  RenderBuffer frame(6, 4);
  // The first request makes the buffer in the frame's size and clears it to its starting value,
  // 1e10.
  Media::ResourceBuffer* depth = frame.getOitDepthBuffer1();
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->format(), 41);
  EXPECT_EQ(depth->width(), 6u);
  EXPECT_EQ(depth->height(), 4u);
  const auto image = depth->readBack();
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 6; ++x) {
      // Each texel is one 32-bit float. Copying its bytes out avoids reading a float through a
      // byte pointer, and the comparison can be exact because the format stores 1e10f without
      // rounding.
      float value;
      std::memcpy(&value, image->row(y) + x * 4, 4);
      ASSERT_EQ(value, 1e10f) << x << ", " << y;
    }
  // What the drawing wrote stays: a second request neither remakes nor clears.
  depth->clear(3.0f);
  EXPECT_EQ(frame.getOitDepthBuffer1(), depth);
  float value;
  std::memcpy(&value, frame.getOitDepthBuffer1()->readBack()->data(), 4);
  EXPECT_EQ(value, 3.0f);

  EXPECT_EQ(frame.getOitDepthBuffer2()->format(), 41);
  EXPECT_NE(frame.getOitDepthBuffer2(), depth);
  EXPECT_EQ(frame.getOitColorBuffer1()->format(), frame.format());
  EXPECT_TRUE(nearHalf(halfPixel(*frame.getOitColorBuffer1()->readBack(), 5, 3), {0, 0, 0, 0}));
  // These two start with alpha at -1, unlike the first colour buffer, which starts at zero in all
  // four channels.
  for (Media::ResourceBuffer* normals : {frame.getOitColorBuffer2(), frame.getOitColorBuffer3()}) {
    EXPECT_EQ(normals->format(), 10);
    EXPECT_TRUE(nearHalf(halfPixel(*normals->readBack(), 5, 3), {0, 0, 0, -1}));
  }
}

TEST_F(GpuTest, UnorderedViewsAreBoundFromSlotOneBesideTheTarget) {
  RenderBuffer frame(4, 4);
  const auto depth = frame.getOitDepthBuffer1()->createUnorderedAccessView();
  const auto normals = frame.getOitColorBuffer2()->createUnorderedAccessView();
  // The target takes slot 0, as Direct3D numbers render targets and unordered views together, so
  // `views[0]` lands in image unit 1 and `views[1]` in unit 2.
  const Media::UnorderedAccessView* views[] = {depth.get(), normals.get()};
  service().setRenderTargetAndUnorderedAccess(frame, 2, views);
  // Asks OpenGL itself which texture an image unit holds; 0 means none.
  auto boundImage = [](GLuint unit) {
    GLint name = 0;
    glGetIntegeri_v(GL_IMAGE_BINDING_NAME, unit, &name);
    return static_cast<GLuint>(name);
  };
  EXPECT_EQ(boundImage(1), depth->texture()->name());
  EXPECT_EQ(boundImage(2), normals->texture()->name());
  // Releasing the target has to empty the image units too, or later work could still reach these
  // buffers through them.
  service().unbindRenderTargets();
  EXPECT_EQ(boundImage(1), 0u);
  EXPECT_EQ(boundImage(2), 0u);
}

TEST_F(GpuTest, TheReadbackImageHoldsTheFrameIn8Bits) {
  RenderBuffer frame(33, 2);
  fill(service(), frame, {0.25f, 0.5f, 1.0f, 1.0f});
  Media::ReadbackImage preview;
  preview.setImage(frame);
  // `image` hands out a reference, so the lock is held for as long as the image is looked at.
  std::lock_guard lock(preview.mutex());
  const Media::ImageBuffer& image = preview.image();
  EXPECT_EQ(image.format, 28);
  EXPECT_EQ(image.width, 33u);
  EXPECT_EQ(image.height, 2u);
  // 33 x 4 = 132 bytes, rounded up to the next multiple of 32.
  EXPECT_EQ(image.pitch, 160u);
  EXPECT_EQ(bytesOf(image, 32, 1), (std::vector<int>{64, 128, 255, 255}));
}

// The player's frames go through one kept 8-bit target into one image, frame after frame:
// each comes out as a fresh read-back gives it, nothing of the frame before left (a
// translucent frame over an opaque one included), and a frame of another size refits both.
TEST_F(GpuTest, AKeptReadbackTargetGivesWhatAFreshReadbackGives) {
  struct Case {
    int32_t width;
    int32_t height;
    Rgba color;
  };
  // The order matters: an opaque frame, then a translucent and a fully transparent one of the same
  // size, where leftovers would show through, and last a smaller one that forces a refit.
  const Case cases[] = {
      {33, 2, {1.0f, 0.5f, 0.0f, 1.0f}},
      {33, 2, {0.2f, 0.4f, 0.6f, 0.5f}},
      {33, 2, {0.0f, 0.0f, 0.0f, 0.0f}},
      {5, 3, {0.25f, 0.5f, 1.0f, 1.0f}},
  };
  // Both live outside the loop so that each case meets what the case before left in them.
  Media::ReadbackTarget target;
  Media::ReadbackImage kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " alpha " << c.color[3]);
    RenderBuffer frame(c.width, c.height);
    fill(service(), frame, c.color);
    kept.fillImage(frame, target);
    Media::ReadbackImage fresh;
    fresh.setImage(frame);
    // Takes both mutexes together, so the order of locking cannot cause a deadlock.
    std::scoped_lock lock(kept.mutex(), fresh.mutex());
    const Media::ImageBuffer& a = kept.image();
    const Media::ImageBuffer& b = fresh.image();
    EXPECT_EQ(a.format, b.format);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.pitch, b.pitch);
    // Compares the pixels only: for a width of 33 that is 132 bytes of each 160-byte row. The
    // padding after them carries no picture.
    for (uint32_t y = 0; y < a.height; ++y)
      EXPECT_EQ(std::memcmp(a.row(y), b.row(y), a.width * 4u), 0) << "row " << y;
  }
}

// A frame read back lands in an image of the read-back pool: one dropped comes back for the
// next frame, filled anew.
TEST_F(GpuTest, FramesReadBackReuseTheImagesDroppedBefore) {
  // The pool as this test needs it: blocks kept by earlier tests could fill it to its limit,
  // and a block dropped then is freed rather than kept.
  RenderBuffer::readBackPool().freeKept();
  RenderBuffer frame(37, 3);
  fill(service(), frame, {1.0f, 0.0f, 0.0f, 1.0f});
  auto first = frame.readBack();
  EXPECT_EQ(first->pitch, 320u);  // 37 x 8 bytes rounded up to 32
  // Kept just as an address to compare. The image must be dropped before the next read, since a
  // block still in use cannot be handed out again.
  const uint8_t* block = first->data();
  first.reset();
  fill(service(), frame, {0.0f, 1.0f, 0.0f, 1.0f});
  const auto second = frame.readBack();
  EXPECT_EQ(second->data(), block);
  EXPECT_TRUE(nearHalf(halfPixel(*second, 36, 2), {0, 1, 0, 1}));
}

// A direct read refuses memory it cannot fill row by row.
TEST_F(GpuTest, AReadIntoMemoryNeedsWholeTexelsAndEveryRow) {
  RenderBuffer frame(4, 2);  // 8-byte texels, 32-byte rows
  fill(service(), frame, {0.0f, 0.0f, 1.0f, 1.0f});
  std::vector<uint8_t> pixels(2 * 40);
  struct Case {
    const char* what;
    uint32_t pitch;
    uint64_t size;
  };
  // Each case breaks one rule: 36 is no multiple of the 8-byte texel though 72 bytes hold two such
  // rows, 24 is less than the 32-byte row, and 63 is one byte short of 2 x 32.
  const Case refused[] = {
      {"a pitch of part of a texel", 36, 72}, {"a row cut short", 24, 48}, {"too few bytes", 32, 63}};
  for (const Case& c : refused)
    EXPECT_ANY_THROW(Media::CpuAccessBuffer::readInto(*frame.texture(), pixels.data(), c.pitch,
                                                      c.size))
        << c.what;
  // A pitch of 40 is accepted: five whole texels, one more than the row needs, with 2 x 40 = 80
  // bytes in all.
  Media::CpuAccessBuffer::readInto(*frame.texture(), pixels.data(), 40, pixels.size());
  Media::ImageBuffer image(10, 4, 2, 40);
  std::memcpy(image.data(), pixels.data(), pixels.size());
  EXPECT_TRUE(nearHalf(halfPixel(image, 3, 1), {0, 0, 1, 1}));
}

// A band of rows is read into memory that holds just that band; rows past the texture are
// refused.
TEST_F(GpuTest, ABandOfRowsReadsOnlyItsRows) {
  RenderBuffer frame(4, 6);
  fill(service(), frame, {0.0f, 1.0f, 0.0f, 1.0f});
  struct Refused {
    const char* what;
    uint32_t firstRow, rows;
  };
  // Three rows of 32 bytes and then 8 bytes of a known pattern, which show whether a read runs
  // past its band.
  std::vector<uint8_t> pixels(3 * 32 + 8, 0xab);
  // Row 7 lies beyond the six rows, so it is refused even for a band of no rows; 4 + 3 = 7 also
  // ends past the texture.
  const Refused refused[] = {{"a first row past the end", 7, 0}, {"rows past the end", 4, 3}};
  for (const Refused& c : refused)
    EXPECT_ANY_THROW(Media::CpuAccessBuffer::readRowsInto(*frame.texture(), c.firstRow, c.rows,
                                                          pixels.data(), 32, pixels.size()))
        << c.what;
  // Rows 2 to 4 do exist, so the memory size alone is the reason for refusing.
  EXPECT_ANY_THROW(Media::CpuAccessBuffer::readRowsInto(*frame.texture(), 2, 3, pixels.data(), 32,
                                                        3 * 32 - 1))
      << "memory one byte short of the band";
  // Rows 3 to 5: a band that ends exactly at the last row is allowed.
  Media::CpuAccessBuffer::readRowsInto(*frame.texture(), 3, 3, pixels.data(), 32, 3 * 32);
  Media::ImageBuffer image(10, 4, 3, 32);
  std::memcpy(image.data(), pixels.data(), 3 * 32);
  EXPECT_TRUE(nearHalf(halfPixel(image, 0, 0), {0, 1, 0, 1}));
  EXPECT_TRUE(nearHalf(halfPixel(image, 3, 2), {0, 1, 0, 1}));
  EXPECT_EQ(pixels[3 * 32], 0xab) << "nothing past the band";
}

// What a read gives is what the texture stores, bit for bit, whichever way it is read: the
// whole texture or bands of rows, on one thread or on several at once (an export reads its
// frame in bands on four). Half floats keep their sign, values past 1 and the special
// values; signed-normalised texels keep their negative values.
TEST_F(GpuTest, AReadGivesTheStoredTexelsBitForBitOnEveryThread) {
  constexpr uint32_t kWidth = 24;
  constexpr uint32_t kHeight = 40;
  constexpr uint32_t kPitch = kWidth * 8;
  struct Case {
    const char* what;
    int32_t format;
    // Held as raw 16-bit patterns so that comparing them compares bits. As floats, a NaN would
    // differ even from itself.
    std::vector<uint16_t> values;  // repeated over the texture's channels
  };
  const Case cases[] = {
      {"half floats", Media::DxgiFormat::R16G16B16A16_FLOAT,
       {0x0000, 0x8000, 0x3c00, 0xbc00, 0x4500, 0x7bff, 0xfbff, 0x0001, 0x7c00, 0xfc00, 0x3555,
        0x7e00}},
      {"signed-normalised texels", Media::DxgiFormat::R16G16B16A16_SNORM,
       {0x0000, 0x7fff, 0x8001, 0xc000, 0x4000, 0x0001, 0xffff, 0x1234, 0xedcc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> stored(static_cast<std::size_t>(kWidth) * kHeight * 4);
    // A row holds 24 x 4 = 96 values, so `i / 96` is the row number and shifts the pattern from
    // row to row. With twelve values, row 0 starts at index 0 and row 1 at (96 x 7 + 1) % 12 = 1,
    // so a read that is off by one row fails.
    for (std::size_t i = 0; i < stored.size(); ++i)
      stored[i] = c.values[(i * 7 + i / 96) % c.values.size()];
    const Media::TextureData data{stored.data(), kPitch, stored.size() * 2};
    const uint32_t bindings = Media::BindFlag::SHADER_RESOURCE | Media::BindFlag::RENDER_TARGET;
    const auto texture = Media::GpuTexture::create({kWidth, kHeight, c.format, 1, bindings}, &data,
                                                   "create", "test");

    // 0x5555 is in neither list of values, so a texel the read left untouched cannot pass for a
    // right one.
    std::vector<uint16_t> whole(stored.size(), 0x5555);
    Media::CpuAccessBuffer::readInto(*texture, reinterpret_cast<uint8_t*>(whole.data()), kPitch,
                                     whole.size() * 2);
    EXPECT_EQ(whole, stored) << "the whole texture";

    // Bands of 8 rows, each thread reading every fourth band into its own memory through a
    // reader of its own, as the readback of an export does.
    std::vector<uint16_t> banded(stored.size(), 0x5555);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (uint32_t t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        // An exception leaving a thread's function would end the whole process, so it is counted
        // here and checked after the join.
        try {
          Media::CpuAccessBuffer::RowReader reader(*texture);
          // Forty rows make five bands: thread 0 reads those at rows 0 and 32, and threads 1 to 3
          // one each, at 8, 16 and 24.
          for (uint32_t first = t * 8; first < kHeight; first += 32) {
            std::vector<uint16_t> band(static_cast<std::size_t>(kWidth) * 8 * 4);
            reader.read(first, 8, reinterpret_cast<uint8_t*>(band.data()), kPitch,
                        band.size() * 2);
            // The threads write to separate ranges of `banded`, so no lock is needed; it is
            // compared only after all of them are joined.
            std::copy(band.begin(), band.end(),
                      banded.begin() + static_cast<std::ptrdiff_t>(first) * kWidth * 4);
          }
        } catch (const std::exception&) {
          ++failures;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(banded, stored) << "bands read on four threads";

    std::vector<uint16_t> rows(static_cast<std::size_t>(kWidth) * 3 * 4, 0x5555);
    // Rows 37 to 39 start off the 8-row grid used above and end exactly at the texture's height.
    Media::CpuAccessBuffer::readRowsInto(*texture, 37, 3, reinterpret_cast<uint8_t*>(rows.data()),
                                         kPitch, rows.size() * 2);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), stored.begin() + 37 * kWidth * 4))
        << "the last rows alone";
  }
}

}  // namespace

namespace {

// Adds nothing to the GPU fixture; it gives the test below a suite name of its own.
class RenderBufferResizeTest : public TestSupport::GpuTest {};

TEST_F(RenderBufferResizeTest, TheThreeDimensionalBuffersFollowTheFramesSize) {
  Media::RenderBuffer frame(16, 8);
  // This request has to come before the resize: it makes the buffer at the old size, so the check
  // below shows an existing buffer being replaced. The other four are first made at the new size.
  ASSERT_EQ(frame.getOitDepthBuffer1()->width(), 16u);
  frame.createTexture2D(32, 24);
  for (Media::ResourceBuffer* buffer :
       {frame.getOitDepthBuffer1(), frame.getOitColorBuffer1(), frame.getOitDepthBuffer2(),
        frame.getOitColorBuffer2(), frame.getOitColorBuffer3()}) {
    EXPECT_EQ(buffer->width(), 32u);
    EXPECT_EQ(buffer->height(), 24u);
  }
}

}  // namespace
