/*
 * Checks how the settings service merges, scales, exposes and writes back the program's
 * configuration files. A test first lays out installed and user copies in a temporary program
 * folder and, where the desktop matters, installs a fake bridge; creating a ServiceHolder then
 * starts the service, which reads both, so the preparation has to come before the holder. The
 * tests look at the stores and the computed metrics while the holder lives. Its release is the
 * moment of writing, so checks of files on disk stand after the holder's scope.
 */
#include "system/setting_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "system/file.h"
#include "system/ini_file.h"
#include "system/logger.h"
#include "system/save_writers.h"
#include "system/service_holder.h"
#include "system/settings_access.h"
#include "system/temp_folder.h"
#include "system/ui_bridge.h"

namespace {

namespace fs = std::filesystem;
using Setting::ParameterIni;
using Setting::SettingService;
using testing::HasSubstr;
using TestSupport::TempFolder;

// The three keys that the style-bound metrics require, with nothing else.
constexpr const char* kRequiredLayout =
    "SettingItemHeight=18\n"
    "ExplorerHeaderHeight=26\n"
    "ListItemHeight=19\n";

// A desktop whose measurements the test chooses. Error boxes are dropped, so a test run neither
// shows one nor waits for an answer.
class FakeBridge : public System::UiBridge {
 public:
  System::DesktopMetrics metrics;
  // Hands out a copy: a value changed in `metrics` reaches the service only through a later call,
  // so tests fill it in before they create the holder.
  System::DesktopMetrics desktopMetrics() override { return metrics; }
  void showErrorBox(const std::string&, const std::string&) override {}
};

// The program's folder is a temporary one with a data folder, so %AppInstall% is the folder
// and %AppData% its data/ sub-folder.
class SettingServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.makeFolder("data");
    // Must precede the creation of any service, since the paths of both the installed and the
    // user's copies follow from these variables.
    System::FileName::resetVariableList(install_.path());
  }
  // The bridges are locals of the test bodies and are gone by now, so the global pointer is
  // cleared before anything can call through it. The path variables are global as well and would
  // otherwise still name this test's folder in the next test.
  void TearDown() override {
    System::setUiBridge(nullptr);
    System::FileName::resetVariableList();
  }

  std::string data(const std::string& name) const { return install_ / ("data/" + name); }
  void writeInstalled(const std::string& name, const std::string& text) const {
    install_.writeFile(name, text);
  }
  void writeUser(const std::string& name, const std::string& text) const {
    install_.writeFile("data/" + name, text);
  }
  // Writes an installed style.conf that lets the service start. `extraLayout` continues the
  // [Layout] section, so it takes bare key lines; `rest` comes after it and has to open its own
  // sections, such as "[Font]\n...".
  void installStyle(const std::string& extraLayout = {}, const std::string& rest = {}) const {
    writeInstalled("style.conf", "[Layout]\n" + std::string(kRequiredLayout) + extraLayout + rest);
  }

  // The text of a key in an ini file on disk; nullopt when the file or the key is missing.
  static std::optional<std::string> iniValue(const std::string& path, const std::string& section,
                                             const std::string& key) {
    // Parses the file afresh instead of asking the service, so the result shows what was really
    // written. A key that is present but empty gives an empty string, not nullopt.
    if (!fs::exists(path)) return std::nullopt;
    System::IniFile file;
    file.loadFile(path);
    const auto ref = file.getSection(section);
    if (!ref.hasKey(key)) return std::nullopt;
    return ref.findValue(key).text;
  }

  // The reference points into the service's store, so it may be used only while the holder lives.
  static const std::string& layout(SettingService& s, const char* key) {
    return s.style.findValue("Layout", key).text;
  }
  static const std::string& font(SettingService& s, const char* key) {
    return s.style.findValue("Font", key).text;
  }

  // GoogleTest makes a new fixture object for each test, so no test sees files another one wrote.
  TempFolder install_;
};

