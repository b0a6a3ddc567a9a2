/*
 * Loads a reader library, copies its function table and turns each file it opens into an InputFile
 * whose reads go through that table. The library and table sit in one Module that the reader and
 * its files share, so a file can outlive its reader. Opening runs fnOpen, then fnGetInfo, then
 * checks the report; the resulting description fixes the format and size of later reads. A read
 * takes the file's lock if needed, then the shared buffer's lock, lets the plug-in write raw bytes
 * there and copies them out before the locks are released.
 */
#include "media/plugin/external_input_plugin.h"

#include <cstring>

#include "gpu/image/image_buffer.h"
#include "media/audio/audio_buffer.h"
#include "media/image/dib_convert.h"
#include "media/input/read_buffers.h"
#include "media/plugin/external_media_info.h"
#include "media/plugin/plugin_call.h"
#include "media/plugin/plugin_table.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {
namespace {

constexpr const char* kLoadPlace = "Plugin::ExternalInputPlugin::ExternalInputPlugin";
constexpr const char* kExternalInputPluginOpenPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::open";
constexpr const char* kReadVideoPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::readVideo";
constexpr const char* kReadAudioPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::readAudio";
constexpr const char* kClosePlace =
    "Plugin::ExternalInputPlugin::ExternalInputFile::~ExternalInputFile";

}  // namespace

// What the reader's base needs, read from the table before the base is built.
struct ExternalInputPlugin::Loaded {
  std::shared_ptr<Module> module;
  PluginTableTexts texts;
  int32_t kinds = 0;
};

// Runs before any part of the object exists, because InputPlugin's constructor needs the texts and
// kinds. A throw on the way drops the only reference to the Module, and the library with it.
ExternalInputPlugin::Loaded ExternalInputPlugin::load(const std::string& path) {
  auto module = std::make_shared<Module>();
  module->library = std::make_unique<PluginLibrary>(path, kLoadPlace, false);
  module->table = copyPluginTable<VelumoInputTable>(*module->library,
                                                          "VelumoInputPluginTable", kLoadPlace);
  const VelumoInputTable& table = module->table;
  // Only these three are required. fnReadVideo, fnReadAudio and fnConfigure may be null and are
  // tested where they are called.
  if (!table.fnOpen || !table.fnClose || !table.fnGetInfo)
    throw System::makeException(kLoadPlace, "invalid plugin table.", "fnOpen, fnClose, fnGetInfo");
  Loaded loaded;
  loaded.texts = copyPluginTableTexts(table, kLoadPlace);
  // The two media bits pass straight from the table's flags, other flag bits are masked off, and
  // the settings bit comes from fnConfigure being present, whatever the flags say.
  loaded.kinds = (table.flags & kReaderVideo) | (table.flags & kReaderAudio) |
                 (table.fnConfigure ? kReaderSettings : 0);
  loaded.module = std::move(module);
  return loaded;
}

ExternalInputPlugin::ExternalInputPlugin(const std::string& path)
    : ExternalInputPlugin(load(path)) {}

ExternalInputPlugin::ExternalInputPlugin(Loaded loaded)
    : InputPlugin(std::move(loaded.texts.name), std::move(loaded.texts.filter),
                  std::move(loaded.texts.information), loaded.kinds),
      module_(std::move(loaded.module)) {}

// The library is closed when its last open file is gone too.
ExternalInputPlugin::~ExternalInputPlugin() = default;

std::shared_ptr<InputFile> ExternalInputPlugin::openFile(const std::string& path) {
  auto file = std::make_shared<ExternalInputFile>(module_);
  // On false or a throw the last reference to `file` goes, and its destructor closes a handle that
  // fnOpen may already have given.
  if (!file->open(path)) return nullptr;
  return file;
}

void ExternalInputPlugin::showSetting(void* ownerWindow) {
  const auto configure = module_->table.fnConfigure;
  if (!configure) return;
  void* library = module_->library->handle();
  callPluginFunction("table.fnConfigure", "Plugin::ExternalInputPlugin::showSetting",
                     [&] { return configure(ownerWindow, library); });
}

// ---- one opened file -------------------------------------------------------------------

ExternalInputPlugin::ExternalInputFile::ExternalInputFile(std::shared_ptr<const Module> module)
    : module_(std::move(module)) {}

ExternalInputPlugin::ExternalInputFile::~ExternalInputFile() {
  if (!handle_) return;
  try {
    const auto close = module_->table.fnClose;
    void* handle = handle_;
    callPluginFunction("table.fnClose", kClosePlace, [&] { return close(handle); });
  } catch (const std::exception&) {
    // Already in the log; a destructor must not throw.
  }
}

