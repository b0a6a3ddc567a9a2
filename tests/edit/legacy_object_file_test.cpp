// Legacy object files imported as scenes: the old header and numbering, chained objects,
// track texts in the old notation, and damaged files that lose only what is damaged.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../system/exception_text.h"
#include "../system/fake_ui_bridge.h"
#include "edit/edit_command_length.h"
#include "edit/effect_edit_access.h"
#include "edit/legacy_import_report.h"
#include "edit/legacy_object_file.h"
#include "edit/legacy_track_convert.h"
#include "effect/edit_access.h"
#include "registry_fixture.h"
#include "system/active_language.h"
#include "system/setting_service.h"

namespace {

using ChainFixture::KindEffect;
using TestSupport::whatOf;

// Each section translates one kind of old entry. [OldScript] maps an old effect name to the
// current one, a section named after an effect maps its type numbers or parameter names, and
// trackmode maps a movement number to a movement name.
const char* const kEffectConf =
    "[OldScript]\r\n旧ぼかし=ぼかし\r\n"
    "[OldScript.アニメーション効果]\r\n3=ぼかし\r\n"
    "[OldScript.画像ファイル]\r\nx=X\r\n"
    "[OldScript.trackmode]\r\n1=直線移動\r\n";

class LegacyImport : public ChainFixture::RegistryFixture {
 protected:
  void SetUp() override {
    // The configuration is on disk before the base set-up runs, so whatever reads it from then on
    // finds these mappings.
    install_.writeFile("data/effect.conf", kEffectConf);
    install_.writeFile("data/style.conf",
                       "[Layout]\r\nSettingItemHeight=18\r\nExplorerHeaderHeight=26\r\n"
                       "ListItemHeight=19\r\n");
    RegistryFixture::SetUp();
    settings_.emplace();
    Effect::setEditAccess(&access_);
  }
  void TearDown() override {
    // The access is registered as a plain pointer to a member of this fixture, so it must be taken
    // back before the fixture is destroyed. The steps run in the reverse order of SetUp().
    Effect::setEditAccess(nullptr);
    settings_.reset();
    RegistryFixture::TearDown();
  }
  std::string write(const std::string& name, const std::string& text) {
    return install_.writeFile(name, text);
  }
  // Errors are posted as events, so the queue has to be run before the bridge has any boxes. The
  // boxes are not emptied here; a second call gives the earlier texts again unless the test clears
  // them.
  std::vector<std::string> postedErrors() {
    Event::EventService::instance()->processEventCommands();
    std::vector<std::string> texts;
    for (const auto& box : bridge_.boxes) texts.push_back(box.text);
    return texts;
  }
  static std::vector<std::pair<int, int>> objectsOn(const Edit::Scene& scene, int layer) {
    std::vector<std::pair<int, int>> frames;
    // A slot can still list an object that has moved away until its table is rebuilt, so the
    // object's own layer decides.
    for (const auto& object : scene.getLayerObjects(layer).objects)
      if (object->layer == layer) frames.emplace_back(object->start, object->end);
    return frames;
  }