// The merge works key by key, not file by file: the user's system.conf gives MainThreadPriority=2
// over the installed 1, while PixelFormat=10, absent from the user's copy, still comes from the
// installed one. The same is checked for the style and effect stores, and for metrics computed
// from the merged style.
TEST_F(SettingServiceTest, UserCopyWinsAndTheInstalledCopyFillsMissingKeys) {
  writeInstalled("system.conf", "[Config]\nMainThreadPriority=1\nPixelFormat=10\n");
  writeUser("system.conf", "[Config]\nMainThreadPriority=2\n");
  installStyle("ScrollBarSize=30\nFooterHeight=40\n");
  writeUser("style.conf", "[Layout]\nScrollBarSize=11\n");
  writeInstalled("effect.conf", "[OldScript.Blur]\nsize=Size\nmode=Mode\n");
  writeUser("effect.conf", "[OldScript.Blur]\nsize=Radius\n");

  System::ServiceHolder<SettingService> settings;
  SettingService& s = *SettingService::instance();

  EXPECT_EQ(s.system.config.findValue("MainThreadPriority").text, "2");
  EXPECT_EQ(s.system.config.findValue("PixelFormat").text, "10");
  EXPECT_EQ(layout(s, "ScrollBarSize"), "11");
  EXPECT_EQ(layout(s, "FooterHeight"), "40");
  EXPECT_EQ(Setting::Style::scrollBarSize, 11);
  EXPECT_EQ(Setting::Style::footerHeight, 40);
  EXPECT_EQ(s.effect.findValue("OldScript.Blur", "size").text, "Radius");
  EXPECT_EQ(s.effect.findValue("OldScript.Blur", "mode").text, "Mode");
  // A later write-back goes to the user's copy.
  EXPECT_EQ(s.style.path(), data("style.conf"));
  EXPECT_EQ(s.system.store.path(), data("system.conf"));
  EXPECT_EQ(s.effect.path(), data("effect.conf"));
}

