#include "system/log.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "system/format.h"
#include "system/one_line_text.h"
#include "system/text.h"

namespace System::Log {
namespace {

struct OutputState {
  std::shared_mutex mutex;
  Output output;  // empty: keep early records
  std::mutex earlyMutex;
  std::deque<EarlyRecord> early;
  bool keepingEarly = true;
};

OutputState& state() {
  static OutputState instance;
  return instance;
}

void keepEarlyRecord(const Type& type, std::string_view place, std::string_view text) {
  auto& s = state();
  std::lock_guard lock(s.earlyMutex);
  if (!s.keepingEarly || type.level < WARN.level) return;
  if (s.early.size() >= kMaxEarlyRecords) s.early.pop_front();
  s.early.push_back({&type, std::string(place), std::string(text)});
}

}  // namespace

// One bound of records (CausedRecords): the scope that opened it and the threads that work
// for its runs (CausedRecords::Adopted) count against it together.
struct CausedRecords::Tally {
  std::mutex mutex;
  std::size_t bytes = 0;
  uint64_t leftOut = 0;
  uint64_t leftOutBytes = 0;
  const Type* highest = nullptr;  // the highest level among those left out
  std::string leftOutName;        // the run whose record was left out first
};

namespace {

// The records of this thread that scripts' runs cause (CausedRecords).
struct CausedState {
  std::shared_ptr<CausedRecords::Tally> tally;  // the bound in force; none outside every scope
  int caused = 0;                               // CausedRecords scopes open
  int runError = 0;                             // RunError scopes open
  const std::string* name = nullptr;            // the innermost run's name
  bool delivering = false;                      // a caused record is in the output now
};
thread_local CausedState causedState;

void deliverRecord(const Type& type, std::string_view place, std::string_view text);

// Opens a bound when no scope of this thread holds one: true for the scope that did.
bool openCausedBound() {
  if (causedState.tally) return false;
  causedState.tally = std::make_shared<CausedRecords::Tally>();
  return true;
}

// Closes the bound, saying once how many of its records were left out.
void closeCausedBound() noexcept {
  const std::shared_ptr<CausedRecords::Tally> tally = std::move(causedState.tally);
  causedState.tally.reset();
  try {
    std::unique_lock lock(tally->mutex);
    if (tally->leftOut == 0) return;
    const std::string text = formatString(
        "%llu records (%llu bytes) of this run were left out of the log past its bound of %zu "
        "bytes",
        static_cast<unsigned long long>(tally->leftOut),
        static_cast<unsigned long long>(tally->leftOutBytes), CausedRecords::kMostBytes);
    const std::string place = shownOnOneLine(sanitizeUtf8(tally->leftOutName));
    const Type& type = *tally->highest;
    lock.unlock();
    causedState.delivering = true;
    deliverRecord(type, place, text);
  } catch (...) {
    // Out of memory: the notice is lost.
  }
  causedState.delivering = false;
}

// Counts a record of `bytes` against the bound in force: false when it is left out.
bool countCaused(const Type& type, std::size_t bytes) {
  CausedRecords::Tally* tally = causedState.tally.get();
  if (!tally || causedState.runError > 0) return true;
  std::lock_guard lock(tally->mutex);
  if (tally->leftOut == 0 && bytes <= CausedRecords::kMostBytes - tally->bytes) {
    tally->bytes += bytes;
    return true;
  }
  if (tally->leftOut++ == 0)
    tally->leftOutName =
        causedState.name && !causedState.name->empty() ? *causedState.name : "a script";
  tally->leftOutBytes += bytes;
  if (!tally->highest || type.level > tally->highest->level) tally->highest = &type;
  return false;
}

// A record of a script's run: shown on one line, counted against the bound, left out past it.
void writeCaused(const Type& type, std::string_view place, std::string_view text) {
  const std::string shownPlace = shownOnOneLine(sanitizeUtf8(place));
  const std::string shownText =
      causedState.runError > 0 ? std::string(text) : shownOnOneLine(sanitizeUtf8(text), true);
  // formatLine cuts a line at 1,023 bytes: a longer record takes no more of the bound.
  const std::size_t bytes = std::min<std::size_t>(
      shownPlace.size() + shownText.size() + CausedRecords::kLineFrame, 1024);
  if (!countCaused(type, bytes)) return;
  causedState.delivering = true;
  deliverRecord(type, shownPlace, shownText);
  causedState.delivering = false;
}

void writeV(const Type& type, const char* place, const char* format, std::va_list args) {
  const std::string text = formatStringV(format, args);
  write(type, place, text);
}

}  // namespace

void write(const Type& type, std::string_view place, std::string_view text) {
  if (causedState.caused > 0 && !causedState.delivering) {
    try {
      writeCaused(type, place, text);
    } catch (...) {
      // Out of memory for the shown text: the record is lost, as the log never throws.
      causedState.delivering = false;
    }
    return;
  }
  deliverRecord(type, place, text);
}

namespace {

void deliverRecord(const Type& type, std::string_view place, std::string_view text) {
  auto& s = state();
  // A record made while this thread is inside the output (a failure in the writing itself)
  // already runs under the shared lock; taking it again could wait on a pending setOutput.
  thread_local bool insideOutput = false;
  std::shared_lock<std::shared_mutex> lock;
  if (!insideOutput) lock = std::shared_lock(s.mutex);
  if (!s.output) {
    keepEarlyRecord(type, place, text);
    return;
  }
  const bool outer = insideOutput;
  insideOutput = true;
  try {
    s.output(type, place, text);
  } catch (...) {
    // The log never throws to its caller.
  }
  insideOutput = outer;
}

}  // namespace

CausedRecords::CausedRecords(const std::string* name)
    : name_(name), outerName_(causedState.name), owner_(openCausedBound()) {
  ++causedState.caused;
  causedState.name = name_;
}

CausedRecords::~CausedRecords() {
  --causedState.caused;
  causedState.name = outerName_;
  if (owner_) closeCausedBound();
}

bool CausedRecords::active() { return causedState.caused > 0; }

bool CausedRecords::delivering() { return causedState.delivering; }

CausedRecords::RunError::RunError() { ++causedState.runError; }

CausedRecords::RunError::~RunError() { --causedState.runError; }

CausedRecords::Carried::Carried()
    : tally_(causedState.tally),
      name_(causedState.name ? *causedState.name : std::string()),
      caused_(causedState.caused > 0) {}

CausedRecords::Carried::~Carried() = default;

CausedRecords::Adopted::Adopted(const Carried& carried)
    : tally_(std::exchange(causedState.tally, carried.tally_)),
      name_(std::exchange(causedState.name, &carried.name_)),
      caused_(std::exchange(causedState.caused, carried.caused_ ? 1 : 0)),
      runError_(std::exchange(causedState.runError, 0)) {}

CausedRecords::Adopted::~Adopted() {
  causedState.tally = std::move(tally_);
  causedState.name = name_;
  causedState.caused = caused_;
  causedState.runError = runError_;
}

CausedRecords::SharedBound::SharedBound() : owner_(openCausedBound()) {}

CausedRecords::SharedBound::~SharedBound() {
  if (owner_) closeCausedBound();
}

void setOutput(Output output) {
  auto& s = state();
  {
    std::lock_guard lock(s.earlyMutex);
    s.keepingEarly = false;
  }
  std::unique_lock lock(s.mutex);
  s.output = output ? std::move(output) : Output(discardOutput);
}

void discardOutput(const Type& type, std::string_view place, std::string_view text) {
  (void)formatLine(type.name, place, text);
}

std::vector<EarlyRecord> takeEarlyRecords() {
  auto& s = state();
  std::lock_guard lock(s.earlyMutex);
  std::vector<EarlyRecord> records(s.early.begin(), s.early.end());
  s.early.clear();
  return records;
}

namespace {

// The text with each zero byte written as "\0": formatting stops at one, which lost the rest
// of a line a script printed.
std::string_view withoutZeroBytes(std::string_view text, std::string& shown) {
  if (text.find('\0') == std::string_view::npos) return text;
  shown.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\0') shown += "\\0";
    else shown += c;
  }
  return shown;
}

// A record's text as lines of the log: its line feeds (with a carriage return before them)
// and tabs stay, a line after the first that begins as a record does ("[") begins with a
// space, so that no line of a text can read as a record of its own, and every other control
// character is shown as an escape
// (System::shownOnOneLine), so that a file name or a message read from a file cannot start a
// record or command the terminal that shows the log.
std::string_view recordLines(std::string_view text, std::string& shown) {
  const auto isControl = [&](std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    return byte < 0x20 || byte == 0x7f ||
           (byte == 0xc2 && at + 1 < text.size() &&
            static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[at + 1]) <= 0x9f);
  };
  std::size_t first = 0;
  while (first < text.size() && (text[first] == '\t' || !isControl(first))) ++first;
  if (first == text.size()) return text;
  shown.assign(text.substr(0, first));
  shown.reserve(text.size() + 16);
  for (std::size_t at = first; at < text.size();) {
    const char c = text[at];
    if (c == '\t' || !isControl(at)) {
      shown += c;
      ++at;
    } else if (c == '\n') {
      // The record's own line end follows the last line.
      if (++at < text.size()) shown += text[at] == '[' ? "\n " : "\n";
    } else if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      if (at + 2 < text.size()) shown += '\r';
      ++at;
    } else {
      // The escape with the digit after it, if any, which decides its width.
      std::size_t width = static_cast<unsigned char>(c) == 0xc2 ? 2 : 1;
      if (at + width < text.size() && text[at + width] >= '0' && text[at + width] <= '9') ++width;
      shown += shownOnOneLine(text.substr(at, width));
      at += width;
    }
  }
  return shown;
}

}  // namespace

