/*
 * Runs a translation service against language files written into a temporary folder, and checks
 * how it loads, looks up, switches and installs them. A typical test writes a file, stores the
 * wanted language in the parameter store, and only then creates the service, which reads both as
 * it starts. Results are read from the lookups, the captured log, the boxes a fake UI bridge
 * recorded and the language left in the store once the service is destroyed. The bridge, the path
 * variables, the locale variables and the service instance are shared by the process, so each test
 * sets them up and takes them down again.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "system/dialog.h"
#include "system/file.h"
#include "system/log_capture.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "system/temp_folder.h"
#include "system/language_file_check.h"
#include "system/translate_service.h"
#include "system/translate_table.h"
#include "system/ui_bridge.h"

namespace {

namespace fs = std::filesystem;
using Setting::ParameterIni;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using TestSupport::LogCapture;
using TestSupport::ScopedEnvironment;
using TestSupport::TempFolder;
using Translate::TranslateService;
using TextKind = Translate::TranslateService::TextKind;
using RefreshStep = Translate::TranslateService::RefreshStep;

// Records the boxes the service and the error dialogs show.
class TranslateFakeBridge : public System::UiBridge {
 public:
  // `kind` holds "error" or "information", so a test can tell which of the two overrides was
  // called.
  struct Box {
    std::string kind;
    std::string text;
    std::string caption;
  };
  // Boxes are kept in the order they were shown and are not cleared between steps, so a test can
  // index them by call.
  std::vector<Box> boxes;
  // The base class asks for an answer here; no test in this file looks at the metrics, so empty
  // ones do.
  System::DesktopMetrics desktopMetrics() override { return {}; }
  void showErrorBox(const std::string& text, const std::string& caption) override {
    boxes.push_back({"error", text, caption});
  }
  void showInformationBox(const std::string& text, const std::string& caption) override {
    boxes.push_back({"information", text, caption});
  }
};

// Looks for `part` anywhere inside a text, so that a test can name the telling words of a log line
// without depending on the rest of it. An empty list gives false.
bool containsText(const std::vector<std::string>& texts, const std::string& part) {
  for (const auto& text : texts)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

// The program's folder is a temporary one with a data folder, so %Language% is
// <folder>/data/Language. The parameter store exists, so "Language" can be set before the
// service is created and read back after it is gone. The interface language is English
// unless a test says otherwise.
class TranslateTest : public ::testing::Test {
 protected:
  // The order matters: %Language% is expanded only after the variables point at the temporary
  // folder, otherwise the tests would work in some other folder. The parameter store comes up
  // before any service, as the service takes its language from it.
  void SetUp() override {
    install_.makeFolder("data");
    System::FileName::resetVariableList(install_.path());
    languageFolder_ = System::FileName::expandVariable("%Language%");
    parameters_.emplace();
    System::setUiBridge(&bridge_);
  }
  // The service goes first, while the store that receives its language and the bridge still exist.
  // Resetting an empty optional does nothing, so a test that already called stop() ends here just
  // as well. The bridge pointer is withdrawn because `bridge_` dies with the fixture.
  void TearDown() override {
    service_.reset();
    parameters_.reset();
    System::setUiBridge(nullptr);
    System::FileName::resetVariableList();
  }

  // Has to be called before start() to count: a running service keeps its own `language`, which
  // tests change directly and apply with updateLanguage().
  void setLanguage(const std::string& value) {
    ParameterIni::instance()->getOrCreateValue("Translate", "Language").text = value;
  }
  // The result of findValue is dereferenced as it is, so the value must exist: call setLanguage
  // first. The service's choice is read after stop(), since the tests rely on it being stored by
  // the time the service is gone.
  std::string savedLanguage() const {
    return ParameterIni::instance()->findValue("Translate", "Language").text;
  }
  // Returns the path of the written file. An existing file of that name gets the new contents,
  // which the case loops use to reuse one name.
  std::string writeLanguageFile(const std::string& fileName, const std::string& contents) {
    return install_.writeFile("data/Language/" + fileName, contents);
  }
  // emplace destroys a service that is still held before it builds the next one. The returned
  // reference is good only until stop() or another start(), so loops that restart the service
  // fetch a new one each round.
  TranslateService& start() {
    service_.emplace();
    return *TranslateService::instance();
  }
  void stop() { service_.reset(); }
  // Lists every entry, folders and leftovers included, so a temporary file that a copy left behind
  // would show up in the comparison.
  std::vector<std::string> languageFolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(languageFolder_))
      names.push_back(entry.path().filename().string());
    // A directory iterator gives no particular order; sorting makes the result comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder install_;
  std::string languageFolder_;
  TranslateFakeBridge bridge_;
  // LC_ALL outranks the other two variables, so this one value makes the interface English
  // whatever the machine running the tests has set.
  ScopedEnvironment lcAll_{"LC_ALL", "en_US.UTF-8"};
  ScopedEnvironment lcMessages_{"LC_MESSAGES", nullptr};
  ScopedEnvironment lang_{"LANG", nullptr};
  // Both are optional so that a test decides when the service lives. Members are destroyed in
  // reverse order, so even without TearDown the service would go before the store it depends on.
  std::optional<System::ServiceHolder<ParameterIni>> parameters_;
  std::optional<System::ServiceHolder<TranslateService>> service_;
};

// One entry for each section, each with a key no other section has, so a lookup that reached the
// wrong table would come back untranslated and be noticed.
constexpr const char* kEveryTable =
    "[Effect]\r\nBlur=Flou\r\n"
    "[Message]\r\nFailed=Echec\r\n"
    "[Menu]\r\nOpen=Ouvrir\r\n"
    "[Dialog]\r\nCancel=Annuler\r\n"
    "[Name]\r\nLayer=Calque\r\n";

TEST_F(TranslateTest, EachKindOfTextGoesThroughItsOwnTable) {
  writeLanguageFile("fr.vll2", kEveryTable);
  setLanguage("fr");
  TranslateService& service = start();
  ASSERT_TRUE(Translate::isLanguageActive());

  struct Case {
    TextKind kind;
    const char* source;
    const char* translation;
  };
  const Case cases[] = {
      {TextKind::Effect, "Blur", "Flou"},     {TextKind::Message, "Failed", "Echec"},
      {TextKind::Menu, "Open", "Ouvrir"},     {TextKind::Dialog, "Cancel", "Annuler"},
      {TextKind::Name, "Layer", "Calque"},
  };
  // Each of the five kinds must translate its own text by both lookups, and the inner loop asks
  // the four other kinds for the same text: 20 lookups that must return the source.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(service.translate(c.kind, c.source), c.translation);
    EXPECT_STREQ(service.table(c.kind).translate(c.source), c.translation);
    // The tables are separate: no other kind translates this text.
    for (const Case& other : cases)
      if (other.kind != c.kind) {
        EXPECT_EQ(service.translate(other.kind, c.source), c.source);
      }
  }
  // translateString is the Menu table's.
  EXPECT_EQ(service.translateString("Open"), "Ouvrir");
  // "Blur" is an Effect entry, so the Menu lookup hands it back unchanged.
  EXPECT_EQ(service.translateString("Blur"), "Blur");
}

TEST_F(TranslateTest, AnUntranslatedTextComesBackAsTheSameCharacters) {
  writeLanguageFile("fr.vll2", kEveryTable);
  setLanguage("fr");
  TranslateService& service = start();

  const char* text = "Not in the file";
  // Comparing two `const char*` with EXPECT_EQ compares addresses, not characters: the caller's
  // own pointer must come back, and a null pointer must come back as null.
  EXPECT_EQ(service.menu.translate(text), text);
  EXPECT_EQ(service.menu.translate(static_cast<const char*>(nullptr)), nullptr);
  const std::string owned = "Also missing";
  // The view returned for a missing text points into the caller's string. That is why `owned` is a
  // named variable: the view is valid only as long as the string passed in.
  EXPECT_EQ(service.translateString(owned).data(), owned.data());
  // A translation views the table's characters, not a copy.
  EXPECT_EQ(service.translateString("Open").data(), service.menu.translate("Open"));
}

TEST_F(TranslateTest, BackslashNPairsAreLineBreaksInKeysAndValues) {
  // "\\n" in these literals puts a backslash and an n into the file, while "\r\n" ends a line of
  // it. The first entry thus becomes a key with one real line break and a value with two.
  writeLanguageFile("fr.vll2",
                    "[Message]\r\n"
                    "First line\\nSecond line=Premiere\\nDeuxieme\\nTroisieme\r\n"
                    "Plain=With\\nbreak\r\n"
                    "Two\\n\\nbreaks=\r\n");
  setLanguage("fr");
  TranslateService& service = start();

  EXPECT_EQ(service.translate(TextKind::Message, "First line\nSecond line"),
            "Premiere\nDeuxieme\nTroisieme");
  EXPECT_EQ(service.translate(TextKind::Message, "Plain"), "With\nbreak");
  // The key as written does not match: only the text with real line breaks does.
  EXPECT_EQ(service.translate(TextKind::Message, "First line\\nSecond line"),
            "First line\\nSecond line");
  // An empty value translates to the key, line breaks included.
  EXPECT_EQ(service.translate(TextKind::Message, "Two\n\nbreaks"), "Two\n\nbreaks");
}

TEST_F(TranslateTest, ANulInsideATranslationIsKeptByTheViewLookup) {
  // The length is given because a string built from the bare literal would end at the NUL inside
  // the value.
  writeLanguageFile("fr.vll2", std::string("[Menu]\r\nOpen=Ouv\0rir\r\n", 23));
  setLanguage("fr");
  TranslateService& service = start();
  // The view has 7 characters: three before the NUL, the NUL itself and three after it.
  EXPECT_EQ(service.translateString("Open"), std::string_view("Ouv\0rir", 7));
  // The NUL-terminated lookup hands out the same characters, which a C caller reads up to
  // the NUL.
  EXPECT_EQ(service.menu.translate("Open"), service.translateString("Open").data());
  EXPECT_STREQ(service.menu.translate("Open"), "Ouv");
}

TEST_F(TranslateTest, AnEmptyValueTranslatesToItsKey) {
  writeLanguageFile("fr.vll2", "[Menu]\r\nKeep me=\r\nChange me=Changed\r\n");
  setLanguage("fr");
  TranslateService& service = start();
  // The entry without a value counts as an entry: two lines, two entries, although the first
  // changes nothing.
  EXPECT_EQ(service.menu.size(), 2u);
  EXPECT_EQ(service.translateString("Keep me"), "Keep me");
  EXPECT_EQ(service.translateString("Change me"), "Changed");
}

TEST_F(TranslateTest, WithoutAnActiveLanguageTextsStayAsTheyAre) {
  writeLanguageFile("fr.vll2", kEveryTable);
  setLanguage("fr");
  TranslateService& service = start();
  ASSERT_EQ(service.translateString("Open"), "Ouvrir");

  // The language dialog's "Default" stores the empty text.
  service.language.clear();
  // Clearing `language` is only half of the change; updateLanguage() is called to put it into
  // effect, after which the earlier "Ouvrir" must be gone.
  service.updateLanguage();
  EXPECT_FALSE(Translate::isLanguageActive());
  EXPECT_EQ(service.translateString("Open"), "Open");
  EXPECT_EQ(service.translate(TextKind::Effect, "Blur"), "Blur");
  stop();
  EXPECT_EQ(savedLanguage(), "");
}

TEST_F(TranslateTest, TheAutomaticChoiceResolvesOnceAndIsSaved) {
  struct Case {
    const char* name;
    const char* lcAll;
    const char* lang;
    // The first case writes b before a and expects "a", so picking the file created first would
    // fail.
    std::vector<std::string> files;  // created in this order
    std::string expected;
  };
  const Case cases[] = {
      {"English picks the first file by name", "en_US.UTF-8", nullptr, {"b.vll2", "a.vll2"}, "a"},
      {"English without files", "en_US.UTF-8", nullptr, {}, ""},
      {"Japanese keeps the program's own texts", "ja_JP.UTF-8", nullptr, {"a.vll2"}, ""},
      {"LANG counts when LC_ALL is not set", nullptr, "ja_JP.UTF-8", {"a.vll2"}, ""},
      {"an empty LC_ALL is not set", "", "en_GB.UTF-8", {"a.vll2"}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the case before would otherwise be candidates for the automatic choice, and
    // "English without files" needs an empty folder.
    for (const auto& entry : fs::directory_iterator(languageFolder_)) fs::remove(entry.path());
    // Each file translates "Open" to its own file name, so the lookup below tells which file was
    // really loaded: for the expected "a" it must give "a.vll2".
    for (const auto& file : c.files) writeLanguageFile(file, "[Menu]\r\nOpen=" + file + "\r\n");
    // These hide the fixture's English setting for one round and must be in place before start(),
    // where the choice is made.
    ScopedEnvironment lcAll("LC_ALL", c.lcAll);
    ScopedEnvironment lang("LANG", c.lang);
    // "*" asks for the automatic choice. What is stored afterwards is the outcome, such as "a" or
    // the empty text, so the next start finds a fixed language and no longer "*".
    setLanguage("*");

    TranslateService& service = start();
    EXPECT_EQ(service.language, c.expected);
    EXPECT_EQ(Translate::isLanguageActive(), !c.expected.empty());
    if (!c.expected.empty()) {
      EXPECT_EQ(service.translateString("Open"), c.expected + ".vll2");
    }
    stop();
    EXPECT_EQ(savedLanguage(), c.expected);
  }
}

TEST_F(TranslateTest, TheInterfaceLanguageFollowsTheLocaleVariablesInOrder) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool japanese;
    // Rows that leave this out get a null pointer, which stands for a variable that is not set.
    // The row with "" is a different case: LANGUAGE is set but empty, and the locale decides.
    const char* language = nullptr;  // LANGUAGE, the list of languages wanted
  };
  // The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty gives the locale. Unless
  // that is a C locale, the first language in LANGUAGE then overrides it: en_US.UTF-8 with "ja:en"
  // is Japanese, and ja_JP.UTF-8 with "en_GB:ja" is not. With nothing set the locale counts as C,
  // so "ja" alone changes nothing.
  const Case cases[] = {
      {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", true},
      {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", false},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", true},
      {nullptr, "", "ja", true},
      {nullptr, nullptr, "C.UTF-8", false},
      {nullptr, nullptr, nullptr, false},
      {"en_US.UTF-8", nullptr, nullptr, true, "ja:en"},
      {nullptr, nullptr, "ja_JP.UTF-8", false, "en_GB:ja"},
      {nullptr, nullptr, "ja_JP.UTF-8", true, ""},
      // The C locale asks for the program's words untranslated: LANGUAGE is not read.
      {"C", nullptr, "ja_JP.UTF-8", false, "ja"},
      {nullptr, nullptr, "C", false, "ja"},
      {"", "C", "ja_JP.UTF-8", false, "ja"},
      {nullptr, nullptr, "C.UTF-8", false, "ja_JP:en"},
      {"POSIX", "ja_JP.UTF-8", nullptr, false, "ja"},
      {nullptr, nullptr, nullptr, false, "ja"},
      // Only the locale's name counts, not what it begins with; a C locale LC_ALL does not
      // name is no C locale.
      {nullptr, nullptr, "ca_ES.UTF-8", true, "ja"},
      {nullptr, "ja_JP.UTF-8", "C", true},
      {nullptr, "ja_JP.UTF-8", "C", false, "en"},
  };
  // All four variables are set or unset in every round, so neither the machine's own values nor
  // those of the previous row can decide a result. The function is static and needs no service.
  for (const Case& c : cases) {
    ScopedEnvironment language("LANGUAGE", c.language);
    ScopedEnvironment lcAll("LC_ALL", c.lcAll);
    ScopedEnvironment lcMessages("LC_MESSAGES", c.lcMessages);
    ScopedEnvironment lang("LANG", c.lang);
    EXPECT_EQ(TranslateService::isJapaneseUserInterface(), c.japanese)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-") << " " << (c.language ? c.language : "-");
  }
}

TEST_F(TranslateTest, AMissingFileLeavesEveryTextUnchangedAndKeepsTheChoice) {
  setLanguage("gone");
  LogCapture log;
  TranslateService& service = start();
  // A missing file is not treated like a damaged one: the language stays active with empty tables,
  // and its name is stored again at the end.
  EXPECT_TRUE(Translate::isLanguageActive());
  EXPECT_EQ(service.language, "gone");
  EXPECT_TRUE(service.menu.empty());
  EXPECT_EQ(service.translateString("Open"), "Open");
  EXPECT_TRUE(containsText(log.texts("WARN"), "language file not found."));
  stop();
  EXPECT_EQ(savedLanguage(), "gone");
}

TEST_F(TranslateTest, AFileThatIsNotUtf8TurnsTranslationOff) {
  struct Case {
    const char* name;
    std::string contents;
  };
  // In the first case a good [Effect] section comes before the bad bytes, so the empty effect
  // table below shows that entries already read are dropped too. The bytes 0xff and 0xfe never
  // occur in UTF-8, and 0xc3 needs a continuation byte, which "p" is not. The UTF-16 text holds
  // NULs and so needs its length: 2 bytes of mark and 6 characters of 2 bytes make 14.
  const Case cases[] = {
      {"a value", "[Effect]\r\nBlur=Flou\r\n[Menu]\r\nOpen=\xff\xfe\r\n"},
      {"a key", "[Menu]\r\nOpen=Ouvrir\r\n[Dialog]\r\nO\xc3pen=Ouvrir\r\n"},
      {"UTF-16 text", std::string("\xff\xfe[\0M\0e\0n\0u\0]\0", 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeLanguageFile("bad.vll2", c.contents);
    setLanguage("bad");
    LogCapture log;
    TranslateService& service = start();
    EXPECT_FALSE(Translate::isLanguageActive());
    EXPECT_EQ(service.language, "");
    EXPECT_TRUE(service.effect.empty());
    EXPECT_TRUE(service.menu.empty());
    EXPECT_EQ(service.translate(TextKind::Effect, "Blur"), "Blur");
    EXPECT_TRUE(containsText(log.texts("WARN"), "translation is off"));
    stop();
    EXPECT_EQ(savedLanguage(), "");
  }
}

TEST_F(TranslateTest, BadLinesAndUnknownSectionsAreLoggedAndTheRestIsUsed) {
  writeLanguageFile("fr.vll2",
                    "orphan=before any section\r\n"
                    "[Menu]\r\nOpen=Ouvrir\r\nno equals sign here\r\n"
                    "[Colours]\r\nRed=Rouge\r\n"
                    "[Message]\r\nFailed=Echec\r\n");
  setLanguage("fr");
  LogCapture log;
  TranslateService& service = start();
  EXPECT_TRUE(Translate::isLanguageActive());
  EXPECT_EQ(service.translateString("Open"), "Ouvrir");
  EXPECT_EQ(service.translate(TextKind::Message, "Failed"), "Echec");
  // An unknown section must not spill into the table of the section before it: "Red" follows
  // [Colours], and [Menu] does not get it.
  EXPECT_EQ(service.translate(TextKind::Menu, "Red"), "Red");
  const auto warnings = log.texts("WARN");
  EXPECT_TRUE(containsText(warnings, "section=Colours"));
  EXPECT_TRUE(containsText(warnings, "(line 1)"));
  EXPECT_TRUE(containsText(warnings, "(line 4)"));
}

TEST_F(TranslateTest, AByteOrderMarkIsReported) {
  // The mark sits directly before the first header, so the lookup below uses the later [Name]
  // section, which it does not touch.
  writeLanguageFile("fr.vll2", "\xef\xbb\xbf[Menu]\r\nOpen=Ouvrir\r\n[Name]\r\nLayer=Calque\r\n");
  setLanguage("fr");
  LogCapture log;
  TranslateService& service = start();
  EXPECT_TRUE(Translate::isLanguageActive());
  EXPECT_EQ(service.translate(TextKind::Name, "Layer"), "Calque");
  EXPECT_TRUE(containsText(log.texts("WARN"), "byte-order mark"));
}

TEST_F(TranslateTest, ATitleThatIsAPathIsRefused) {
  // This file is complete and is just where "../outside" leads from the language folder, so the
  // refusal can only come from the name and not from a file that could not be found.
  install_.writeFile("data/outside.vll2", kEveryTable);
  for (const char* title : {"../outside", "sub/fr", ".."}) {
    SCOPED_TRACE(title);
    setLanguage(title);
    LogCapture log;
    TranslateService& service = start();
    EXPECT_FALSE(Translate::isLanguageActive());
    EXPECT_EQ(service.language, "");
    EXPECT_TRUE(containsText(log.texts("WARN"), "language name invalid."));
    stop();
  }
}

TEST_F(TranslateTest, TheLanguageListNamesTheLanguageFiles) {
  // Only "zh.vll2", "en.vll2" and "Fr.VLL2" qualify: the extension must match as a whole, in
  // either case, and have a title before it. Folders do not count, whatever their name.
  for (const char* name : {"zh.vll2", "en.vll2", "Fr.VLL2", "notes.txt", "de.vll2x", ".vll2",
                           "en.vll2.tmp"})
    writeLanguageFile(name, "");
  install_.makeFolder("data/Language/folder.vll2");
  // "Default" leads and the titles follow without regard to case; by plain byte order "Fr" would
  // come before "en". A language folder that does not exist leaves just "Default".
  EXPECT_THAT(TranslateService::getLanguageList(), ElementsAre("Default", "en", "Fr", "zh"));

  fs::remove_all(languageFolder_);
  EXPECT_THAT(TranslateService::getLanguageList(), ElementsAre("Default"));
}

TEST_F(TranslateTest, AFileListedWithAnUpperCaseExtensionLoads) {
  // The list shows the title "Fr" without its extension, so loading by title must find the file on
  // a case-sensitive file system even though it ends in ".VLL2".
  writeLanguageFile("Fr.VLL2", kEveryTable);
  setLanguage("Fr");
  TranslateService& service = start();
  EXPECT_TRUE(Translate::isLanguageActive());
  EXPECT_EQ(service.translateString("Open"), "Ouvrir");
}

TEST_F(TranslateTest, ErrorBoxesPassTheMessageTableWhileALanguageIsActive) {
  writeLanguageFile("fr.vll2", kEveryTable);
  setLanguage("fr");
  TranslateService& service = start();
  Dialog::showError("%s", "Failed");
  service.language.clear();
  service.updateLanguage();
  Dialog::showError("%s", "Failed");
  // French is switched on again before the service goes, so the third box shows the effect of the
  // missing service and not that of a cleared language.
  service.language = "fr";
  service.updateLanguage();
  stop();
  Dialog::showError("%s", "Failed");

  ASSERT_EQ(bridge_.boxes.size(), 3u);
  EXPECT_EQ(bridge_.boxes[0].text, "Echec");
  EXPECT_EQ(bridge_.boxes[1].text, "Failed");
  // A service that is gone translates nothing.
  EXPECT_EQ(bridge_.boxes[2].text, "Failed");
  EXPECT_FALSE(Translate::isLanguageActive());
}

TEST_F(TranslateTest, ALanguageChangeRunsTheRefreshCallbacksInStepOrder) {
  setLanguage("");
  TranslateService& service = start();
  std::vector<std::string> calls;
  // The callback keeps its own copy of `name`, which is gone once this lambda returns, and writes
  // to the test's `calls` by reference. The returned handle is what removeRefreshCallback takes.
  const auto add = [&](RefreshStep step, std::string name) {
    return service.addRefreshCallback(step, [&calls, name] { calls.push_back(name); });
  };
  // Registered out of step order on purpose: the result must be sorted by step, and within one
  // step by order of registration, with the removed entry left out.
  add(RefreshStep::RefreshViews, "views");
  add(RefreshStep::RedrawWindow, "redraw");
  add(RefreshStep::RebuildMenus, "file menu");
  const auto removed = add(RefreshStep::RebuildMenus, "removed");
  add(RefreshStep::RebuildMenus, "edit menu");
  add(RefreshStep::ClearMenus, "clear menus");
  add(RefreshStep::ClearMenus, "shortcuts");
  service.removeRefreshCallback(removed);

  // The language is still the empty one from the start; the callbacks run even though nothing
  // about it changed.
  service.updateLanguage();
  EXPECT_THAT(calls, ElementsAre("clear menus", "shortcuts", "file menu", "edit menu", "redraw",
                                 "views"));
}

TEST_F(TranslateTest, RegisteringAFileCopiesSelectsAndRefreshes) {
  // The installed file and the new one translate the same message differently, so the text of the
  // box tells which tables were in use when it was shown.
  writeLanguageFile("fr.vll2", "[Message]\r\n言語ファイルを設定しました=Langue installee\r\n");
  const std::string source = install_.writeFile("downloads/fr.vll2",
                                                "[Message]\r\n言語ファイルを設定しました=Fichier "
                                                "de langue installe\r\n[Menu]\r\nOpen=Ouvrir\r\n");
  setLanguage("");
  TranslateService& service = start();
  std::vector<std::string> seen;
  // Looks up a text during the refresh itself: a callback that ran before the new tables were
  // loaded would record "Open". The installed file has no [Menu] section.
  service.addRefreshCallback(RefreshStep::RebuildMenus, [&] {
    seen.push_back(std::string(service.translateString("Open")));
  });

  service.registerLanguageFile(source);
  EXPECT_EQ(TestSupport::readWholeFile(languageFolder_ + "/fr.vll2"),
            TestSupport::readWholeFile(source));
  EXPECT_EQ(service.language, "fr");
  EXPECT_TRUE(Translate::isLanguageActive());
  // The menus were rebuilt with the new tables in place.
  EXPECT_THAT(seen, ElementsAre("Ouvrir"));
  ASSERT_EQ(bridge_.boxes.size(), 1u);
  EXPECT_EQ(bridge_.boxes[0].kind, "information");
  EXPECT_EQ(bridge_.boxes[0].text, "Fichier de langue installe");
  EXPECT_EQ(bridge_.boxes[0].caption, "Velumo Kivrun2");
  EXPECT_THAT(languageFolderNames(), ElementsAre("fr.vll2"));
  stop();
  EXPECT_EQ(savedLanguage(), "fr");
}

TEST_F(TranslateTest, RegisteringAFileThatIsAlreadyInPlaceKeepsIt) {
  const std::string contents = "[Menu]\r\nOpen=Ouvrir\r\n";
  const std::string installed = writeLanguageFile("fr.vll2", contents);
  fs::create_directories(install_ / "links");
  // The link has the same file name, so the title is still "fr", but its path differs from the
  // installed one: comparing the paths as text would not reveal that both are one file.
  fs::create_symlink(installed, install_ / "links/fr.vll2");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"the installed path", installed},
      {"through the path variable", "%Language%/fr.vll2"},
      {"another spelling", languageFolder_ + "/./fr.vll2"},
      {"a link to it", install_ / "links/fr.vll2"},
  };
  setLanguage("");
  TranslateService& service = start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The language is switched off before each case, so that "fr" and "Ouvrir" below are the work
    // of this registration and not left from the round before.
    service.language.clear();
    service.updateLanguage();
    service.registerLanguageFile(c.path);
    EXPECT_EQ(TestSupport::readWholeFile(installed), contents);
    EXPECT_EQ(service.language, "fr");
    EXPECT_EQ(service.translateString("Open"), "Ouvrir");
  }
  EXPECT_THAT(languageFolderNames(), ElementsAre("fr.vll2"));
}

TEST_F(TranslateTest, AFailedCopyLeavesNoFileAndChangesNothing) {
  const std::string source = install_.writeFile("downloads/fr.vll2", kEveryTable);
  // A folder where the file would go: the copy is written, then cannot take its place.
  install_.makeFolder("data/Language/fr.vll2");
  struct Case {
    const char* name;
    std::string path;
    // The part of the message that must appear. Only the missing source is tied to a full code;
    // the other two cases just require that some code is given.
    const char* code;
  };
  const Case cases[] = {
      {"a missing source", install_ / "downloads/missing.vll2", "(code 0x80070002)"},
      {"a target that cannot be replaced", source, "(code 0x"},
      {"a folder as the source", install_ / "downloads", "(code 0x"},
  };
  setLanguage("");
  TranslateService& service = start();
  int refreshes = 0;
  service.addRefreshCallback(RefreshStep::RefreshViews, [&] { ++refreshes; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A try block instead of EXPECT_THROW, because the text is checked too. ADD_FAILURE covers the
    // path where nothing was thrown, which would otherwise pass unnoticed.
    try {
      service.registerLanguageFile(c.path);
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& exception) {
      const std::string text = exception.what();
      EXPECT_THAT(text, StartsWith("CopyFile() failed.\n\n[Note]\n"));
      EXPECT_THAT(text, HasSubstr(c.code));
      EXPECT_THAT(text, testing::EndsWith(
                            "\n\n[Place]\nTranslate::TranslateService::registerLanguageFile()"));
    }
    // The one entry must still be the folder made above: no half-finished copy next to it and no
    // file in its place.
    EXPECT_THAT(languageFolderNames(), ElementsAre("fr.vll2"));
    EXPECT_TRUE(fs::is_directory(languageFolder_ + "/fr.vll2"));
  }
  EXPECT_EQ(service.language, "");
  // A failure reaches the caller as an exception only: no refresh has run and no box was shown by
  // the service.
  EXPECT_EQ(refreshes, 0);
  EXPECT_THAT(bridge_.boxes, IsEmpty());
}

TEST_F(TranslateTest, ADamagedFileIsRefusedBeforeItReplacesAnythingAndTheLanguageStays) {
  const std::string installed = writeLanguageFile("fr.vll2", kEveryTable);
  const struct Case {
    const char* name;
    std::string contents;
  } cases[] = {
      {"a value that is not UTF-8", "[Menu]\r\nOpen=\xff\xfe\r\n"},
      {"UTF-16 text", std::string("\xff\xfe[\0M\0e\0n\0u\0]\0", 14)},
  };
  setLanguage("fr");
  TranslateService& service = start();
  ASSERT_EQ(service.translateString("Open"), "Ouvrir");
  int refreshes = 0;
  service.addRefreshCallback(RefreshStep::RefreshViews, [&] { ++refreshes; });
  // The source has the same name as the installed file, so a copy made before the contents were
  // checked would overwrite it. After each round the tables, the setting and the installed bytes
  // must be the French ones from the start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = install_.writeFile("downloads/fr.vll2", c.contents);
    EXPECT_THROW(service.registerLanguageFile(source), std::exception);
    EXPECT_THROW(Translate::checkLanguageFile(source), std::exception);
    EXPECT_EQ(service.language, "fr");
    EXPECT_EQ(service.translateString("Open"), "Ouvrir");
    EXPECT_EQ(TestSupport::readWholeFile(installed), kEveryTable) << "the installed file stays";
  }
  EXPECT_EQ(refreshes, 0);
  // checkLanguage takes a language name, checkLanguageFile a path. The name check is stricter than
  // starting the service: a missing file throws here, while the service only logs it and keeps the
  // name.
  EXPECT_NO_THROW(Translate::checkLanguage("fr"));
  EXPECT_THROW(Translate::checkLanguage("missing"), std::exception);
  EXPECT_THROW(Translate::checkLanguage("../fr"), std::exception);
}

// Files of this process may not grow past a few bytes while it lives: a write past that
// fails (EFBIG) instead of raising the signal.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit drops, because its default action ends the process.
  // Only the soft limit is lowered; the hard one stays, so the old value can be restored without
  // privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // A copy would restore the limit and the handler a second time, at the end of its own scope.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // The reverse order of the constructor: the limit is lifted while the signal is still ignored,
  // so no write can meet the low limit with the old handler in place.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  // What std::signal returned when the signal was set to be ignored, handed back to it at the end.
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(TranslateTest, ACopyThatFailsPartWayKeepsTheInstalledFile) {
  const std::string installed = writeLanguageFile("fr.vll2", kEveryTable);
  std::string large = "[Menu]\r\n";
  while (large.size() < 200000) large += "Some text=Un texte\r\n";
  const std::string source = install_.writeFile("downloads/fr.vll2", large);
  setLanguage("fr");
  TranslateService& service = start();
  {
    // The limit holds for every file the process writes, so it covers just this call; the large
    // source had to be written before it.
    const FileSizeLimit limit(4096);
    EXPECT_THROW(service.registerLanguageFile(source), std::exception);
  }
  EXPECT_EQ(TestSupport::readWholeFile(installed), kEveryTable);
  EXPECT_THAT(languageFolderNames(), ElementsAre("fr.vll2"));
  EXPECT_EQ(service.translateString("Open"), "Ouvrir");
}

TEST_F(TranslateTest, AFileNameWithoutATitleIsRefused) {
  // Nothing stands before the extension, so there is no title to use as a language name. The
  // contents are valid, which leaves the name as the reason for the refusal, and nothing may have
  // been copied by then.
  const std::string source = install_.writeFile("downloads/.vll2", kEveryTable);
  setLanguage("");
  TranslateService& service = start();
  EXPECT_THROW(service.registerLanguageFile(source), std::exception);
  EXPECT_THAT(languageFolderNames(), IsEmpty());
  EXPECT_FALSE(Translate::isLanguageActive());
}

}  // namespace
