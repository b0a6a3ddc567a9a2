// The Settings menu: its items in order, each a shortcut target; the ones whose dialogs
// exist open them captioned with the item's text, the others are greyed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "system/logger.h"
#include "tests/ui/dialog_fill_support.h"

namespace {

using Strings = std::vector<std::string>;
constexpr int kSetting = Window::WindowMenuManager::Setting;

const Strings kDialogItems = {
    "ショートカットキーの設定",       "オブジェクト追加メニューの設定",
    "トラックバー移動メニューの設定", "時間制御メニューの設定",
    "プリセット色メニューの設定",     "フォントメニューの設定",
    "入力プラグインの設定",           "バックアップ履歴の設定",
    "キャッシュサイズの設定",         "共通操作の設定",
    "画面・色の設定",                 "ログの設定",
    "言語の設定",
};

class SettingMenuTest : public ::testing::Test, public TestSupport::MenuBarFixture {
 protected:
  void TearDown() override {
    stop();
    logger_.reset();
  }
  void startEverything() {
    startWithLanguageFiles({{"English.vll2", "[Menu]\r\n設定=Settings\r\n"}});
    logger_.emplace();
  }

  std::optional<System::ServiceHolder<System::Logger>> logger_;
};

TEST_F(SettingMenuTest, TheThirteenItemsAreKeyTargetsWithoutKeysInTheirOrder) {
  start();
  const Strings& expected = kDialogItems;
  EXPECT_EQ(texts(topMenu(kSetting)), expected) << "no separators";
  for (const std::string& text : expected) {
    SCOPED_TRACE(text);
    const auto* entry = shortcut("設定:" + text);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->defaultCode, 0);
  }
}

TEST_F(SettingMenuTest, EveryItemIsEnabled) {
  start();
  for (const std::string& text : kDialogItems) EXPECT_TRUE(enabled(kSetting, text)) << text;
}

TEST_F(SettingMenuTest, EachDialogItemOpensItsDialogCaptionedWithTheItemText) {
  startEverything();
  // The screen colours need the graphics device and the input plug-ins the input service,
  // which this test has not: their dialogs are driven in the dialog tests.
  for (const std::string& text : kDialogItems) {
    if (text == "画面・色の設定" || text == "入力プラグインの設定") continue;
    SCOPED_TRACE(text);
    TestSupport::DialogFiller filler({}, true);
    choose(kSetting, text);
    EXPECT_EQ(filler.opened, 1);
    EXPECT_EQ(filler.answer.title, text);
  }
}

TEST_F(SettingMenuTest, ChoosingALanguageRelabelsTheMenus) {
  startEverything();
  const auto caption = [] {
    return bar().subMenuText(kSetting).root->handle()->actions()[kSetting]->text().toStdString();
  };
  EXPECT_EQ(caption(), "設定");
  {
    TestSupport::DialogFiller filler({{0, "", 1}});
    choose(kSetting, "言語の設定");
    EXPECT_EQ(filler.answer.shown, (Strings{"Default"})) << "no language is active";
    EXPECT_TRUE(filler.answer.accepted);
  }
  EXPECT_EQ(Translate::TranslateService::instance()->language, "English");
  EXPECT_EQ(caption(), "Settings");
  EXPECT_EQ(texts(topMenu(kSetting)).size(), 13u) << "the menu was built again";
}

}  // namespace