// The start clears the data folder and its backup folder of what the saves of a killed
// program left; a save under way in another program on the same data folder, and the
// user's own files, stay.
TEST_F(SettingServiceTest, TheStartRemovesWhatKilledSavesLeftInTheDataFolder) {
  installStyle();
  const std::string backup = System::FileName::getVariable("%Backup%");
  ASSERT_TRUE(fs::is_directory(backup));
  // This child stays paused in the middle of its save until the end of the test, after the service
  // has started, so its temporary file belongs to a writer that is still alive.
  TestSupport::ChildSave running(data("resume.vlp2"));
  // leaveKilledSave returns a bare file name, so the folder has to be put in front of it again. It
  // also reaps the child, so no process with the writer's id remains when the service starts.
  const std::vector<std::string> left = {
      data(TestSupport::leaveKilledSave(data("velumo2.ini"))),
      data(TestSupport::leaveKilledSave(data("history.ini"))),
      backup + "/" + TestSupport::leaveKilledSave(backup + "/AutoBackup_x.vlp2"),
  };
  // The second file is an ordinary one whose name is that of a saved file with a suffix; such a
  // name alone must not get it removed.
  const std::vector<std::string> kept = {data(running.temporary()),
                                         install_.writeFile("data/resume.vlp2.abc123", "mine")};
  // Without this check the test could pass for files that never existed. It also catches an empty
  // name from the helper, because the path would then be the folder itself and not a regular file.
  for (const std::string& path : left) ASSERT_TRUE(fs::is_regular_file(path)) << path;

  System::ServiceHolder<SettingService> settings;
  for (const std::string& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(fs::is_regular_file(path)) << path;
}

TEST_F(SettingServiceTest, ARequiredLayoutKeyMissingOrNotANumberEndsTheStart) {
  // In these rows one required key is absent, empty or without a leading number, or the whole file
  // is gone. An empty text stands for the last case and makes the loop delete style.conf.
  const std::map<std::string, std::string> layouts = {
      {"SettingItemHeight missing", "ExplorerHeaderHeight=26\nListItemHeight=19\n"},
      {"SettingItemHeight not a number",
       "SettingItemHeight=tall\nExplorerHeaderHeight=26\nListItemHeight=19\n"},
      {"ExplorerHeaderHeight missing", "SettingItemHeight=18\nListItemHeight=19\n"},
      {"ListItemHeight empty", "SettingItemHeight=18\nExplorerHeaderHeight=26\nListItemHeight=\n"},
      {"no style.conf at all", ""},
  };
  for (const auto& [name, lines] : layouts) {
    SCOPED_TRACE(name);
    if (lines.empty())
      fs::remove(install_ / "style.conf");
    else
      writeInstalled("style.conf", "[Layout]\n" + lines);

    try {
      System::ServiceHolder<SettingService> settings;
      // Reached only when the constructor did not throw; ADD_FAILURE records the failure and lets
      // the remaining rows run.
      ADD_FAILURE() << "the settings service was created";
    } catch (const std::exception& failure) {
      EXPECT_THAT(failure.what(),
                  HasSubstr("ini file parameter invalid format(int) or undefined."));
    }
    // A failed start must leave no instance and no use count behind, for the parameter store as
    // well. A leftover count would make the next row's holder join the old service instead of
    // reading the new files.
    EXPECT_EQ(SettingService::instance(), nullptr);
    EXPECT_EQ(SettingService::useCount(), 0);
    EXPECT_EQ(ParameterIni::instance(), nullptr);
    EXPECT_EQ(ParameterIni::useCount(), 0);
  }
}

TEST_F(SettingServiceTest, HighDpiModeScalesLayoutAndFontSizesBySystemDpi) {
  installStyle(
      "Twenty=20\nOne=1\nZero=0\nNegative=-3\nWord=abc\nPadded= 8px\nExplorerWindowNum=2\n",
      "[Font]\nControl=9,Some Family\nPlain=9\nNamed=abc,Some Family\n"
      "DefaultFamily=Some Family\n[Color]\nBorder=102030\n");
  writeUser("velumo2.ini", "[Direct3D]\nHighDpiMode=1\n");
  FakeBridge bridge;
  bridge.metrics.dpi = 144;
  System::setUiBridge(&bridge);

  {
    System::ServiceHolder<SettingService> settings;
    SettingService& s = *SettingService::instance();

    EXPECT_FLOAT_EQ(s.dpiScale, 1.5f);
    // At 144 dpi the factor is 144 / 96 = 1.5 and halves round up: 19 becomes 28.5, then 29.
    // Results below one pixel are raised to 1, as for 0 and -3. A leading number is enough, so "
    // 8px" gives 12, while "abc" stays as it is. ExplorerWindowNum is a number in the same section
    // but keeps its 2.
    const std::vector<std::pair<const char*, const char*>> expectedLayout = {
        {"Twenty", "30"},
        {"One", "2"},
        {"Zero", "1"},
        {"Negative", "1"},
        {"Word", "abc"},
        {"Padded", "12"},
        {"ExplorerWindowNum", "2"},
        {"SettingItemHeight", "27"},
        {"ListItemHeight", "29"},
    };
    for (const auto& [key, value] : expectedLayout) EXPECT_EQ(layout(s, key), value) << key;
    // Only the size before the comma is scaled: 9 * 1.5 = 13.5 gives 14 and the family name is
    // carried over. An entry without a leading number stays unchanged, and so does the [Color]
    // section, although 102030 would read as a number.
    EXPECT_EQ(font(s, "Control"), "14,Some Family");
    EXPECT_EQ(font(s, "Plain"), "14");
    EXPECT_EQ(font(s, "Named"), "abc,Some Family");
    EXPECT_EQ(font(s, "DefaultFamily"), "Some Family");
    EXPECT_EQ(s.style.findValue("Color", "Border").text, "102030");

    // The metrics are computed from the scaled style.
    EXPECT_EQ(Setting::Style::settingItemHeight, 27);
    // The 2 is added after scaling and is not scaled itself: 27 + 2 = 29, not 20 * 1.5 = 30.
    EXPECT_EQ(Setting::Style::settingItemHeightPlus2, 29);
    EXPECT_EQ(Setting::Style::explorerHeaderHeight, 39);
    // Scaling is no change of a setting: nothing marks the style for writing.
    EXPECT_FALSE(s.style.isWriteBack());
  }
  // Checked after the inner scope has released the service. Scaled sizes saved to the user's copy
  // would be scaled again at the next start: 18 to 27, then to 41.
  EXPECT_FALSE(fs::exists(data("style.conf")));
}

TEST_F(SettingServiceTest, StyleStaysUnscaledWithoutHighDpiModeOrAtNormalDpi) {
  struct Case {
    const char* name;
    const char* parameterIni;
    std::optional<int> dpi;  // nullopt: headless, no bridge
  };
  // Scaling needs both HighDpiMode=1 and a bridge that reports a dpi other than 96; these rows
  // each lack one of the two. A mode that is not a number counts as off.
  const Case cases[] = {
      {"mode 0 at 144 dpi", "[Direct3D]\nHighDpiMode=0\n", 144},
      {"no mode at 144 dpi", "", 144},
      {"mode 1 at 96 dpi", "[Direct3D]\nHighDpiMode=1\n", 96},
      {"mode 1 headless", "[Direct3D]\nHighDpiMode=1\n", std::nullopt},
      {"mode not a number at 144 dpi", "[Direct3D]\nHighDpiMode=on\n", 144},
  };
  installStyle("Twenty=20\nOne=1\n", "[Font]\nControl=9,Some Family\n");
  FakeBridge bridge;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each row, because the release at the end of the previous pass wrote
    // velumo2.ini.
    writeUser("velumo2.ini", c.parameterIni);
    // In the headless row the bridge keeps the dpi of an earlier row, which does not matter since
    // it is not installed then.
    if (c.dpi) bridge.metrics.dpi = *c.dpi;
    System::setUiBridge(c.dpi ? &bridge : nullptr);

    System::ServiceHolder<SettingService> settings;
    SettingService& s = *SettingService::instance();
    EXPECT_EQ(s.dpiScale, 1.0f);
    EXPECT_EQ(layout(s, "Twenty"), "20");
    EXPECT_EQ(layout(s, "One"), "1");
    EXPECT_EQ(font(s, "Control"), "9,Some Family");
    EXPECT_EQ(Setting::Style::settingItemHeight, 18);
  }
}

