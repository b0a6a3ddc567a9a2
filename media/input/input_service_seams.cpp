/*
 * Answers the effect framework's questions about media files by asking the input service and
 * copying the results into the framework's own structures. The two calls that describe a file take
 * the same path: fetch it from the service, stop with an empty optional when there is none, then
 * copy the video and audio halves only where the file has them. The file is held by a local for
 * just the length of the call.
 */
#include "media/input/input_service_seams.h"

#include "gpu/svg/svg_document.h"
#include "media/input/input_file.h"
#include "media/input/input_plugin.h"
#include "media/input/input_service.h"
#include "system/translate_service.h"

namespace Plugin {

std::optional<Effect::MediaInputFile> InputServiceMediaAccess::getInputFile(const std::string& path,
                                                                       int mediaKind) const {
  auto file = service_.getInputFile(path, mediaKind);
  if (!file) return std::nullopt;
  // A reference into the file, so `file` has to stay alive until the last field is copied.
  const MediaDescription& d = file->description();
  Effect::MediaInputFile info;
  info.hasVideo = d.hasVideo();
  info.hasAudio = d.hasAudio();
  if (info.hasVideo) {
    info.videoFrames = d.frameCount;
    info.rate = d.rate;
    info.scale = d.scale;
    info.width = d.width;
    info.height = d.height;
    info.pixelFormat = d.pixelFormat;
    info.videoCutShort = d.videoCutShort;
  }
  if (info.hasAudio) {
    info.audioSamples = d.audioSampleCount;
    info.audioRate = d.samplingRate;
    info.channels = d.channels;
    info.sampleFormat = d.audioFormatTag;
    info.bitsPerSample = d.bitsPerSample;
  }
  // A file without an owner leaves the name at its default.
  if (const InputPlugin* owner = file->owner())
    info.pluginName = Translate::translateText(Translate::TranslateService::TextKind::Name,
                                               owner->name());
  return info;
}

bool InputServiceMediaAccess::isMediaExtension(std::string_view extension) const {
  const std::string key(extension);
  return service_.isVideoExtension(key) || service_.isAudioExtension(key);
}

bool InputServiceMediaAccess::checkSvgFile(const std::string& path) const {
  return Media::SvgDocument::checkFile(path);
}

std::optional<Effect::MediaFileInfo> InputServiceMediaAccess::probeMediaFile(
    const std::string& path) const {
  // Unlike getInputFile there is no media kind to pass, and of the audio only the sampling rate is
  // reported.
  auto file = service_.getMediaFile(path);
  if (!file) return std::nullopt;
  const MediaDescription& d = file->description();
  Effect::MediaFileInfo info;
  info.hasVideo = d.hasVideo();
  info.hasAudio = d.hasAudio();
  if (info.hasVideo) {
    info.videoFrames = d.frameCount;
    info.width = d.width;
    info.height = d.height;
    info.rate = d.rate;
    info.scale = d.scale;
  }
  if (info.hasAudio) info.audioRate = d.samplingRate;
  return info;
}

}  // namespace Plugin
