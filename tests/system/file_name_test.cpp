/*
 * Checks how path variables such as %AppData% are expanded, how paths are split, and how
 * time-stamped names are made. The variable table is shared by the whole process and built at the
 * first expansion that needs it, which also creates the data folders on disk. Each fixture test
 * therefore resets the table to a temporary install folder before it runs and resets it again
 * afterwards. Whether that folder contains "data" decides if the variables point beside the
 * program or into the user's data folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "system/file.h"
#include "system/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using System::FileName::expandVariable;
using System::FileName::getVariable;
using TestSupport::TempFolder;

// Each name is both a variable, as in %Plugin%, and a folder below the data folder. The folders
// are made in a fixed order, with Plugin before Script and Script before Log, which the failure
// test depends on.
const char* const kDataFolders[] = {"Plugin", "Script",   "Default", "Alias", "Figure",
                                    "Transition", "Language", "Backup",  "Log"};

bool isFolder(const std::string& path) { return fs::is_directory(path); }

// The program's folder is a temporary one; it has a data folder unless a test says not.
class PathVariables : public ::testing::Test {
 protected:
  void SetUp() override { System::FileName::resetVariableList(install_.path()); }
  // Drops the table that points into this test's temporary folder, so that a later test cannot
  // expand to it.
  void TearDown() override { System::FileName::resetVariableList(); }
  std::string data() const { return install_ / "data"; }
  TempFolder install_;
};

class PathVariablesWithData : public PathVariables {
 protected:
  void SetUp() override {
    // The folder has to exist before the first expansion, because that is when the data location
    // is chosen.
    install_.makeFolder("data");
    PathVariables::SetUp();
  }
};

TEST_F(PathVariablesWithData, ExpandsOnlyALeadingKnownVariable) {
  struct Case {
    std::string path;
    std::string expected;
  };
  const std::string d = data();
  // Expansion looks only at the variable that opens the path. "%AppData%/x/%AppData%" has both
  // replaced because they are the same variable, while %Log% after %AppData% stays as text.
  const Case cases[] = {
      {"%AppData%/velumo2.ini", d + "/velumo2.ini"},
      {"%AppData%\\velumo2.ini", d + "/velumo2.ini"},  // older "\" separators
      {"%AppInstall%/script.anm2", install_.path() + "/script.anm2"},
      {"%Log%/a.log", d + "/Log/a.log"},
      {"%AppData%/x/%AppData%", d + "/x/" + d},  // every occurrence of the leading one
      {"%AppData%/%Log%/a", d + "/%Log%/a"},     // other variables stay
      {"/x/%AppData%/a", "/x/%AppData%/a"},      // not at the start
      {"%appdata%/a", "%appdata%/a"},            // case matters
      {"%Unknown%/a", "%Unknown%/a"},
      {"%%AppData%/a", "%%AppData%/a"},
      {"%AppData", "%AppData"},
      {"/plain/path.txt", "/plain/path.txt"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(expandVariable(c.path), c.expected) << c.path;
}

TEST_F(PathVariablesWithData, DataFolderBesideTheProgramHoldsEveryVariable) {
  EXPECT_EQ(getVariable("%AppInstall%"), install_.path());
  EXPECT_EQ(getVariable("%AppData%"), data());
  for (const char* folder : kDataFolders) {
    const std::string value = getVariable(std::string("%") + folder + "%");
    EXPECT_EQ(value, data() + "/" + folder);
    // Asking for a value is enough to build the table, so the folders must exist by now.
    EXPECT_TRUE(isFolder(value)) << value;
  }
  EXPECT_EQ(getVariable("%Nothing%"), "");
}

TEST_F(PathVariablesWithData, AppInstallGivenWithTrailingSeparator) {
  // Without trimming, the expected path would contain a doubled separator.
  System::FileName::resetVariableList(install_.path() + "/");
  EXPECT_EQ(expandVariable("%AppData%/a"), data() + "/a");
}

TEST_F(PathVariablesWithData, TableIsBuiltAtTheFirstExpansionOnly) {
  // A path that needs no variable does not build the table.
  EXPECT_EQ(expandVariable("/no/variable"), "/no/variable");
  EXPECT_EQ(expandVariable("x%Log%"), "x%Log%");
  // The missing folder is the visible sign that neither call above built the table.
  EXPECT_FALSE(isFolder(data() + "/Log"));
  EXPECT_EQ(expandVariable("%Log%"), data() + "/Log");
  EXPECT_TRUE(isFolder(data() + "/Log"));
  // Built once: a folder removed afterwards is not made again.
  fs::remove(data() + "/Log");
  EXPECT_EQ(expandVariable("%Log%/b"), data() + "/Log/b");
  EXPECT_FALSE(isFolder(data() + "/Log"));
}

TEST_F(PathVariablesWithData, ExistingFoldersAreLeftAsTheyAre) {
  const std::string kept = install_.writeFile("data/Default/keep.effect", "x");
  // An unusual mode, so that making the folder again or resetting its permissions would show up
  // below.
  chmod((data() + "/Default").c_str(), 0750);
  (void)expandVariable("%AppData%");
  EXPECT_EQ(TestSupport::readWholeFile(kept), "x");
  struct stat info {};
  ASSERT_EQ(stat((data() + "/Default").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST_F(PathVariables, WithoutDataFolderUsesTheUserDataFolder) {
  TempFolder xdg;
  TestSupport::ScopedEnvironment environment("XDG_DATA_HOME", xdg.path().c_str());
  const std::string appData = xdg / "velumo2";
  EXPECT_EQ(expandVariable("%AppData%/velumo2.ini"), appData + "/velumo2.ini");
  EXPECT_TRUE(isFolder(appData));
  for (const char* folder : kDataFolders) EXPECT_TRUE(isFolder(appData + "/" + folder)) << folder;
  // The fallback must not create a data folder beside the program, or the next start would choose
  // that one instead.
  EXPECT_FALSE(isFolder(data()));
}

TEST_F(PathVariables, WithoutXdgDataHomeUsesTheHomeFolder) {
  TempFolder home;
  TestSupport::ScopedEnvironment noXdg("XDG_DATA_HOME", nullptr);
  TestSupport::ScopedEnvironment homeVariable("HOME", home.path().c_str());
  EXPECT_EQ(getVariable("%Plugin%"), home.path() + "/.local/share/velumo2/Plugin");
  EXPECT_TRUE(isFolder(home.path() + "/.local/share/velumo2/Plugin"));
}

TEST_F(PathVariables, RelativeXdgDataHomeIsIgnored) {
  TempFolder home;
  // A relative value would make the data location depend on the current directory, so HOME is used
  // as if the variable were not set.
  TestSupport::ScopedEnvironment relative("XDG_DATA_HOME", "relative/share");
  TestSupport::ScopedEnvironment homeVariable("HOME", home.path().c_str());
  EXPECT_EQ(getVariable("%AppData%"), home.path() + "/.local/share/velumo2");
}

// The table is filled in order, and an error stops it halfway. Asking for %Log% fails at Script,
// when %AppData% and %Plugin% are already entered, and the half-filled table then counts as built.
TEST_F(PathVariablesWithData, FailedFolderCreationKeepsWhatWasEnteredAndIsNotRetried) {
  // A file where the Script folder should be.
  install_.writeFile("data/Script", "not a folder");
  try {
    (void)expandVariable("%Log%/a.log");
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    // The start cannot go on, and says which path is in the way and why.
    EXPECT_EQ(std::string(e.what()), "データフォルダーを作成できないため、起動できません。\n" +
                                         data() + "/Script\n同じ名前のファイルがあります");
  }
  // The variables entered before the failure stay; the later ones are never entered.
  fs::remove(data() + "/Script");
  EXPECT_EQ(expandVariable("%AppData%/a"), data() + "/a");
  EXPECT_EQ(expandVariable("%Plugin%/a"), data() + "/Plugin/a");
  // The obstacle is gone by now, but the name stays unexpanded because nothing tries again until
  // the table is reset.
  EXPECT_EQ(expandVariable("%Script%/a"), "%Script%/a");
  EXPECT_EQ(expandVariable("%Log%/a"), "%Log%/a");
  EXPECT_FALSE(isFolder(data() + "/Script"));
}

// The settings that name the language in use live in the data folder: a data folder that
// cannot be made is told in the desktop's language, through the shipped language file.
TEST_F(PathVariables, AFailedDataFolderIsToldInTheDesktopsLanguage) {
  // The language file sits beside the program and not in the data folder, so it can be read even
  // when the data folder cannot be made. The doubled backslash puts a literal \n into the file,
  // which stands for the line break in the message.
  install_.writeFile("Language/English.vll2",
                     "[Message]\n"
                     "データフォルダーを作成できないため、起動できません。\\n%s="
                     "The program cannot start, because its data folder could not be made:\\n%s\n"
                     "同じ名前のファイルがあります=A file of that name is in the way\n");
  struct Case {
    const char* language;  // LANGUAGE
    const char* lang;      // LANG
    std::string words;
  };
  // LANGUAGE wins over LANG when both are set, and it may be a list, as in "en_GB:en". Japanese
  // needs no language file, since the messages are written in it.
  const Case cases[] = {
      {nullptr, "en_US.UTF-8",
       "The program cannot start, because its data folder could not be made:\n%s\n"
       "A file of that name is in the way"},
      {nullptr, "ja_JP.UTF-8",
       "データフォルダーを作成できないため、起動できません。\n%s\n同じ名前のファイルがあります"},
      {"ja", "en_US.UTF-8",
       "データフォルダーを作成できないため、起動できません。\n%s\n同じ名前のファイルがあります"},
      {"en_GB:en", "ja_JP.UTF-8",
       "The program cannot start, because its data folder could not be made:\n%s\n"
       "A file of that name is in the way"},
  };
  TempFolder home;
  const std::string inTheWay = home.path() + "/velumo2";
  // A plain file takes the place of the velumo2 folder, so creating the data folder fails in every
  // round.
  home.writeFile("velumo2", "not a folder");
  TestSupport::ScopedEnvironment xdg("XDG_DATA_HOME", home.path().c_str());
  // These two rank above LANG, so values from the machine running the test would otherwise decide
  // the language.
  TestSupport::ScopedEnvironment all("LC_ALL", nullptr);
  TestSupport::ScopedEnvironment messages("LC_MESSAGES", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + c.lang);
    TestSupport::ScopedEnvironment language("LANGUAGE", c.language);
    TestSupport::ScopedEnvironment lang("LANG", c.lang);
    // Needed in each round: a failed build is not repeated, so without the reset the second case
    // would throw nothing.
    System::FileName::resetVariableList(install_.path());
    std::string said;
    try {
      (void)expandVariable("%Log%/a.log");
    } catch (const std::exception& e) {
      said = e.what();
    }
    std::string wanted = c.words;
    // Puts the real path in place of the two characters "%s". If nothing was thrown, the text to
    // compare is still empty and the check fails.
    wanted.replace(wanted.find("%s"), 2, inTheWay);
    EXPECT_EQ(said, wanted);
  }
}

TEST(FileNameParts, DirectoryTitleAndExtension) {
  struct Case {
    const char* path;
    const char* directory;
    const char* title;
    const char* extension;
  };
  // The extension starts after the last dot of the last path component, so "/a.b/c" has none and
  // ".hidden" is all extension with an empty title. A file directly under the root gives an empty
  // directory, not "/".
  const Case cases[] = {
      {"/a/b.txt", "/a", "b", "txt"},
      {"/a/b.c.TXT", "/a", "b.c", "txt"},
      {"/a/noext", "/a", "noext", ""},
      {"/a.b/c", "/a.b", "c", ""},
      {"/a/.hidden", "/a", "", "hidden"},
      {"/a/name.", "/a", "name", ""},
      {"x.PNG", "", "x", "png"},
      {"C:\\a\\b.Txt", "C:\\a", "b", "txt"},
      {"C:\\", "C:", "", ""},
      {"/a/b/", "/a/b", "", ""},
      {"/a.txt", "", "a", "txt"},
      {"/a/ÄB.ÄX", "/a", "ÄB", "Äx"},  // only A to Z are lower-cased
  };
  for (const auto& c : cases) {
    EXPECT_EQ(System::FileName::getDirectory(c.path), c.directory) << c.path;
    EXPECT_EQ(System::FileName::getTitle(c.path), c.title) << c.path;
    EXPECT_EQ(System::FileName::getExtension(c.path), c.extension) << c.path;
  }
}

TEST_F(PathVariablesWithData, TimeStampNameAtAGivenTime) {
  std::tm time{};
  // tm counts years from 1900 and months from 0, so the month value 2 below is March.
  time.tm_year = 2025 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 2;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 3;
  // The last argument is the milliseconds, padded to three digits: 7 becomes "007".
  EXPECT_EQ(System::FileName::makeTimeStampName("%Log%/", "velumo2", "log", time, 7),
            data() + "/Log/velumo2_2025-03-02_09-05-03-007.log");
  EXPECT_EQ(System::FileName::makeTimeStampName("%Backup%\\", "AutoBackup", "vlp2", time, 999),
            data() + "/Backup/AutoBackup_2025-03-02_09-05-03-999.vlp2");
  // The name is cut at 519 characters before the extension is added.
  const std::string name = System::FileName::makeTimeStampName("/d/", std::string(600, 'p'), "log",
                                                               time, 0);
  // The folder does not count towards the limit. The 600-character prefix fills it alone, so the
  // time is cut off completely.
  EXPECT_EQ(name, "/d/" + std::string(519, 'p') + ".log");
}

TEST_F(PathVariablesWithData, TimeStampNameNow) {
  const std::string name = System::FileName::makeTimeStampName("%Log%/", "velumo2", "log");
  // The clock cannot be predicted, so only the shape of the name is checked; regex_match requires
  // the pattern to cover all of it.
  const std::regex pattern(R"(velumo2_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3}\.log)");
  EXPECT_EQ(System::FileName::getDirectory(name), data() + "/Log");
  EXPECT_TRUE(std::regex_match(name.substr(name.rfind('/') + 1), pattern)) << name;
}

}  // namespace
