#include "system/logger.h"


#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "system/format.h"
#include "system/setting_service.h"

namespace System {
namespace {

// formatLine cuts every line to this length, so the room kept below the file's bound always
// holds the notice and the closing count.
constexpr uint64_t kLongestLine = 1023;
constexpr uint64_t kMegabyte = 1024 * 1024;
constexpr const char* kBoundPlace = "System::Logger";

uint64_t fileBound(int32_t megabytes) {
  return static_cast<uint64_t>(std::max(1, megabytes)) * kMegabyte;
}

bool reaches(int32_t sinkLevel, const Log::Type& type) {
  return sinkLevel > 0 && type.level >= sinkLevel;
}

// Whether the path names the file behind the open descriptor (also under another name).
bool isSameFile(const std::string& path, int descriptor) {
  struct stat opened {};
  struct stat named {};
  return descriptor >= 0 && ::fstat(descriptor, &opened) == 0 &&
         ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

namespace {
// The lines for standard error that this thread's innermost WithoutStandardError holds back.
thread_local std::vector<std::string>* heldStandardErrorLines = nullptr;

// Writes the whole line to standard error's descriptor, however long that waits; false when
// the descriptor failed.
bool writeWhole(std::string_view line) {
  while (!line.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    line.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The lines for standard error of the records that scripts make (Logger::ScriptRecords): a
// thread of their own writes them, so that a standard error nobody reads holds that thread,
// never a script's run. At most kMostWaitingScriptLines lines wait for it; a line that finds
// them all waiting is left out and counted, and the count takes the place of the lines it
// stands for in the stream once the lines before them are written.
class ScriptLineWriter {
 public:
  // Hands a line over without waiting for standard error; false when it was left out.
  static bool take(const std::string& line) noexcept {
    const std::shared_ptr<Queue>& queue = instance();
    std::lock_guard lock(queue->mutex);
    if (!queue->writing && !start(queue)) return leaveOut(*queue);
    if (queue->lines.size() >= Logger::kMostWaitingScriptLines) return leaveOut(*queue);
    try {
      if (queue->leftOut > 0) queue->lines.push_back(leftOutNotice(queue->leftOut));
      queue->leftOut = 0;
      queue->lines.push_back(line);
    } catch (const std::exception&) {
      return leaveOut(*queue);
    }
    queue->changed.notify_all();
    return true;
  }

  static bool flush(std::chrono::milliseconds wait) {
    const std::shared_ptr<Queue>& queue = instance();
    std::unique_lock lock(queue->mutex);
    return queue->changed.wait_for(lock, wait, [&] {
      return queue->lines.empty() && queue->leftOut == 0 && !queue->inFlight;
    });
  }

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable changed;  // a line was handed over, or one was written
    std::deque<std::string> lines;
    uint64_t leftOut = 0;   // since the last count put in the stream
    bool inFlight = false;  // a line is being written
    bool writing = false;   // the writing thread runs
  };

  // Made once; the writing thread keeps it too, and may still wait in a write when the
  // program's statics are destroyed.
  static const std::shared_ptr<Queue>& instance() {
    static const std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    return queue;
  }

  static bool leaveOut(Queue& queue) {
    ++queue.leftOut;
    return false;
  }

  static std::string leftOutNotice(uint64_t count) {
    return Log::formatLine(Log::WARN.name, kBoundPlace,
                           formatString("%llu lines of scripts were left out of standard "
                                        "error here: it did not take them as they came",
                                        static_cast<unsigned long long>(count)));
  }

  // Starts the writing thread (under the queue's lock); false when it could not be.
  static bool start(const std::shared_ptr<Queue>& queue) noexcept {
    try {
      std::thread([queue] { writeLines(*queue); }).detach();
    } catch (const std::exception&) {
      return false;
    }
    queue->writing = true;
    return true;
  }

  static void writeLines(Queue& queue) {
    // A reader that went away ends the write with an error, not the program with SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::unique_lock lock(queue.mutex);
    for (;;) {
      queue.changed.wait(lock, [&] { return !queue.lines.empty() || queue.leftOut > 0; });
      std::string line;
      if (!queue.lines.empty()) {
        line = std::move(queue.lines.front());
        queue.lines.pop_front();
      } else {
        line = leftOutNotice(std::exchange(queue.leftOut, 0));
      }
      queue.inFlight = true;
      lock.unlock();
      (void)writeWhole(line);
      lock.lock();
      queue.inFlight = false;
      queue.changed.notify_all();
    }
  }
};

thread_local bool scriptRecords = false;

// Sends a line to standard error, or to the lines held back for it; a script's line (while
// ScriptRecords lives) goes to the writer of scripts' lines. False when that writer left it
// out.
bool toStandardError(const std::string& line) {
  if (std::vector<std::string>* held = heldStandardErrorLines) {
    try {
      held->push_back(line);
    } catch (const std::exception&) {
      // Out of memory: the line is in the file.
    }
    return true;
  }
  if (scriptRecords) return ScriptLineWriter::take(line);
  std::fputs(line.c_str(), stderr);
  return true;
}

}  // namespace

Logger::ScriptRecords::ScriptRecords() noexcept : outer_(std::exchange(scriptRecords, true)) {}
Logger::ScriptRecords::~ScriptRecords() { scriptRecords = outer_; }

bool Logger::flushScriptLines(std::chrono::milliseconds wait) {
  try {
    return ScriptLineWriter::flush(wait);
  } catch (const std::exception&) {
    return false;
  }
}

Logger::WithoutStandardError::WithoutStandardError() noexcept
    : outer_(std::exchange(heldStandardErrorLines, &held_)) {}

Logger::WithoutStandardError::~WithoutStandardError() { heldStandardErrorLines = outer_; }

void Logger::WithoutStandardError::writeHeldLines() noexcept {
  for (const std::string& line : held_) std::fputs(line.c_str(), stderr);
  held_.clear();
}

Logger::Logger() : binding_(config_, Setting::ParameterIni::instance()) {
  binding_.load();
  Log::setOutput([this](const Log::Type& type, std::string_view place, std::string_view text) {
    write(type, place, text);
  });
  // Warnings of the settings files were found before the logger existed.
  for (const auto& record : Log::takeEarlyRecords()) write(*record.type, record.place, record.text);
}

Logger::~Logger() {
  Log::setOutput(Log::discardOutput);
  // The last lines of scripts reach a standard error that takes them; one nobody reads
  // holds the end no longer than this.
  flushScriptLines(std::chrono::milliseconds(100));
  std::lock_guard lock(mutex_);
  writeDroppedCount();
  file_.close();
}

void Logger::write(const Log::Type& type, std::string_view place, std::string_view text) {
  // A record made while this thread writes one (a failure inside the writing logs through
  // the same output) is dropped: it would recurse. Records of other threads wait their turn.
  thread_local bool writing = false;
  if (writing) return;
  // Cleared also when formatting the line throws (out of memory): a flag left set would
  // silence this thread for the rest of the run.
  struct WritingScope {
    bool& flag;
    explicit WritingScope(bool& f) : flag(f) { flag = true; }
    ~WritingScope() { flag = false; }
  } scope(writing);
  std::string line;
  std::string notice;
  bool sendToStandardError = false;
  {
    std::lock_guard lock(mutex_);
    line = Log::formatLine(type.name, place, text);
    sendToStandardError = reaches(debuggerLogLevel, type);
    try {
      if (reaches(viewLogLevel, type)) addViewLines(type, line);
      if (reaches(fileLogLevel, type)) writeFile(line);
    } catch (const std::exception&) {
      // A sink that failed costs this line; the next record tries again.
    }
    notice.swap(pendingNotice_);
  }
  // Outside the lock (the stream keeps each line whole): standard error may be a pipe
  // nobody reads, where the write waits, and the other threads' lines still reach the file.
  // A script's line never waits there (ScriptRecords).
  bool taken = notice.empty() || toStandardError(notice);
  if (sendToStandardError) taken = toStandardError(line) && taken;
  if (!taken) noteScriptLinesLeftOut();
}

void Logger::noteScriptLinesLeftOut() {
  std::lock_guard lock(mutex_);
  if (std::exchange(scriptLinesLeftOut_, true)) return;
  const std::string notice = Log::formatLine(
      Log::WARN.name, kBoundPlace,
      "standard error does not take the lines of scripts as they come: those it has no room "
      "for are left out of it (this file and the log window keep them at their own levels)");
  try {
    if (reaches(viewLogLevel, Log::WARN)) addViewLines(Log::WARN, notice);
    if (reaches(fileLogLevel, Log::WARN)) writeFile(notice);
  } catch (const std::exception&) {
    // The notice is lost; the count still reaches standard error.
  }
}

void Logger::addViewLines(const Log::Type& type, std::string_view line) {
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start) {
      viewLines_.push_front({&type, std::string(line.substr(start, end - start))});
      ++changeCounter_;
    }
    start = end + 1;
  }
  while (viewLines_.size() > static_cast<std::size_t>(std::max(0, maxViewLine))) viewLines_.pop_back();
}

void Logger::writeFile(std::string_view line) {
  if (!file_.isOpen()) {
    file_.open(FileName::makeTimeStampName("%Log%/", "velumo2", "log"), File::WriteShared);
    if (!oldFilesDeleted_) {
      oldFilesDeleted_ = true;
      deleteOldFiles();
    }
  }
  // The lines stop short of the bound by the room of the notice and the closing count; once
  // a line has been left out, the later ones are too, so the file ends where it was cut.
  const uint64_t lineRoom = fileBound(maxFileSize) - 2 * kLongestLine;
  if (droppedLines_ == 0 && fileBytes_ + line.size() <= lineRoom) {
    // Counted before the write: a write that fails half-way may still have put bytes.
    fileBytes_ += line.size();
    file_.write(line);
    return;
  }
  if (droppedLines_++ > 0) return;
  const std::string notice = Log::formatLine(
      Log::WARN.name, kBoundPlace,
      formatString("the log file reached its bound of %d MB (MaxFileSize); later lines are "
                   "left out of it for the rest of this run",
                   std::max(1, maxFileSize)));
  // The other sinks show the notice too: the user watching the log window learns why the
  // file stopped. Standard error gets it after the lock, with the line that met the bound.
  if (reaches(debuggerLogLevel, Log::WARN)) pendingNotice_ = notice;
  if (reaches(viewLogLevel, Log::WARN)) addViewLines(Log::WARN, notice);
  fileBytes_ += notice.size();
  file_.write(notice);
}

void Logger::writeDroppedCount() {
  if (droppedLines_ == 0 || !file_.isOpen()) return;
  try {
    file_.write(Log::formatLine(
        Log::WARN.name, kBoundPlace,
        formatString("%llu lines were left out of the log file past its bound",
                     static_cast<unsigned long long>(droppedLines_))));
  } catch (const std::exception&) {
    // The count is lost; the file closes as it is.
  }
}

void Logger::deleteOldFiles() {
  auto files = File::findFilesByPattern(FileName::expandVariable("%Log%/*.log"));
  // The names carry their time stamps, so name order is age order: newest first. The order
  // in which the directory lists them says nothing.
  std::sort(files.begin(), files.end(), [](const File::FileInfo& a, const File::FileInfo& b) {
    return a.path > b.path;
  });
  const auto keep = static_cast<std::size_t>(std::max(0, maxFileNum));
  for (std::size_t i = keep; i < files.size(); ++i) {
    // The file being written stays whatever the limit: an open file can be unlinked here,
    // and every later line would go to a file nobody can read.
    if (isSameFile(files[i].path, file_.descriptor())) continue;
    File::removeFile(files[i].path);
  }
}

}  // namespace System
