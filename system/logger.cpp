#include "system/logger.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "system/format.h"
#include "system/setting_service.h"
#include "system/standard_error_writer.h"

namespace System {
namespace {

// formatLine cuts every line to this length, so the room kept below the file's bound always
// holds the notices and the closing counts.
constexpr uint64_t kLongestLine = 1023;
constexpr uint64_t kMegabyte = 1024 * 1024;
constexpr const char* kBoundPlace = "System::Logger";
// What the end gives standard error's last lines when its reader takes them.
constexpr auto kEndFlush = std::chrono::milliseconds(2000);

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

// Sends a line to standard error's writer, or to the lines held back for it. False when the
// writer left it out.
bool toStandardError(const std::string& line) {
  if (std::vector<std::string>* held = heldStandardErrorLines) {
    try {
      held->push_back(line);
    } catch (const std::exception&) {
      // Out of memory: the line is in the file.
    }
    return true;
  }
  try {
    return StandardErrorWriter::take(line);
  } catch (const std::exception&) {
    return false;  // the copy of the line could not be made
  }
}

}  // namespace

bool Logger::flushStandardError(std::chrono::milliseconds wait) {
  return StandardErrorWriter::flush(wait);
}

Logger::WithoutStandardError::WithoutStandardError() noexcept
    : outer_(std::exchange(heldStandardErrorLines, &held_)) {}

Logger::WithoutStandardError::~WithoutStandardError() { heldStandardErrorLines = outer_; }

void Logger::WithoutStandardError::writeHeldLines() noexcept {
  for (std::string& line : held_) {
    try {
      (void)StandardErrorWriter::take(std::move(line));
    } catch (const std::exception&) {
      // The line is in the file.
    }
  }
  held_.clear();
  // The program ends right after, within its own second: the lines get a moment.
  StandardErrorWriter::flush(std::chrono::milliseconds(500), true);
}

Logger::Logger()
    : binding_(config_, Setting::ParameterIni::instance()),
      standardErrorLeftOutBefore_(StandardErrorWriter::leftOutCount()) {
  binding_.load();
  Log::setOutput([this](const Log::Type& type, std::string_view place, std::string_view text) {
    write(type, place, text);
  });
  // Warnings of the settings files were found before the logger existed.
  for (const auto& record : Log::takeEarlyRecords()) write(*record.type, record.place, record.text);
}

Logger::~Logger() {
  Log::setOutput(Log::discardOutput);
  // The last lines reach a standard error that takes them; one whose reader takes nothing
  // holds the end no longer than a moment.
  StandardErrorWriter::flush(kEndFlush, true);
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
  const bool fromScript = Log::CausedRecords::delivering();
  {
    std::lock_guard lock(mutex_);
    line = Log::formatLine(type.name, place, text);
    sendToStandardError = reaches(debuggerLogLevel, type);
    try {
      if (reaches(viewLogLevel, type)) addViewLines(type, line);
      if (reaches(fileLogLevel, type)) writeFile(line, fromScript);
    } catch (const std::exception&) {
      // A sink that failed costs this line; the next record tries again.
    }
    notice.swap(pendingNotice_);
  }
  // Outside the lock: standard error's writer never waits for a reader that takes nothing.
  bool taken = notice.empty() || toStandardError(notice);
  if (sendToStandardError) taken = toStandardError(line) && taken;
  if (!taken) noteStandardErrorLeftOut();
}

void Logger::noteStandardErrorLeftOut() {
  std::lock_guard lock(mutex_);
  if (std::exchange(standardErrorLeftOut_, true)) return;
  const std::string notice = Log::formatLine(
      Log::WARN.name, kBoundPlace,
      "standard error's reader does not take the lines as they come: those it has no room "
      "for are left out of it (this file and the log window keep them at their own levels; "
      "their number is written when the file is closed)");
  try {
    if (reaches(viewLogLevel, Log::WARN)) addViewLines(Log::WARN, notice);
    if (reaches(fileLogLevel, Log::WARN)) writeFile(notice, false);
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

void Logger::writeFile(std::string_view line, bool fromScript) {
  if (!file_.isOpen()) {
    file_.open(FileName::makeTimeStampName("%Log%/", "velumo2", "log"), File::WriteShared);
    if (!oldFilesDeleted_) {
      oldFilesDeleted_ = true;
      deleteOldFiles();
    }
  }
  // The lines stop short of the bound by the room of the notices and the closing counts; once
  // a line has been left out, the later ones are too, so the file ends where it was cut.
  const uint64_t bound = fileBound(maxFileSize);
  const uint64_t lineRoom = bound - 2 * kLongestLine;
  // The records of scripts' runs stop a sixteenth of the bound earlier: however many runs
  // log, that last room keeps the program's own later records, its errors among them.
  if (fromScript && droppedLines_ == 0 && fileBytes_ + line.size() > lineRoom - bound / 16) {
    if (scriptLinesLeftOut_++ == 0)
      writeBoundNotice(formatString(
          "the records of scripts reached their share of the log file's %d MB (MaxFileSize); "
          "later ones are left out of it for the rest of this run, the rest is kept for the "
          "program's own",
          std::max(1, maxFileSize)));
    return;
  }
  if (droppedLines_ == 0 && fileBytes_ + line.size() <= lineRoom) {
    // Counted before the write: a write that fails half-way may still have put bytes.
    fileBytes_ += line.size();
    file_.write(line);
    return;
  }
  if (droppedLines_++ > 0) return;
  writeBoundNotice(formatString(
      "the log file reached its bound of %d MB (MaxFileSize); later lines are left out of it "
      "for the rest of this run",
      std::max(1, maxFileSize)));
}

void Logger::writeBoundNotice(const std::string& text) {
  const std::string notice = Log::formatLine(Log::WARN.name, kBoundPlace, text);
  // The other sinks show the notice too: the user watching the log window learns why the
  // file stopped. Standard error gets it after the lock, with the line that met the bound.
  if (reaches(debuggerLogLevel, Log::WARN)) pendingNotice_ = notice;
  if (reaches(viewLogLevel, Log::WARN)) addViewLines(Log::WARN, notice);
  fileBytes_ += notice.size();
  file_.write(notice);
}

void Logger::writeDroppedCount() {
  if (!file_.isOpen()) return;
  // Lines still waiting for a standard error that takes nothing are left out of it too.
  const uint64_t leftOut = StandardErrorWriter::leftOutCount() - standardErrorLeftOutBefore_ +
                           StandardErrorWriter::waitingCount();
  try {
    if (leftOut > 0 && standardErrorLeftOut_)
      file_.write(Log::formatLine(
          Log::WARN.name, kBoundPlace,
          formatString("%llu lines were left out of standard error in this run",
                       static_cast<unsigned long long>(leftOut))));
    if (scriptLinesLeftOut_ > 0)
      file_.write(Log::formatLine(
          Log::WARN.name, kBoundPlace,
          formatString("%llu lines of scripts were left out of the log file past their share",
                       static_cast<unsigned long long>(scriptLinesLeftOut_))));
    if (droppedLines_ > 0)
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
