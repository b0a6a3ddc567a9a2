/*
 * Runs exports through a helper program at the other end of a pipe. save() locks the control
 * section, sets the earlier file aside and calls processOutputFile, which sends the job and then
 * answers the helper's requests for frames, sound, abort state and progress until it reports the
 * end. Requests and answers carry no resynchronising marks, so each must be read and written
 * whole, even when the fetch failed. The writer and its exports share one control section, and its
 * mutex keeps their exchanges apart.
 */
#include "output/output_pipe32.h"

#include <algorithm>
#include <limits>

#include "media/image/dib_convert.h"
#include "media/input/read_buffers.h"
#include "output/export_target.h"
#include "system/exception.h"
#include "system/log.h"

namespace Plugin {
namespace OutputPipe32Process {
namespace {

constexpr const char* kHelperProgram = "pipe32vlo";
// Frames the export renders ahead of the one the helper asks for.
constexpr int kReadAhead = 4;

// Saturates instead of wrapping: start frame 100 plus a requested 2147483647 stays at the largest
// value, which getVideoFrame then clamps to the scene's last frame.
int32_t toInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

ControlSection::ControlSection(std::unique_ptr<PipeHelperLink> link)
    : PipeControlSection(std::move(link), "Plugin::OutputPipe32Process::ControlSection") {}

// The caller must hold the section's mutex for the whole call, as save() does.
bool ControlSection::processOutputFile(OutputFile& file) {
  try {
    const ExportScene& scene = file.scene();
    // Converted before the command goes out, so an exception here leaves no half-sent job in the
    // pipe.
    const std::u16string path = pipeText(file.path(), "processOutputFile");
    pipe().writeInt(static_cast<int32_t>(PipeCommand::OutputFile));
    pipe().writeString(path);
    // The sample count crosses as its low 32 bits.
    const int32_t fields[] = {scene.width,        scene.height,
                              scene.rate,         scene.scale,
                              file.frameCount(),  scene.audioRate,
                              static_cast<int32_t>(static_cast<uint32_t>(file.sampleCount()))};
    pipe().write(fields, sizeof fields);

    // Stays set once a fetch has failed: the next abort query is answered with 1, and a success
    // reported by the helper is still returned as false.
    bool fetchFailed = false;
    for (;;) {
      const int32_t request = pipe().readInt();
      switch (static_cast<PipeCommand>(request)) {
        case PipeCommand::Finished:
          // The read has to stand first. With the operands swapped, a failed fetch would skip it
          // and leave the result in the pipe, to be taken for the start of the next answer.
          return pipe().readInt() != 0 && !fetchFailed;
        case PipeCommand::GetVideo:
          if (!getVideo(file)) fetchFailed = true;
          break;
        case PipeCommand::GetAudio:
          if (!getAudio(file)) fetchFailed = true;
          break;
        case PipeCommand::AbortQuery:
          pipe().writeInt(file.isAborted() || fetchFailed ? 1 : 0);
          break;
        case PipeCommand::Progress: {
          const int32_t position = pipe().readInt();
          const int32_t total = pipe().readInt();
          // A negative number from the helper becomes 0; cast directly, -1 would show as
          // 4294967295.
          file.progress().position = static_cast<uint32_t>(std::max(position, 0));
          file.progress().total = static_cast<uint32_t>(std::max(total, 0));
          break;
        }
        default:
          // Its fields are unknown: nothing after it can be read in step.
          pipe().markBroken();
          throw System::makeFormattedException(place("processOutputFile"),
                                               "invalid pipe command.", "%d", request);
      }
    }
  } catch (const std::exception&) {
    // The exception ends here, so save() hands false to finishExportTarget just as when the helper
    // itself reports failure.
    System::Log::error("Exception", "output file failed.");
    endIfBroken();
    return false;
  }
}

bool ControlSection::getVideo(OutputFile& file) {
  auto& shared = Media::exportReadBuffers().video;
  // Held until the block is written, because the pixels are sent straight from the shared buffer.
  std::lock_guard lock(shared.mutex);
  // Both fields are read before anything can be refused, so a rejected request leaves none of its
  // bytes behind.
  const int32_t frame = pipe().readInt();
  const int32_t format = pipe().readInt();
  try {
    if (format == 0) throw System::makeException(place("getVideo"), "invalid video format.");
    // A format without a DIB form is refused before anything is rendered.
    Media::getBitmapInfoHeader(shared.header, format, file.scene().width, file.scene().height);
    // The helper counts frames from the start of the export range: with start frame 10, its frame
    // 0 is scene frame 10. The sum is made in 64 bits so that it cannot overflow.
    const auto image =
        file.getVideoFrame(toInt32(int64_t{file.startFrame()} + frame), format, true);
    if (!image) throw System::makeException(place("getVideo"), "getVideo() failed.");
    shared.storeImage(*image);
  } catch (const std::exception&) {
    // An empty block is still an answer; without it the helper's read would have no match.
    pipe().writeBlock(nullptr, 0);
    return false;
  }
  // Outside the try, so that a write that fails midway is not followed by a second, empty block.
  pipe().writeBlock(shared.data.data(), shared.header.sizeImage);
  return true;
}

bool ControlSection::getAudio(OutputFile& file) {
  auto& shared = Media::exportAudioWriteBuffer();
  std::lock_guard lock(shared.mutex);
  Media::RawAudioBuffer& buffer = shared.buffer;
  const int32_t start = pipe().readInt();
  const int32_t length = pipe().readInt();
  try {
    // A negative length would turn into a huge count in the unsigned cast below.
    if (start < 0 || length < 0)
      throw System::makeFormattedException(place("getAudio"), "invalid audio request.",
                                           "start = %d, length = %d", start, length);
    file.getAudioSamples(buffer, file.startSample() + start,
                         static_cast<uint32_t>(std::min(length, kMaxAudioRequest)),
                         kAudioPcm16);
  } catch (const std::exception&) {
    // Same shape as a successful answer: the count first, then the block, here 0 and empty.
    pipe().writeInt(0);
    pipe().writeBlock(nullptr, 0);
    return false;
  }
  // 16-bit stereo takes 4 bytes a sample, so 1602 samples make a block of 6408 bytes. A run cut
  // short sends its real count.
  const auto bytes = static_cast<uint32_t>(buffer.sampleCount * buffer.blockAlign());
  pipe().writeInt(buffer.sampleCount);
  pipe().writeBlock(buffer.data.data(), bytes);
  return true;
}

}  // namespace OutputPipe32Process

// --- the writer ---------------------------------------------------------------------------

OutputPipe32::OutputPipe32(const std::string& fileName)
    : OutputPipe32(fileName, makeInstalledHelper(OutputPipe32Process::kHelperProgram)) {}

OutputPipe32::OutputPipe32(const std::string& fileName, std::unique_ptr<PipeHelperLink> helper)
    : OutputPipe32(fileName, Loaded::load(fileName, std::move(helper))) {}

// The helper has been loaded by now, because the base needs its texts and kinds at construction.
// Base and member each move from different parts of `loaded`.
OutputPipe32::OutputPipe32(const std::string& fileName, Loaded loaded)
    : OutputPlugin(std::move(loaded.info.name), std::move(loaded.info.filter),
                   std::move(loaded.info.information), loaded.info.kinds),
      fileName_(fileName),
      control_(std::move(loaded.control)) {}

OutputPipe32::~OutputPipe32() {
  // Waits for a running export, which holds this mutex throughout. The lock is released before the
  // member control_ lets go of the section.
  std::lock_guard lock(control_->mutex());
  control_->end();
}

std::shared_ptr<OutputFile> OutputPipe32::openFile() {
  const std::string path = chooseSavePath();
  if (path.empty()) return nullptr;
  // The export shares the control section, so the object outlives the writer if need be.
  return std::make_shared<OutputPipe32File>(path, control_);
}

void OutputPipe32::showSetting() {
  if ((kinds() & kWriterSettings) == 0) return;
  std::lock_guard lock(control_->mutex());
  control_->showConfig(nullptr);
}

std::shared_ptr<OutputPlugin> makeOutputPipe32(const std::string& fileName) {
  return std::make_shared<OutputPipe32>(fileName);
}

// --- one export ---------------------------------------------------------------------------

OutputPipe32File::OutputPipe32File(std::string path,
                                   std::shared_ptr<OutputPipe32Process::ControlSection> control)
    : OutputFile(std::move(path), true), control_(std::move(control)) {}

OutputPipe32File::OutputPipe32File(std::string path,
                                   std::shared_ptr<OutputPipe32Process::ControlSection> control,
                                   const ExportScene& scene,
                                   std::shared_ptr<ExportSource> source, ExportCaches& caches)
    : OutputFile(std::move(path), true, scene, std::move(source), caches),
      control_(std::move(control)) {}

bool OutputPipe32File::save() {
  // Depth 4 has readAhead request two frames beyond the one asked for.
  setVideoBufferSize(OutputPipe32Process::kReadAhead);
  setAudioBufferSize(OutputPipe32Process::kReadAhead);
  // Taken for the whole export, so a settings dialog or a second export cannot put its commands in
  // between.
  std::lock_guard lock(control_->mutex());
  // The helper's plug-in writes the target itself: its earlier file waits aside until the
  // end.
  ExportTarget target(path());
  // The helper's whole run happens while the arguments are evaluated, so the target is settled
  // only after it has ended.
  return finishExportTarget(*this, target, control_->processOutputFile(*this));
}

}  // namespace Plugin
