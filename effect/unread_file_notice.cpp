#include "effect/unread_file_notice.h"

#include <atomic>
#include <utility>

#include "system/dialog.h"
#include "system/format.h"
#include "system/log.h"
#include "system/one_line_text.h"
#include "system/translate_service.h"

namespace Effect {
namespace {

std::atomic<unsigned> projectsOpened{0};

}  // namespace

void UnreadFileNotice::projectOpened() { projectsOpened.fetch_add(1); }

void UnreadFileNotice::tell(const std::vector<std::string>& paths, const char* text,
                            const char* place) {
  std::vector<std::string> fresh;
  bool inABox = false;
  bool firstInTheLog = false;
  {
    std::lock_guard lock(mutex_);
    if (const unsigned project = projectsOpened.load(); project != project_) {
      project_ = project;
      told_.clear();
      boxes_ = 0;
      overflowSaid_ = false;
    }
    for (const std::string& path : paths)
      if (told_.size() < kMostRemembered && told_.insert(path).second) fresh.push_back(path);
    if (fresh.empty()) return;
    inABox = boxes_ < kMostBoxes;
    if (inABox)
      ++boxes_;
    else
      firstInTheLog = !std::exchange(overflowSaid_, true);
  }
  std::string names;
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    if (inABox && i == kMostNamedInABox) {
      names += "\n" + Translate::formatMessage("ほか %s 件 (ログに記録しました)",
                                               {std::to_string(fresh.size() - i)});
      break;
    }
    names += (i == 0 ? "" : "\n") + fresh[i];
  }
  const std::string message = Translate::formatMessage(text, {names});
  const auto log = [this, place](const std::string& line) {
    const std::string shown = System::shownOnOneLine(line);
    if (kind_ == Kind::Notice) System::Log::info(place, "%s", shown.c_str());
    else System::Log::warn(place, "%s", shown.c_str());
  };
  if (inABox) {
    if (kind_ == Kind::Notice) Dialog::postNotice(message);
    else Dialog::postError("%s", message.c_str());
    // What the box leaves out is in the log.
    for (std::size_t i = alsoInTheLog_ ? 0 : kMostNamedInABox; i < fresh.size(); ++i)
      log(Translate::formatMessage(text, {fresh[i]}));
    return;
  }
  if (firstInTheLog)
    log(kind_ == Kind::Notice
            ? "more files of this notice are named in the log only, not in boxes, until "
              "another project is opened."
            : "more files cannot be read: they are named in the log only, not in boxes, until "
              "another project is opened.");
  for (const std::string& path : fresh) log(Translate::formatMessage(text, {path}));
}

}  // namespace Effect
