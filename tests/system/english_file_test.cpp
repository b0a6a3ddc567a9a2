// The shipped English language file covers every Japanese text the product's sources and
// its installed settings hold: a new text cannot ship untranslated. The sources are read as
// text (string literals only, comments skipped) from the source tree.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "system/ini_file.h"
#include "system/japanese_text.h"
#include "system/log_capture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = VELUMO_SOURCE_DIR;
const fs::path kEnglishFile = kSourceRoot / "app" / "language" / "English.vll2";

// Folders whose texts the program never shows: the tests, fuzz targets and benchmarks, and
// build output.
const std::set<std::string> kNotProduct = {"tests", "fuzz", "bench", "build", ".git"};

// Texts that are data or never shown, each with why.
const std::set<std::string> kNotShown = {
    // The text window's font tag puts a font's own name into the text: data, not a label.
    "<@メイリオ>",
};

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The string literals of a C++ source, as written between the quotes: escapes untouched but
// an escaped quote, so "\n" stays the two characters a language file writes for a line
// break. Adjacent literals are joined, as the compiler joins them. Comments and character
// literals are skipped; raw strings are taken whole.
std::vector<std::string> stringLiterals(std::string_view source) {
  std::vector<std::string> literals;
  bool joinNext = false;
  std::size_t at = 0;
  const auto add = [&](std::string text) {
    if (joinNext && !literals.empty()) literals.back() += text;
    else literals.push_back(std::move(text));
    joinNext = true;
  };
  while (at < source.size()) {
    const char c = source[at];
    if (source.substr(at, 2) == "//") {
      at = source.find('\n', at);
      if (at == std::string_view::npos) break;
      continue;
    }
    if (source.substr(at, 2) == "/*") {
      const std::size_t end = source.find("*/", at + 2);
      at = end == std::string_view::npos ? source.size() : end + 2;
      continue;
    }
    if (c == '\'' && !(at > 0 && std::isxdigit(static_cast<unsigned char>(source[at - 1])))) {
      // A character literal (a digit separator follows a digit and is no literal).
      std::size_t end = at + 1;
      while (end < source.size() && source[end] != '\'') end += source[end] == '\\' ? 2 : 1;
      at = end + 1;
      joinNext = false;
      continue;
    }
    if (c == '"') {
      if (at > 0 && source[at - 1] == 'R') {
        const std::size_t open = source.find('(', at);
        const std::string closing = ")" + std::string(source.substr(at + 1, open - at - 1)) + "\"";
        const std::size_t end = source.find(closing, open);
        if (open == std::string_view::npos || end == std::string_view::npos) break;
        add(std::string(source.substr(open + 1, end - open - 1)));
        at = end + closing.size();
        continue;
      }
      std::size_t end = at + 1;
      std::string text;
      while (end < source.size() && source[end] != '"') {
        const std::size_t length = source[end] == '\\' ? 2 : 1;
        if (source.substr(end, 2) == "\\\"") text += '"';
        else text += source.substr(end, length);
        end += length;
      }
      add(std::move(text));
      at = end + 1;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c)) && !std::isalnum(static_cast<unsigned char>(c)) &&
        c != '_')
      joinNext = false;
    else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
      joinNext = joinNext && (c == 'u' || c == '8' || c == 'L' || c == 'U' || c == 'R');
    ++at;
  }
  return literals;
}

// Every Japanese text of the product, with the first file that holds it; and those of the
// built-in effects' sources, which the object setting window and the menus of kinds show
// through the [Effect] table (names of effects and movements, items, choices).
struct ProductTexts {
  std::map<std::string, std::string> all;
  std::set<std::string> builtin;
};

ProductTexts productTexts() {
  ProductTexts texts;
  for (auto entry = fs::recursive_directory_iterator(kSourceRoot);
       entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path relative = fs::relative(entry->path(), kSourceRoot);
    if (entry.depth() == 0 && entry->is_directory() &&
        kNotProduct.count(relative.filename().string())) {
      entry.disable_recursion_pending();
      continue;
    }
    const std::string extension = entry->path().extension().string();
    if (!entry->is_regular_file()) continue;
    if (extension == ".cpp" || extension == ".h") {
      const bool builtin = relative.begin()->string() == "builtin";
      for (std::string& literal : stringLiterals(readText(entry->path()))) {
        if (!TestSupport::holdsJapanese(literal)) continue;
        if (builtin) texts.builtin.insert(literal);
        texts.all.emplace(std::move(literal), relative.string());
      }
    } else if (extension == ".conf" && relative.begin()->string() == "app") {
      // The installed settings: values a user sees (comments and section names are not).
      System::IniFile settings;
      settings.loadFile(entry->path().string());
      for (const auto& [name, section] : settings.sections())
        for (const auto& [key, value] : section)
          if (TestSupport::holdsJapanese(value.text)) texts.all.emplace(value.text, relative.string());
    }
  }
  return texts;
}

