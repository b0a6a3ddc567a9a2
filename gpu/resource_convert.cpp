#include "gpu/resource_convert.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "gpu/direct3d_service.h"
#include "gpu/gl/cpu_access_buffer.h"
#include "gpu/gl/gl_texture.h"
#include "gpu/image/image_buffer.h"
#include "gpu/image/image_buffer_pool.h"
#include "gpu/pair_conversion.h"
#include "gpu/pixel_format.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/builtin_pixel_shaders.h"
#include "gpu/shader/constant_buffer.h"
#include "gpu/shader/pixel_shader.h"
#include "gpu/yuv_matrix.h"
#include "system/band_helpers.h"
#include "system/exception.h"

namespace Media {
namespace {

constexpr const char* kResourceConvertPlace = "Media::ResourceConvert::convert";

// How many threads share a conversion done on the processor.
unsigned conversionThreads() {
  constexpr unsigned kMostThreads = 4;
  return std::min(kMostThreads, std::max(1u, std::thread::hardware_concurrency()));
}

// Reads a half-float frame back in bands of rows and packs each band into the image's pairs
// on the thread that read it, while the band (480 KB at 1920 columns) is still in that
// thread's cache. Up to four threads take bands side by side (the band helpers, which live as
// long as the program), each with the frame attached for reading once (CpuAccessBuffer::
// RowReader), and each packs its band while the others read theirs. Read by one thread and
// packed by others, every band came from the reader's cache across cores, and the pack stalled
// on its loads (half its samples on the first load of a block); threads started for every
// frame cost more.
void packFrameInBands(GpuTexture& frame, const ConversionConstants& conversion,
                      ImageBuffer& image) {
  constexpr uint32_t kBandRows = 32;
  const uint32_t width = image.width;
  const uint32_t height = image.height;
  const std::size_t pitch = static_cast<std::size_t>(width) * 8;
  const uint32_t bands = (height + kBandRows - 1) / kBandRows;
  const unsigned threads = std::min(conversionThreads(), bands);
  std::atomic<uint32_t> next{0};
  System::runBands(threads, threads, [&](uint32_t) {
    // Kept by each thread from frame to frame: new memory costs a page fault per page.
    thread_local std::vector<uint16_t> halves;
    halves.resize(pitch / sizeof(uint16_t) * kBandRows);
    CpuAccessBuffer::RowReader reader(frame);
    for (uint32_t band = next++; band < bands; band = next++) {
      const uint32_t first = band * kBandRows;
      const uint32_t rows = std::min(kBandRows, height - first);
      reader.read(first, rows, reinterpret_cast<uint8_t*>(halves.data()),
                  static_cast<uint32_t>(pitch), rows * pitch);
      convertHalfToPairs(halves.data(), pitch, width, rows, conversion, image.row(first),
                         image.pitch);
    }
  });
}

[[noreturn]] void unsupported(int32_t from, int32_t to) {
  throw System::makeFormattedException(kResourceConvertPlace, "unsupported convert format.",
                                       "DXGI format %d -> %d", from, to);
}

// The shader that brings a texture of this format into the working format, and whether it
// reads the input colour-space matrix.
struct InputPath {
  BuiltinPixel shader;
  bool transform;
};

bool inputPathFor(int32_t textureFormat, InputPath& path) {
  switch (textureFormat) {
    case DxgiFormat::R16G16B16A16_FLOAT:
    case DxgiFormat::R16G16B16A16_UNORM:
      path = {BuiltinPixel::Copy, false};
      return true;
    case DxgiFormat::R16G16B16A16_SNORM:
      path = {BuiltinPixel::InputTransform, true};
      return true;
    case DxgiFormat::R8G8B8A8_UNORM:
    case DxgiFormat::B8G8R8A8_UNORM:
      path = {BuiltinPixel::Premultiply, false};
      return true;
    case DxgiFormat::G8R8_G8B8_UNORM:
      // The GPU holds pixel pairs packed in one texel; the shader unpacks them.
      path = {BuiltinPixel::PackedPairInputTransform, true};
      return true;
    case DxgiFormat::B8G8R8X8_UNORM:
      path = {BuiltinPixel::OpaqueCopy, false};
      return true;
    default:
      return false;
  }
}

void makeConstants(ConstantBufferCommon& buffer, const ConversionConstants& constants) {
  ConstantBufferCommon::create(buffer, &constants, sizeof(constants));
}

}  // namespace

ResourceConvert::ResourceConvert() : direct3D_(Direct3DService::Get()) {}

void ResourceConvert::convert(const ImageBuffer& source, ResourceBuffer& target) {
  if (source.width != target.width() || source.height != target.height())
    target.resize(source.width, source.height, true);

  const int32_t sourceFormat = textureFormatOf(source.format);
  InputPath path{};
  if (target.format() != DxgiFormat::R16G16B16A16_FLOAT || !inputPathFor(sourceFormat, path))
    unsupported(sourceFormat, target.format());
  if (target.empty()) return;

  ResourceBuffer temporary;
  temporary.create(source);
  PixelShader& shader = direct3D_.builtinPixelShaders().get(path.shader);
  if (path.transform) {
    const YuvMatrix matrix = chooseYuvMatrix(direct3D_.inputYUVColorSpace, source.height);
    ConstantBufferCommon constants;
    makeConstants(constants, *inputConversion(sourceFormat, matrix));
    shader.drawInputWithConstants(target, temporary, constants, nullptr);
  } else {
    shader.drawInput(target, temporary, nullptr);
  }
}

namespace {

// Whether the target can keep the source as pairs: a YUY2 picture with pixels, going into
// the working format.
bool keepsPairs(const ImageBuffer& source, const ResourceBuffer& target) {
  return source.format == DxgiFormat::YUY2 && target.format() == DxgiFormat::R16G16B16A16_FLOAT &&
         source.width > 0 && source.height > 0;
}

}  // namespace

void ResourceConvert::keepPairs(const ImageBuffer& source, ResourceBuffer::PackedPairs pairs,
                                ResourceBuffer& target) {
  const YuvMatrix matrix = chooseYuvMatrix(direct3D_.inputYUVColorSpace, source.height);
  pairs.toWorking = *inputConversion(DxgiFormat::G8R8_G8B8_UNORM, matrix);
  target.keepPackedPairs(source.width, source.height, std::move(pairs));
}

void ResourceConvert::convertWhenUsed(const ImageBuffer& source, ResourceBuffer& target) {
  if (!keepsPairs(source, target)) {
    convert(source, target);
    return;
  }
  ResourceBuffer uploaded;
  uploaded.create(source);
  ResourceBuffer::PackedPairs pairs;
  pairs.texture = uploaded.texture();
  keepPairs(source, std::move(pairs), target);
}

bool ResourceConvert::keepPairsInMemory(const std::shared_ptr<const ImageBuffer>& source,
                                        ResourceBuffer& target) {
  if (!source || !keepsPairs(*source, target)) return false;
  ResourceBuffer::PackedPairs pairs;
  pairs.pixels = source;
  keepPairs(*source, std::move(pairs), target);
  return true;
}

void ResourceConvert::drawPackedPairs(const ResourceBuffer::PackedPairs& pairs,
                                      ResourceBuffer& target) {
  ConstantBufferCommon constants;
  makeConstants(constants, pairs.toWorking);
  direct3D_.builtinPixelShaders()
      .get(BuiltinPixel::PackedPairInputTransform)
      .drawViewToView(*target.createRenderTargetView(), ShaderResourceView(pairs.uploaded()),
                      &constants);
}

bool ResourceConvert::writeConvertedPairs(const ResourceBuffer::PackedPairs& pairs,
                                          uint32_t width, uint32_t height, RenderBuffer& frame,
                                          int32_t x, int32_t y) {
  const ImageBuffer* picture = pairs.pixels.get();
  if (!picture || picture->format != DxgiFormat::YUY2 || picture->width < width ||
      picture->height < height || frame.format() != DxgiFormat::R16G16B16A16_FLOAT ||
      frame.isMultisampled() || !frame.texture())
    return false;
  // The rows hold their pairs and the memory its rows, as the GPU upload demands of them.
  const uint64_t pairBytes = (static_cast<uint64_t>(width) + 1) / 2 * 4;
  if (picture->pitch < pairBytes ||
      picture->usedSize() < static_cast<uint64_t>(picture->pitch) * (height - 1) + pairBytes)
    return false;
  // The part of the picture inside the frame.
  const int64_t left = std::max<int64_t>(0, x);
  const int64_t top = std::max<int64_t>(0, y);
  const int64_t right = std::min<int64_t>(frame.width(), static_cast<int64_t>(x) + width);
  const int64_t bottom = std::min<int64_t>(frame.height(), static_cast<int64_t>(y) + height);
  if (right <= left || bottom <= top) return true;

  PairRegion region;
  region.pairs = picture->row(0);
  region.pitch = picture->pitch;
  region.x = static_cast<uint32_t>(left - x);
  region.y = static_cast<uint32_t>(top - y);
  region.width = static_cast<uint32_t>(right - left);
  region.height = static_cast<uint32_t>(bottom - top);
  // Kept by the thread from frame to frame: new memory costs a page fault per page.
  thread_local std::vector<uint16_t> converted;
  const std::size_t pitch = static_cast<std::size_t>(region.width) * 8;
  converted.resize(static_cast<std::size_t>(region.width) * region.height * 4);
  convertPairsToHalf(region, pairs.toWorking, converted.data(), pitch, conversionThreads());

  const TextureData data{converted.data(), pitch, converted.size() * sizeof(uint16_t)};
  frame.texture()->upload(static_cast<uint32_t>(left), static_cast<uint32_t>(top), region.width,
                          region.height, data, *findPixelFormat(DxgiFormat::R16G16B16A16_FLOAT),
                          "Direct3D.context->UpdateSubresource",
                          "Media::ResourceConvert::writeConvertedPairs");
  return true;
}

void ResourceConvert::convertFrame(std::shared_ptr<ImageBuffer>& result, RenderBuffer& frame,
                                   int32_t targetFormat) {
  if (frame.format() != DxgiFormat::R16G16B16A16_FLOAT ||
      (targetFormat != DxgiFormat::R16G16B16A16_SNORM && targetFormat != DxgiFormat::YUY2))
    unsupported(frame.format(), targetFormat);

  const auto width = static_cast<uint32_t>(frame.width());
  const auto height = static_cast<uint32_t>(frame.height());
  const std::shared_ptr<GpuTexture> source = frame.singleSampled(kResourceConvertPlace);
  const ConversionConstants& conversion =
      *outputConversion(targetFormat, chooseYuvMatrix(direct3D_.outputYUVColorSpace, height));

  // The conversion covers the whole target.
  if (targetFormat == DxgiFormat::R16G16B16A16_SNORM) {
    const ShaderResourceView view(source);
    ConstantBufferCommon constants;
    makeConstants(constants, conversion);
    RenderBuffer converted(DxgiFormat::R16G16B16A16_SNORM);
    converted.createTexture2D(frame.width(), frame.height(), true);
    PixelShader& shader = direct3D_.builtinPixelShaders().get(BuiltinPixel::OutputTransform);
    shader.drawViewToView(*converted.createRenderTargetView(), view, &constants);
    result = converted.readBack();
    return;
  }

  // YUY2: the frame read back as it is and packed into pairs on the processor, the same
  // bytes as the packed-pair shader gives (gpu/pair_conversion.h).
  auto image = RenderBuffer::readBackPool().take(DxgiFormat::YUY2, width, height);
  packFrameInBands(*source, conversion, *image);
  result = std::move(image);
}

}  // namespace Media
