// The settings files installed beside the executable hold every key the program reads: the
// program has no colour defaults of its own, so a key the installed style lacks is drawn in
// grey, and a required size it lacks stops the start.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gpu/text/text_format.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/service_holder.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"
#include "system/log_capture.h"
#include "system/temp_folder.h"
#include "ui/keyboard_key_names.h"
#include "ui/style_brush_list.h"

namespace {

namespace Keys = Setting::Keys;

std::string installedPath(const char* name) {
  return std::string(VELUMO_INSTALLED_SETTINGS) + "/" + name;
}

// The [Color] keys of the brush list, from the list itself.
std::vector<std::string> brushKeys() {
  std::vector<std::string> keys;
#define VELUMO_KEY(member, key) keys.emplace_back(key);
#define VELUMO_PROGRESS_KEY(member, index) keys.emplace_back(Keys::Color::FooterProgress);
  VELUMO_STYLE_BRUSHES(VELUMO_KEY, VELUMO_KEY, VELUMO_KEY, VELUMO_KEY, VELUMO_PROGRESS_KEY)
#undef VELUMO_KEY
#undef VELUMO_PROGRESS_KEY
  return keys;
}

// The gradient keys of the brush list, which must name two colours.
std::vector<std::string> gradientKeys() {
  std::vector<std::string> keys;
#define VELUMO_SKIP(member, key)
#define VELUMO_KEY(member, key) keys.emplace_back(key);
  VELUMO_STYLE_BRUSHES(VELUMO_SKIP, VELUMO_SKIP, VELUMO_KEY, VELUMO_SKIP, VELUMO_SKIP)
#undef VELUMO_SKIP
#undef VELUMO_KEY
  return keys;
}

// One installed file read alone, as the program reads its copy when the user has none.
struct InstalledFile {
  explicit InstalledFile(const char* name) { store.loadFile(installedPath(name)); }
  bool has(const char* section, std::string_view key) const {
    return store.getSection(section).hasKey(key);
  }
  const System::IniFile::VALUE& value(const char* section, std::string_view key) const {
    return store.findValue(section, key);
  }
  System::IniFile store;
};

template <class Keys>
std::vector<std::string> missingKeys(const InstalledFile& file, const char* section,
                                     const Keys& keys) {
  std::vector<std::string> missing;
  for (const auto& key : keys)
    if (!file.has(section, key)) missing.emplace_back(key);
  return missing;
}

TEST(InstalledSettingsTest, StyleHoldsEveryKeyTheProgramReads) {
  const InstalledFile style("style.conf");
  EXPECT_EQ(missingKeys(style, "Color", brushKeys()), std::vector<std::string>{});
  EXPECT_EQ(missingKeys(style, "Color", Keys::Color::all), std::vector<std::string>{});
  EXPECT_EQ(missingKeys(style, "Layout", Keys::Layout::all), std::vector<std::string>{});
  EXPECT_EQ(missingKeys(style, "Font", Keys::Font::all), std::vector<std::string>{});
  EXPECT_EQ(missingKeys(style, "Format", Keys::Format::all), std::vector<std::string>{});
}

TEST(InstalledSettingsTest, StyleValuesReadAsTheirReadersExpect) {
  const InstalledFile style("style.conf");
  for (const std::string& key : brushKeys())
    for (const auto& colour : style.value("Color", key).split(","))
      EXPECT_NO_THROW(colour.toRGBA()) << "[Color] " << key;
  for (const std::string& key : gradientKeys())
    EXPECT_EQ(style.value("Color", key).split(",").size(), 2u) << "[Color] " << key;
  for (std::string_view key : Keys::Color::all)
    EXPECT_NO_THROW(style.value("Color", key).toRGBA()) << "[Color] " << key;
  for (std::string_view key : Keys::Layout::all)
    EXPECT_GT(style.value("Layout", key).toInt(0), 0) << "[Layout] " << key;
  EXPECT_FALSE(style.value("Font", Keys::Font::DefaultFamily).text.empty());
  for (const char* key : Keys::Font::textStyles)
    if (key) {
      EXPECT_GT(style.value("Font", key).split(",").front().toFloat(), 0.0f) << key;
    }
}

TEST(InstalledSettingsTest, SystemAndEffectHoldEveryKeyTheProgramReads) {
  const InstalledFile system("system.conf");
  EXPECT_EQ(missingKeys(system, "Config", Keys::Config::all), std::vector<std::string>{});
  for (std::string_view key : Keys::Config::all)
    for (const auto& number : system.value("Config", key).split(","))
      EXPECT_TRUE(System::IniFile::parseInt(number.text)) << "[Config] " << key;
  EXPECT_FALSE(system.store.getSection("FrameRate").keys().empty());
  EXPECT_TRUE(system.store.hasSection("KeyCode"));

  const InstalledFile effect("effect.conf");
  EXPECT_TRUE(effect.has(Keys::Effect::TrackModeSection, Keys::Effect::SingleSection));
  EXPECT_TRUE(
      System::IniFile::parseInt(effect.value(Keys::Effect::TrackModeSection,
                                             Keys::Effect::SingleSection).text));
}

// The punctuation keys, which the program does not name itself, get their names from the
// installed [KeyCode]: a default shortcut on one of them shows a key text, and no start logs
// a key without a name.
TEST(InstalledSettingsTest, EveryPunctuationKeyIsNamed) {
  const InstalledFile system("system.conf");
  Window::KeyNameTable names;
  names.addNames(system.store.getSection("KeyCode"));
  for (int key : {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xE2}) {
    const std::string* name = names.find(key);
    EXPECT_TRUE(name != nullptr && !name->empty()) << "key " << key;
  }
  // A value that is a comment character elsewhere stays the key's name.
  ASSERT_NE(names.find(0xBB), nullptr);
  EXPECT_EQ(*names.find(0xBB), ";");
}

// The installed files alone start the settings service, and every brush and text style is
// then made from its own style value: nothing is drawn in the grey of a missing colour.
TEST(InstalledSettingsTest, EveryBrushAndFontIsMadeWithoutComplaint) {
  TestSupport::TempFolder install;
  install.makeFolder("data");
  for (const char* name : {"system.conf", "style.conf", "effect.conf"})
    install.writeFile(name, TestSupport::readWholeFile(installedPath(name)));
  System::FileName::resetVariableList(install.path());
  {
    TestSupport::LogCapture log;
    std::optional<System::ServiceHolder<Setting::SettingService>> settings;
    ASSERT_NO_THROW(settings.emplace());
    Window::StyleBrushList brushes;
#define VELUMO_MAKE(member, key) EXPECT_NE(brushes.member.get(), nullptr) << #member;
    VELUMO_STYLE_BRUSHES(VELUMO_MAKE, VELUMO_MAKE, VELUMO_MAKE, VELUMO_MAKE, VELUMO_MAKE)
#undef VELUMO_MAKE
    for (const char* key : Keys::Font::textStyles)
      if (key) {
        EXPECT_NO_THROW(Resource::readFontValue(key)) << key;
      }
    EXPECT_EQ(log.texts("WARN"), std::vector<std::string>{});
    EXPECT_EQ(log.texts("ERROR"), std::vector<std::string>{});
  }
  System::FileName::resetVariableList();
}

}  // namespace