TEST_F(SettingServiceTest, DesktopMetricsComeFromTheBridgeAndDefaultHeadless) {
  installStyle();
  {
    // This holder's scope has to end before the second one begins: a second holder on a living
    // service only raises its use count, and the values read without a bridge would stay.
    System::ServiceHolder<SettingService> settings;
    const auto& system = SettingService::instance()->system;
    EXPECT_EQ(system.keyDelay, 500);
    EXPECT_EQ(system.keyRepeatInterval, 100);
    EXPECT_EQ(system.caretBlinkTime, 500);
    EXPECT_EQ(system.dragWidth, 6);
    EXPECT_EQ(system.dragHeight, 6);
    EXPECT_EQ(system.doubleClickTime, 500);
    EXPECT_EQ(system.screenWidth, 1920);
    EXPECT_EQ(system.screenHeight, 1080);
    // Depends on the machine that runs the test, so only a lower bound can be checked.
    EXPECT_GT(system.installedMemory, 0);
  }

  FakeBridge bridge;
  // Filled by position, so the order has to match the fields of DesktopMetrics. The drag height of
  // 0 and the screen height of -1 are there to show that both are raised to 1.
  bridge.metrics = {250, 30, 530, 4, 0, 400, 2560, -1, 96};
  System::setUiBridge(&bridge);
  System::ServiceHolder<SettingService> settings;
  const auto& system = SettingService::instance()->system;
  EXPECT_EQ(system.keyDelay, 250);
  EXPECT_EQ(system.keyRepeatInterval, 30);
  EXPECT_EQ(system.caretBlinkTime, 530);
  EXPECT_EQ(system.dragWidth, 4);
  EXPECT_EQ(system.dragHeight, 1);  // at least one pixel
  EXPECT_EQ(system.doubleClickTime, 400);
  EXPECT_EQ(system.screenWidth, 2560);
  EXPECT_EQ(system.screenHeight, 1);
}

