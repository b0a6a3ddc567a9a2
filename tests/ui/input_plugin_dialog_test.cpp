// The media readers' dialog, driven while it runs: the order and extension cells of the
// readers, the context menu, and what OK does to the input service and the open files.
#include "ui/dialogs/input_plugin_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/input/input_file.h"
#include "media/input/input_plugin.h"
#include "media/input/input_service.h"
#include "render/cache_service.h"
#include "system/scoped_install_folder.h"
#include "system/service_holder.h"
#include "tests/ui/dialog_table_support.h"

namespace {

using namespace TestSupport::DialogTable;
using Dialog::InputPluginDialog;

// Describes itself as sound with two channels at 48000 samples a second and needs nothing on disk,
// so the tests can open paths that do not exist.
class SoundFile : public Plugin::InputFile {
 public:
  SoundFile() {
    description_.kinds = Plugin::kKindAudio;
    description_.samplingRate = 48000;
    description_.channels = 2;
  }
};

// A reader that opens every path as a sound and counts the opens.
class CountingReader : public Plugin::InputPlugin {
 public:
  CountingReader(std::string name, System::Filter filter, int32_t kinds)
      : InputPlugin(std::move(name), std::move(filter), "", kinds) {}
  // The path is not looked at and each call makes a new object, so the count tells how often the
  // input service really asked the reader.
  std::shared_ptr<Plugin::InputFile> openFile(const std::string&) override {
    ++opens;
    return std::make_shared<SoundFile>();
  }
  void showSetting(void* owner) override {
    ++settings;
    settingOwner = owner;
  }
  int opens = 0;
  int settings = 0;
  // Not null until the dialog hands one over.
  void* settingOwner = &settings;
};

// Runs the dialog against a real input service and cache service that hold two readers. Both
// readers take mp4, so their order decides which one opens such a file, and Movie alone has the
// settings flag.
class InputPluginDialogTest : public ::testing::Test {
 protected:
  InputPluginDialogTest() {
    movie_ = std::make_shared<CountingReader>(
        "Movie", System::Filter{{"Movie", "*.mp4;*.MOV"}},
        Plugin::kReaderVideo | Plugin::kReaderAudio | Plugin::kReaderSettings);
    sound_ = std::make_shared<CountingReader>("Sound", System::Filter{{"Sound", "*.wav;*.mp4"}},
                                              Plugin::kReaderAudio);
    inputs_.emplace(Plugin::InputService::PluginList{movie_, sound_});
    caches_.emplace();
  }
  // The cache service is stopped while its instance still exists; then the services go in the
  // reverse of the order they were made in.
  ~InputPluginDialogTest() override {
    Cache::CacheService::instance()->stop();
    caches_.reset();
    inputs_.reset();
  }
  static Plugin::InputService& inputs() { return *Plugin::InputService::instance(); }
  // Reads the names from the service rather than from the fixture's own pointers, so it shows the
  // order that is in force after the dialog closes.
  std::vector<std::string> order() const {
    std::vector<std::string> names;
    for (const auto& plugin : inputs().plugins()) names.push_back(plugin->name());
    return names;
  }

  // Declared first, so it is set up before the services start and outlives them.
  TestSupport::ScopedInstallFolder install_;
  std::shared_ptr<CountingReader> movie_;
  std::shared_ptr<CountingReader> sound_;
  std::optional<System::ServiceHolder<Plugin::InputService>> inputs_;
  std::optional<System::ServiceHolder<Cache::CacheService>> caches_;
};

// Column 1 holds the extensions, column 0 the reader's name. The cast gives null if the cell's
// editor is not a line edit.
QLineEdit* extensionBox(DialogItemListViewBase& list) {
  return qobject_cast<QLineEdit*>(list.columns.at(1).editor->hwnd.data());
}

// Types the text into the row's extension cell and closes it; the text the cell shows then.
std::string editExtension(DialogItemListViewBase& list, int row, const char* text) {
  // The click opens the cell's editor, so it must come before the text is set; endEdit then closes
  // the cell, and the text read back is what the table made of the input.
  click(list, cellCentre(list, row, 1));
  extensionBox(list)->setText(QString::fromUtf8(text));
  EXPECT_TRUE(list.endEdit());
  return shownText(list, row, 1).toStdString();
}

TEST_F(InputPluginDialogTest, ExtensionCellsAreCleanedAndAnEmptyOneIsTheDefault) {
  std::vector<std::string> shown;
  // The driver must exist before open() is called, since its callback works the dialog while
  // open() is still running. The results are gathered in shown and compared afterwards.
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    shown.push_back(shownText(list, 0, 0).toStdString() + "=" + shownText(list, 0, 1).toStdString());
    shown.push_back(shownText(list, 1, 0).toStdString() + "=" + shownText(list, 1, 1).toStdString());
    // A comma is the one separator kept: the stars, dots, semicolon and space go, so the two
    // extensions run together as "mp4mov". The capitals become small here, though
    // cleanExtensionText itself leaves them.
    shown.push_back(editExtension(list, 0, "*.MP4; *.Mov"));
    shown.push_back(editExtension(list, 0, "mp4,mov"));
    // Nothing of this text survives the cleaning, so the cell falls back to the reader's default
    // "mp4,mov".
    shown.push_back(editExtension(list, 0, " .*; "));
    // The full-width letters and digit are dropped but the comma before them stays, which leaves
    // "wav,flac,".
    shown.push_back(editExtension(list, 1, "Wav,FLAC,ｍｐ３"));
    okButton(window)->click();
  });
  EXPECT_TRUE(InputPluginDialog().open());
  EXPECT_EQ(shown, (std::vector<std::string>{"Movie=mp4,mov", "Sound=wav,mp4", "mp4mov", "mp4,mov",
                                             "mp4,mov", "wav,flac,"}));
  // A list equal to the default is stored as the default, so the reader's own list applies.
  EXPECT_EQ(movie_->extText(), "");
  EXPECT_EQ(sound_->extText(), "wav,flac,");
  EXPECT_TRUE(inputs().isAudioExtension("flac"));
  // The comma at the end of the stored text yields an empty last entry.
  EXPECT_EQ(sound_->getExtList(), (std::vector<std::string>{"wav", "flac", ""}));
}

