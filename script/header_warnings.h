#pragma once
// The warnings about a script header's lines. Script files come from other people: a value
// of a header line that an item, a row of the object setting window or the project file
// could not take is refused, and each refusal is one WARN line that names the script, its
// file and the line in that file, so that the script's author can find it. A value that
// does not read at all (a number, a listed name, an engine) ends the reading of the header
// at its line, with the same WARN line.
#include <cstddef>
#include <string>
#include <string_view>

namespace Effect {
struct ScriptRecord;
}

namespace Plugin {

class HeaderWarnings {
 public:
  // A file with many broken lines logs this many refusals, then one line that counts the rest.
  static constexpr int kMaxLogged = 32;

  // `place` is the log's place for the reader's warnings.
  HeaderWarnings(const Effect::ScriptRecord& record, const char* place);
  // Logs how many refusals went unlogged, if any.
  ~HeaderWarnings();
  HeaderWarnings(const HeaderWarnings&) = delete;
  HeaderWarnings& operator=(const HeaderWarnings&) = delete;

  // The line that begins at `start` of the record's text is the one read now. Lines are
  // read in order, so the count only moves forwards.
  void atLine(std::size_t start);

  // Logs "script params load faild [<name>]\n<reason>\nfile=<file>(line <n>)".
  void refuse(const std::string& reason);

  // A number field: an empty field is `fallback`; a field that does not read as a number
  // throws the reader's error ("invalid stod argument", ...), which ends the reading of the
  // header; a number that is not finite is refused (`what` names it) and reads as
  // `fallback`.
  double number(std::string_view field, double fallback, std::string_view what);
  // An integer field in `base` (10, or 16 with an optional "0x"): empty is `fallback`, and
  // a field that does not read throws the reader's error.
  int integer(std::string_view field, int base, int fallback);

 private:
  const Effect::ScriptRecord& record_;
  const char* place_;
  std::size_t countedTo_ = 0;  // the text before this offset is counted in line_
  std::size_t line_;           // the line of the file that starts at countedTo_
  int refused_ = 0;
};

}  // namespace Plugin
