// What an export leaves at its target, by the way it ends, for every kind of writer: the
// built-in AVI and PNG writers and a writer plug-in library. The target holds an earlier
// complete file; afterwards it holds that file byte for byte, the new complete export, or
// (only when the user confirmed the stop) the frames written so far, and never a temporary
// or a partial file beside it.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "avi_save_fixture.h"
#include "media/image/image_service.h"
#include "output/external_output_plugin.h"
#include "output/still_file_save.h"
#include "system/exception.h"
#include "system/file_size_signal.h"
#include "system/service_holder.h"

namespace {

namespace fs = std::filesystem;
using Abort = Plugin::OutputFile::Abort;

// The bytes at the target before the export: a file no writer would make.
const std::string kEarlier = "the earlier complete export\n" + std::string(5000, 'e');

enum class Ending {
  Completed,
  UserStop,    // the user confirmed "Stop the export?" while frame 1 was made
  Quit,        // the program began to end while frame 1 was made
  WriteFails,  // the disk takes no byte
  FrameFails,  // frame 1 (the still writers' only frame) cannot be rendered
  PluginDies,  // the plug-in crashes in its export
};

enum class After {
  NewFile,      // the complete export
  KeptFrames,   // the frames written before the stop
  EarlierFile,  // the earlier file, byte for byte
};

// Ends every write to a regular file with EFBIG while it lives: a disk that takes nothing more.
// The signal such a write raises is set aside by the program's own start-up call, made here as
// the program makes it (for the whole process, as there); the program itself under a
// file-size limit is run by the desktop table of ways to lose work.
class NoRoomForBytes {
 public:
  NoRoomForBytes() {
    System::setFileSizeSignalAside();
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomForBytes() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  NoRoomForBytes(const NoRoomForBytes&) = delete;
  NoRoomForBytes& operator=(const NoRoomForBytes&) = delete;

 private:
  rlimit saved_{};
};

class ExportEndingTest : public ::testing::Test {
 protected:
  // The file of `writer` for the target `path`; `frames` frames, the cursor on frame 1.
  std::shared_ptr<Plugin::OutputFile> makeFile(const std::string& writer, const std::string& path,
                                               int frames) {
    scene_ = OutputTest::smallScene(frames);
    scene_.cursorFrame = 1;
    source_ = std::make_shared<AviSaveTest::PictureSource>(scene_);
    if (writer == "AVI")
      return std::make_shared<Plugin::AviFileSaveFile>(path, avi_, scene_, source_, caches_);
    if (writer == "PNG")
      return std::make_shared<Plugin::PngFileSaveFile>(path, png_, scene_, source_, caches_);
    return std::make_shared<Plugin::ExternalOutputFile>(path, plugin_.module(), scene_, source_,
                                                        caches_);
  }

  // Runs the export to its end; true when save() said the file was written.
  bool run(Plugin::OutputFile& file, Ending ending) {
    if (ending == Ending::FrameFails) source_->failVideo = {1};
    if (ending == Ending::UserStop || ending == Ending::Quit) {
      const Abort how = ending == Ending::UserStop ? Abort::KeepWritten : Abort::Drop;
      source_->onVideo = [&file, how](int frame) {
        if (frame == 1) file.setAbort(how);
      };
    }
    bool written = false;
    try {
      if (ending == Ending::WriteFails) {
        NoRoomForBytes full;
        written = file.save();
      } else {
        written = file.save();
      }
    } catch (const std::exception&) {
      written = false;
    }
    caches_.clear();  // the read-ahead is done
    source_->onVideo = nullptr;
    return written;
  }