TEST_F(InputPluginDialogTest, TheOrderShownIsThePriorityAndOpenFilesOpenAgain) {
  ASSERT_EQ(order(), (std::vector<std::string>{"Movie", "Sound"}));
  // An mp4 opens through the first reader and stays open in the cache.
  ASSERT_TRUE(inputs().getInputFile("/media/a.mp4", 2));
  // The second request for the same path is answered from the cache, so the reader's count stays
  // at 1.
  ASSERT_TRUE(inputs().getInputFile("/media/a.mp4", 2));
  EXPECT_EQ(movie_->opens, 1);

  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    // Without a clicked row nothing moves.
    chooseFromMenu(list, -1, InputPluginDialog::kMoveTop);
    // Row 1 is Sound; moved to the top it becomes row 0 and pushes Movie down to row 1.
    chooseFromMenu(list, 1, InputPluginDialog::kMoveTop);
    okButton(window)->click();
  });
  EXPECT_TRUE(InputPluginDialog().open());
  EXPECT_EQ(order(), (std::vector<std::string>{"Sound", "Movie"}));
  // The priority is the row's position counted from 0.
  EXPECT_EQ(sound_->priority(), 0);
  EXPECT_EQ(movie_->priority(), 1);
  // The cached file went: the same path opens again, now through the new first reader.
  EXPECT_EQ(inputs().fileCache().size(), 0);
  ASSERT_TRUE(inputs().getInputFile("/media/a.mp4", 2));
  EXPECT_EQ(sound_->opens, 1);
  // Movie's count is still the 1 from before the dialog, which shows that the new open went to
  // Sound.
  EXPECT_EQ(movie_->opens, 1);
}

TEST_F(InputPluginDialogTest, CancelKeepsOrderAndExtensions) {
  // The callback returns without pressing OK, so both the move and the edit below must leave the
  // readers as they were.
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog&) {
    auto& list = tableField(dialog);
    chooseFromMenu(list, 0, InputPluginDialog::kMoveBottom);
    // Movie has just moved to the bottom, so row 0 is now Sound; that is why the checks below look
    // at Sound's extension text.
    editExtension(list, 0, "ogg");
  });
  EXPECT_FALSE(InputPluginDialog().open());
  EXPECT_EQ(order(), (std::vector<std::string>{"Movie", "Sound"}));
  EXPECT_EQ(sound_->extText(), "");
  EXPECT_EQ(sound_->priority(), 1);
}

TEST_F(InputPluginDialogTest, TheContextMenuRestoresDefaultsAndOpensAReadersOwnSettings) {
  // Set before the dialog opens, so that the reset has something other than the default to
  // replace.
  sound_->setExtText("ogg");
  std::vector<bool> settingEnabled;
  std::string restored;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate& dialog, QDialog& window) {
    auto& list = tableField(dialog);
    // Finds the entry by its text and tells whether it is enabled. A missing entry also gives
    // false, but the true expected for Movie proves that the entry is found.
    auto enabled = [&list] {
      for (QAction* action : list.contextMenu.menu()->actions())
        if (action->text().toStdString() == InputPluginDialog::kPluginSetting) return action->isEnabled();
      return false;
    };
    chooseFromMenu(list, 1, InputPluginDialog::kResetExtension);
    restored = shownText(list, 1, 1).toStdString();
    // Sound was made without the settings flag, so the entry is disabled for its row and choosing
    // it does not reach the reader.
    chooseFromMenu(list, 1, InputPluginDialog::kPluginSetting);
    settingEnabled.push_back(enabled());
    // Without a clicked row the entry keeps its state.
    chooseFromMenu(list, -1, InputPluginDialog::kPluginSetting);
    settingEnabled.push_back(enabled());
    // Movie has the settings flag, so the entry turns from disabled to enabled and its showSetting
    // runs once.
    chooseFromMenu(list, 0, InputPluginDialog::kPluginSetting);
    settingEnabled.push_back(enabled());
    okButton(window)->click();
  });
  EXPECT_TRUE(InputPluginDialog().open());
  EXPECT_EQ(restored, "wav,mp4");
  EXPECT_EQ(settingEnabled, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(sound_->settings, 0);
  EXPECT_EQ(movie_->settings, 1);
  EXPECT_EQ(movie_->settingOwner, nullptr) << "a widget is no window handle a plug-in could use";
  EXPECT_EQ(sound_->extText(), "");
}

TEST(CleanExtensionText, KeepsOnlyTheCharactersOfAnExtensionList) {
  struct Case {
    const char* text;
    const char* clean;
  };
  // Letters keep their case here, and the underscore and hyphen stay. Letters outside ASCII are
  // dropped even within a word, so "ávi" leaves "vi".
  const Case cases[] = {{"*.MP4; *.Mov", "MP4Mov"}, {"mp4,mov", "mp4,mov"}, {"a_b-c", "a_b-c"},
                        {"ｍｐ４ ávi", "vi"},      {"", ""},                {".;* ", ""}};
  for (const Case& c : cases) EXPECT_EQ(Dialog::cleanExtensionText(c.text), c.clean) << c.text;
}

}  // namespace
