/*
 * Registers the readers, maps extensions to them and opens paths through those maps. Construction
 * loads the settings, registers the given readers, then those of the folder, and builds the maps
 * last, so a later change of priority or extensions takes effect only after another
 * updateExtTypeList. getInputFile asks the cache, which calls openFile on a miss; openFile reports
 * failure by throwing, and getInputFile turns that into an empty result.
 */
#include "media/input/input_service.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <typeinfo>

#include "media/input/builtin_readers.h"
#include "media/input/input_file.h"
#include "media/input/input_plugin.h"
#include "media/plugin/external_input_plugin.h"
#include "media/plugin/input_pipe32.h"
#include "system/dialog.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"
#include "system/setting_service.h"

namespace Plugin {
namespace {

// A dialog filter entry listing every extension of the map: "VideoFile (*.avi;*.mp4)".
System::Filter makeFilter(const InputService::ExtensionMap& map, const char* label) {
  std::string patterns;
  // The map is unordered, so the patterns come in no particular order; an empty map gives an empty
  // pattern.
  for (const auto& [extension, readers] : map) {
    if (!patterns.empty()) patterns += ';';
    patterns += "*." + extension;
  }
  return {{std::string(label) + " (" + patterns + ")", patterns}};
}

}  // namespace

InputService::InputService() : InputService(makeBuiltinReaders()) {}

InputService::InputService(PluginList readers) {
  // This comes first so that the cache has its limit before the service can be asked for files.
  loadSettings();
  for (auto& reader : readers) registerPlugin(std::move(reader));
  registerFolderReaders();
  updateExtTypeList();
}

InputService::~InputService() {
  // Cached files are let go before the readers, because a file refers to its reader only by a
  // plain pointer.
  cache_.clear();
  plugins_.clear();  // each reader saves its section
  binding_.reset();  // saves [Input]
}

void InputService::loadSettings() {
  binding_ = std::make_unique<System::Config::Binding>(config_, Setting::ParameterIni::instance());
  binding_->load();
  // The limit is passed on after loading, since loading may have changed the value from its
  // default of 20.
  cache_.setLimit(fileHandleMax_);
}

void InputService::setFileHandleMax(int32_t count) {
  fileHandleMax_ = count;
  // The cache trims at once: going from 20 to 5 with a full cache drops the 15 least recently used
  // files.
  cache_.setLimit(count);
}

void InputService::registerPlugin(std::shared_ptr<InputPlugin> plugin) {
  if (!plugin) return;
  // The reference stays usable after the pointer is moved below, because the list then owns the
  // reader.
  InputPlugin& reader = *plugin;
  try {
    System::Log::info("Plugin::InputService::registerPlugin", "register input plugin [%s]",
                      reader.name().c_str());
    plugins_.push_back(std::move(plugin));
    // The counter gives default priorities 0, 1, 2 and so on. It advances before the call is made,
    // so a reader whose binding throws still uses up its number.
    reader.bindSection(registered_++);
  } catch (const std::exception& error) {
    Dialog::showError("failed to register input plugin. [%s]\n\n%s",
                              typeid(reader).name(), error.what());
  }
}

void InputService::registerPlugin(const char* typeName,
                                  const std::function<std::shared_ptr<InputPlugin>()>& make) {
  std::shared_ptr<InputPlugin> plugin;
  try {
    // The factory runs within this call and is not stored, so callers may capture a loop variable
    // by reference. An exception here costs only this one reader, and no priority number is used.
    plugin = make();
  } catch (const std::exception& error) {
    Dialog::showError("failed to register input plugin. [%s]\n\n%s", typeName, error.what());
    return;
  }
  registerPlugin(std::move(plugin));
}

// After three built-in readers, the first reader made here gets default priority 3.
void InputService::registerFolderReaders() {
  const std::string folder = System::FileName::expandVariable("%Plugin%");
  for (const auto& file : System::File::findFiles(folder + "/*.vli2", folder))
    registerPlugin("Plugin::ExternalInputPlugin",
                   [&file] { return std::make_shared<ExternalInputPlugin>(file.path); });
  // Bare names: the helper program loads them from the plug-in folder itself.
  for (const auto& file : System::File::findFiles(folder + "/*.vli"))
    registerPlugin("Plugin::InputPipe32",
                   [&file] { return std::make_shared<InputPipe32>(file.path); });
}

void InputService::updateExtTypeList() {
  // Held exclusively through the whole rebuild, so a thread looking up an extension finds either
  // the old maps or the finished new ones.
  std::unique_lock lock(mapsMutex_);
  videoMap_.clear();
  audioMap_.clear();
  imageMap_.clear();
  // The maps are filled in this order, which makes each extension's list run by priority too. A
  // stable sort keeps readers of equal priority in their previous order, for example when a stored
  // priority matches another reader's default.
  std::stable_sort(plugins_.begin(), plugins_.end(),
                   [](const auto& a, const auto& b) { return a->priority() < b->priority(); });
  for (const auto& plugin : plugins_) {
    const char* name = plugin->name().c_str();
    for (const auto& extension : plugin->getExtList()) {
      // The kinds are separate bits, so one reader can enter several maps: video and audio, 1 + 2
      // = 3, puts it in the first two.
      if (plugin->kinds() & kReaderVideo) {
        videoMap_[extension].push_back(plugin);
        System::Log::info("Plugin::InputService::updateExtTypeList", "[Video] %s -> [%s]",
                          extension.c_str(), name);
      }
      if (plugin->kinds() & kReaderAudio) {
        audioMap_[extension].push_back(plugin);
        System::Log::info("Plugin::InputService::updateExtTypeList", "[Audio] %s -> [%s]",
                          extension.c_str(), name);
      }
      if (plugin->kinds() & kReaderImage) {
        imageMap_[extension].push_back(plugin);
        System::Log::info("Plugin::InputService::updateExtTypeList", "[Image] %s -> [%s]",
                          extension.c_str(), name);
      }
    }
  }
  videoFilter_ = makeFilter(videoMap_, "VideoFile");
  audioFilter_ = makeFilter(audioMap_, "AudioFile");
  imageFilter_ = makeFilter(imageMap_, "ImageFile");
}

bool InputService::isVideoExtension(const std::string& extension) const {
  std::shared_lock lock(mapsMutex_);
  return videoMap_.count(extension) != 0;
}

bool InputService::isAudioExtension(const std::string& extension) const {
  std::shared_lock lock(mapsMutex_);
  return audioMap_.count(extension) != 0;
}

InputService::PluginList InputService::readersFor(const std::string& extension, int kind) const {
  std::shared_lock lock(mapsMutex_);
  const ExtensionMap& map = kind == 1 ? videoMap_ : audioMap_;
  const auto found = map.find(extension);
  // The copy shares ownership of the readers, so the caller can work through them after the lock
  // is released and a slow open does not hold up a rebuild.
  return found == map.end() ? PluginList{} : found->second;
}

std::shared_ptr<InputFile> InputService::openFile(const std::string& path, int kind) {
  constexpr const char* kPlace = "Plugin::InputService::openFile";
  System::Log::info(kPlace, "open media file [%s]", path.c_str());
  // No reader is handed a pipe, a socket or a device: a pipe nothing writes would hold a
  // reader's open for ever (and the frame that asked for it, or a script's run past its
  // time), and a device may never end. A name of nothing goes on to the readers, which say so.
  if (System::File::exists(path) && !System::File::isRegular(path))
    throw System::makeFormattedException(kPlace, "not a regular file.", "%s", path.c_str());
  const PluginList readers = readersFor(System::FileName::getExtension(path), kind);
  if (readers.empty())
    throw System::makeFormattedException(kPlace, "not supported file.", "%s", path.c_str());
  std::shared_ptr<InputFile> file;
  // An empty result passes the path to the next reader, while an exception from a reader leaves
  // this function at once.
  for (const auto& reader : readers) {
    file = reader->openFile(path);
    if (file) {
      file->setOwner(reader.get());
      break;
    }
  }
  if (!file) throw System::makeFormattedException(kPlace, "can not open file.", "%s", path.c_str());
  // Only the file of the first reader that succeeded is checked; if it lacks the wanted kind, the
  // remaining readers are not tried.
  const bool hasKind = kind == 1 ? file->description().hasVideo() : file->description().hasAudio();
  if (!hasKind)
    throw System::makeFormattedException(kPlace, kind == 1 ? "file is no video." : "file is no audio.",
                                         "%s", path.c_str());
  return file;
}

std::shared_ptr<InputFile> InputService::getInputFile(const std::string& path, int kind) {
  // Other kinds are turned away here because the code below treats whatever is not 1 as audio.
  if (path.empty() || (kind != 1 && kind != 2)) return {};
  try {
    // The cache key is the path alone, so a file first opened for video also answers a later
    // request for audio.
    auto file = cache_.findCachedFile(path, [&] { return openFile(path, kind); });
    if (!file) return {};
    // openFile has checked the kind only for a file it has just opened; one from the cache may
    // have been opened for the other kind.
    const bool hasKind = kind == 1 ? file->description().hasVideo() : file->description().hasAudio();
    return hasKind ? file : nullptr;
  } catch (const std::exception&) {
    return {};  // already in the log
  }
}

std::shared_ptr<InputFile> InputService::getMediaFile(const std::string& path) {
  if (auto file = getInputFile(path, 1)) return file;
  // For a file with sound only, the video attempt throws before anything is cached, so this call
  // opens the file again.
  return getInputFile(path, 2);
}

void InputService::clearFileCache() { cache_.clear(); }

}  // namespace Plugin
