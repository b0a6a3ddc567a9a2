/*
 * Keeps the list of shortcut entries, settles which entry holds which key and runs the entry of a
 * pressed key. The codes in keyboard.ini are read into saved_ at construction, and
 * registerShortcut looks them up as each entry arrives, so loading or renaming saved keys affects
 * only entries registered afterwards. Code 0 means no key and matches no entry; for other codes
 * the first match in registration order wins. Saving writes the codes that differ from their
 * defaults and then updates saved_, from which entries registered again take their keys.
 */
#include "ui/keyboard_shortcut.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "edit/undo_service.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "ui/menu_base.h"
#include "ui/window_mouse.h"

namespace Window {
namespace {

constexpr const char* kSection = "shortcut";
// The same-name index of an entry after the first of its name.
constexpr const char* kOccurrenceKey = "occurrence";
// The bound keeps the index plus one, which load computes, from overflowing an int.
constexpr int kMaxOccurrence = 0xffff;

// Accepts 0 to 0x7fff: the 12 key bits and the three modifier bits above them. A negative number
// or a higher bit is refused.
bool isKeyCode(int code) {
  return code >= 0 && (code & ~(KeyCode::kKeyMask | KeyCode::kModifierMask)) == 0;
}

// A name is one line of the file: a line break in it would make keys of the next lines.
bool isStorableName(const std::string& name) {
  return name.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

Shortcut::Shortcut() {
  if (auto* settings = Setting::SettingService::instance())
    keyNames_.addNames(settings->system.keyCode);
  load();
}

bool Shortcut::load() {
  // Emptied first, so that each early return below leaves no choices from an earlier load; the
  // codes read gather in a local map until the last section has passed.
  saved_.clear();
  System::IniFile file;
  try {
    file.loadFile(kFilePath);
  } catch (const std::exception& exception) {
    System::Log::warn("Window::Shortcut::load", "keyboard file not read. %s", exception.what());
    return false;
  }
  SavedCodes read;
  std::map<std::string, int, std::less<>> namesRead;
  for (int index = 0;; ++index) {
    const System::IniFile::SectionRef section = file.getSection(kSection, index);
    if (!section.exists()) break;
    const System::IniFile::VALUE& name = section.findValue("name");
    const System::IniFile::VALUE& code = section.findValue("code");
    const auto value = System::IniFile::parseInt(code.text);
    std::optional<int> occurrence;
    bool damaged = !section.hasKey("name") || !section.hasKey("code") || !value ||
                   !isKeyCode(*value) || !System::isValidUtf8(name.text);
    if (!damaged && section.hasKey(kOccurrenceKey)) {
      occurrence = System::IniFile::parseInt(section.findValue(kOccurrenceKey).text);
      damaged = !occurrence || *occurrence < 0 || *occurrence > kMaxOccurrence;
    }
    if (damaged) {
      // A half-read file would give some entries the user's keys and others the defaults;
      // the whole file is left for the user to mend, or to replace by saving.
      const std::string place = (code.line ? code : name).getPlaceText();
      System::Log::warn("Window::Shortcut::load",
                        "keyboard file damaged; the default keys are used. section=%s.%d %s",
                        kSection, index, place.c_str());
      return false;
    }
    int& seen = namesRead[name.text];
    const int sameNameIndex = occurrence ? *occurrence : seen;
    // Holds the index for the next section of this name that gives none. Occurrence 2 followed by
    // a section without one yields 2 and 3; the max keeps a lower index read later from turning
    // the count back.
    seen = std::max(seen, sameNameIndex + 1);
    read.emplace(SavedKey(name.text, sameNameIndex), *value);
  }
  saved_ = std::move(read);
  return true;
}

bool Shortcut::save() noexcept {
  try {
    const std::string path = System::FileName::expandVariable(kFilePath);
    System::Log::verbose("System::IniFile::Save::Save", "saveFile : %s", path.c_str());
    std::string text;
    int index = 0;
    for (const Entry& entry : entries_) {
      // An entry without a key whose default is a real key differs too: it is written as code=0
      // and so stays without a key when it is read back.
      if (entry.code == entry.defaultCode) continue;
      if (!isStorableName(entry.name)) {
        System::Log::warn("Window::Shortcut::save", "shortcut name not saved. %s",
                          entry.name.c_str());
        continue;
      }
      text += "[";
      text += kSection;
      // The number grows only for sections really written: load stops at the first missing one, so
      // a gap would hide all that follow.
      text += "." + std::to_string(index++) + "]\r\n";
      text += "name=" + entry.name + "\r\n";
      // The first entry of a name may be absent here because it has its default key; the number
      // then tells load that this section belongs to a later one.
      if (entry.sameNameIndex > 0)
        text += std::string(kOccurrenceKey) + "=" + std::to_string(entry.sameNameIndex) + "\r\n";
      text += "code=" + std::to_string(entry.code) + "\r\n";
    }
    System::SafeFileWriter writer(path);
    writer.write(text);
    // If anything up to here throws, the loop below is skipped and saved_ stays as it was.
    writer.commit();
    // A rebuild of the menus (a language change) registers the entries again: they keep
    // the choices just saved.
    for (const Entry& entry : entries_) {
      const SavedKey key(entry.name, entry.sameNameIndex);
      // A choice put back to its default has to leave saved_, or the next registration would bring
      // the old key back.
      if (entry.code != entry.defaultCode) saved_[key] = entry.code;
      else saved_.erase(key);
    }
    return true;
  } catch (const std::exception& exception) {
    System::Log::warn("Window::Shortcut::save", "keyboard file not saved. %s", exception.what());
  } catch (...) {
    System::Log::warn("Window::Shortcut::save", "keyboard file not saved.");
  }
  return false;
}

// Moves only the choice with same-name index 0. The former key goes away even when the new name
// has a code already, because emplace then keeps the present one.
void Shortcut::renameSaved(const std::string& formerName, const std::string& name) {
  const auto former = saved_.find(SavedKey(formerName, 0));
  if (former == saved_.end()) return;
  const int code = former->second;
  saved_.erase(former);
  saved_.emplace(SavedKey(name, 0), code);
}

// Settles the key before the entry joins entries_, so the search for a holder cannot find the new
// entry itself. Suppose Ctrl+A (0x4041) is saved for the new entry: a holder that has it by
// default drops to 0 and its menu text is cleared, while a holder with userCode set keeps it and
// the new entry gets 0.
void Shortcut::registerShortcut(std::string name, int defaultCode, std::function<void()> action,
                                RootMenu* root, int commandId, std::string place,
                                std::string shownName) {
  Entry entry;
  // Counted from the entries present now, so the same order of registration gives the same
  // indices, on which the saved keys depend.
  entry.sameNameIndex = static_cast<int>(std::count_if(
      entries_.begin(), entries_.end(), [&name](const Entry& other) { return other.name == name; }));
  entry.place = std::move(place);
  entry.defaultCode = defaultCode;
  entry.action = std::move(action);
  entry.root = root;
  entry.commandId = commandId;
  if (const auto saved = saved_.find(SavedKey(name, entry.sameNameIndex)); saved != saved_.end()) {
    int code = saved->second;
    if (Entry* holder = findCodeEntry(code)) {
      if (holder->userCode) {
        // Two saved choices of one key: the entry registered first keeps it.
        code = 0;
      } else {
        holder->code = 0;
        showKeyText(*holder);
      }
    }
    entry.code = code;
    // A saved 0 is not marked as a user's code, since there is no key to defend against later
    // entries.
    entry.userCode = code != 0;
  } else {
    // A default key in use stays with its holder, whether the user chose it or not.
    entry.code = findCodeEntry(defaultCode) ? 0 : defaultCode;
  }
  entry.name = std::move(name);
  entry.shownName = std::move(shownName);
  showKeyText(entry);
  entries_.push_back(std::move(entry));
}

// Throws std::out_of_range for a bad index. Going back to the default clears userCode, so an entry
// registered later with this key as its saved choice may take it.
void Shortcut::setCode(std::size_t index, int code) {
  Entry& entry = entries_.at(index);
  entry.code = code;
  entry.userCode = code != entry.defaultCode;
  showKeyText(entry);
}

// The pointer leads into entries_, so it must not be kept across a registration or a removal.
Shortcut::Entry* Shortcut::findCodeEntry(int code) {
  if (code == 0) return nullptr;
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [code](const Entry& entry) { return entry.code == code; });
  return found == entries_.end() ? nullptr : &*found;
}

// Likeness is judged by the stored name, not by the translated one; an entry with an empty place
// gets no brackets even if others share its name.
std::string Shortcut::displayName(std::size_t index) const {
  const Entry& entry = entries_.at(index);
  const bool alike = std::any_of(entries_.begin(), entries_.end(), [&entry](const Entry& other) {
    return &other != &entry && other.name == entry.name;
  });
  const std::string& shown = entry.shownName.empty() ? entry.name : entry.shownName;
  if (!alike || entry.place.empty()) return shown;
  return shown + " (" + entry.place + ")";
}

const Shortcut::Entry* Shortcut::findCode(int code) const {
  return const_cast<Shortcut*>(this)->findCodeEntry(code);
}

// Translates a pressed key back to the default of the entry that holds it now: if an entry was
// moved from F5 (116) to F6 (117), F6 gives 116. The modifier bits are not masked here, so they
// must be key code bits.
int Shortcut::getDefaultCode(int virtualKey, int modifierBits) const {
  const Entry* entry = findCode((virtualKey & KeyCode::kKeyMask) | modifierBits);
  return entry ? entry->defaultCode : 0;
}

// Code 0x6041 gives "Ctrl+Shift+A". Code 0 finds the table's empty name and gives "" without a log
// line.
std::string Shortcut::getCodeName(int code) const {
  const std::string* name = keyNames_.find(code);
  if (!name) {
    System::Log::warn("Window::Shortcut::getCodeName", "invalid shortcut key code. %08x",
                      static_cast<unsigned>(code));
    return {};
  }
  std::string text;
  if (code & KeyCode::kCtrl) text += "Ctrl+";
  if (code & KeyCode::kShift) text += "Shift+";
  if (code & KeyCode::kAlt) text += "Alt+";
  return text + *name;
}

void Shortcut::setMenuItemKeyText(RootMenu& root, int commandId, std::string_view keyText) {
  root.setItemKeyText(commandId, keyText);
}

// For code 0 the key text is empty, which takes a former key off the menu item.
void Shortcut::showKeyText(const Entry& entry) const {
  if (entry.root) setMenuItemKeyText(*entry.root, entry.commandId, getCodeName(entry.code));
}

void Shortcut::removeIf(const std::function<bool(const Entry&)>& predicate) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), predicate), entries_.end());
}