std::string formatLine(std::string_view levelName, std::string_view place, std::string_view text) {
  std::string shownPlace, shownText;
  place = withoutZeroBytes(place, shownPlace);
  text = recordLines(text, shownText);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string line = formatString("[%02d/%02d %02d:%02d:%02d] [%.*s] [%.*s] %.*s\n",
                                   local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                   local.tm_sec, static_cast<int>(levelName.size()),
                                   levelName.data(), static_cast<int>(place.size()), place.data(),
                                   static_cast<int>(text.size()), text.data());
  // A record cut at the longest line lost its line's end with its tail: it gets it back, in
  // place of its last character, so that the next record starts a line of its own.
  if (!line.empty() && line.back() != '\n') {
    truncateUtf8(line, line.size() - 1);
    line.push_back('\n');
  }
  return line;
}

#define VELUMO_LOG_WRITER(function, type)                      \
  void function(const char* place, const char* format, ...) { \
    std::va_list args;                                         \
    va_start(args, format);                                    \
    writeV(type, place, format, args);                         \
    va_end(args);                                              \
  }
VELUMO_LOG_WRITER(verbose, VERBOSE)
VELUMO_LOG_WRITER(info, INFO)
VELUMO_LOG_WRITER(warn, WARN)
VELUMO_LOG_WRITER(error, ERROR)
VELUMO_LOG_WRITER(script, SCRIPT)
#undef VELUMO_LOG_WRITER

}  // namespace System::Log