bool ExternalInputPlugin::ExternalInputFile::open(const std::string& path) {
  const VelumoInputTable& table = module_->table;
  // Kept in a local of its own, since pathText points into it during fnOpen.
  const std::u16string widePath = System::utf8ToUtf16(path);
  const char16_t* pathText = widePath.c_str();
  // Released by the unwinding when a crash in the plug-in throws.
  std::unique_lock openLock(module_->openMutex);
  // Stored in the member at once, so the destructor closes it if a later step fails.
  handle_ = callPluginFunction("table.fnOpen", kExternalInputPluginOpenPlace,
                               [&] { return table.fnOpen(pathText); });
  if (!handle_) return false;

  // The formats the report points to are copied inside the guarded call: they are the
  // plug-in's memory, and a wild pointer there is its crash.
  ReportedMedia report;
  void* handle = handle_;
  VelumoBitmapInfoHeader video{};
  VelumoWaveFormat audio{};
  struct Pointed {
    bool filled, video, audio;
  };
  // The result says which of the two copies were made. The format pointers are looked at only
  // after fnGetInfo reported success, and a null one leaves its flag false, so the report's
  // optional stays empty.
  const Pointed got = callPluginFunction("table.fnGetInfo", kExternalInputPluginOpenPlace, [&] {
    Pointed result{table.fnGetInfo(handle, &report.info), false, false};
    if (result.filled && report.info.videoFormat) {
      std::memcpy(&video, report.info.videoFormat, sizeof video);
      result.video = true;
    }
    if (result.filled && report.info.audioFormat) {
      std::memcpy(&audio, report.info.audioFormat, sizeof audio);
      result.audio = true;
    }
    return result;
  });
  // From here the code works on copies only, so other files can open while this report is checked.
  openLock.unlock();
  if (!got.filled) return false;
  if (got.video) report.video = video;
  if (got.audio) report.audio = audio;
  std::string reason;
  const auto description = describeReportedMedia(report, reason);
  if (!description) {
    System::Log::info(kExternalInputPluginOpenPlace, "%s\n%s", reason.c_str(), path.c_str());
    return false;
  }
  description_ = *description;
  return true;
}

std::unique_lock<std::mutex> ExternalInputPlugin::ExternalInputFile::lockReads() {
  // An empty lock owns nothing. The reads then still take the shared buffer's mutex, so two video
  // reads do not overlap, but a video and an audio read of one file can.
  if (module_->table.flags & VELUMO_INPUT_CONCURRENT) return {};
  return std::unique_lock(mutex_);
}

std::shared_ptr<Media::ImageBuffer> ExternalInputPlugin::ExternalInputFile::readVideo(
    int32_t frame) {
  if (!description_.hasVideo()) return InputFile::readVideo(frame);
  const auto fileLock = lockReads();
  auto& shared = Media::inputReadBuffers().video;
  std::lock_guard bufferLock(shared.mutex);
  // The header is rebuilt for each read because other files' readers leave their own format and
  // size in it.
  Media::getBitmapInfoHeader(shared.header, description_.pixelFormat, description_.width,
                             description_.height);
  shared.data.allocMemory(shared.header.sizeImage);
  std::memset(shared.data.data(), 0, shared.data.size());

  const auto readFrame = module_->table.fnReadVideo;
  if (readFrame) {
    void* handle = handle_;
    void* buffer = shared.data.data();
    callPluginFunction("table.fnReadVideo", kReadVideoPlace,
                       [&] { return readFrame(handle, frame, buffer); });
  }
  auto image = Media::ImageBuffer::makeShared(description_.pixelFormat,
                                              static_cast<uint32_t>(description_.width),
                                              static_cast<uint32_t>(description_.height));
  Media::copyFromDib(*image, shared.header, shared.data.data(), shared.data.size());
  return image;
}

std::shared_ptr<Media::AudioBlockBuffer> ExternalInputPlugin::ExternalInputFile::readAudio(
    int32_t block) {
  if (!description_.hasAudio()) return InputFile::readAudio(block);
  const auto fileLock = lockReads();
  auto& shared = Media::inputReadBuffers().audio;
  std::lock_guard bufferLock(shared.mutex);
  auto& raw = shared.startBlock(description_);

  // Widened to 64 bits before multiplying. At 48000 Hz block 44739 starts at 2147472000 and is
  // read; block 44740 would start at 2147520000, past INT32_MAX, and stays silent.
  const int64_t start = int64_t{block} * description_.samplingRate;
  const auto readSamples = module_->table.fnReadAudio;
  if (readSamples && start >= 0 && start <= INT32_MAX) {
    void* handle = handle_;
    void* buffer = raw.data.data();
    const auto first = static_cast<int32_t>(start);
    const int32_t length = description_.samplingRate;
    callPluginFunction("table.fnReadAudio", kReadAudioPlace,
                       [&] { return readSamples(handle, first, length, buffer); });
  }
  // Built from the shared block while bufferLock is still held, since the next reader overwrites
  // it.
  return std::make_shared<Media::AudioBlockBuffer>(raw);
}

}  // namespace Plugin