TEST_F(SettingServiceTest, StyleBoundMetricsTakeTheirKeysOrDefaults) {
  struct Case {
    const char* name;
    std::string extraLayout;
    std::string fontSection;
    std::vector<int32_t> expected;  // scroll bar, footer, separator, title header
    std::string family;
  };
  // The metrics are reached without an instance and so outlast a service. The second row therefore
  // also shows that a new start replaces old values with the defaults, for example a scroll bar of
  // 14 by 20.
  const Case cases[] = {
      {"all keys given",
       "ScrollBarSize=14\nFooterHeight=30\nWindowSeparatorSize=3\nTitleHeaderHeight=25\n",
       "[Font]\nDefaultFamily=Some Family\n",
       {14, 30, 3, 25},
       "Some Family"},
      {"only the required keys", "", "", {20, 24, 5, 22}, "Yu Gothic UI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installStyle(c.extraLayout, c.fontSection);
    System::ServiceHolder<SettingService> settings;
    EXPECT_EQ(Setting::Style::settingItemHeight, 18);
    EXPECT_EQ(Setting::Style::settingItemHeightPlus2, 20);
    EXPECT_EQ(Setting::Style::explorerHeaderHeight, 26);
    EXPECT_EQ(Setting::Style::listItemHeight, 19);
    EXPECT_EQ((std::vector<int32_t>{Setting::Style::scrollBarSize, Setting::Style::footerHeight,
                                    Setting::Style::windowSeparatorSize,
                                    Setting::Style::titleHeaderHeight}),
              c.expected);
    EXPECT_EQ(Setting::Style::defaultFamily, c.family);
  }
}

TEST_F(SettingServiceTest, AnUnchangedRunWritesOnlyTheParameterIni) {
  writeInstalled("system.conf", "[Config]\nMainThreadPriority=0\n");
  installStyle();
  writeInstalled("effect.conf", "[OldScript.Blur]\nsize=Size\n");
  // The user's style copy has a comment: a rewrite would drop it.
  const std::string userStyle = "; mine\n[Layout]\nScrollBarSize=11\n";
  writeUser("style.conf", userStyle);
  writeUser("velumo2.ini", "[Other]\nKept=yes\n");

  for (const bool withLogger : {false, true}) {
    SCOPED_TRACE(withLogger ? "with logger" : "without logger");
    // The first pass's release rewrote this file, with the parameters' defaults added, so the
    // second pass has to begin again from the single foreign key.
    fs::remove(data("velumo2.ini"));
    writeUser("velumo2.ini", "[Other]\nKept=yes\n");
    {
      System::ServiceHolder<SettingService> settings;
      std::optional<System::ServiceHolder<System::Logger>> logger;
      if (withLogger) logger.emplace();
      // Nothing is written before the release.
      EXPECT_EQ(TestSupport::readWholeFile(data("velumo2.ini")), "[Other]\nKept=yes\n");
      // The logger goes before the settings service, as in the program's order of creation
      // reversed, so the service that writes velumo2.ini is still up when the logger ends.
      logger.reset();
    }
    EXPECT_FALSE(fs::exists(data("system.conf")));
    EXPECT_FALSE(fs::exists(data("effect.conf")));
    EXPECT_EQ(TestSupport::readWholeFile(data("style.conf")), userStyle);

    const std::string ini = data("velumo2.ini");
    // A section the program does not use survives the rewrite, and HighDpiMode, which was not in
    // the file, is now there: parameters are written even when nobody set them.
    EXPECT_EQ(iniValue(ini, "Other", "Kept"), "yes");
    EXPECT_TRUE(iniValue(ini, "Direct3D", "HighDpiMode").has_value());
    if (withLogger) {
      EXPECT_EQ(iniValue(ini, "Logger", "MaxViewLine"), "200");
      EXPECT_EQ(iniValue(ini, "Logger", "MaxFileNum"), "5");
      EXPECT_EQ(iniValue(ini, "Logger", "ViewLogLevel"), "2");
      EXPECT_EQ(iniValue(ini, "Logger", "FileLogLevel"), "4");
      EXPECT_EQ(iniValue(ini, "Logger", "DebuggerLogLevel"), "0");
    } else {
      // The [Logger] keys come only from a logger that ran; the settings service alone adds none.
      EXPECT_EQ(iniValue(ini, "Logger", "MaxViewLine"), std::nullopt);
    }
  }
}

TEST_F(SettingServiceTest, AChangedStoreIsWrittenToTheUserCopyAtRelease) {
  installStyle("ScrollBarSize=30\n");
  writeInstalled("system.conf", "[Config]\nMainThreadPriority=0\n");
  {
    System::ServiceHolder<SettingService> settings;
    SettingService& s = *SettingService::instance();
    s.style.getOrCreateValue(s.layout, "ScrollBarSize").text = "12";
    // Marks the whole store, not the one key, for writing at release.
    s.style.setWriteBack(true);
  }
  const std::string written = data("style.conf");
  EXPECT_EQ(iniValue(written, "Layout", "ScrollBarSize"), "12");
  // The whole merged store goes to the user's copy.
  EXPECT_EQ(iniValue(written, "Layout", "SettingItemHeight"), "18");
  // The installed copy is only ever a source of defaults here: it still says 30 although the
  // merged value came from it.
  EXPECT_EQ(iniValue(install_ / "style.conf", "Layout", "ScrollBarSize"), "30");
  // Unchanged stores stay where they were.
  EXPECT_FALSE(fs::exists(data("system.conf")));
  EXPECT_FALSE(fs::exists(data("effect.conf")));
}

TEST_F(SettingServiceTest, ReadConfigIntReadsWithoutAddingKeys) {
  installStyle();
  // Called before any holder exists, so the fallback has to come back without a service to ask.
  EXPECT_EQ(Setting::readConfigInt("WorkerThreadPriority", 4), 4);  // no service yet

  writeInstalled(
      "system.conf",
      "[Config]\nNumber=7\nNegative=-2\nPadded= 12px\nWord=abc\nEmpty=\nHuge=99999999999\n");
  System::ServiceHolder<SettingService> settings;
  const System::IniFile& store = SettingService::instance()->system.store;
  const auto keysBefore = store.getSection("Config").keys().size();

  // The fallback 3 differs from all the valid values, so a refused text cannot look like a
  // successful read. 99999999999 does not fit an int and gives the fallback rather than a clamped
  // number; " 12px" is read as 12.
  const std::vector<std::tuple<const char*, int, int>> cases = {
      {"Number", 3, 7}, {"Negative", 3, -2}, {"Padded", 3, 12}, {"Word", 3, 3},
      {"Empty", 3, 3},  {"Huge", 3, 3},      {"Missing", 3, 3},
  };
  for (const auto& [key, fallback, expected] : cases)
    EXPECT_EQ(Setting::readConfigInt(key, fallback), expected) << key;

  // Compared after all the reads, the missing key's included, since a lookup that created its key
  // would later put it into the user's file if the store were written.
  EXPECT_EQ(store.getSection("Config").keys().size(), keysBefore);
  EXPECT_FALSE(store.getSection("Config").hasKey("Missing"));
}

// With no system.conf at all the lookup has no section to search; it must return the fallback,
// here a negative one, and leave the store without a [Config] section.
TEST_F(SettingServiceTest, ReadConfigIntWithoutAConfigSectionCreatesNone) {
  installStyle();
  System::ServiceHolder<SettingService> settings;
  const System::IniFile& store = SettingService::instance()->system.store;
  EXPECT_EQ(Setting::readConfigInt("WorkerThreadPriority", -1), -1);
  EXPECT_FALSE(store.hasSection("Config"));
}

}  // namespace
