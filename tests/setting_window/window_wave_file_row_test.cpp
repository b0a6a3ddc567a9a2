// The waveform display's file row in the object setting window: without a file it says that
// the scene's own sound is drawn, with one it shows the file's name, and the pointer resting
// on it shows the file's media information, as over the other media inputs' file rows.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "app/scoped_install.h"
#include "builtin/input/wave_image_input.h"
#include "builtin/output/video_output.h"
#include "edit/media_input_edit_host.h"
#include "effect/edit_access.h"
#include "effect/media_access.h"
#include "setting_window/rows/effect_item_file_controls.h"
#include "tests/setting_window/window_test_support.h"
#include "ui/tool_tips.h"

namespace {

// The readers as the effects see them: the files the test describes, opened as sound only.
class KnownSounds : public Effect::MediaAccess {
 public:
  std::optional<Effect::MediaInputFile> getInputFile(const std::string& path,
                                                     int mediaKind) const override {
    const auto found = files.find(path);
    if (found == files.end() || mediaKind != 2) return std::nullopt;
    return found->second;
  }
  std::map<std::string, Effect::MediaInputFile> files;
};

constexpr const char* kSong = "/media/song.wav";

class WaveFileRow : public WindowTest::SettingWindowFixture {
 protected:
  WaveFileRow() {
    Effect::MediaInputFile song;
    song.hasAudio = true;
    song.audioSamples = 48000 * 75;
    song.audioRate = 48000;
    song.channels = 2;
    song.sampleFormat = 1;
    song.bitsPerSample = 16;
    song.pluginName = "テスト音声";
    sounds.files[kSong] = song;
  }
  ~WaveFileRow() override { Window::ToolTips::hide(); }

  // The row names the song and the pointer resting on it shows the song's information.
  void expectSongShown() {
    Component::EffectItemFileControl* row = fileRow();
    ASSERT_NE(row, nullptr) << "the block shows no file row";
    EXPECT_EQ(row->fileName.text, "song.wav");
    EXPECT_EQ(hoverTip(*row),
              "/media/song.wav\nTotalTime: 00:01:15\nAudio: 48khz / 2ch / PCM16bit\n"
              "Plugin: テスト音声");
  }
  // The row of the focused display's file.
  Component::EffectItemFileControl* fileRow() {
    return dynamic_cast<Component::EffectItemFileControl*>(
        block(0).findItemControl(&display->file));
  }
  std::shared_ptr<Effect::WaveImageInput> showDisplay(const std::string& path) {
    auto object = TestSupport::place(0, 0, 99);
    auto shown = std::make_shared<Effect::WaveImageInput>();
    shown->file.path = path;
    object->effects.push_back(shown);
    object->effects.push_back(std::make_shared<Effect::VideoOutput>());
    focus(object);
    return shown;
  }
  // What the pointer resting on the row shows; nothing when no tip is up.
  std::optional<std::string> hoverTip(Component::EffectItemFileControl& row) {
    Window::ToolTips::hide();
    row.procMouseHover();
    if (!Window::ToolTips::isShown()) return std::nullopt;
    return Window::ToolTips::text().toStdString();
  }

  KnownSounds sounds;
  App::ScopedInstall<const Effect::MediaAccess> soundsInstall{Effect::setMediaAccess,
                                                                  &sounds};
  Edit::MediaInputEditHost host{services.edit()};
  App::ScopedInstall<Effect::EditAccess> hostInstall{Effect::setEditAccess, &host};
  std::shared_ptr<Effect::WaveImageInput> display;
};

// The display's preset button asks the window's access, which passes the menu through to
// the choice menu it was given; a dismissed menu writes nothing.
TEST_F(WaveFileRow, ThePresetMenuPassesThroughTheWindowsAccess) {
  display = showDisplay(kSong);
  display->choosePreset();
  EXPECT_EQ(choices.shown, (std::vector<std::string>{"Type1", "Type2", "Type3", "Type4", "Type5"}));
  EXPECT_EQ(display->columns.value, 0);
  choices.answer = 2;
  display->choosePreset();
  EXPECT_EQ(display->columns.value, 32);
  EXPECT_EQ(display->rows.value, 40);
}

TEST_F(WaveFileRow, WithoutAFileTheRowNamesTheScenesSoundAndShowsNoInformation) {
  display = showDisplay("");
  Component::EffectItemFileControl* row = fileRow();
  ASSERT_NE(row, nullptr) << "the block shows no file row";
  EXPECT_EQ(row->fileName.text, "現在のシーンの音声");
  EXPECT_EQ(hoverTip(*row), std::nullopt);
}

TEST_F(WaveFileRow, AFileReadFromTheProjectShowsItsInformationUnderThePointer) {
  display = showDisplay(kSong);
  ASSERT_NO_FATAL_FAILURE(expectSongShown());
}

// The file chosen in the row; one that no reader opens is refused and the chosen one stays,
// with its information; taken away, the scene's sound is named again.
TEST_F(WaveFileRow, AChosenFileShowsItsInformationUnderThePointerUntilItIsTakenAway) {
  display = showDisplay("");
  const struct {
    const char* chosen;
    const char* shown;  // nullptr: the song's name and information
  } steps[] = {{kSong, nullptr}, {"/media/unknown.xyz", nullptr}, {"", "現在のシーンの音声"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.chosen);
    Component::EffectItemFileControl* row = fileRow();
    ASSERT_NE(row, nullptr) << "the block shows no file row";
    row->updateFile(step.chosen);
    if (!step.shown) {
      ASSERT_NO_FATAL_FAILURE(expectSongShown());
      continue;
    }
    row = fileRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->fileName.text, step.shown);
    EXPECT_EQ(hoverTip(*row), std::nullopt);
  }
}

}  // namespace