bool Shortcut::procKeyDown(int virtualKey, int modifierBits) {
  const int code = (virtualKey & KeyCode::kKeyMask) | (modifierBits & KeyCode::kModifierMask);
  const Entry* entry = findCode(code);
  if (!entry) {
    // An unbound Ctrl or Shift combination falls back to the key alone (Alt kept).
    const int alone = code & (KeyCode::kKeyMask | KeyCode::kAlt);
    // Ctrl+Alt+A (0x5041) is tried again as Alt+A (0x1041). Without Ctrl or Shift in the code the
    // second search would repeat the first, and with no key bits there is nothing to look for.
    if (alone == code || (alone & KeyCode::kKeyMask) == 0) return false;
    entry = findCode(alone);
    if (!entry) return false;
  }
  // The entry may be removed by what it runs (a language change rebuilds the menus).
  RootMenu* root = entry->root;
  const int commandId = entry->commandId;
  const std::function<void()> action = entry->action;
  // Comes before the recording check, so a drag ends even when the key is then refused.
  if (auto* mice = WindowMouseService::instance()) mice->cancelDrag();
  if (auto* undo = Undo::UndoService::instance(); undo && undo->isRecording()) return false;
  if (root) root->runCommand(commandId);
  else if (action) action();
  return true;
}

}  // namespace Window