  std::vector<std::string> namesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TestSupport::TempFolder folder_{"velumo-export-ending"};
  System::ServiceHolder<Media::ImageService> images_;
  Plugin::ExportScene scene_;
  std::shared_ptr<AviSaveTest::PictureSource> source_;
  Plugin::ExportCaches caches_;
  Plugin::AviFileSave avi_;
  Plugin::PngFileSave png_;
  Plugin::ExternalOutputPlugin plugin_{VELUMO_FAKE_OUTPUT_PLUGIN};
};

// The AVI's frame count from its main header; -1 when the bytes are no AVI.
int aviFrames(const std::string& bytes) {
  if (bytes.size() < 64 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "AVI ") != 0)
    return -1;
  const AviSaveTest::Walk walked = AviSaveTest::walk(bytes);
  return static_cast<int>(AviSaveTest::u32(bytes, walked.find("avih").data() + 16));
}

TEST_F(ExportEndingTest, TheTargetHoldsTheEarlierFileUnlessTheExportCompletedOrTheUserKeptIt) {
  constexpr int kFrames = 6;
  struct Case {
    const char* writer;
    Ending ending;
    After after;
  };
  const Case cases[] = {
      {"AVI", Ending::Completed, After::NewFile},
      {"AVI", Ending::UserStop, After::KeptFrames},
      {"AVI", Ending::Quit, After::EarlierFile},
      {"AVI", Ending::WriteFails, After::EarlierFile},
      {"AVI", Ending::FrameFails, After::EarlierFile},
      // One frame is all a still holds: a stop the user confirmed while it was made keeps it.
      {"PNG", Ending::Completed, After::NewFile},
      {"PNG", Ending::UserStop, After::NewFile},
      {"PNG", Ending::Quit, After::EarlierFile},
      {"PNG", Ending::WriteFails, After::EarlierFile},
      {"PNG", Ending::FrameFails, After::EarlierFile},
      {"plug-in", Ending::Completed, After::NewFile},
      {"plug-in", Ending::UserStop, After::KeptFrames},
      {"plug-in", Ending::Quit, After::EarlierFile},
      {"plug-in", Ending::WriteFails, After::EarlierFile},
      {"plug-in", Ending::FrameFails, After::EarlierFile},
      {"plug-in", Ending::PluginDies, After::EarlierFile},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row << ": " << c.writer);
    const std::string extension = std::string(c.writer) == "AVI"   ? ".avi"
                                  : std::string(c.writer) == "PNG" ? ".png"
                                                                   : ".fakeout";
    // The fake plug-in crashes when its target's name says "crash".
    const std::string name =
        (c.ending == Ending::PluginDies ? "crash" : "out") + std::to_string(row++) + extension;
    const std::string target = folder_.writeFile(name, kEarlier);
    const auto file = makeFile(c.writer, target, kFrames);
    const bool written = run(*file, c.ending);

    EXPECT_EQ(namesInFolder(), std::vector<std::string>{name}) << "nothing beside the target";
    const std::string bytes = TestSupport::readWholeFile(target);
    switch (c.after) {
      case After::EarlierFile:
        EXPECT_FALSE(written);
        EXPECT_EQ(bytes, kEarlier);
        break;
      case After::NewFile:
        EXPECT_TRUE(written);
        if (std::string(c.writer) == "AVI") EXPECT_EQ(aviFrames(bytes), kFrames);
        if (std::string(c.writer) == "PNG")
          EXPECT_EQ(Media::ImageService::Get().loadFromFile(target)->width, 320u);
        if (std::string(c.writer) == "plug-in") {
          EXPECT_EQ(bytes.rfind("job ", 0), 0u) << bytes;
          EXPECT_EQ(bytes.find("abort"), std::string::npos) << bytes;
        }
        break;
      case After::KeptFrames:
        EXPECT_NE(bytes, kEarlier);
        if (std::string(c.writer) == "AVI") {
          EXPECT_GE(aviFrames(bytes), 1);
          EXPECT_LT(aviFrames(bytes), kFrames);
        } else {
          EXPECT_NE(bytes.find("abort\nend\n"), std::string::npos) << bytes;
        }
        break;
    }
    for (const std::string& left : namesInFolder()) fs::remove(folder_ / left);
  }
}

// An export onto a symbolic link writes the file the link names, for every kind of writer:
// the link stays, and nothing is left beside it or beside the file.
TEST_F(ExportEndingTest, AnExportOntoALinkWritesTheFileTheLinkNames) {
  constexpr int kFrames = 3;
  for (const std::string writer : {"AVI", "PNG", "plug-in"}) {
    SCOPED_TRACE(writer);
    const std::string name = writer == "AVI" ? "movie.avi" : writer == "PNG" ? "still.png"
                                                                             : "out.fakeout";
    folder_.makeFolder("links");
    folder_.makeFolder("real");
    const std::string real = folder_.writeFile("real/" + name, kEarlier);
    const std::string link = folder_ / ("links/" + name);
    fs::create_symlink("../real/" + name, link);
    const auto file = makeFile(writer, link, kFrames);
    EXPECT_TRUE(run(*file, Ending::Completed));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(TestSupport::readWholeFile(real), kEarlier) << "the linked file was not written";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "real"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "links"), fs::directory_iterator()),
              1);
    fs::remove_all(folder_ / "links");
    fs::remove_all(folder_ / "real");
  }
}

// A target the built-in writers cannot write is named, with why, in words: a folder that is
// not there, a disk that takes no byte.
TEST_F(ExportEndingTest, ATargetThatCannotBeWrittenIsNamedWithWhy) {
  struct Case {
    const char* writer;
    const char* name;
    Ending ending;
    const char* why;
  };
  const Case cases[] = {
      {"AVI", "missing/movie.avi", Ending::Completed, "No such file or directory"},
      {"PNG", "missing/still.png", Ending::Completed, "No such file or directory"},
      {"AVI", "movie.avi", Ending::WriteFails, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder_ / c.name;
    const auto file = makeFile(c.writer, target, 3);
    std::string what;
    try {
      if (c.ending == Ending::WriteFails) {
        NoRoomForBytes full;
        file->save();
      } else {
        file->save();
      }
    } catch (const System::PathFailure& failure) {
      what = failure.what();
    }
    caches_.clear();
    EXPECT_EQ(what, "ファイルを書き込めませんでした。\n" + target + "\n" + c.why);
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{});
  }
}

// The user's stop keeps what was written; a quit that follows it while the writer finishes
// does not undo that, a quit first is not turned into a kept file by a later stop, and once
// the writer claimed the target with a whole file no stop undoes the export.
TEST_F(ExportEndingTest, TheFirstReasonToStopStands) {
  struct Case {
    std::vector<Abort> stops;
    bool claimedFirst;
    Abort kind;
    bool claims;
  };
  const Case cases[] = {
      {{Abort::KeepWritten, Abort::Drop}, false, Abort::KeepWritten, true},
      {{Abort::Drop, Abort::KeepWritten}, false, Abort::Drop, false},
      {{Abort::Drop}, true, Abort::None, true},
      {{}, false, Abort::None, true},
  };
  for (const Case& c : cases) {
    const auto file = makeFile("AVI", folder_ / "first.avi", 2);
    if (c.claimedFirst) EXPECT_TRUE(file->claimTarget());
    for (const Abort stop : c.stops) file->setAbort(stop);
    EXPECT_EQ(file->abortKind(), c.kind);
    EXPECT_EQ(file->claimTarget(), c.claims);
  }
}

}  // namespace
