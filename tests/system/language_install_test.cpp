// The shipped language files reach the user's language folder before the translation
// service chooses one, without ever replacing a file the user has; and the lookup observer
// sees every lookup of the service's tables.
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "system/file.h"
#include "system/language_install.h"
#include "system/log_capture.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "system/temp_folder.h"
#include "system/translate_service.h"
#include "system/translate_table.h"

namespace {

namespace fs = std::filesystem;
using Setting::ParameterIni;
using testing::ElementsAre;
using TestSupport::LogCapture;
using TestSupport::ScopedEnvironment;
using TestSupport::TempFolder;
using TestSupport::readWholeFile;
using Translate::TextKind;
using Translate::TranslateService;

constexpr const char* kShippedV1 = "[Menu]\r\nOpen=Open v1\r\n";
constexpr const char* kShippedV2 = "[Menu]\r\nOpen=Open v2\r\n";

// A program folder of its own: shipped files in <folder>/Language, the user's language
// folder <folder>/data/Language; the interface language English.
class LanguageInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.makeFolder("data");
    System::FileName::resetVariableList(install_.path());
    userFolder_ = System::FileName::expandVariable("%Language%");
    parameters_.emplace();
    ParameterIni::instance()->getOrCreateValue("Translate", "Language").text = "*";
  }
  void TearDown() override {
    service_.reset();
    parameters_.reset();
    System::FileName::resetVariableList();
  }
  void ship(const std::string& name, const std::string& contents) {
    install_.writeFile("Language/" + name, contents);
  }
  std::string userFile(const std::string& name) const { return userFolder_ + "/" + name; }
  TranslateService& start() {
    service_.reset();
    service_.emplace();
    return *TranslateService::instance();
  }

  TempFolder install_;
  std::string userFolder_;
  ScopedEnvironment lcAll_{"LC_ALL", "en_US.UTF-8"};
  ScopedEnvironment lcMessages_{"LC_MESSAGES", nullptr};
  ScopedEnvironment lang_{"LANG", nullptr};
  std::optional<System::ServiceHolder<ParameterIni>> parameters_;
  std::optional<System::ServiceHolder<TranslateService>> service_;
};

TEST_F(LanguageInstall, AFreshHomeGetsTheShippedFileAndStartsInIt) {
  ship("English.vll2", kShippedV1);
  TranslateService& service = start();
  EXPECT_EQ(readWholeFile(userFile("English.vll2")), kShippedV1);
  EXPECT_EQ(service.language, "English");
  EXPECT_EQ(service.translateString("Open"), "Open v1");
  EXPECT_THAT(TranslateService::getLanguageList(), ElementsAre("Default", "English"));
}

TEST_F(LanguageInstall, AJapaneseDesktopGetsTheFileButKeepsTheProgramsTexts) {
  ship("English.vll2", kShippedV1);
  ScopedEnvironment japanese("LC_ALL", "ja_JP.UTF-8");
  TranslateService& service = start();
  EXPECT_TRUE(fs::exists(userFile("English.vll2")));
  EXPECT_EQ(service.language, "");
  EXPECT_EQ(service.translateString("Open"), "Open");
}

// A second start with a newer shipped file: only a copy the program made and nobody
// changed follows it.
TEST_F(LanguageInstall, ANewerShippedFileReplacesOnlyAnUnchangedCopy) {
  struct Case {
    const char* name;
    bool userFileFirst;           // the user had a file of that name before the first start
    const char* changedByUser;    // written over the copy between the starts, or null
    std::string expected;
  };
  const Case cases[] = {
      {"an unchanged copy follows the update", false, nullptr, kShippedV2},
      {"a copy the user changed stays", false, "[Menu]\r\nOpen=Mine\r\n",
       "[Menu]\r\nOpen=Mine\r\n"},
      {"a copy changed back to what was shipped follows", false, kShippedV1, kShippedV2},
      {"the user's own file stays", true, nullptr, "[Menu]\r\nOpen=Own\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(userFolder_);
    fs::create_directories(userFolder_);
    if (c.userFileFirst) install_.writeFile("data/Language/English.vll2", "[Menu]\r\nOpen=Own\r\n");
    ship("English.vll2", kShippedV1);
    start();
    if (c.changedByUser) install_.writeFile("data/Language/English.vll2", c.changedByUser);
    ship("English.vll2", kShippedV2);
    TranslateService& service = start();
    EXPECT_EQ(readWholeFile(userFile("English.vll2")), c.expected);
    EXPECT_EQ(service.language, "English");
  }
}

TEST_F(LanguageInstall, AFileThatCannotBeInstalledIsLoggedAndTheStartGoesOn) {
  ship("A.vll2", kShippedV1);
  ship("B.vll2", kShippedV2);
  // The record cannot be written where a folder stands; the copies are made all the same.
  install_.makeFolder("data/Language/" + std::string(Translate::kShippedRecordName));
  LogCapture log;
  TranslateService& service = start();
  EXPECT_EQ(service.language, "A");
  EXPECT_EQ(readWholeFile(userFile("B.vll2")), kShippedV2);
  EXPECT_EQ(log.texts("WARN").size(), 1u);
  EXPECT_THAT(log.texts("WARN").at(0), testing::HasSubstr("not installed"));
}

TEST_F(LanguageInstall, NoShippedFolderLeavesTheLanguageFolderAsItIs) {
  TranslateService& service = start();
  EXPECT_TRUE(fs::is_empty(userFolder_));
  EXPECT_EQ(service.language, "");
}

// The observer sees each lookup with its table's kind, the text and whether it was found,
// and nothing once removed.
TEST_F(LanguageInstall, TheLookupObserverSeesEveryLookupOfEveryTable) {
  install_.writeFile("data/Language/fr.vll2",
                     "[Effect]\r\nBlur=Flou\r\n[Message]\r\nFailed=Echec\r\n[Menu]\r\nOpen=Ouvrir\r\n"
                     "[Dialog]\r\nCancel=Annuler\r\n[Name]\r\nLayer=Calque\r\n");
  TranslateService& service = start();
  ASSERT_EQ(service.language, "fr");
  std::vector<std::tuple<TextKind, std::string, bool>> seen;
  Translate::setLookupObserver([&](TextKind kind, std::string_view text, bool found) {
    seen.emplace_back(kind, std::string(text), found);
  });
  EXPECT_EQ(service.translate(TextKind::Effect, "Blur"), "Flou");
  EXPECT_EQ(Translate::translateText(TextKind::Message, "Other"), "Other");
  EXPECT_STREQ(service.menu.translate("Open"), "Ouvrir");
  EXPECT_EQ(service.translate(TextKind::Dialog, "Cancel"), "Annuler");
  EXPECT_EQ(service.translate(TextKind::Name, "Scene"), "Scene");
  Translate::setLookupObserver({});
  EXPECT_EQ(service.translate(TextKind::Menu, "Unseen"), "Unseen");
  using Seen = std::tuple<TextKind, std::string, bool>;
  EXPECT_THAT(seen, ElementsAre(Seen{TextKind::Effect, "Blur", true},
                                Seen{TextKind::Message, "Other", false},
                                Seen{TextKind::Menu, "Open", true},
                                Seen{TextKind::Dialog, "Cancel", true},
                                Seen{TextKind::Name, "Scene", false}));
}

}  // namespace
