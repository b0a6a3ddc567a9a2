// The settings dialogs of the Settings menu, answered as a user would: what each shows,
// what OK stores and applies, that Cancel stores nothing and that a value outside its range
// keeps the dialog open without storing anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/project_session.h"
#include "gpu/direct3d_service.h"
#include "gpu/image/image_buffer.h"
#include "gpu/resource_buffer.h"
#include "gpu/resource_convert.h"
#include "media/input/input_service.h"
#include "menu/backup_dialog.h"
#include "menu/cache_size_dialog.h"
#include "menu/display_color_setting_dialog.h"
#include "menu/general_setting_dialog.h"
#include "menu/language_dialog.h"
#include "menu/menu_fixture.h"
#include "render/cache_service.h"
#include "system/log_capture.h"
#include "system/setting_service.h"
#include "tests/ui/dialog_fill_support.h"

namespace {

using Strings = std::vector<std::string>;
using TestSupport::DialogFiller;
using TestSupport::FieldInput;

// Shared by every dialog test here, including those that call a dialog's edit() on plain values
// and never call start().
class SettingsDialogTest : public ::testing::Test, public TestSupport::MenuBarFixture {
 protected:
  // Runs after tests that never called start() too, so stop() has to cope with a fixture that was
  // not started.
  void TearDown() override { stop(); }
  // Returns a reference into the running edit, so a check made after a dialog has closed reads
  // what that dialog stored, not an earlier copy.
  Edit::EditSettings& settings() { return edit().settings; }
};

// ---- backup and history ----------------------------------------------------------------

TEST_F(SettingsDialogTest, BackupDialogStoresItsFiveValuesAndCutsTheHistoriesAtOnce) {
  start();
  Edit::ProjectSession& session = edit().projectSession();
  // Raised first so that all twelve paths fit. The later drop to four entries can then only come
  // from the dialog.
  session.projectHistory.setMaximum(50);
  for (int i = 0; i < 12; ++i) session.projectHistory.add("/m/p" + std::to_string(i) + ".vlp2");
  // Each input names a field by its position, then gives a text, or an empty text and the index of
  // a choice. {0, "", 1} picks the second choice of the first field, and {2, "30"} types 30 into
  // the third.
  DialogFiller filler({{0, "", 1}, {1, "", 0}, {2, "30"}, {3, "3"}, {4, "4"}});
  Dialog::BackupDialog dialog("バックアップ履歴の設定");
  EXPECT_TRUE(dialog.open());
  EXPECT_EQ(filler.answer.labels,
            (Strings{"編集レジューム", "自動バックアップ", "バックアップの間隔(分)",
                     "バックアップファイルの最大数", "ファイル履歴の最大数"}));
  // The filler records the shown texts as they were before its own inputs went in, so this checks
  // the starting settings and not the new ones.
  EXPECT_EQ(filler.answer.shown, (Strings{"無効", "有効", "5", "10", "10"})) << "the defaults";
  EXPECT_EQ(settings().editResume, 1);
  EXPECT_EQ(settings().autoBackup, 0);
  EXPECT_EQ(settings().autoBackupInterval, 30);
  EXPECT_EQ(settings().autoBackupFileMax, 3);
  EXPECT_EQ(settings().historyFileMax, 4);
  // Twelve paths were added, p0 to p11, and the new maximum is 4. The newest comes first, so p11
  // to p8 remain and index 0 is p11.
  EXPECT_EQ(session.projectHistory.getList().size(), 4u);
  EXPECT_EQ(session.projectHistory.getPath(0), "/m/p11.vlp2") << "the oldest went";
  // The backup history takes its limit from the fourth field (3), while the project history above
  // takes the fifth (4). Different numbers show that the two are not swapped.
  EXPECT_EQ(session.backupHistory.maximum, 3);
  EXPECT_FALSE(session.backupHistory.timer().isSet()) << "backup is off";
}

// The number cases sit just outside a limit or leave the field empty, and each changes a single
// field. The cancelled case uses only valid inputs, so nothing but the cancel can keep them from
// being stored.
TEST_F(SettingsDialogTest, BackupDialogRefusesValuesOutsideTheirRangesAndCancelStoresNothing) {
  start();
  const struct Case {
    const char* name;
    std::vector<FieldInput> inputs;
    bool cancel;
    const char* tip;
  } cases[] = {
      {"interval 0", {{2, "0"}}, false, "値が不正です (1 - 1000)"},
      {"interval 1001", {{2, "1001"}}, false, "値が不正です (1 - 1000)"},
      {"no interval", {{2, ""}}, false, "値が不正です (1 - 1000)"},
      {"51 backup files", {{3, "51"}}, false, "値が不正です (1 - 50)"},
      {"no recent files", {{4, "0"}}, false, "値が不正です (1 - 50)"},
      {"cancelled", {{0, "", 1}, {2, "7"}, {4, "2"}}, true, ""},
  };
  // The settings are not reset between cases. A value stored by one case would therefore also fail
  // the checks of the cases after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFiller filler(c.inputs, c.cancel);
    Dialog::BackupDialog dialog("バックアップ履歴の設定");
    EXPECT_FALSE(dialog.open());
    EXPECT_FALSE(filler.answer.accepted);
    EXPECT_EQ(filler.answer.tip, c.tip);
    // These are the starting values, which stay in place whether the dialog was refused or
    // cancelled.
    EXPECT_EQ(settings().editResume, 0);
    EXPECT_EQ(settings().autoBackupInterval, 5);
    EXPECT_EQ(settings().autoBackupFileMax, 10);
    EXPECT_EQ(settings().historyFileMax, 10);
  }
}

