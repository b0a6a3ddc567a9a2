// Files dragged over and dropped on the preview window: language files, projects, and media
// files or saved objects, which become objects at the cursor frame on the first free layers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edit/object.h"
#include "system/file.h"
#include "system/service_holder.h"
#include "system/temp_folder.h"
#include "system/translate_service.h"
#include "tests/edit/fake_media_probe.h"
#include "tests/main_window/preview_window_support.h"
#include "tests/system/fake_ui_bridge.h"
#include "ui/tool_tips.h"

namespace {

using Strings = std::vector<std::string>;

class PreviewDropTest : public PreviewTest::PreviewWindowFixture {
 protected:
  // The members are built before this body runs, so folder_ can already take the file. The image
  // input comes first in the object, which is why layout() shows its name for the saved object
  // too.
  PreviewDropTest() {
    // The saved object of the tests: 30 frames of the image input.
    saved_ = folder_.writeFile("clip.object",
                               "[Object]\r\nframe=0,29\r\n[Object.0]\r\neffect.name=画像ファイル\r\n"
                               "[Object.1]\r\neffect.name=標準描画\r\n");
  }
  // The tip is reached through static calls and outlives the fixture, so one left showing would
  // leak into the next test.
  ~PreviewDropTest() override { Window::ToolTips::hide(); }

  // The content is the same for any name, so whether a file is taken or refused in these tests
  // depends on its name alone.
  std::string file(const std::string& name) { return folder_.writeFile(name, "x"); }
  // Drops through the window's dispatcher, as the desktop delivers a drop.
  bool drop(Strings files) {
    // The window answers by setting accepted in this struct, so the same object has to be read
    // after the call.
    Window::DropData data{std::move(files)};
    mice().drop(100, 100, data);
    return data.accepted;
  }
  // The start frames of the objects on each of the first `layers` layers.
  Strings layout(int layers) {
    // A free layer yields an empty string, so the index in the result stays the layer number. An
    // object at frame 0 followed by one at 40 reads "0:name,40:name". The name is that of the
    // first effect, so an object needs at least one.
    Strings rows;
    for (int layer = 0; layer < layers; ++layer) {
      std::string row;
      for (const auto& object : scene().getLayerObjects(layer).objects) {
        // Skips objects whose own layer is another one, so that none is listed twice or under the
        // wrong layer.
        if (object->layer != layer) continue;
        if (!row.empty()) row += ",";
        row += std::to_string(object->start) + ":" + std::string(object->effects.front()->name);
      }
      rows.push_back(row);
    }
    return rows;
  }