TEST(EnglishFile, TheLiteralReaderFindsTheTextsAsWritten) {
  const auto literals = stringLiterals(
      "// \"コメント\"\n/* \"ブロック\" */ f(\"一\", '\"', \"二\" \"三\", R\"x(四\"五)x\", "
      "u8\"六\\n\", 1'000, \"七\\\"八\\\"\");");
  EXPECT_EQ(literals,
            (std::vector<std::string>{"一", "二三", "四\"五", "六\\n", "七\"八\""}));
  EXPECT_TRUE(TestSupport::holdsJapanese("ＡＢ"));
  EXPECT_TRUE(TestSupport::holdsJapanese("a「b」"));
  EXPECT_FALSE(TestSupport::holdsJapanese("Layer é ü → ×"));
}

// Every Japanese text is a key of some section, and the built-in effects' texts keys of the
// [Effect] section.
TEST(EnglishFile, CoversEveryJapaneseTextOfTheProduct) {
  ASSERT_TRUE(fs::is_regular_file(kEnglishFile)) << kEnglishFile;
  System::IniFile english;
  english.loadFile(kEnglishFile.string());
  ASSERT_TRUE(english.hasSection("Effect"));
  std::set<std::string> keys;
  for (const auto& [name, section] : english.sections())
    for (const auto& [key, value] : section) keys.insert(key);

  const ProductTexts texts = productTexts();
  // The sources were found: the counts are far above any small number.
  ASSERT_GT(texts.all.size(), 100u);
  ASSERT_GT(texts.builtin.size(), 50u);
  std::string missing;
  for (const auto& [text, file] : texts.all)
    if (!keys.count(text) && !kNotShown.count(text)) missing += "  " + text + "    (" + file + ")\n";
  EXPECT_TRUE(missing.empty()) << "Japanese texts that English.vll2 lacks:\n" << missing;

  std::string notEffects;
  const auto& effectKeys = english.sections().at("Effect");
  for (const std::string& text : texts.builtin)
    if (!effectKeys.count(text) && !kNotShown.count(text)) notEffects += "  [Effect] " + text + "\n";
  EXPECT_TRUE(notEffects.empty()) << "built-in effects' texts the [Effect] section lacks:\n"
                                  << notEffects;

  // An exception that no longer occurs is removed from the list.
  for (const std::string& text : kNotShown)
    EXPECT_TRUE(texts.all.count(text)) << "listed as not shown but no longer in the sources: " << text;
}

// A text that names files or values on its own lines ("...\n%s") is a message: a box or a
// status line looks it up in the [Message] section, and a key found only elsewhere shows in
// Japanese in the English interface.
TEST(EnglishFile, EveryMessageWithAFileOrValueIsInTheMessageSection) {
  System::IniFile english;
  english.loadFile(kEnglishFile.string());
  ASSERT_TRUE(english.hasSection("Message"));
  const auto& messages = english.sections().at("Message");
  const ProductTexts texts = productTexts();
  std::string missing;
  std::size_t checked = 0;
  for (const auto& [text, file] : texts.all) {
    if (!text.ends_with("\\n%s") || kNotShown.count(text)) continue;
    ++checked;
    if (!messages.count(text)) missing += "  " + text + "    (" + file + ")\n";
  }
  EXPECT_GT(checked, 5u);
  EXPECT_TRUE(missing.empty()) << "messages the [Message] section lacks:\n" << missing;
}

// Each translation of the file is English: no Japanese character is left in a value.
TEST(EnglishFile, EveryTranslationIsEnglish) {
  ASSERT_TRUE(fs::is_regular_file(kEnglishFile)) << kEnglishFile;
  System::IniFile english;
  english.loadFile(kEnglishFile.string());
  for (const auto& [name, section] : english.sections())
    for (const auto& [key, value] : section)
      EXPECT_FALSE(TestSupport::holdsJapanese(value.text)) << "[" << name << "] " << key << "=" << value.text;
}

// A key that stands twice in one section of a shipped language file: the program takes the
// first and logs a warning for the second at every start in that language.
TEST(ShippedLanguageFiles, NoKeyStandsTwiceInASection) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kSourceRoot / "app" / "language")) {
    if (entry.path().extension() != ".vll2") continue;
    ++files;
    const TestSupport::LogCapture log;
    System::IniFile language;
    language.loadFile(entry.path().string());
    for (const std::string& warning : log.texts("WARN"))
      ADD_FAILURE() << entry.path().filename() << ": " << warning;
  }
  EXPECT_GT(files, 0);
}

}  // namespace

// The start's warning about a graphics driver without ordered pixel writes says in words
// what does not work and that the program goes on, not the name of an interface feature.
TEST(EnglishFile, TheDriverWarningSaysWhatDoesNotWorkAndThatTheProgramGoesOn) {
  System::IniFile english;
  english.loadFile(kEnglishFile.string());
  const std::string key =
      "D3D ROVs not supported.\\n\\n一部の機能が正しく動作しない可能性があります";
  ASSERT_TRUE(english.hasSection("Message"));
  const auto& messages = english.sections().at("Message");
  ASSERT_TRUE(messages.count(key));
  const std::string& shown = messages.at(key).text;
  EXPECT_EQ(shown.find("D3D"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("ROV"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Camera control"), std::string::npos) << "what does not work: " << shown;
  EXPECT_NE(shown.find("The program goes on."), std::string::npos) << shown;
}
