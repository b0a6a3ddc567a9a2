#include "media/ffmpeg/ffmpeg_library.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstring>

#include "media/ffmpeg/ffmpeg_handles.h"
#include "media/image/decode_room.h"
#include "system/library_set.h"
#include "system/log.h"

namespace Media::Ffmpeg {
namespace {

constexpr std::string_view kLoadPlace = "Media::Ffmpeg::library";

// The table once library() has loaded it.
std::atomic<const Library*> loaded{nullptr};

// The formatter of the log lines below, set before they are sent here.
decltype(&::av_log_format_line2) formatLine = nullptr;

// The line with which FFmpeg refuses a picture above a decoder's max_pixels, on the thread
// that decodes it: the only sign that a decode failed for its size.
constexpr char kAboveMaxPixels[] = "Picture size %ux%u exceeds specified max pixel count";

// FFmpeg's own warnings and errors go to the program's log instead of the terminal.
void logLibraryLine(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  // A decoder bounded by a caller's room (Media::DecodeRoom) refused a picture larger.
  if (format && std::strncmp(format, kAboveMaxPixels, sizeof kAboveMaxPixels - 1) == 0)
    DecodeRoom::noteRefused();
  char line[1024];
  int printPrefix = 1;
  const int length = formatLine(object, level, format, args, line, sizeof line, &printPrefix);
  if (length <= 0) return;
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) System::Log::write(System::Log::WARN, "FFmpeg", text);
}

// The table, loaded and prepared for files from anywhere: the log above, and no single
// allocation above kLargestLibraryBlock.
Library loadPrepared() {
  Library table = loadLibrary(libraryFiles(), kLoadPlace);
  formatLine = table.av_log_format_line2;
  table.av_log_set_callback(logLibraryLine);
  table.av_max_alloc(kLargestLibraryBlock);
  return table;
}

}  // namespace

std::span<const std::string> libraryFiles() {
  static const std::array<std::string, 3> files = {
      std::string("libavformat.so.") + AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
      std::string("libswscale.so.") + AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
      std::string("libswresample.so.") + AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
  };
  return files;
}

Library loadLibrary(std::span<const std::string> files, std::string_view place) {
  System::LibrarySet libraries(files, "FFmpeg", place);
  Library table;
  VELUMO_FFMPEG_FUNCTIONS(VELUMO_LIBRARY_FILL)
  // Decoders and frames live until the process ends.
  libraries.keep();
  return table;
}

const Library& library() {
  static const Library table = loadPrepared();
  static const bool published = (loaded.store(&table, std::memory_order_release), true);
  static_cast<void>(published);
  return table;
}

const Library* loadedLibrary() noexcept { return loaded.load(std::memory_order_acquire); }

}  // namespace Media::Ffmpeg
