#pragma once
// Tells the user that files a project names cannot be read: in error boxes for the first few,
// the others in the log only (a project may name thousands, and a box for each would stand in
// the way of opening it). A file is told once for each project opened: the count of boxes and
// the files told begin again when another project opens. Any thread.
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Effect {

class UnreadFileNotice {
 public:
  // Error: the files could not be read (an error box, WARN in the log). Notice: they were
  // read, and the user should know how (an information box, INFO in the log).
  enum class Kind { Error, Notice };
  // `alsoInTheLog`: the files told in a box are named in the log too.
  explicit UnreadFileNotice(bool alsoInTheLog = false, Kind kind = Kind::Error)
      : alsoInTheLog_(alsoInTheLog), kind_(kind) {}

  static constexpr std::size_t kMostBoxes = 4;
  // The files one box names; the rest of them are in the log.
  static constexpr std::size_t kMostNamedInABox = 8;

  // Another project was opened: every notice tells its files afresh, in boxes again.
  static void projectOpened();

  // Tells the files of `paths` not told yet for this project, with `text` (a message whose
  // "%s" takes the files' names, one a line); nothing when all were told. `place` names the
  // teller in the log.
  void tell(const std::vector<std::string>& paths, const char* text, const char* place);

 private:
  static constexpr std::size_t kMostRemembered = 4096;
  std::mutex mutex_;
  std::set<std::string> told_;
  std::size_t boxes_ = 0;
  bool overflowSaid_ = false;
  unsigned project_ = 0;  // the project opened when the counts began
  bool alsoInTheLog_;
  Kind kind_;
};

}  // namespace Effect