// ---- common operation --------------------------------------------------------------------

TEST_F(SettingsDialogTest, GeneralSettingDialogTakesSecondsOrFramesOnly) {
  start();
  // Accepted are whole digits, digits with a fraction, or whole digits followed by f. A fraction
  // of a frame ("1.5f"), a sign, a bare "f" and a fraction without a leading digit (".5") are
  // refused. An empty field gets a tip of its own, as a required entry.
  const struct Case {
    const char* text;
    bool accepted;
    const char* tip;
  } cases[] = {
      {"5f", true, ""},      {"1.5", true, ""},     {"12", true, ""},
      {"30", true, ""},      {"f", false, "値が不正です"}, {"1.5f", false, "値が不正です"},
      {"-1", false, "値が不正です"}, {".5", false, "値が不正です"}, {"", false, "必須項目です"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set again for each case because an accepted case overwrites it. Without this, the refused
    // cases would be compared with the text of an earlier one.
    settings().customMoveFrameC = "30";
    DialogFiller filler({{3, c.text}});
    Dialog::GeneralSettingDialog dialog("共通操作の設定");
    EXPECT_EQ(dialog.open(), c.accepted);
    EXPECT_EQ(filler.answer.tip, c.tip);
    // An accepted text is stored as typed, so "5f" stays "5f" and is not turned into a number of
    // seconds.
    EXPECT_EQ(settings().customMoveFrameC, c.accepted ? c.text : "30");
  }
}

TEST_F(SettingsDialogTest, GeneralSettingDialogStoresTheModeAndTheFourMoves) {
  start();
  // Field 0 is the mode and fields 1 to 4 are the moves A to D. Field 3 is left out on purpose:
  // move C must come through OK with its old "30".
  DialogFiller filler({{0, "", 0}, {1, "10f"}, {2, "2"}, {4, "0.5"}});
  Dialog::GeneralSettingDialog dialog("共通操作の設定");
  EXPECT_TRUE(dialog.open());
  // The sixth, empty entry belongs to the explanatory note at the end, which counts as a field but
  // holds no value.
  EXPECT_EQ(filler.answer.shown,
            (Strings{"Shiftキーを押しながらフレーム移動した時", "5f", "1", "30", "60", ""}));
  EXPECT_EQ(filler.answer.labels.back(), "移動量は秒数もしくはフレーム数(\"5f\")で指定出来ます");
  EXPECT_EQ(settings().moveFrameSelectRangeMode, 0);
  EXPECT_EQ(settings().customMoveFrameA, "10f");
  EXPECT_EQ(settings().customMoveFrameB, "2");
  EXPECT_EQ(settings().customMoveFrameC, "30");
  EXPECT_EQ(settings().customMoveFrameD, "0.5");

  // Both inputs differ from what the first dialog stored (mode 0, "10f"), so a cancel that stored
  // anything would show.
  DialogFiller cancel({{1, "99"}, {0, "", 1}}, true);
  Dialog::GeneralSettingDialog cancelled("共通操作の設定");
  EXPECT_FALSE(cancelled.open());
  EXPECT_EQ(settings().moveFrameSelectRangeMode, 0);
  EXPECT_EQ(settings().customMoveFrameA, "10f");
}

// ---- screen and colour -------------------------------------------------------------------

TEST_F(SettingsDialogTest, DisplayColourDialogOffersTheDpiModeAndBothYuvMatrices) {
  // edit() works on the caller's values, so this test needs neither start() nor a graphics device.
  // The three numbers are choice indexes: 1, 0 and 2 appear below as the second, first and third
  // choice of their lists.
  Dialog::DislpayColorSettingDialog::Values values{1, 0, 2};
  {
    // Position 1 is the restart note, which takes no input, so the input matrix is field 2 and the
    // output matrix field 3.
    DialogFiller filler({{0, "", 0}, {2, "", 1}, {3, "", 0}});
    Dialog::DislpayColorSettingDialog dialog("画面・色の設定");
    EXPECT_TRUE(dialog.edit(values));
    EXPECT_EQ(filler.answer.labels, (Strings{"高DPI表示", "アプリケーションの再起動後に反映されます",
                                             "YUV入力変換", "YUV出力変換"}));
    EXPECT_EQ(filler.answer.shown, (Strings{"拡大サイズ表示", "", "自動", "BT.709"}));
  }
  EXPECT_EQ(values.highDpiMode, 0);
  EXPECT_EQ(values.inputYUVColorSpace, 1);
  EXPECT_EQ(values.outputYUVColorSpace, 0);

  DialogFiller cancel({{0, "", 1}}, true);
  Dialog::DislpayColorSettingDialog cancelled("画面・色の設定");
  EXPECT_FALSE(cancelled.edit(values));
  EXPECT_EQ(values.highDpiMode, 0);
}

// A YUY2 picture of a saturated colour, read in through the device: its first pixel as the
// working format holds it. Eight rows: the automatic matrix reads it as BT.601.
std::vector<uint8_t> readYuy2Colour() {
  // Two pixels wide because YUY2 stores pixels in pairs that share their colour samples. One pair
  // fills a row.
  auto picture = Media::ImageBuffer::makeShared(107, 2, 8);
  for (uint32_t row = 0; row < 8; ++row) {
    // The byte order is Y, U, Y, V. Both pixels have brightness 128 with U 64 and V 200, well away
    // from the neutral 128, so a change of matrix shows in the result.
    const uint8_t pair[4] = {128, 64, 128, 200};
    std::copy(std::begin(pair), std::end(pair), picture->row(row));
  }
  Media::ResourceBuffer target;
  Media::ResourceConvert().convert(*picture, target);
  const auto read = target.readBack();
  // The two pointers select the vector's range constructor, which copies the bytes of one pixel
  // before the read-back picture is released.
  return {read->row(0), read->row(0) + Media::ImageBuffer::getBytesPerPixel(read->format)};
}

// Over a running graphics device: OK writes the three values into the device, so that the
// pictures read next use the chosen matrix, announces the cursor frame once so that the
// preview is drawn again, and the values reach the parameter store when the device goes.
// Cancel changes nothing and announces nothing.
TEST_F(SettingsDialogTest, DisplayColourDialogAppliesItsValuesToTheDeviceAndStoresThem) {
  start();
  installFolder().writeFile("system.conf", "[Config]\r\n");
  installFolder().writeFile(
      "style.conf", "[Layout]\r\nSettingItemHeight=18\r\nExplorerHeaderHeight=26\r\n"
                    "ListItemHeight=19\r\n");
  installFolder().writeFile("data/velumo2.ini", "[Direct3D]\r\nHighDpiMode=1\r\n");
  // Held in optionals so that the device can be released in the middle of the test. The settings
  // come first: they are there before the device starts and outlast it.
  std::optional<System::ServiceHolder<Setting::SettingService>> settings(std::in_place);
  std::optional<System::ServiceHolder<Media::Direct3DService>> device(std::in_place);
  Media::Direct3DService& gpu = Media::Direct3DService::Get();
  ASSERT_EQ(gpu.inputYUVColorSpace, 0);
  const std::vector<uint8_t> automatic = readYuy2Colour();
  // Takes a reference reading with matrix 2, then returns to 0 so that the dialog starts from the
  // automatic choice.
  gpu.inputYUVColorSpace = 2;
  const std::vector<uint8_t> bt709 = readYuy2Colour();
  gpu.inputYUVColorSpace = 0;
  // If both readings were equal, the comparison after OK would pass even with the matrix
  // unchanged, so the test stops here.
  ASSERT_NE(automatic, bt709) << "the two matrices read the colour differently";
  // The handler holds its own share of the counter, because it may stay registered after this
  // function's locals are gone; the fixture is only stopped in TearDown.
  const auto notices = std::make_shared<int>(0);
  events().cursorFrameChanged().add([notices](int) { ++*notices; });

  {
    DialogFiller cancel({{0, "", 0}, {2, "", 2}}, true);
    choose(Window::WindowMenuManager::Setting, "画面・色の設定");
    EXPECT_EQ(cancel.opened, 1);
  }
  // Still the 1 that was written to the ini file above, although the cancelled dialog had picked
  // 0.
  EXPECT_EQ(gpu.highDpiMode, 1);
  EXPECT_EQ(gpu.inputYUVColorSpace, 0);
  EXPECT_EQ(*notices, 0);

  {
    DialogFiller filler({{0, "", 0}, {2, "", 2}, {3, "", 1}});
    choose(Window::WindowMenuManager::Setting, "画面・色の設定");
    ASSERT_EQ(filler.opened, 1);
    EXPECT_TRUE(filler.answer.accepted);
    // The first and third entries also show that the choices of the cancelled dialog were not
    // carried over into this one.
    EXPECT_EQ(filler.answer.shown, (Strings{"拡大サイズ表示", "", "自動", "自動"}))
        << "the device's values";
  }
  EXPECT_EQ(gpu.highDpiMode, 0);
  EXPECT_EQ(gpu.inputYUVColorSpace, 2);
  EXPECT_EQ(gpu.outputYUVColorSpace, 1);
  EXPECT_EQ(*notices, 1) << "the cursor frame is announced once, to draw it again";
  EXPECT_EQ(readYuy2Colour(), bt709) << "the next picture is read with BT.709";

  // Only the device goes here. The settings holder stays until the end of the test, so the store
  // is read while it is still in place.
  device.reset();
  const System::IniFile& store = *Setting::ParameterIni::instance();
  EXPECT_EQ(store.findValue("Direct3D", "HighDpiMode").text, "0");
  EXPECT_EQ(store.findValue("Direct3D", "InputYUVColorSpace").text, "2");
  EXPECT_EQ(store.findValue("Direct3D", "OutputYUVColorSpace").text, "1");
}

// ---- cache sizes ------------------------------------------------------------------------

TEST_F(SettingsDialogTest, CacheSizeDialogKeepsTheCachesWithinTheInstalledMemory) {
  // The memory is passed to edit() as 2048, which gives the upper limit of both cache sizes. Each
  // size is checked against it alone and not their sum: 2048 for pictures together with 2048 for
  // sound is accepted.
  const struct Case {
    const char* name;
    std::vector<FieldInput> inputs;
    const char* tip;  // empty: accepted
  } cases[] = {
      {"the installed memory itself", {{0, "2048"}, {1, "2048"}}, ""},
      {"the smallest values", {{0, "100"}, {1, "10"}, {2, "5"}, {3, "100"}}, ""},
      {"the largest counts", {{2, "200"}, {3, "30000"}}, ""},
      {"more pictures than memory", {{0, "2049"}}, "値が不正です (100 - 2048)"},
      {"too small a picture cache", {{0, "99"}}, "値が不正です (100 - 2048)"},
      {"more sound than memory", {{1, "2049"}}, "値が不正です (10 - 2048)"},
      {"too few files", {{2, "4"}}, "値が不正です (5 - 200)"},
      {"too many files", {{2, "201"}}, "値が不正です (5 - 200)"},
      {"too short a buffer", {{3, "99"}}, "値が不正です (100 - 30000)"},
      {"too long a buffer", {{3, "30001"}}, "値が不正です (100 - 30000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that sizes accepted in one case cannot become the starting point
    // of the next.
    Dialog::CacheSizeDialog::Values values{768, 64, 20, 500};
    DialogFiller filler(c.inputs);
    Dialog::CacheSizeDialog dialog("キャッシュサイズの設定");
    const bool accepted = dialog.edit(values, 2048);
    EXPECT_EQ(filler.answer.tip, c.tip);
    // An empty tip marks a case that must be accepted; any other text means that edit() must
    // return false.
    EXPECT_EQ(accepted, *c.tip == '\0');
    if (!accepted) {
      EXPECT_EQ(values.imageCacheSize, 768);
      EXPECT_EQ(values.audioCacheSize, 64);
      EXPECT_EQ(values.fileHandleMax, 20);
      EXPECT_EQ(values.bufferTime, 500);
    }
  }
}

TEST_F(SettingsDialogTest, CacheSizeDialogAppliesTheSizesToTheCachesAndTheOpenFiles) {
  start();
  // Unlike edit(), open() works on the running services, so both are set up before the dialog. No
  // plug-ins are needed, since only the limit on open file handles is looked at.
  System::ServiceHolder<Plugin::InputService> inputs(Plugin::InputService::PluginList{});
  System::ServiceHolder<Cache::CacheService> caches;
  Cache::CacheService& cache = *Cache::CacheService::instance();
  {
    DialogFiller filler({{0, "200"}, {1, "20"}, {2, "7"}});
    Dialog::CacheSizeDialog dialog("キャッシュサイズの設定");
    EXPECT_TRUE(dialog.open());
    EXPECT_EQ(filler.answer.labels,
              (Strings{"画像キャッシュサイズ [MB]", "音声キャッシュサイズ [MB]",
                       "ファイルハンドルキャッシュ数", "プレビュー再生のバッファリング時間 [ms]"}));
    // The buffering time has no input here and is only checked as shown; the other three fields
    // are changed and then read back from the services.
    EXPECT_EQ(filler.answer.shown, (Strings{"768", "64", "20", "500"}));
  }
  EXPECT_EQ(cache.image().imageCacheSize(), 200);
  EXPECT_EQ(cache.audio().audioCacheSize(), 20);
  EXPECT_EQ(Plugin::InputService::instance()->fileHandleMax(), 7);

  DialogFiller cancel({{0, "300"}}, true);
  Dialog::CacheSizeDialog cancelled("キャッシュサイズの設定");
  EXPECT_FALSE(cancelled.open());
  EXPECT_EQ(cache.image().imageCacheSize(), 200);
}

// ---- language ----------------------------------------------------------------------------

class LanguageDialogTest : public SettingsDialogTest {
 protected:
  // English is a sound file and Broken has a value with the bytes FF and FE, which cannot occur in
  // UTF-8. Both are offered in the dialog, so a test can choose the damaged one.
  void startWithFiles() {
    startWithLanguageFiles({{"English.vll2", "[Menu]\r\n設定=Settings\r\n"},
                            {"Broken.vll2", "[Menu]\r\n設定=\xff\xfe\r\n"}});
  }
  static Translate::TranslateService& translation() {
    return *Translate::TranslateService::instance();
  }
  // Looks the menu bar up on each call instead of keeping a pointer, because a change of language
  // builds the menus again.
  static std::string settingCaption() {
    return bar().subMenuText(Window::WindowMenuManager::Setting).root->handle()
        ->actions()[Window::WindowMenuManager::Setting]->text().toStdString();
  }
};

// The language "*" has no entry of its own: it is shown as Default, and pressing OK without
// touching the field replaces it with the empty text.
TEST_F(LanguageDialogTest, TheAutomaticChoiceShowsDefaultAndStoresTheEmptyText) {
  startWithFiles();
  translation().language = "*";
  DialogFiller filler({});
  Dialog::LanguageDialog dialog("言語の設定");
  EXPECT_TRUE(dialog.open());
  EXPECT_EQ(filler.answer.labels, (Strings{"言語"}));
  EXPECT_EQ(filler.answer.shown, (Strings{"Default"}));
  EXPECT_EQ(translation().language, "");
  EXPECT_FALSE(Translate::isLanguageActive());
}

TEST_F(LanguageDialogTest, ALanguageAndThenDefaultRelabelTheMenus) {
  startWithFiles();
  {
    DialogFiller filler({{0, "", 2}});  // Default, Broken, English
    Dialog::LanguageDialog dialog("言語の設定");
    EXPECT_TRUE(dialog.open());
  }
  EXPECT_EQ(translation().language, "English");
  EXPECT_EQ(settingCaption(), "Settings");
  {
    // Index 0 is Default. Choosing it must undo the relabelling, so the caption returns to the
    // built-in text.
    DialogFiller filler({{0, "", 0}});
    Dialog::LanguageDialog dialog("言語の設定");
    EXPECT_TRUE(dialog.open());
    EXPECT_EQ(filler.answer.shown, (Strings{"English"})) << "the language in use is selected";
  }
  EXPECT_EQ(translation().language, "");
  EXPECT_EQ(settingCaption(), "設定");
}

TEST_F(LanguageDialogTest, ADamagedFileIsRefusedAndTheLanguageInUseStays) {
  startWithFiles();
  translation().language = "English";
  // Setting the name alone is not relied on; this call applies it, and the check after it makes
  // sure English is in use before the damaged file is chosen.
  translation().updateLanguage();
  ASSERT_EQ(settingCaption(), "Settings");
  // Starts after English has been applied, so the warning looked for at the end comes from the
  // refused file and not from the preparation.
  TestSupport::LogCapture log;
  DialogFiller filler({{0, "", 1}});
  Dialog::LanguageDialog dialog("言語の設定");
  // The result of open() and the closing of the dialog are separate: OK was accepted, yet open()
  // returns false because the language could not be applied.
  EXPECT_FALSE(dialog.open());
  EXPECT_TRUE(filler.answer.accepted) << "the dialog closed; the file was refused after it";
  EXPECT_EQ(translation().language, "English");
  EXPECT_TRUE(Translate::isLanguageActive());
  EXPECT_EQ(settingCaption(), "Settings");
  EXPECT_FALSE(log.texts("WARN").empty()) << "the refusal is reported";
}

// English is selected before the cancel, so a dialog that applied the choice at once would change
// both the stored name and the caption.
TEST_F(LanguageDialogTest, CancelKeepsTheLanguage) {
  startWithFiles();
  DialogFiller filler({{0, "", 2}}, true);
  Dialog::LanguageDialog dialog("言語の設定");
  EXPECT_FALSE(dialog.open());
  EXPECT_EQ(translation().language, "");
  EXPECT_EQ(settingCaption(), "設定");
}

}  // namespace
