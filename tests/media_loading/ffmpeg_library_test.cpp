// Libraries loaded on demand: a set of files opened together and kept only when told to, and
// FFmpeg, of which a program linked as the editor is holds nothing until the first media file
// needs it; a library that cannot be loaded is a clear error.
#include "media/ffmpeg/ffmpeg_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/ffmpeg/media_file_reader.h"
#include "system/exception.h"
#include "system/library_set.h"
#include "system/temp_folder.h"

namespace {

bool isLoaded(const std::string& file) {
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
}

// A mono 16-bit WAV file of `samples` samples at 8000 Hz, every sample 1000.
std::vector<char> waveFile(uint32_t samples) {
  std::vector<char> bytes;
  const auto text = [&](const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); };
  const auto number = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  text("RIFF");
  number(36 + samples * 2, 4);
  text("WAVE");
  text("fmt ");
  number(16, 4);
  number(1, 2);         // PCM
  number(1, 2);         // channels
  number(8000, 4);      // samples per second
  number(8000 * 2, 4);  // bytes per second
  number(2, 2);         // bytes per sample frame
  number(16, 2);        // bits per sample
  text("data");
  number(samples * 2, 4);
  for (uint32_t i = 0; i < samples; ++i) number(1000, 2);
  return bytes;
}

// The first test to touch FFmpeg in this program: nothing of it is loaded before the first
// media file, and every library is after it.
TEST(FfmpegLibrary, NothingOfItIsLoadedBeforeTheFirstMediaFile) {
  for (const std::string& file : Media::Ffmpeg::libraryFiles())
    ASSERT_FALSE(isLoaded(file)) << file << " is loaded at the start";
  ASSERT_FALSE(isLoaded("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)));

  TestSupport::TempFolder folder{"velumo-ffmpeg-loading"};
  const std::vector<char> bytes = waveFile(4000);
  const std::string path = folder.writeFile("tone.wav", std::string(bytes.begin(), bytes.end()));
  Plugin::MediaFileReader reader;
  const auto file = reader.openFile(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->description().channels, 1);
  EXPECT_EQ(file->description().samplingRate, 8000);
  EXPECT_EQ(file->description().audioSampleCount, 4000);

  for (const std::string& name : Media::Ffmpeg::libraryFiles())
    EXPECT_TRUE(isLoaded(name)) << name;
  EXPECT_TRUE(isLoaded("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)));
  const Media::Ffmpeg::Library& library = Media::Ffmpeg::library();
  AVFrame* frame = library.av_frame_alloc();
  ASSERT_NE(frame, nullptr);
  library.av_frame_free(&frame);
  EXPECT_EQ(frame, nullptr);
}

// The set closes its files when it goes, also after a later file failed to open, unless it
// was told to keep them.
TEST(LibrarySet, KeepsItsFilesOnlyWhenToldTo) {
  const std::string plugin = VELUMO_FAKE_INPUT_PLUGIN;
  ASSERT_FALSE(isLoaded(plugin));
  {
    const std::string files[] = {plugin};
    const System::LibrarySet set(files, "Fake", "test");
    EXPECT_NE(set.symbol("fakeInputOpenHandles"), nullptr);
    EXPECT_TRUE(isLoaded(plugin));
  }
  EXPECT_FALSE(isLoaded(plugin)) << "still loaded after the set went";
  {
    const std::string files[] = {plugin, "libvelumo-no-such-library.so.1"};
    EXPECT_THROW(System::LibrarySet(files, "Fake", "test"), System::Exception);
  }
  EXPECT_FALSE(isLoaded(plugin)) << "still loaded after the second file failed";
  {
    const std::string files[] = {plugin};
    System::LibrarySet set(files, "Fake", "test");
    set.keep();
  }
  EXPECT_TRUE(isLoaded(plugin)) << "not kept";
}

TEST(FfmpegLibrary, AFileOrFunctionThatIsMissingIsAClearError) {
  struct Case {
    std::vector<std::string> files;
    std::string detail;  // what the message names
  };
  const Case cases[] = {
      {{"libvelumo-no-such-library.so.1"}, "libvelumo-no-such-library.so.1"},
      // A library that loads but holds none of the functions.
      {{"libm.so.6"}, "missing function av_buffer_create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front());
    try {
      Media::Ffmpeg::loadLibrary(c.files, "test");
      ADD_FAILURE() << "loaded";
    } catch (const System::Exception& error) {
      EXPECT_NE(std::strstr(error.what(), "FFmpeg could not be loaded."), nullptr) << error.what();
      EXPECT_NE(std::strstr(error.what(), c.detail.c_str()), nullptr) << error.what();
    }
  }
}

}  // namespace