  TestSupport::FakeUiBridge bridge_;
  Edit::EffectEditAccess access_;
  // The optional puts the start of the settings after the base set-up and their end before the
  // base tear-down, which a plain member could not do.
  std::optional<System::ServiceHolder<Setting::SettingService>> settings_;
};

// Object sections are appended to this header, so it ends with a line break.
const char* const kHeader =
    "[kivrun]\r\nwidth=640\r\nheight=480\r\nrate=30000\r\nscale=1001\r\naudio_rate=44100\r\n";

TEST(LegacyTrack, OldModeNumbersBecomeMovementNamesAndFlags) {
  System::IniFile conf;
  conf.loadText("[OldScript.trackmode]\r\n1=N\r\nSingleSection=2\r\n", "effect.conf");
  const auto table = conf.getSection("OldScript.trackmode");
  struct Case {
    const char* legacy;
    const char* converted;
  };
  // The third field packs a movement number and flags: 97 is 1 + 96, where 1 gives the name N and
  // the remaining 96 becomes the flags 3. A name after @ is taken as it is, and the number after
  // it goes behind the bar. 34 is 32 + 2, and 2 has no name in this table, so the name stays
  // empty. Texts with fewer than three fields come back unchanged.
  for (const Case& c : {Case{"0,100,1", "0,100,N,0"}, Case{"0,100,97", "0,100,N,3"},
                        Case{"0,100,15@S,20", "0,100,S,0|20"}, Case{"0,100, 1 @x", "0,100,N,0"},
                        Case{"0,100,34", "0,100,,6"}, Case{"0,100,1,7,8", "0,100,N,0|7"},
                        Case{"12.5", "12.5"}, Case{"1,2", "1,2"}}) {
    SCOPED_TRACE(c.legacy);
    EXPECT_EQ(Edit::ProjectConvert::convertTrackParameter(c.legacy, table), c.converted);
  }
  // The conversion lets the number error out to its caller. During an import the same kind of
  // track costs one parameter, not the object, as the test with the damaged objects shows.
  EXPECT_NE(whatOf([&] { Edit::ProjectConvert::convertTrackParameter("0,1,x", table); })
                .find("invalid stoi argument"),
            std::string::npos);
  // This number has digits only but does not fit an int, so it fails with a different error.
  EXPECT_NE(whatOf([&] { Edit::ProjectConvert::convertTrackParameter("0,1,99999999999", table); })
                .find("stoi argument out of range"),
            std::string::npos);
}

TEST(LegacyTrack, SceneNameIsTheFileNameWithoutFolderAndExtension) {
  EXPECT_EQ(Edit::ProjectConvert::sceneNameOfPath("D:\\old\\intro.kvo"), "intro");
  EXPECT_EQ(Edit::ProjectConvert::sceneNameOfPath("D:\\old\\noext"), "noext");
  // Both kinds of separator end the folder part, a dot in a folder name does not matter, and just
  // the last extension is cut off.
  EXPECT_EQ(Edit::ProjectConvert::sceneNameOfPath("/a/b.c/x.y.kvo"), "x.y");
}

TEST_F(LegacyImport, ALegacyFileBecomesANewCurrentSceneThatSavesAsExpected) {
  // CP932 bytes for the effect name: the file is not UTF-8 and is converted.
  const std::string image = "\x89\xe6\x91\x9c\x83\x74\x83\x40\x83\x43\x83\x8b";
  const std::string path = write(
      "intro.kvo", std::string(kHeader) +
                       "[0]\r\nlayer=2\r\nstart=1\r\nend=30\r\ncamera=0\r\n[0.0]\r\n_name=" +
                       image + "\r\nx=0,100,1\r\n");
  ASSERT_TRUE(Edit::EditCommand::importLegacyScene(path));
  EXPECT_TRUE(postedErrors().empty());
  const auto& scene = *edit().currentScene();
  // The project already holds scene 0, so the imported one gets the next id and becomes the
  // current scene.
  EXPECT_EQ(scene.id, 1);
  EXPECT_EQ(scene.name, "intro");
  EXPECT_EQ(scene.rate, 30000);
  EXPECT_EQ(scene.scale, 1001);
  EXPECT_EQ(scene.audioRate, 44100);
  // Old files count layers and frames from 1: layer 2 with frames 1 to 30 becomes layer 1 with
  // frames 0 to 29.
  EXPECT_EQ(objectsOn(scene, 1), (std::vector<std::pair<int, int>>{{0, 29}}));

  const std::string saved = install_.path() + "/saved.vlp2";
  edit().project.saveFile(saved);
  const std::string text = TestSupport::readWholeFile(saved);
  // The whole text is compared, so the order of sections and keys counts too. The old track
  // 0,100,1 is written with the movement's name and its flags, and 標準描画 follows the image although
  // the old file does not list it.
  EXPECT_EQ(text,
            "[project]\r\nfile=\r\ndisplay.scene=1\r\nobjects=1\r\n"
            "[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=1920\r\nvideo.height=1080\r\n"
            "video.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\ncursor.frame=0\r\n"
            "display.frame=0\r\ndisplay.layer=0\r\ndisplay.zoom=10000\r\ndisplay.order=0\r\n"
            "display.camera=\r\n"
            "[scene.1]\r\nscene=1\r\nname=intro\r\nvideo.width=640\r\nvideo.height=480\r\n"
            "video.rate=30000\r\nvideo.scale=1001\r\naudio.rate=44100\r\ncursor.frame=0\r\n"
            "display.frame=0\r\ndisplay.layer=0\r\ndisplay.zoom=10000\r\ndisplay.order=1\r\n"
            "display.camera=\r\n"
            "[0]\r\nlayer=1\r\nscene=1\r\nframe=0,29\r\ncamera=0\r\n"
            "[0.0]\r\neffect.name=画像ファイル\r\n個数=1\r\nテキスト=\r\n"
            "X=0.0,100.0,直線移動,0\r\n対象レイヤー数=0\r\n"
            "[0.1]\r\neffect.name=標準描画\r\n個数=1\r\nテキスト=\r\n"
            "X=0.0,0.0,直線移動,0\r\n対象レイヤー数=0\r\n"
            "[end]\r\nobjects=1\r\n");
}

TEST_F(LegacyImport, ChainedObjectsJoinTheObjectBeforeThemAsSections) {
  std::string text = kHeader;
  // A row is start, end and chain. The fourth asks to be chained as well, but starts at 95 where
  // 91 would follow the third directly.
  const char* ranges[][3] = {{"1", "30", "0"}, {"31", "60", "1"}, {"61", "90", "1"},
                             {"95", "99", "1"}};
  const char* tracks[] = {"0,100,1", "200,300,1", "400,500,1", "7,8,1"};
  for (int m = 0; m < 4; ++m) {
    const std::string n = std::to_string(m);
    text += "[" + n + "]\r\nlayer=1\r\nstart=" + ranges[m][0] + "\r\nend=" + ranges[m][1] +
            "\r\nchain=" + ranges[m][2] + "\r\n[" + n + ".0]\r\n_name=画像ファイル\r\nx=" +
            tracks[m] + "\r\n";
  }
  ASSERT_TRUE(edit().importSceneFromKvo(write("chain.kvo", text)));
  const auto& scene = *edit().currentScene();
  // The third joins the same object; the fourth leaves a gap and stays on its own.
  EXPECT_EQ(objectsOn(scene, 0), (std::vector<std::pair<int, int>>{{0, 89}, {94, 98}}));
  const auto& joined = *scene.getLayerObjects(0).objects.at(0);
  // The boundaries are where the second and third pieces begin, counted from the joined object's
  // start: old frames 31 and 61 become 30 and 60.
  EXPECT_EQ(joined.boundaries, (std::vector<int32_t>{30, 60}));
  const auto& x = dynamic_cast<KindEffect&>(*joined.effects.at(0)).x;
  // Values are held as ten times the written number. The first piece gives its start and end, 0
  // and 100; each joined piece adds just its end, 300 and 500, so the starts 200 and 400 are
  // dropped.
  EXPECT_EQ(x.values, (std::vector<int>{0, 1000, 3000, 5000}));
}

TEST_F(LegacyImport, OldScriptKindsAndOldNamesAreMapped) {
  const std::string text =
      std::string(kHeader) +
      "[0]\r\nlayer=1\r\nstart=1\r\nend=10\r\n[0.0]\r\n_name=画像ファイル\r\n"
      "[0.1]\r\n_name=アニメーション効果\r\nname=\r\ntype=3\r\n_disable=1\r\n"
      "[0.2]\r\n_name=旧ぼかし\r\n";
  ASSERT_TRUE(edit().importSceneFromKvo(write("names.kvo", text)));
  const auto& object = *edit().currentScene()->getLayerObjects(0).objects.at(0);
  // 標準描画 is added behind the image. The third effect comes from type=3 with an empty name, the
  // fourth from the old name 旧ぼかし; both end up as ぼかし.
  EXPECT_EQ(chainOf(object), (std::vector<std::string>{"画像ファイル", "標準描画", "ぼかし", "ぼかし"}));
  // The disabled effect was number 1 in the file and is at index 2 here, because the added effect
  // stands before it.
  EXPECT_TRUE(object.effects.at(2)->disable);
}

TEST_F(LegacyImport, ABadObjectIsDroppedAloneWithOneSummary) {
  std::string text = kHeader;
  // Each row goes with the entry of the same index in effects below, and the loop count of 11 has
  // to match both lists.
  const char* objects[] = {
      "layer=1\r\nstart=1\r\nend=10\r\n",                  // good
      "layer=1\r\nstart=5\r\nend=20\r\n",                  // overlaps the first
      "layer=0\r\nstart=1\r\nend=10\r\n",                  // layer below 1
      "layer=2\r\nstart=10\r\nend=5\r\n",                  // end before start
      "layer=2\r\nstart=-2147483648\r\nend=5\r\n",         // frame below 1
      "layer=2\r\nstart=1\r\nend=99999999999\r\n",         // not an int
      "layer=3000\r\nstart=1\r\nend=2\r\n",                // past the layer limit
      "layer=2\r\nstart=1\r\nend=10\r\nnoeffect=1\r\n",    // no effect (section below)
      "layer=3\r\nstart=1\r\nend=10\r\n",                  // filter first (section below)
      "layer=4\r\nstart=1\r\nend=10\r\n",                  // unknown effect
      "layer=5\r\nstart=1\r\nend=10\r\n",                  // a refused track: loads
  };
  // The null entry leaves out the effect section altogether, which makes an object with no
  // effects.
  const char* effects[] = {"_name=画像ファイル", "_name=画像ファイル", "_name=画像ファイル",
                           "_name=画像ファイル", "_name=画像ファイル", "_name=画像ファイル",
                           "_name=画像ファイル", nullptr,            "_name=ぼかし",
                           "_name=無い効果",      "_name=画像ファイル\r\nx=1,2,z"};
  for (int m = 0; m < 11; ++m) {
    const std::string n = std::to_string(m);
    text += "[" + n + "]\r\n" + objects[m];
    if (effects[m]) text += "[" + n + ".0]\r\n" + effects[m] + "\r\n";
  }
  // Cut off in the middle of a line: read as far as it goes.
  text += "[11]\r\nlayer=9\r\nstart=1\r\nend=3\r\n[11.0]\r\n_na";
  // Bad objects do not fail the import: the call still succeeds and the losses go into one box.
  ASSERT_TRUE(edit().importSceneFromKvo(write("bad.kvo", text)));
  // One message: the summary, the effect no effect stands for, and the refused track.
  EXPECT_EQ(postedErrors(), (std::vector<std::string>{"一部のオブジェクトの読み込みに失敗しました\n"
                                                      "読み込めなかった効果: 無い効果\n"
                                                      "読み込めなかったパラメータ: 画像ファイル/x"}));
  const auto& scene = *edit().currentScene();
  // Of two overlapping objects, the one that comes first in the file stays.
  EXPECT_EQ(objectsOn(scene, 0), (std::vector<std::pair<int, int>>{{0, 9}}));
  // The object with the refused track is kept with its frames; just the parameter x is reported as
  // lost.
  EXPECT_EQ(objectsOn(scene, 4), (std::vector<std::pair<int, int>>{{0, 9}}));
  for (int layer : {1, 2, 3, 8}) EXPECT_TRUE(objectsOn(scene, layer).empty()) << layer;
  // File layer 5 is the last one that kept an object. The entries for layers 3000 and 9 have not
  // raised this.
  EXPECT_EQ(scene.lastUsedLayer(), 4);
}

// Each line is translated as one format, the names from the file put into it: a language
// orders the sentence its own way, and the names stay as the file gave them.
TEST(LegacyImportReport, ALanguageTranslatesEachLineAsOneFormat) {
  // The language is active while this object lives. It has no entry for the line about movements,
  // which tests the fallback.
  const TestSupport::ActiveLanguage english(
      "[Message]\r\n"
      "一部のオブジェクトの読み込みに失敗しました=Some objects could not be loaded\r\n"
      "読み込めなかったパラメータ: %s=Parameters lost: %s\r\n"
      "%s ほか%d件=%s and %d more\r\n");
  Edit::ProjectConvert::KvoImportReport report;
  report.addFailedObject();
  // Seven names are more than a line shows: five are written out and "2 more" stands for the rest.
  for (int i = 0; i < 7; ++i) report.addParameter("図形", "p" + std::to_string(i));
  report.addMovement("9");
  EXPECT_EQ(report.message(),
            "Some objects could not be loaded\n"
            "Parameters lost: 図形/p0, 図形/p1, 図形/p2, 図形/p3, 図形/p4 and 2 more\n"
            // A format the file lacks is shown as the program writes it.
            "読み込めなかった移動方法: 9");
}

TEST(LegacyImportReport, TheMessageNamesAFewOfEachLossAndCountsTheRest) {
  Edit::ProjectConvert::KvoImportReport report;
  EXPECT_TRUE(report.empty());
  for (int i = 0; i < 8; ++i) report.addParameter("図形", "p" + std::to_string(i));
  // If the repeated name were counted, the line below would end with 4 instead of 3 further ones.
  report.addParameter("図形", "p0");  // named once
  // A name from the file may be of any length: it is cut at a whole character.
  report.addEffect(std::string(30, 'e') + "あいうえお");
  report.addMovement("9");
  EXPECT_FALSE(report.empty());
  // The message has its own order: effects come before parameters, although they were added after
  // them here.
  EXPECT_EQ(report.message(),
            "読み込めなかった効果: " + std::string(30, 'e') + "あいう...\n"
            "読み込めなかったパラメータ: 図形/p0, 図形/p1, 図形/p2, 図形/p3, 図形/p4 ほか3件\n"
            "読み込めなかった移動方法: 9");
  // The worst case still fits the 1,023 bytes of an error box.
  Edit::ProjectConvert::KvoImportReport full;
  full.addFailedObject();
  for (int i = 0; i < 10; ++i) {
    // The leading digit keeps the ten names apart; equal ones would be named once and the lists
    // would not fill up.
    const std::string name = std::to_string(i) + std::string(200, 'x');
    full.addEffect(name);
    full.addParameter(name, name);
    full.addMovement(name);
  }
  EXPECT_LE(full.message().size(), 1023u);
}

TEST_F(LegacyImport, AFileWithoutHeaderLeavesNoScene) {
  // The three texts have no header section, a height of 0, and no height at all.
  for (const std::string& text :
       {std::string("[0]\r\nlayer=1\r\nstart=1\r\nend=2\r\n"),
        std::string("[kivrun]\r\nwidth=640\r\nheight=0\r\nrate=30\r\nscale=1\r\n"),
        std::string("[kivrun]\r\nwidth=640\r\nrate=30\r\nscale=1\r\n")}) {
    SCOPED_TRACE(text);
    // postedErrors() returns all boxes gathered so far, so those of the previous text have to go
    // first.
    bridge_.boxes.clear();
    EXPECT_FALSE(edit().importSceneFromKvo(write("x.kvo", text)));
    EXPECT_EQ(postedErrors(), (std::vector<std::string>{"シーンの読み込みに失敗しました"}));
    // A failed import leaves no half-made scene behind, and scene 0 stays the current one.
    EXPECT_EQ(edit().project.scenes.size(), 1u);
    EXPECT_EQ(edit().currentScene()->id, 0);
  }
  // Called directly, the loader throws with the exact cause; importSceneFromKvo() turns such a
  // failure into the general message and false.
  EXPECT_NE(whatOf([&] {
              Edit::Scene scene(5, 5);
              Edit::ProjectConvert::loadSceneFromKvo(scene, write("y.kvo", "[0]\r\n"));
            }).find("kivrun section not found"),
            std::string::npos);
}

// A timeline whose size no picture of the graphics device can have is not imported, and the
// box says which scene and the largest size.
TEST_F(LegacyImport, ASceneLargerThanAnyPictureIsNotImported) {
  // One side is enough: 20000 is over the limit of 16384 while 720 is well below it. The scene
  // name in the message comes from the file name.
  EXPECT_FALSE(edit().importSceneFromKvo(
      write("wide.kvo", "[kivrun]\r\nwidth=20000\r\nheight=720\r\nrate=30\r\nscale=1\r\n")));
  EXPECT_EQ(postedErrors(),
            (std::vector<std::string>{"シーンの読み込みに失敗しました\nシーン「wide」の大きさ 20000 x "
                                      "720 は、このグラフィックスデバイスで扱える大きさ（最大 16384 x "
                                      "16384）を超えています"}));
  EXPECT_EQ(edit().project.scenes.size(), 1u);
  EXPECT_EQ(edit().currentScene()->id, 0);
}

}  // namespace
