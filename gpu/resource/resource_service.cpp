/*
 * Builds and owns the resources that drawing code shares, and runs draws that need the one shared
 * constant buffer. Text formats and lookup tables are set up as generators, while paths, shaders
 * and lists are made in the constructor, the paths before the lists that use them. A draw with
 * constants opens a SharedConstantsScope, which locks the buffer, fills it and holds the lock
 * until the draw call has returned. The environment functions hand the lists what they need from
 * outside as pointers and callbacks.
 */
#include "gpu/resource/resource_service.h"

#include <cstring>
#include <type_traits>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "edit/update_section.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/transition_pictures.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"
#include "system/exception.h"
#include "system/setting_keys.h"

namespace Resource {
namespace {

// The style key of each text format; format 1 is derived from format 0.
static_assert(Setting::Keys::Font::textStyles.size() == ResourceService::kTextFormatCount);
constexpr const auto& kTextFormatKeys = Setting::Keys::Font::textStyles;

}  // namespace

// The tables are made in the initialiser list because LazySharedResource holds a mutex and can be
// neither copied nor moved into place later. Their order is what a LookupTable value indexes.
ResourceService::ResourceService()
    : lookupTables_{LazySharedResource(makePermutationTable),
                    LazySharedResource(makeSmoothNoiseTable)} {
  // The generator takes i by value because it may run after the loop has ended. It also captures
  // this, so it must not run once the service is gone.
  for (std::size_t i = 0; i < kTextFormatCount; ++i)
    textFormats_[i].format.setGenerator([this, i](Media::ComResourcePtr<Media::TextFormat>* slot) {
      // The small control format has no setting of its own: it takes the control format's family
      // at 0.8 of its size, so 15 gives 12.
      if (i == kControlSmall) {
        const Media::TextFormat& control = *textFormats_[kControl].format.get();
        *slot = TextFormat::create(control.family, control.size * 0.8f);
        return;
      }
      const FontValue value = readFontValue(kTextFormatKeys[i]);
      *slot = TextFormat::create(value.family, value.size);
    });
  // Must come before the two lists, which receive these paths. A FigureEntry refers to its path by
  // pointer, so figurePaths_ has to stay in place while the lists are in use.
  buildBuiltinPaths(figurePaths_);
  pixelShaders_ = std::make_unique<PixelShaderList>();
  controlFont_ = std::make_unique<GdiFontList>();
  figureList_ = std::make_unique<FigureList>(figurePaths_, "%Figure%/*.svg",
                                             Effect::EffectItemSelect::createSharedList(),
                                             figureEnvironment());
  transitionList_ = std::make_unique<TransitionList>(
      figurePaths_, "%Transition%/*.png", Effect::EffectItemSelect::createSharedList(),
      transitionEnvironment());
}

ResourceService::~ResourceService() = default;

ResourceService& ResourceService::Get() {
  // Code that can do without the service should test instance() itself, since a null there becomes
  // an exception here.
  ResourceService* service = instance();
  if (!service)
    throw System::makeException("Resource::ResourceService::Get", "ResourceService not created.");
  return *service;
}

TextFormatResource& ResourceService::textFormat(std::size_t index) {
  if (index >= kTextFormatCount)
    throw System::makeFormattedException("Resource::ResourceService::textFormat",
                                         "text format index out of range.", "index=%zu", index);
  return textFormats_[index];
}

std::shared_ptr<Media::ResourceBuffer> ResourceService::lookupTable(LookupTable table) {
  // at() rejects a value outside the array by throwing. Each table has its own lock, so making one
  // does not hold up a request for the other.
  return lookupTables_.at(table).get();
}

void ResourceService::drawLuminanceKey(Media::ResourceBuffer& target,
                                       Media::ResourceBuffer& picture,
                                       const LuminanceKeyConstants& constants) {
  static_assert(sizeof(LuminanceKeyConstants) <= PixelShaderList::kSharedConstantBytes);
  // Stays alive to the end of the function, so no other scope can overwrite the constants between
  // this upload and the draw.
  const SharedConstantsScope shared(*this, &constants, sizeof(constants));
  // Slot 0 is set for this draw and cleared after it, so that a later draw does not inherit the
  // sampler.
  Media::ShaderBindings::setSampler(0, samplerStates_.get(1));
  pixelShaders_->entry(PixelShaderList::kLuminanceKey)
      .drawInputWithConstants(target, picture, shared.buffer(), nullptr);
  Media::ShaderBindings::setSampler(0, nullptr);
}

// The upload must happen under the lock, which relies on lock_ being declared before buffer_, as
// members are initialised in declaration order. If the upload throws, the lock already taken is
// released.
ResourceService::SharedConstantsScope::SharedConstantsScope(ResourceService& service,
                                                            const void* constants,
                                                            std::size_t size)
    : lock_(service.sharedConstantsMutex_), buffer_(&service.uploadShared(constants, size)) {}

const Media::ConstantBufferCommon& ResourceService::uploadShared(const void* constants,
                                                                std::size_t size) {
  // Checked before the copy is touched, so a refused call leaves it unchanged: 32 bytes pass and
  // 33 throw.
  if (size > PixelShaderList::kSharedConstantBytes)
    throw System::makeFormattedException("Resource::ResourceService::drawWithSharedConstants",
                                         "constants larger than the shared buffer.",
                                         "size=%zu", size);
  uint8_t* shared = pixelShaders_->sharedConstants();
  // Clears what the previous draw left behind: with 20 bytes of constants, bytes 20 to 31 reach
  // the shader as zero.
  std::memset(shared, 0, PixelShaderList::kSharedConstantBytes);
  // A draw without constants may pass null with size 0; memcpy must not be given a null pointer
  // even then.
  if (size > 0) std::memcpy(shared, constants, size);
  return pixelShaders_->uploadSharedConstants();
}

// One body serves both kinds of target. The branch is chosen at compile time, so the call that
// does not accept this Target is not compiled.
template <class Target>
void ResourceService::drawShared(Media::PixelShader& shader, Target& target,
                                 Media::ResourceBuffer& input, const void* constants,
                                 std::size_t size, const Media::BlendState* blend) {
  const SharedConstantsScope shared(*this, constants, size);
  if constexpr (std::is_same_v<Target, Media::RenderBuffer>)
    shader.drawInputWithConstantsToRender(target, input, shared.buffer(), blend);
  else
    shader.drawInputWithConstants(target, input, shared.buffer(), blend);
}

void ResourceService::drawWithSharedConstants(Media::PixelShader& shader,
                                              Media::ResourceBuffer& target,
                                              Media::ResourceBuffer& input, const void* constants,
                                              std::size_t size, const Media::BlendState* blend) {
  drawShared(shader, target, input, constants, size, blend);
}

void ResourceService::drawWithSharedConstants(Media::PixelShader& shader,
                                              Media::RenderBuffer& target,
                                              Media::ResourceBuffer& input, const void* constants,
                                              std::size_t size, const Media::BlendState* blend) {
  drawShared(shader, target, input, constants, size, blend);
}

FigureEntry::Environment ResourceService::figureEnvironment() {
  FigureEntry::Environment environment;
  // strokeStyles_ is a member, so it is ready when the constructor body calls this function. The
  // environment holds a plain pointer, which is valid only as long as the style exists.
  environment.roundedStroke = strokeStyles_.get(StrokeStyleList::kRound);
  // The size is looked up at each call, so a figure follows a change of scene. Without an edit
  // service or a scene both values stay as the caller set them, so the caller must initialise
  // them.
  environment.sceneSize = [](int32_t& width, int32_t& height) {
    Edit::EditService* edit = Edit::EditService::instance();
    if (!edit) return;
    // Width and height are copied out while the read section is open; the scene pointer must not
    // be kept beyond it.
    const Edit::ReadSection section = edit->beginRead();
    if (!section.scene) return;
    width = section.scene->width;
    height = section.scene->height;
  };
  return environment;
}

TransitionEntry::Environment ResourceService::transitionEnvironment() {
  TransitionEntry::Environment environment;
  // The pictures are held by the image cache, not by the list.
  environment.loadImage = [](const std::string& path) {
    return transitionPictures().getImage(path);
  };
  // Captures this, so the callback must not be called after the service is gone. Each call opens
  // its own SharedConstantsScope, so the caller should not already hold one.
  environment.drawLuminanceKey = [this](Media::ResourceBuffer& target,
                                        Media::ResourceBuffer& picture,
                                        const LuminanceKeyConstants& constants) {
    drawLuminanceKey(target, picture, constants);
  };
  return environment;
}

}  // namespace Resource
