#pragma once
// The keyboard shortcuts: named entries (every menu command and some other actions) with
// their current and default key codes. The user's choices are read from keyboard.ini at
// start and written back when the keyboard settings are applied; the key text is shown in
// the menu items; a key pressed while no input target has the focus runs its entry.
//
// One per process, created before the window service. UI thread only.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/service_holder.h"
#include "ui/keyboard_code.h"
#include "ui/keyboard_key_names.h"

namespace Window {

class RootMenu;

class Shortcut : public System::Service<Shortcut> {
 public:
  static constexpr const char* kFilePath = "%AppData%/keyboard.ini";

  struct Entry {
    // The key in keyboard.ini: for a menu item "<menu caption>:<item text>" in the
    // program's own texts, so that a key chosen under one language is found under another.
    std::string name;
    // The name as the user reads it (translated); empty when it is `name` itself.
    std::string shownName;
    // How many entries registered before this one carry the same name: items of different
    // sub-menus may read alike ("表示:ズームイン" of two zoom menus), and each keeps its own
    // key in keyboard.ini by this number.
    int sameNameIndex = 0;
    // For a menu item inside a sub-menu: the sub-menus' captions below the top menu, joined
    // by ':' (shown to tell alike names apart); empty otherwise.
    std::string place;
    int code = 0;
    int defaultCode = 0;
    std::function<void()> action;  // empty for a menu item
    RootMenu* root = nullptr;      // the menu of a menu item, which runs its command
    int commandId = 0;
    bool userCode = false;  // the code is the user's saved choice
  };

  // Adds the names of system.conf [KeyCode] (when the settings service runs) to the key
  // names, then reads keyboard.ini.
  Shortcut();
  Shortcut(const Shortcut&) = delete;
  Shortcut& operator=(const Shortcut&) = delete;

  // The saved choices by entry name and same-name index.
  using SavedKey = std::pair<std::string, int>;
  using SavedCodes = std::map<SavedKey, int>;

  // Reads the saved codes from keyboard.ini: sections "shortcut.0", "shortcut.1", ... up to
  // the first missing one, each with "name", a decimal "code" and, for the second and later
  // entry of a name, its same-name index "occurrence". A section without "occurrence" whose
  // name was read before is the next entry of that name (files written before the index
  // existed list alike names in registration order). A damaged file (a section without name
  // or code, a code that is no key code, an index that is no number) is refused whole with a
  // WARN line: every entry keeps its default key, and the file stays as it is until the user
  // saves. A name and index read twice keep their first code. A missing file saves nothing.
  // Returns false for a damaged file.
  bool load();
  // Writes every entry whose code differs from its default, numbered from 0, through a
  // temporary file renamed over keyboard.ini, and takes these as the saved codes. Failures
  // are logged, never thrown; false when the file was not written.
  bool save() noexcept;

  // A key saved under `formerName` (a name an earlier version gave an entry) counts as saved
  // under `name`, unless `name` has a saved key of its own. Register the entry after.
  void renameSaved(const std::string& formerName, const std::string& name);

  // Appends an entry. Its code is its saved code when the user saved one, else its default
  // code unless another entry holds that key already (then none). A saved code is taken
  // from an entry that holds it only by default; an entry holding its key by the user's
  // choice keeps it, and the new entry gets none. A menu item shows the key text.
  void registerShortcut(std::string name, int defaultCode, std::function<void()> action,
                        RootMenu* root = nullptr, int commandId = 0, std::string place = {},
                        std::string shownName = {});
  // Gives entry `index` the code (0: no key) as the keyboard settings do, and updates its
  // menu item's key text. The settings check for a key in use before they call it.
  void setCode(std::size_t index, int code);

  // The first entry whose code is `code`; none for 0.
  const Entry* findCode(int code) const;
  // The default code of the entry that holds the key with these modifier bits, or 0.
  int getDefaultCode(int virtualKey, int modifierBits) const;
  // "Ctrl+", "Shift+" and "Alt+" for the set bits, then the key's name. A key without a
  // name gives "" (logged).
  std::string getCodeName(int code) const;
  // Cuts the item's text at its first tab and, for a key text, appends a tab and the text.
  static void setMenuItemKeyText(RootMenu& root, int commandId, std::string_view keyText);
  // Removes the matching entries; the others keep their order.
  void removeIf(const std::function<bool(const Entry&)>& predicate);

  // A key press with no focused target: runs the entry of the key with its modifiers, or
  // of the key with only Alt when a Ctrl or Shift combination is unbound. A drag in
  // progress ends first. False when no entry runs (none bound, or an undo step is being
  // recorded).
  bool procKeyDown(int virtualKey, int modifierBits);

  const std::vector<Entry>& entries() const { return entries_; }
  const SavedCodes& savedCodes() const { return saved_; }
  // The name as the keyboard settings list it: the name, and for a name that several
  // entries carry, the place of the entry's item in brackets.
  std::string displayName(std::size_t index) const;
  const KeyNameTable& keyNames() const { return keyNames_; }

 private:
  Entry* findCodeEntry(int code);
  void showKeyText(const Entry& entry) const;

  KeyNameTable keyNames_;
  std::vector<Entry> entries_;
  SavedCodes saved_;
};

}  // namespace Window
