#pragma once
// Log records: a level, a place (the reporting operation or a script's name) and a text,
// handed to one process-wide output. Until the logger service installs itself the output
// keeps the WARN and ERROR records of the start (the settings files are read before the
// logger exists) so that the logger can write them once it is there.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/format.h"

namespace System::Log {

struct Type {
  const char* name;
  int32_t level;
  uint32_t color;  // 0xRRGGBB, the colour of the line in the log window
};

inline constexpr Type VERBOSE{"VERBOSE", 1, 0xCCCCCC};
inline constexpr Type INFO{"INFO", 2, 0xFFFFFF};
inline constexpr Type WARN{"WARN", 3, 0xFFFF7F};
inline constexpr Type ERROR{"ERROR", 4, 0xFF7F7F};
inline constexpr Type SCRIPT{"SCRIPT", 2, 0x7FFF7F};

using Output = std::function<void(const Type&, std::string_view place, std::string_view text)>;

// A record kept from before the logger existed.
struct EarlyRecord {
  const Type* type;
  std::string place;
  std::string text;
};
inline constexpr std::size_t kMaxEarlyRecords = 256;

void verbose(const char* place, const char* format, ...) VELUMO_PRINTF(2, 3);
void info(const char* place, const char* format, ...) VELUMO_PRINTF(2, 3);
void warn(const char* place, const char* format, ...) VELUMO_PRINTF(2, 3);
void error(const char* place, const char* format, ...) VELUMO_PRINTF(2, 3);
void script(const char* scriptName, const char* format, ...) VELUMO_PRINTF(2, 3);

// Hands one already formatted record to the output.
void write(const Type& type, std::string_view place, std::string_view text);

// Replaces the output. Installing any output ends the keeping of early records.
void setOutput(Output output);
// The output of a process whose logger is gone: formats the line and drops it.
void discardOutput(const Type& type, std::string_view place, std::string_view text);
// Hands over (and forgets) the records kept before the first setOutput.
std::vector<EarlyRecord> takeEarlyRecords();

// The records a script's run causes: what it prints, the interface's records about its calls,
// and whatever the program logs while it does what the script asked (a media file it could
// not open). While a CausedRecords scope lives on a thread, every record of that thread is
// such a record: its place and text are shown on one line (System::shownOnOneLine), so that
// a line feed or a terminal command in a text the script chose makes no record of its
// choosing; together they stay within kMostBytes of log lines, so that a loop cannot fill the
// log; and the log file's last room, kept for the program's own records, is not theirs
// (Logger). The first record past the bound and every later one are left out; their number
// is said once, when the bound's scope closes, at the level of the highest of them.
class CausedRecords {
 public:
  struct Tally;
  class Adopted;

  // The log lines' bytes of one bound: its records' places and texts, each with the time and
  // level around them (kLineFrame).
  static constexpr std::size_t kMostBytes = std::size_t{1} << 20;
  static constexpr std::size_t kLineFrame = 32;

  // `name` names the run in the notice of what was left out ("a script" when null); it
  // outlives the scope. Scopes nest: the records of an inner one count against the bound the
  // outermost one (or a SharedBound) holds.
  explicit CausedRecords(const std::string* name = nullptr);
  ~CausedRecords();
  CausedRecords(const CausedRecords&) = delete;
  CausedRecords& operator=(const CausedRecords&) = delete;

  // Whether the records of this thread are caused by a script's run now.
  static bool active();
  // Whether the record this thread hands to the log output now is one of them: the logger
  // keeps the file's last room from it.
  static bool delivering();

  // While it lives, the record this thread writes is the one error record of a run that
  // failed, which the program composed of lines each shown on one line already (the error
  // and the script's lines around it): its text is written as it is, and it is not counted
  // against the bound, so that it says why the run ended even after the run's records met
  // it. Its place is shown on one line, and it is kept from the file's last room.
  class RunError {
   public:
    RunError();
    ~RunError();
    RunError(const RunError&) = delete;
    RunError& operator=(const RunError&) = delete;
  };

  // What a thread that works for this thread's run takes over with Adopted (a cache's loader
  // the run waits for): the records it makes meanwhile are the run's, shown on one line and
  // counted against its bound. Nothing outside every scope.
  class Carried {
   public:
    Carried();
    ~Carried();

   private:
    friend class Adopted;
    std::shared_ptr<Tally> tally_;
    std::string name_;
    bool caused_;
  };
  class Adopted {
   public:
    explicit Adopted(const Carried& carried);
    ~Adopted();
    Adopted(const Adopted&) = delete;
    Adopted& operator=(const Adopted&) = delete;

   private:
    std::shared_ptr<Tally> tally_;
    const std::string* name_;
    int caused_;
    int runError_;
  };

  // While it lives, every CausedRecords scope this thread opens counts against one bound:
  // the runs of one object's work in a frame (the blocks of one text, the scripts of its
  // filters) share it, however many they are. Nests as CausedRecords does.
  class SharedBound {
   public:
    SharedBound();
    ~SharedBound();
    SharedBound(const SharedBound&) = delete;
    SharedBound& operator=(const SharedBound&) = delete;

   private:
    bool owner_;
  };

 private:
  const std::string* name_;
  const std::string* outerName_;
  bool owner_;
};

// "[%02d/%02d %02d:%02d:%02d] [%s] [%s] %s\n" in local time, cut at 1,023 bytes (a cut line
// loses its line break).
std::string formatLine(std::string_view levelName, std::string_view place, std::string_view text);

}  // namespace System::Log
