/*
 * Gives every effect its default behaviour, so that a derived effect overrides just the steps it
 * takes part in. Methods that must deliver or consume a picture, sound, view, layer range or
 * anchor event throw an exception carrying their own name, which shows at once which override is
 * absent. The preparation, control and resource hooks do nothing, and the queries answer with
 * nothing, false or empty text.
 */
#include "effect/effect_base.h"

#include "effect/effect_translate.h"
#include "system/exception.h"

namespace Effect {

// The name is kept as a pointer, not copied, so it must outlive the effect; a string literal does.
// A null category becomes an empty label.
EffectBase::EffectBase(const char* effectName, uint8_t effect, uint8_t media, uint8_t target,
                       const char* category)
    : name(effectName), effectType(effect), mediaType(media), targetType(target),
      label(category ? category : "") {}

EffectBase::~EffectBase() = default;

OwnedImage EffectBase::inputVideo(EffectContext&) {
  throw System::makeNotImplementedException("Effect::EffectBase::inputVideo");
}

void EffectBase::preInputVideo(EffectContext&) {}

// The image comes by reference and stays with the caller when this throws, unlike in filterVideo,
// which takes it over.
void EffectBase::outputVideo(EffectContext&, Media::RenderBuffer&, OwnedImage&) {
  throw System::makeNotImplementedException("Effect::EffectBase::outputVideo");
}

void EffectBase::updateAnchor(EffectContext&, int, int) {}

OutputView EffectBase::getOutputView(EffectContext&) {
  throw System::makeNotImplementedException("Effect::EffectBase::getOutputView");
}

OwnedImage EffectBase::filterVideo(EffectContext&, OwnedImage image) {
  // The image belongs to this call by now, so it is released before the throw and the caller gets
  // no picture back.
  image.reset();
  throw System::makeNotImplementedException("Effect::EffectBase::filterVideo");
}

// An empty optional keeps "not stated" apart from a reach of zero.
std::optional<PictureReach> EffectBase::pictureReach(EffectContext&) { return std::nullopt; }
std::optional<PictureScale> EffectBase::pictureScale(EffectContext&, double, double) {
  return std::nullopt;
}

void EffectBase::controlVideo(EffectContext&) {}

OwnedAudio EffectBase::inputAudio(EffectContext&) {
  throw System::makeNotImplementedException("Effect::EffectBase::inputAudio");
}

void EffectBase::preInputAudio(EffectContext&) {}

void EffectBase::outputAudio(EffectContext&, Media::AudioBuffer&, OwnedAudio&) {
  throw System::makeNotImplementedException("Effect::EffectBase::outputAudio");
}

OwnedAudio EffectBase::filterAudio(EffectContext&, OwnedAudio audio) {
  audio.reset();
  throw System::makeNotImplementedException("Effect::EffectBase::filterAudio");
}

void EffectBase::controlAudio(EffectContext&) {}

const EffectDefine* EffectBase::getDefaultInputEffect() const { return nullptr; }

// A null name is turned into empty text before it is translated.
std::string EffectBase::getDisplayName() const { return translateEffectText(name ? name : ""); }

bool EffectBase::canSeparateAudio(int) const { return false; }

EffectItemLayerRange* EffectBase::getLayerRange() {
  throw System::makeNotImplementedException("Effect::EffectBase::getLayerRange");
}

bool EffectBase::anchorEvent(Anchor::AnchorEvent&) {
  throw System::makeNotImplementedException("Effect::EffectBase::anchorEvent");
}

// False reports the event as not handled, so effects without edit handling can receive one;
// anchorEvent throws instead.
bool EffectBase::editEvent(EffectEventParam&) { return false; }

bool EffectBase::isSupportedFile(const std::string&) const { return false; }

std::string EffectBase::unreadMedia() { return {}; }

void EffectBase::updateItemState() {}

void EffectBase::initSetting(Component::EffectSetting&) {}

void EffectBase::createResource() {}

void EffectBase::shareResource(const EffectBase&) {}

}  // namespace Effect