  TestSupport::TempFolder folder_;
  TestSupport::FakeMediaProbe probe_;
  std::string saved_;
};

TEST_F(PreviewDropTest, FilesTheWindowTakesAreAcceptedWithTheirTip) {
  struct Case {
    Strings files;
    const char* tip;  // null: refused
  };
  // The paths are not created by the test: the answer while dragging comes from the names, and
  // upper-case extensions count too. A supported first file is enough even when a later one is not
  // supported; an empty list is refused.
  const Case cases[] = {
      {{"/tmp/fr.vll2"}, "言語ファイルを設定"},
      {{"/tmp/FR.VLL2"}, "言語ファイルを設定"},
      {{"/tmp/work.vlp2"}, "プロジェクトを開く"},
      {{"/tmp/clip.object"}, "レイヤーに追加"},
      {{"/tmp/photo.png", "/tmp/notes.zzz"}, "レイヤーに追加"},
      {{"/tmp/figure.svg"}, "レイヤーに追加"},
      {{"/tmp/notes.zzz", "/tmp/photo.png"}, nullptr},  // the first file decides
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    // Hidden before each case, so a tip left from the previous one cannot pass for this one's.
    Window::ToolTips::hide();
    Window::DropData data{c.files};
    mice().dragOver(100, 100, data);
    EXPECT_EQ(data.accepted, c.tip != nullptr) << testing::PrintToString(c.files);
    EXPECT_EQ(Window::ToolTips::isShown(), c.tip != nullptr) << testing::PrintToString(c.files);
    if (c.tip) {
      EXPECT_EQ(Window::ToolTips::text().toStdString(), c.tip);
    }
  }
}

TEST_F(PreviewDropTest, MediaAndSavedObjectsGoOnTheFirstFreeLayersAtTheCursor) {
  struct Case {
    const char* what;
    int cursor;
    int firstShownLayer;
    Strings files;
    Strings layers;  // layers 0 .. 4 afterwards
  };
  // The object already present covers frames 0 to 29 of layer 0. At cursor 10 it blocks that layer
  // and the files take layers 1, 2 and 3, as each new object fills its layer for the next file. At
  // cursor 40 layer 0 is free again. In the last case layer 1 is free but lies above the first
  // shown layer, 2, so the search passes it by.
  const Case cases[] = {
      {"layer 0 taken at the cursor", 10, 0,
       {"a.png", "b.png", "c.png"},
       {"0:画像ファイル", "10:画像ファイル", "10:画像ファイル", "10:画像ファイル", ""}},
      {"layer 0 free after its object", 40, 0,
       {"a.png", "clip.object"},
       {"0:画像ファイル,40:画像ファイル", "40:画像ファイル", "", "", ""}},
      {"from the first shown layer", 10, 2,
       {"clip.object", "a.mp4"},
       {"0:画像ファイル", "", "10:画像ファイル", "10:動画ファイル", ""}},
  };
  for (const Case& c : cases) {
    // Removes the objects of the previous case, which would otherwise occupy layers.
    edit().resetProject();
    put(0, 0, 29);
    scene().cursorFrame = c.cursor;
    scene().displayLayer = c.firstShownLayer;
    Strings paths;
    // The saved object keeps its own path: file() would overwrite it in the same folder with a
    // single "x".
    for (const std::string& name : c.files)
      paths.push_back(name == "clip.object" ? saved_ : file(name));
    EXPECT_TRUE(drop(paths)) << c.what;
    EXPECT_EQ(layout(5), c.layers) << c.what;
  }
}

TEST_F(PreviewDropTest, AFileNoReaderTakesStopsTheDropWithAMessage) {
  TestSupport::FakeUiBridge bridge;
  put(0, 0, 29);
  scene().cursorFrame = 10;
  const auto undoSteps = scene().undoHistory.steps.size();
  // The result is false although a.png was added, so a refused drop does not mean an unchanged
  // scene.
  EXPECT_FALSE(drop({file("a.png"), file("notes.zzz"), file("b.png")}));
  EXPECT_EQ(layout(4), (Strings{"0:画像ファイル", "10:画像ファイル", "", ""}))
      << "the file before it stays, nothing after it comes";
  EXPECT_EQ(scene().undoHistory.steps.size(), undoSteps + 1) << "only the first file's step";
  // The message is queued as an event command, so the box reaches the bridge only when the queue
  // is processed.
  events().processEventCommands();
  ASSERT_EQ(bridge.boxes.size(), 1u);
  EXPECT_EQ(bridge.boxes[0].text, "このファイルには対応していません");
}

TEST_F(PreviewDropTest, ALanguageFileIsRegisteredAndNothingElseOfTheDropHappensOrReported) {
  // The language file is copied into this folder, so it has to exist before the drop.
  std::filesystem::create_directories(System::FileName::expandVariable("%Language%"));
  System::ServiceHolder<Translate::TranslateService> translate;
  const std::string language = folder_.writeFile("fr.vll2", "[Menu]\r\nOpen=Ouvrir\r\n");
  EXPECT_TRUE(drop({language, file("a.png")}));
  // The language is named after the file without its extension.
  EXPECT_EQ(Translate::TranslateService::instance()->language, "fr");
  EXPECT_TRUE(System::File::exists(System::FileName::expandVariable("%Language%/fr.vll2")));
  EXPECT_EQ(layout(2), (Strings{"", ""})) << "the media file is not added";

  // A file that cannot be installed is reported; the language stays.
  TestSupport::FakeUiBridge bridge;
  // The extension is accepted, but there is no such file to copy, so the failure comes from the
  // copy itself.
  EXPECT_FALSE(drop({folder_.path() + "/missing/de.vll2"}));
  EXPECT_EQ(Translate::TranslateService::instance()->language, "fr");
  events().processEventCommands();
  ASSERT_EQ(bridge.boxes.size(), 1u);
  EXPECT_NE(bridge.boxes[0].text.find("CopyFile() failed."), std::string::npos)
      << bridge.boxes[0].text;

  // A damaged file (not UTF-8 text) is refused before it is copied: the language in use
  // stays and its file is not replaced.
  const std::string damaged = folder_.writeFile("other/fr.vll2", "[Menu]\r\nOpen=\xff\xfe\r\n");
  // It has the same name as the installed file, so copying it first would replace the good one.
  // The bytes ff and fe never occur in UTF-8.
  EXPECT_FALSE(drop({damaged}));
  EXPECT_EQ(Translate::TranslateService::instance()->language, "fr");
  EXPECT_TRUE(Translate::isLanguageActive());
  // The language name would read "fr" even after a bad load; only a translated word proves that
  // the old table is still in use.
  EXPECT_EQ(Translate::TranslateService::instance()->translateString("Open"), "Ouvrir");
  events().processEventCommands();
  // The bridge keeps earlier boxes, so the new message is the second one.
  ASSERT_EQ(bridge.boxes.size(), 2u);
  EXPECT_EQ(bridge.boxes[1].text.find("CopyFile"), std::string::npos)
      << "refused before the copy: " << bridge.boxes[1].text;
}

TEST_F(PreviewDropTest, AProjectFileIsOpened) {
  put(3, 5, 50);
  const std::string project = folder_.path() + "/work.vlp2";
  ASSERT_TRUE(edit().saveProject(project, true));
  edit().resetProject();
  // Makes sure the scene is empty, so that the object found after the drop can only come from the
  // loaded file.
  ASSERT_EQ(layout(4), (Strings{"", "", "", ""}));
  // As with a language file, the files after the project are ignored.
  EXPECT_TRUE(drop({project, file("a.png")}));
  EXPECT_EQ(layout(4), (Strings{"", "", "", "5:画像ファイル"})) << "only the project";
  EXPECT_EQ(edit().project.path, project);
  EXPECT_FALSE(drop({folder_.path() + "/missing.vlp2"})) << "a failed load is the drop's result";
}

}  // namespace
