/*
 * Reads number fields of a script header and logs the values it refuses. The caller moves the line
 * count on with atLine before it reads a line's fields, since refuse logs the count as it stands;
 * the destructor then sums up what went over the limit.
 */
#include "script/header_warnings.h"

#include <cmath>
#include <algorithm>
#include <exception>

#include "effect/script_record.h"
#include "script/header_numbers.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {

namespace {

std::string quotedField(std::string_view field) {
  // A broken line may be long: the warning quotes its start.
  constexpr std::size_t kQuoted = 64;
  std::string text = "\"";
  text += field.substr(0, kQuoted);
  if (field.size() > kQuoted) text += "...";
  text += '"';
  return text;
}

}  // namespace

HeaderWarnings::HeaderWarnings(const Effect::ScriptRecord& record, const char* place)
    : record_(record), place_(place), line_(record.firstLine) {}

HeaderWarnings::~HeaderWarnings() {
  if (refused_ <= kMaxLogged) return;
  // With 40 refusals, 32 were logged one by one and this line counts the other 8.
  System::Log::warn(place_, "script params load faild [%s]\n%d more refused header values",
                    record_.name.c_str(), refused_ - kMaxLogged);
}

void HeaderWarnings::atLine(std::size_t start) {
  const std::string& text = record_.text;
  start = std::min(start, text.size());
  // A line ends at CR LF, CR or LF, as the reader walks them.
  for (std::size_t at = countedTo_; at < start; ++at) {
    // The CR of a CR LF pair is passed over and its LF counts, so the pair adds one line.
    if (text[at] == '\n' || (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n')))
      ++line_;
  }
  if (start > countedTo_) countedTo_ = start;
}

void HeaderWarnings::refuse(const std::string& reason) {
  if (++refused_ > kMaxLogged) return;
  const std::string& file = record_.path.empty() ? record_.name : record_.path;
  System::Log::warn(place_, "script params load faild [%s]\n%s\nfile=%s(line %zu)",
                    record_.name.c_str(), reason.c_str(), file.c_str(), line_);
}

double HeaderWarnings::number(std::string_view field, double fallback, std::string_view what) {
  // A field of blanks is not empty: it goes on to the reader and throws.
  if (field.empty()) return fallback;
  const double value = readHeaderDouble(field);
  // std::from_chars also takes "inf" and "nan", which end here.
  if (std::isfinite(value)) return value;
  refuse(std::string(what) + " " + quotedField(field) + " is not a finite number; read as " +
         System::formatNumber(fallback));
  return fallback;
}

int HeaderWarnings::integer(std::string_view field, int base, int fallback) {
  if (field.empty()) return fallback;
  return readHeaderInt(field, base);
}

}  // namespace Plugin
