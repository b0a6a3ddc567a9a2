#pragma once
// What the effect framework asks of the input readers, which lie above it: the description
// of a media file opened for video or for audio (the media inputs), and about a file dropped
// onto the timeline or opened as a scene whether a reader takes its extension, whether it
// loads as a figure, and what it holds (the registry and the edit commands). The input
// plug-in service implements it and the program installs it once the readers exist.
//
// Without one (the headless default) no file opens: every media input counts as unusable
// and plays nothing, only figures (.svg) are objects, and no dropped file is opened.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Effect {

// What a reader tells of an opened media file. The numbers come from the file and are
// checked before they are used (a rate of 0 makes no length).
struct MediaInputFile {
  bool hasVideo = false;
  bool hasAudio = false;
  // Video.
  int64_t videoFrames = 0;
  int32_t rate = 0;  // frames per `scale` seconds
  int32_t scale = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pixelFormat = 0;  // the program's pixel format number
  // The file ends before frames its header counts: those frames fail to read.
  bool videoCutShort = false;
  // Audio.
  int64_t audioSamples = 0;
  int32_t audioRate = 0;  // samples per second
  int32_t channels = 0;
  int32_t sampleFormat = 0;  // 1 integer PCM, 3 floating-point PCM
  int32_t bitsPerSample = 0;
  // The translated name of the reader that opened it.
  std::string pluginName;
};

// What a reader tells of a media file. The video fields count only with `hasVideo`, the
// sampling rate only with `hasAudio`.
struct MediaFileInfo {
  bool hasVideo = false;
  int64_t videoFrames = 0;
  bool hasAudio = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rate = 0;  // frames per `scale` seconds
  int32_t scale = 0;
  int32_t audioRate = 0;
};

class MediaAccess {
 public:
  virtual ~MediaAccess() = default;

  // --- The media inputs (UI thread and render workers) ---------------------------------
  // The file opened for `mediaKind` (1 video, 2 audio), or nothing when no reader takes it.
  virtual std::optional<MediaInputFile> getInputFile(const std::string& path,
                                                     int mediaKind) const;

  // --- Dropped files (UI thread) -------------------------------------------------------
  // Whether an input reader registers the lower-case extension (without the point) for
  // video or for audio (image readers register theirs as video).
  virtual bool isMediaExtension(std::string_view extension) const;
  // Whether the file loads as an SVG document.
  virtual bool checkSvgFile(const std::string& path) const;
  // Opens the file through the input readers (video first, then audio) and releases it
  // again; nothing when no reader opens it.
  virtual std::optional<MediaFileInfo> probeMediaFile(const std::string& path) const;
};

// Installs the access (nullptr: the headless default again). UI thread, while no render
// worker runs.
void setMediaAccess(const MediaAccess* access);
// The installed access, or the headless one.
const MediaAccess& mediaAccess();

}  // namespace Effect
