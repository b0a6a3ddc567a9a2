#pragma once
// The logger service: formats every log record into one line and sends it to up to three
// sinks, each with its own minimum level (0 turns a sink off): standard error (the
// debugger output), the in-memory view lines of the log window, and a time-stamped log file
// in %Log%. The file of one run holds at most "MaxFileSize" megabytes: a script that logs in
// a loop cannot fill the disk. The line that meets the bound is replaced by one notice, the
// later lines are only counted, and their number is written when the file is closed. The
// records scripts' runs cause (Log::CausedRecords) stop a sixteenth of the bound earlier, in
// the same way: that last room is kept for the program's own records. No
// record waits for standard error: its lines go through StandardErrorWriter, which leaves
// out those a reader that takes nothing has no room for, says so once in the view and the
// file, and writes their number when the file is closed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "system/config.h"
#include "system/file.h"
#include "system/log.h"
#include "system/service_holder.h"

namespace System {

class Logger : public Service<Logger> {
 public:
  struct ViewLine {
    const Log::Type* type;
    std::string text;  // one piece of a formatted line, without line break
  };

  // Installs itself as the log output and writes the records kept from before it existed.
  Logger();
  // Installs the discarding output first, gives the lines still waiting for standard error
  // a moment (none while its reader takes nothing), then writes the numbers of lines left
  // out of standard error and past the file's bound, closes the file and saves its section.
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  void write(const Log::Type& type, std::string_view place, std::string_view text);

  // While it lives, the records of the thread that made it reach the file and the view at
  // once, while their lines for standard error are held back until writeHeldLines(): the
  // forced end of the program writes its backup and its lines to the file first.
  class WithoutStandardError {
   public:
    WithoutStandardError() noexcept;
    ~WithoutStandardError();
    WithoutStandardError(const WithoutStandardError&) = delete;
    WithoutStandardError& operator=(const WithoutStandardError&) = delete;
    // Hands the lines held back so far to standard error's writer and forgets them; gives
    // them a moment to be written while standard error takes them.
    void writeHeldLines() noexcept;

   private:
    std::vector<std::string> held_;
    std::vector<std::string>* outer_;
  };

  // Waits until the lines handed to standard error are written, at most `wait`: false when
  // some still wait.
  static bool flushStandardError(std::chrono::milliseconds wait);

  // The log window reads the view lines (newest first) and the change counter under the
  // logger's lock.
  template <class Reader>
  void readView(Reader&& reader) const {
    std::lock_guard lock(mutex_);
    reader(viewLines_, changeCounter_);
  }

  // Changes the parameters under the lock the writing threads read them under. The writer
  // must not log.
  template <class Writer>
  void changeSettings(Writer&& writer) {
    std::lock_guard lock(mutex_);
    writer(*this);
  }

  // The parameters of the [Logger] section; the log settings dialog changes them through
  // changeSettings.
  int32_t maxViewLine = 200;
  int32_t maxFileNum = 5;
  int32_t maxFileSize = 64;  // megabytes per run's file; a value below 1 counts as 1
  int32_t viewLogLevel = 2;
  int32_t fileLogLevel = 4;
  int32_t debuggerLogLevel = 0;

 private:
  void addViewLines(const Log::Type& type, std::string_view line);
  // `fromScript`: the line is of a record a script's run caused (Log::CausedRecords), which
  // leaves the file's last room to the program's own.
  void writeFile(std::string_view line, bool fromScript);
  // Writes the notice of a bound met to the file, the view and (once the lock is let go)
  // standard error.
  void writeBoundNotice(const std::string& text);
  void writeDroppedCount();
  // Says once in the view and the file that lines were left out of standard error.
  void noteStandardErrorLeftOut();
  void deleteOldFiles();

  Config::Section config_{"Logger"};
  Config::Int maxViewLineParameter_{config_, "MaxViewLine", &maxViewLine, 200};
  Config::Int maxFileNumParameter_{config_, "MaxFileNum", &maxFileNum, 5};
  Config::Int maxFileSizeParameter_{config_, "MaxFileSize", &maxFileSize, 64};
  Config::Int viewLogLevelParameter_{config_, "ViewLogLevel", &viewLogLevel, 2};
  Config::Int fileLogLevelParameter_{config_, "FileLogLevel", &fileLogLevel, 4};
  Config::Int debuggerLogLevelParameter_{config_, "DebuggerLogLevel", &debuggerLogLevel, 0};
  Config::Binding binding_;

  mutable std::mutex mutex_;
  std::deque<ViewLine> viewLines_;
  int32_t changeCounter_ = 1;
  File file_;
  bool oldFilesDeleted_ = false;
  uint64_t fileBytes_ = 0;     // written to (or tried on) the open file
  uint64_t droppedLines_ = 0;  // lines the file's bound kept out of it
  uint64_t scriptLinesLeftOut_ = 0;  // lines of scripts past their share of the file
  std::string pendingNotice_;  // the bound's notice, for standard error once the lock is let go
  bool standardErrorLeftOut_ = false;  // noteStandardErrorLeftOut has said so
  uint64_t standardErrorLeftOutBefore_;  // StandardErrorWriter's count when this began
};

}  // namespace System
