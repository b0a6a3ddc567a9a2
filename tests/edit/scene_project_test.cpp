// Scene and project commands of the edit service, with the start, exit and exception-exit
// handlers: scenes made, switched and deleted; projects saved, opened and reset; what is
// asked before work is lost; the command line; the resume file and the exception backup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../system/fake_ui_bridge.h"
#include "../app/many_figures_project.h"
#include "../system/log_capture.h"
#include "edit/edit_service.h"
#include "edit/edit_ui.h"
#include "edit/resume_file.h"
#include "edit/scene.h"
#include "edit/scene_size_limit.h"
#include "edit/undo_service.h"
#include "effect/effect_base.h"
#include "edit/effect_edit_access.h"
#include "effect/render_access.h"
#include "effect/edit_access.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_mask_select.h"
#include "registry_fixture.h"
#include "system/event_service.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/quit_deadline.h"
#include "system/timer.h"

namespace {

// Answers the commands' questions as the test says, and remembers what was asked.
class ScriptedDialogs : public Edit::EditUi {
 public:
  ScriptedDialogs() { Edit::setEditUi(this); }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
  ~ScriptedDialogs() override { Edit::setEditUi(nullptr); }

  bool confirm(const std::string& text, const std::string& caption) override {
    questions.push_back(text);
    lastCaption = caption;
    if (!answers.empty()) {
      const bool answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    }
    return confirmAnswer;
  }
  // A question the user answers (the start's offer of a recovery backup) is one that
  // confirm() answers.
  Edit::UserAnswer ask(const std::string& text, const std::string& caption) override {
    return confirm(text, caption) ? Edit::UserAnswer::Ok : Edit::UserAnswer::Cancel;
  }
  bool inputText(const std::string& title, std::string& text) override {
    titles.push_back(title);
    shownText = text;
    if (!inputAnswer) return false;
    text = *inputAnswer;
    return true;
  }
  bool editScene(const std::string& title, Edit::SceneSettings& settings) override {
    titles.push_back(title);
    shownSettings = settings;
    if (!sceneAnswer) return false;
    settings = *sceneAnswer;
    return true;
  }
  bool chooseSavePath(std::string& path) override {
    shownPath = path;
    if (!pathAnswer) return false;
    path = *pathAnswer;
    return true;
  }
  void setStatusText(const std::string& text) override { statusTexts.push_back(text); }

  bool confirmAnswer = false;
  // Answers given in turn before confirmAnswer.
  std::vector<bool> answers;
  std::optional<std::string> inputAnswer;
  std::optional<Edit::SceneSettings> sceneAnswer;
  std::optional<std::string> pathAnswer;

  std::vector<std::string> questions;
  std::string lastCaption;
  std::vector<std::string> titles;
  std::string shownText;
  Edit::SceneSettings shownSettings;
  std::string shownPath;
  std::vector<std::string> statusTexts;
};

class SceneProject : public ChainFixture::RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    Event::EventService::instance()->sceneChanged().add(
        [this](int id) { sceneEvents.push_back(id); });
  }

  Undo::UndoService& undo() { return *Undo::UndoService::instance(); }
  std::string path(const char* name) { return install_.path() + "/" + name; }

  // An object on the current scene, inside a scope as commands do.
  void placeObject(int layer, int start, int end) {
    auto scope = edit().beginUpdate();
    scope.updateLayer = true;
    scope.scene->createObject("画像ファイル", layer, start, end);
    scope.close();
  }
  // A scene of the project made directly, without a dialog.
  void addScene(int id) {
    auto scope = edit().beginUpdate();
    edit().project.getOrCreateScene(id);
    scope.close();
  }
  std::vector<int> sceneIds() {
    std::vector<int> ids;
    for (const auto& scene : edit().project.getSortedScenes()) ids.push_back(scene->id);
    return ids;
  }
  std::vector<std::string> shownErrors() {
    Event::EventService::instance()->processEventCommands();
    std::vector<std::string> texts;
    for (const auto& box : bridge_.boxes) texts.push_back(box.text);
    return texts;
  }
  static std::vector<std::string> backupFiles() {
    std::vector<std::string> names;
    for (const auto& file : System::File::findFilesByPattern(
             System::FileName::getVariable("%Backup%") + "/*.vlp2"))
      names.push_back(file.path.substr(file.path.find_last_of('/') + 1));
    return names;
  }

  TestSupport::FakeUiBridge bridge_;
  std::vector<int> sceneEvents;
};

// --- Scenes ------------------------------------------------------------------------------

TEST_F(SceneProject, CreateSceneTakesTheSmallestFreeIdAndTheDialogsSettings) {
  ScriptedDialogs dialogs;
  addScene(1);
  addScene(3);
  dialogs.sceneAnswer = Edit::SceneSettings{"Intro", 1280, 720, 60000, 1001, 48000};

  ASSERT_TRUE(edit().createSceneLikeCurrent());

  // The dialog opened at the default name of the free id and the current scene's format.
  EXPECT_EQ(dialogs.titles, std::vector<std::string>{"シーンを作成"});
  EXPECT_EQ(dialogs.shownSettings.name, "Scene2");
  EXPECT_EQ(dialogs.shownSettings.width, 1920);
  const Edit::Scene& created = scene();
  EXPECT_EQ(created.id, 2);
  EXPECT_EQ(edit().project.currentSceneId, 2);
  EXPECT_EQ(created.name, "Intro");
  EXPECT_EQ(created.width, 1280);
  EXPECT_EQ(created.height, 720);
  EXPECT_EQ(created.rate, 60000);
  EXPECT_EQ(created.scale, 1001);
  EXPECT_EQ(created.audioRate, 48000);
  EXPECT_EQ(sceneEvents, std::vector<int>{2});
  EXPECT_EQ(undo().history(), &created.undoHistory);
  EXPECT_TRUE(undo().modified()) << "the file holds no such scene yet";
}

// The scene commands change what the project's file holds without an undo step: each leaves
// the project unsaved after a save, and undo cannot make it saved again; a dialog cancelled,
// or answered with what the scene already had, changes nothing.
TEST_F(SceneProject, SceneCommandsMakeTheProjectUnsavedUntilTheNextSave) {
  struct Case {
    const char* name;
    std::function<void(ScriptedDialogs&)> run;
    bool changes;
  };
  const Case cases[] = {
      {"New scene", [](ScriptedDialogs& d) {
         d.sceneAnswer = Edit::SceneSettings{"Intro", 1280, 720, 30, 1, 48000};
         Edit::EditService::instance()->createSceneLikeCurrent();
       }, true},
      {"New scene cancelled", [](ScriptedDialogs&) {
         Edit::EditService::instance()->createSceneLikeCurrent();
       }, false},
      {"Rename scene", [](ScriptedDialogs& d) {
         d.inputAnswer = "Opening";
         Edit::EditService::instance()->renameScene(1);
       }, true},
      {"Rename scene to its own name", [](ScriptedDialogs& d) {
         d.inputAnswer = Edit::EditService::instance()->getSceneName(1);
         Edit::EditService::instance()->renameScene(1);
       }, false},
      {"Scene settings", [](ScriptedDialogs& d) {
         d.sceneAnswer = Edit::SceneSettings{"Scene1", 640, 360, 30, 1, 44100};
         Edit::EditService::instance()->settingScene(1);
       }, true},
      {"Scene settings unchanged", [](ScriptedDialogs& d) {
         const Edit::Scene& root = *Edit::EditService::instance()->getScene(0);
         d.sceneAnswer = Edit::SceneSettings{root.name,  root.width, root.height,
                                             root.rate,  root.scale, root.audioRate};
         Edit::EditService::instance()->settingScene(0);
       }, false},
      {"Delete scene", [](ScriptedDialogs& d) {
         d.confirmAnswer = true;
         Edit::EditService::instance()->deleteScene(1);
       }, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    edit().resetProject();
    addScene(1);
    edit().setCurrentScene(0);
    placeObject(0, 0, 9);
    // An edit in an undo step, then the save: the project is its file.
    {
      auto scope = edit().beginUpdate();
      scope.beginUndo();
      const auto object = scene().getLayerObjects(0).objects.front();
      undo().pushObjectUpdate(object);
      object->end = 20;
      scope.scene->markSort(*object);
      scope.close();
    }
    undo().markSaved();
    ASSERT_FALSE(undo().modified());
    ScriptedDialogs dialogs;
    test.run(dialogs);
    EXPECT_EQ(undo().modified(), test.changes);
    if (!test.changes) continue;
    // Undo and redo move only the edit's history: the scene's change stays unsaved.
    edit().setCurrentScene(0);
    undo().undo();
    undo().redo();
    EXPECT_TRUE(undo().modified());
  }
}

TEST_F(SceneProject, CancelledOrUnansweredSceneDialogsChangeNothing) {
  {
    ScriptedDialogs dialogs;  // every dialog cancelled
    EXPECT_FALSE(edit().createScene("x", 100, 100, 30, 1, 44100));
    edit().renameScene(0);
    edit().settingScene(0);
    EXPECT_EQ(dialogs.titles, (std::vector<std::string>{"シーンを作成", "シーン名を変更",
                                                        "シーンの設定"}));
    EXPECT_EQ(dialogs.shownText, "Root");
  }
  // Without any dialogs (headless) nothing is created either.
  EXPECT_FALSE(edit().createSceneLikeCurrent());
  EXPECT_EQ(sceneIds(), std::vector<int>{0});
  EXPECT_EQ(scene().name, "Root");
  EXPECT_TRUE(sceneEvents.empty());
}

TEST_F(SceneProject, RenameAndSettingChangeTheNamedSceneAndTellTheCurrentOne) {
  ScriptedDialogs dialogs;
  addScene(4);
  dialogs.inputAnswer = "Outro";
  edit().renameScene(4);
  dialogs.sceneAnswer = Edit::SceneSettings{"Small", 320, 240, 24, 1, 22050};
  edit().settingScene(4);
  edit().renameScene(9);  // no such scene: no dialog
  edit().settingScene(9);

  const auto renamed = edit().getScene(4);
  EXPECT_EQ(renamed->name, "Small");
  EXPECT_EQ(renamed->width, 320);
  EXPECT_EQ(renamed->audioRate, 22050);
  EXPECT_EQ(dialogs.titles.size(), 2u);
  EXPECT_EQ(edit().getSceneName(4), "Small");
  EXPECT_EQ(edit().getSceneName(9), "");
  // The listeners hear of the current scene; neither change is an undo step, and both
  // change what the project's file holds.
  EXPECT_EQ(sceneEvents, (std::vector<int>{0, 0}));
  EXPECT_TRUE(undo().modified());
}

struct DeleteCase {
  const char* name;
  int current;         // the scene current before the delete
  int deleted;         // the id to delete
  int objectsIn;       // the scene that holds an object (-1: none)
  int objectEnd;       // that object's last frame (it starts at frame 0)
  bool agree;          // the answer to the question
  const char* asked;   // the question, or nullptr when none may be asked
  std::vector<int> scenesAfter;
  int currentAfter;
};

class SceneDelete : public SceneProject, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(SceneDelete, DeletesOnlyWhatMayGoAndKeepsACurrentScene) {
  const DeleteCase& c = GetParam();
  ScriptedDialogs dialogs;
  dialogs.confirmAnswer = c.agree;
  addScene(1);
  addScene(2);
  if (c.objectsIn >= 0) {
    edit().updateScene(c.objectsIn);
    placeObject(0, 0, c.objectEnd);
  }
  edit().updateScene(c.current);
  sceneEvents.clear();

  edit().deleteScene(c.deleted);

  EXPECT_EQ(sceneIds(), c.scenesAfter);
  EXPECT_EQ(edit().project.currentSceneId, c.currentAfter);
  EXPECT_EQ(scene().id, c.currentAfter);
  EXPECT_EQ(undo().history(), &scene().undoHistory);
  if (c.asked) {
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{c.asked});
    EXPECT_EQ(dialogs.lastCaption, "Velumo Kivrun2");
  } else {
    EXPECT_TRUE(dialogs.questions.empty());
  }
  const bool deleted = c.scenesAfter.size() == 2;
  EXPECT_EQ(sceneEvents, deleted ? std::vector<int>{c.currentAfter} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneDelete,
    ::testing::Values(
        DeleteCase{"OtherEmpty", 1, 2, -1, 0, false, nullptr, {0, 1}, 1},
        DeleteCase{"CurrentEmptySwitchesToRoot", 2, 2, -1, 0, false, nullptr, {0, 1}, 0},
        DeleteCase{"RootNever", 1, 0, 0, 49, true, nullptr, {0, 1, 2}, 1},
        DeleteCase{"NoSuchScene", 1, 7, 1, 49, true, nullptr, {0, 1, 2}, 1},
        DeleteCase{"CurrentWithObjectsAgreed", 2, 2, 2, 49, true, "現在のシーンを削除しますか？",
                   {0, 1}, 0},
        DeleteCase{"CurrentWithObjectsRefused", 2, 2, 2, 49, false,
                   "現在のシーンを削除しますか？", {0, 1, 2}, 2},
        DeleteCase{"OtherWithObjectsAgreed", 1, 2, 2, 49, true, "シーンを削除しますか？", {0, 1},
                   1},
        DeleteCase{"OtherWithObjectsRefused", 1, 2, 2, 49, false, "シーンを削除しますか？",
                   {0, 1, 2}, 1},
        // Its only object lies on frame 0: the scene's last frame is 0, yet it is not empty.
        DeleteCase{"OtherWithAnObjectOnFrameZero", 1, 2, 2, 0, false, "シーンを削除しますか？",
                   {0, 1, 2}, 1},
        // The current scene's objects are not the deleted scene's: nothing to ask about.
        DeleteCase{"OtherEmptyWhileCurrentHasObjects", 1, 2, 1, 49, false, nullptr, {0, 1}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneProject, DeletingASceneWithObjectsHeadlessKeepsIt) {
  addScene(1);
  edit().updateScene(1);
  placeObject(0, 0, 9);
  edit().deleteScene(1);
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 1}));
  EXPECT_EQ(scene().id, 1);
}

// A scene input: the scene it shows is an item of its own.
struct SceneInput : Effect::EffectBase {
  SceneInput() : EffectBase("シーン", 1, 3, 3) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<SceneInput>(); }
  Effect::EffectItemScene shown{items, "シーン", 0};
  Effect::EffectItemInteger count{items, "個数", 2, 0, 100};  // a number, no scene
};

TEST_F(SceneProject, ItemsThatShowedADeletedSceneShowNoSceneAndAReusedIdIsNotTheirs) {
  addScene(1);
  addScene(2);
  addScene(3);
  // Objects showing scene 2 on the root and on scene 3, one showing scene 1, and a copy
  // showing scene 2 on the clipboard.
  const auto showing = [&](int sceneId, int layer, int shown) {
    auto object = edit().getScene(sceneId)->createEmptyObject(layer, 0, 9);
    auto input = std::make_shared<SceneInput>();
    input->shown.value = shown;
    object->effects.push_back(input);
    return input;
  };
  std::shared_ptr<SceneInput> rootOfTwo, rootOfOne, thirdOfTwo;
  {
    auto scope = edit().beginUpdate();
    rootOfTwo = showing(0, 0, 2);
    rootOfOne = showing(0, 1, 1);
    thirdOfTwo = showing(3, 0, 2);
    scope.updateLayer = true;
    edit().getScene(3)->update();
    scope.close();
  }
  auto copy = std::make_shared<Edit::Object>(0, 0, 9);
  auto copied = std::make_shared<SceneInput>();
  copied->shown.value = 2;
  copy->effects.push_back(copied);
  edit().clipboard.objects.push_back(copy);
  int editEvents = 0;
  Event::EventService::instance()->editDataChanged().add(
      [&](const Event::ObjectReference&) { ++editEvents; });
  const auto steps = scene().undoHistory.steps.size();

  edit().deleteScene(2);

  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(rootOfTwo->shown.value, 0);
  EXPECT_EQ(thirdOfTwo->shown.value, 0);
  EXPECT_EQ(copied->shown.value, 0);
  EXPECT_EQ(rootOfOne->shown.value, 1) << "a reference to another scene stays";
  EXPECT_EQ(rootOfTwo->count.value, 2) << "a plain number equal to the id is no reference";
  EXPECT_EQ(editEvents, 1) << "the windows and the renderer hear of the changed items";
  EXPECT_EQ(scene().undoHistory.steps.size(), steps) << "not an undo step";

  // A new scene takes the freed id; nothing shows it unasked.
  ScriptedDialogs dialogs;
  dialogs.sceneAnswer = Edit::SceneSettings{"New", 1920, 1080, 30, 1, 48000};
  ASSERT_TRUE(edit().createSceneLikeCurrent());
  EXPECT_EQ(scene().id, 2);
  EXPECT_EQ(rootOfTwo->shown.value, 0);
  EXPECT_EQ(thirdOfTwo->shown.value, 0);

  // Deleting a scene no item shows changes no item and tells nobody of edit data.
  edit().deleteScene(2);
  EXPECT_EQ(rootOfOne->shown.value, 1);
  EXPECT_EQ(editEvents, 1);
}

// A masking filter: its mask chooses a figure, a scene or an image.
struct MaskFilter : Effect::EffectBase {
  MaskFilter() : EffectBase("マスク", 1, 3, 3) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<MaskFilter>(); }
  Effect::EffectItemMaskSelect mask{items, "マスクの種類", 1};
};

struct TwoFigures : Effect::RenderAccess {
  std::vector<std::string> fontFamilies() const override { return {}; }
  bool isFontInstalled(std::string_view) const override { return true; }
  std::shared_ptr<Effect::EffectItemSelect::SharedList> figureList() const override {
    auto figures = Effect::EffectItemSelect::createSharedList();
    figures->setItem(0, "背景");
    figures->setItem(1, "円");
    return figures;
  }
};

TEST_F(SceneProject, MasksFindScenesOfTheProjectAndADeletedOneBecomesAFigure) {
  TwoFigures figures;
  ScriptedDialogs dialogs;
  dialogs.confirmAnswer = true;  // scene 2 has an object
  Edit::EffectEditAccess access;
  Effect::setRenderAccess(&figures);
  Effect::setEditAccess(&access);
  struct Uninstall {
    ~Uninstall() {
      Effect::setEditAccess(nullptr);
      Effect::setRenderAccess(nullptr);
    }
  } uninstall;
  addScene(1);
  addScene(2);
  addScene(3);
  std::shared_ptr<MaskFilter> filter;
  {
    auto scope = edit().beginUpdate();
    edit().getScene(2)->name = "Wipe";
    edit().getScene(3)->name = "Wipe";
    edit().getScene(2)->rate = 60;
    edit().getScene(2)->createEmptyObject(0, 10, 49);
    edit().getScene(2)->update();
    auto object = edit().getScene(0)->createEmptyObject(0, 0, 9);
    filter = std::make_shared<MaskFilter>();
    object->effects.push_back(filter);
    scope.updateLayer = true;
    scope.close();
  }
  const auto span = access.sceneSpan(2);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->lastFrame, 49);
  EXPECT_EQ(span->timing.rate, 60);
  EXPECT_FALSE(access.sceneSpan(5));

  Effect::EffectItemMaskSelect& mask = filter->mask;
  mask.fromString("Wipe");
  EXPECT_EQ(mask.scene, 2) << "the first scene of that name";
  EXPECT_EQ(mask.toString(), "Wipe");

  TestSupport::LogCapture log;
  edit().deleteScene(2);
  EXPECT_EQ(mask.scene, -1);
  EXPECT_EQ(mask.figure, 0);
  EXPECT_EQ(mask.toString(), "背景");
  EXPECT_EQ(log.texts("WARN").size(), 1u);

  // A scene made later under the freed id is not the mask's.
  dialogs.sceneAnswer = Edit::SceneSettings{"Wipe", 1920, 1080, 30, 1, 48000};
  ASSERT_TRUE(edit().createSceneLikeCurrent());
  EXPECT_EQ(scene().id, 2);
  EXPECT_EQ(mask.toString(), "背景");
}

// --- Projects ----------------------------------------------------------------------------

TEST_F(SceneProject, SaveAndLoadRoundTripAdoptsTheOpenedPath) {
  ScriptedDialogs dialogs;
  addScene(3);
  edit().updateScene(3);
  placeObject(2, 10, 59);
  undo().markChanged();
  const std::string file = path("work.vlp2");

  ASSERT_TRUE(edit().saveProject(file, false));
  EXPECT_FALSE(undo().modified());
  EXPECT_EQ(dialogs.statusTexts, (std::vector<std::string>{"Saving...", ""}));
  // A new project has no path yet: the history has nothing to keep.
  EXPECT_TRUE(edit().projectSession().projectHistory.getList().empty());

  edit().resetProject();
  EXPECT_EQ(sceneIds(), std::vector<int>{0});
  sceneEvents.clear();
  dialogs.statusTexts.clear();

  ASSERT_TRUE(edit().loadProject(file, false, true));
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 3}));
  EXPECT_EQ(scene().id, 3);
  EXPECT_EQ(scene().getLayerObjects(2).objects.size(), 1u);
  EXPECT_EQ(scene().lastFrame(), 59);
  EXPECT_EQ(undo().history(), &scene().undoHistory);
  EXPECT_EQ(edit().project.path, file);
  EXPECT_EQ(edit().projectSession().projectHistory.getList(), std::vector<std::string>{file});
  EXPECT_EQ(dialogs.statusTexts, (std::vector<std::string>{"Loading...", ""}));
  // The reset tells scene 0, the load the scene the file left current.
  EXPECT_EQ(sceneEvents, (std::vector<int>{0, 3}));
  EXPECT_TRUE(shownErrors().empty());
}

TEST_F(SceneProject, LoadingAMissingFileShowsAnErrorAndChangesNothing) {
  addScene(5);
  edit().loadProject(path("absent.vlp2"), false, true);
  EXPECT_FALSE(edit().loadProject(path("absent.vlp2"), false, true));
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 5}));
  ASSERT_EQ(bridge_.boxes.size(), 2u);
  EXPECT_EQ(bridge_.boxes[0].text, "指定のファイルが存在しません");
}

// A file that fails to load is adopted in no way: the project is empty and has no path, so
// a later Save cannot write the empty project over the user's file, and the recent files
// keep no entry of it.
struct FailedLoadCase {
  const char* name;
  // Makes the input in the folder and gives its path.
  std::string (*make)(const std::string& folder);
};

std::string writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}
// What can be read of the file; nothing of one that cannot be read.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  return text;
}

constexpr const char* kRootScene =
    "[scene.0]\r\nscene=0\r\nvideo.width=1920\r\nvideo.height=1080\r\nvideo.rate=30\r\n"
    "video.scale=1\r\n";

class FailedLoad : public SceneProject, public ::testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedLoad, LeavesAnEmptyProjectWithoutPathOrHistoryEntry) {
  ScriptedDialogs dialogs;  // the save dialog is cancelled
  const std::string file = GetParam().make(install_.path());
  const std::string before =
      std::filesystem::is_regular_file(file) ? readText(file) : std::string();
  addScene(2);
  edit().updateScene(2);
  edit().project.path = path("earlier.vlp2");
  sceneEvents.clear();

  EXPECT_FALSE(edit().loadProject(file, false, true));

  EXPECT_EQ(sceneIds(), std::vector<int>{0});
  EXPECT_EQ(scene().id, 0);
  EXPECT_EQ(undo().history(), &scene().undoHistory);
  EXPECT_EQ(edit().project.path, "");
  EXPECT_TRUE(edit().projectSession().projectHistory.getList().empty());
  EXPECT_FALSE(undo().modified());
  EXPECT_EQ(sceneEvents, (std::vector<int>{0, 0}));
  EXPECT_EQ(shownErrors(), std::vector<std::string>{"プロジェクトの読み込みに失敗しました"});
  // A Save asks for a path instead of writing over the file that failed.
  EXPECT_FALSE(edit().saveProjectOverwrite());
  if (!before.empty()) {
    EXPECT_EQ(readText(file), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLoad,
    ::testing::Values(
        FailedLoadCase{"SceneRateZero",
                       [](const std::string& folder) {
                         return writeText(folder + "/rate.vlp2",
                                          "[project]\r\nfile=/home/me/rate.vlp2\r\n"
                                          "[scene.0]\r\nscene=0\r\nvideo.width=1920\r\n"
                                          "video.height=1080\r\nvideo.rate=0\r\nvideo.scale=1\r\n");
                       }},
        FailedLoadCase{"SceneIdOutOfRange",
                       [](const std::string& folder) {
                         return writeText(folder + "/id.vlp2", "[project]\r\n[scene.0]\r\nscene=-1\r\n");
                       }},
        FailedLoadCase{"NoProjectSection",
                       [](const std::string& folder) {
                         return writeText(folder + "/bare.vlp2", kRootScene);
                       }},
        FailedLoadCase{"RandomBytes",
                       [](const std::string& folder) {
                         std::string bytes;
                         uint32_t state = 12345;
                         for (int i = 0; i < 4096; ++i) {
                           state = state * 1664525u + 1013904223u;
                           bytes.push_back(static_cast<char>(state >> 24));
                         }
                         return writeText(folder + "/noise.vlp2", bytes);
                       }},
        FailedLoadCase{"Directory",
                       [](const std::string& folder) {
                         std::filesystem::create_directory(folder + "/folder.vlp2");
                         return folder + "/folder.vlp2";
                       }},
        // Opening a pipe without a writer would block the UI thread for ever.
        FailedLoadCase{"Fifo",
                       [](const std::string& folder) {
                         const std::string fifo = folder + "/pipe.vlp2";
                         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                         return fifo;
                       }},
        FailedLoadCase{"Unreadable",
                       [](const std::string& folder) -> std::string {
                         // Mode 000 does not keep the superuser out; this file refuses
                         // every read.
                         if (::geteuid() == 0) return "/proc/self/mem";
                         const std::string file = writeText(
                             folder + "/locked.vlp2", std::string("[project]\r\n") + kRootScene);
                         ::chmod(file.c_str(), 0);
                         return file;
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// A graphics device whose pictures have sides of 8192 at most, and that can make pictures of
// 4096 x 4096 pixels at most.
class SmallDevice : public Edit::SceneSizeLimit {
 public:
  int32_t maxSide() const override { return 8192; }
  bool holds(int32_t width, int32_t height) const override {
    return int64_t{width} * height <= int64_t{4096} * 4096;
  }
};

// A scene larger than the graphics device can draw is refused with its project at the load:
// nothing of the project is taken (not its root scene either), the file stays as
// it was, and the box names the scene, its size and the largest size allowed. A scene of the
// largest size loads.
TEST_F(SceneProject, AProjectWithASceneTheDeviceCannotDrawIsRefusedAndTold) {
  const SmallDevice small;
  struct Installed {
    ~Installed() { Edit::setSceneSizeLimit(nullptr); }
  } installed;
  const std::string refusedText = "プロジェクトの読み込みに失敗しました\n";
  const std::string tooWide = "シーン「Intro」の大きさ %s は、このグラフィックスデバイスで扱える大きさ"
                              "（最大 %s）を超えています";
  const auto told = [&](const std::string& size, const std::string& largest) {
    std::string text = tooWide;
    text.replace(text.find("%s"), 2, size);
    text.replace(text.find("%s"), 2, largest);
    return refusedText + text;
  };
  const struct {
    const char* name;
    const Edit::SceneSizeLimit* limit;
    int32_t width, height;
    std::string box;  // empty: the project loads
  } cases[] = {
      {"far beyond every picture", nullptr, 100000, 100000,
       told("100000 x 100000", "16384 x 16384")},
      {"one pixel wider than any picture", nullptr, 16385, 16, told("16385 x 16", "16384 x 16384")},
      {"the largest picture", nullptr, 16384, 16384, ""},
      {"beyond the device's side", &small, 100, 8193, told("100 x 8193", "8192 x 8192")},
      {"within the side, beyond what the device makes", &small, 8192, 8192,
       refusedText + "シーン「Intro」（8192 x 8192）の画像は、このグラフィックスデバイスで確保できる"
                     "大きさを超えています。シーンの大きさを小さくしてください"},
      {"the most the device makes", &small, 4096, 4096, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Edit::setSceneSizeLimit(c.limit);
    bridge_.boxes.clear();
    const std::string file = writeText(
        path("large.vlp2"),
        "[project]\r\n[scene.0]\r\nscene=0\r\nname=Main\r\nvideo.width=640\r\n"
        "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\n"
        "[scene.1]\r\nscene=3\r\nname=Intro\r\nvideo.width=" + std::to_string(c.width) +
            "\r\nvideo.height=" + std::to_string(c.height) +
            "\r\nvideo.rate=30\r\nvideo.scale=1\r\n");
    const std::string before = readText(file);
    if (c.box.empty()) {
      EXPECT_TRUE(edit().loadProject(file, false, true));
      EXPECT_EQ(sceneIds(), (std::vector<int>{0, 3}));
      const std::shared_ptr<Edit::Scene> intro = edit().project.findScene(3);
      ASSERT_NE(intro, nullptr);
      EXPECT_EQ(intro->width, c.width);
      EXPECT_EQ(intro->height, c.height);
      EXPECT_TRUE(shownErrors().empty());
      continue;
    }
    EXPECT_FALSE(edit().loadProject(file, false, true));
    // The root scene read before the refused one is not kept either.
    EXPECT_EQ(sceneIds(), std::vector<int>{0});
    EXPECT_EQ(scene().name, "Root");
    EXPECT_EQ(scene().width, 1920);
    EXPECT_EQ(edit().project.path, "");
    EXPECT_EQ(shownErrors(), std::vector<std::string>{c.box});
    EXPECT_EQ(readText(file), before);
  }
}

TEST_F(SceneProject, UnsavedWorkIsDiscardedOnlyWhenTheUserAgrees) {
  const std::string file = path("other.vlp2");
  ASSERT_TRUE(edit().saveProject(file, true));
  addScene(7);
  undo().markChanged();

  // Headless: nobody agreed, the work stays.
  EXPECT_FALSE(edit().confirmDiscard());
  EXPECT_FALSE(edit().loadProject(file, true, true));
  {
    ScriptedDialogs dialogs;
    EXPECT_FALSE(edit().loadProject(file, true, true));
    EXPECT_FALSE(edit().createProject());
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(dialogs.questions[0], "現在の編集データは破棄されますがよろしいですか？");
    EXPECT_EQ(sceneIds(), (std::vector<int>{0, 7}));
    EXPECT_TRUE(undo().modified());

    dialogs.confirmAnswer = true;
    EXPECT_TRUE(edit().loadProject(file, true, true));
    EXPECT_EQ(sceneIds(), std::vector<int>{0});
    EXPECT_FALSE(undo().modified());
    // Nothing unsaved now: no question.
    EXPECT_TRUE(edit().confirmDiscard());
    EXPECT_EQ(dialogs.questions.size(), 3u);
  }
}

TEST_F(SceneProject, CreateProjectResetsAndSetsTheRootScenesFormat) {
  ScriptedDialogs dialogs;
  addScene(1);
  edit().updateScene(1);
  edit().project.path = path("old.vlp2");
  dialogs.sceneAnswer = Edit::SceneSettings{"ignored", 3840, 2160, 25, 1, 96000};
  sceneEvents.clear();

  ASSERT_TRUE(edit().createProject());
  EXPECT_EQ(dialogs.titles, std::vector<std::string>{"プロジェクトを作成"});
  EXPECT_EQ(dialogs.shownSettings.width, 1920);
  EXPECT_EQ(dialogs.shownSettings.rate, 30);
  EXPECT_EQ(dialogs.shownSettings.audioRate, 44100);
  EXPECT_EQ(sceneIds(), std::vector<int>{0});
  EXPECT_EQ(scene().name, "Root");
  EXPECT_EQ(scene().width, 3840);
  EXPECT_EQ(scene().rate, 25);
  EXPECT_EQ(scene().audioRate, 96000);
  EXPECT_EQ(edit().project.path, "");
  EXPECT_EQ(sceneEvents, (std::vector<int>{0, 0}));
}

TEST_F(SceneProject, AFailedSaveKeepsTheModifiedFlagAndReportsIt) {
  undo().markChanged();
  EXPECT_FALSE(edit().saveProject(path("no-such-folder/p.vlp2"), false));
  EXPECT_TRUE(undo().modified());
  // The box says why.
  EXPECT_EQ(shownErrors(), std::vector<std::string>{
                               "プロジェクトの保存に失敗しました\n保存先のフォルダーがありません"});
}

TEST_F(SceneProject, SaveAsMovesTheProjectPathAndTellsTheTitleOnlyWhenItChanged) {
  ScriptedDialogs dialogs;
  const std::string first = path("first.vlp2");
  dialogs.pathAnswer = first;
  ASSERT_TRUE(edit().saveProjectAs());
  EXPECT_EQ(edit().project.path, first);
  EXPECT_EQ(sceneEvents, std::vector<int>{0});
  EXPECT_TRUE(System::File::exists(first));

  // The same path again: saved, but no scene event.
  sceneEvents.clear();
  ASSERT_TRUE(edit().saveProjectAs());
  EXPECT_EQ(dialogs.shownPath, first);
  EXPECT_TRUE(sceneEvents.empty());

  // Overwrite writes to the project path without asking.
  dialogs.pathAnswer.reset();
  System::File::removeFile(first);
  ASSERT_TRUE(edit().saveProjectOverwrite());
  EXPECT_TRUE(System::File::exists(first));
  EXPECT_EQ(edit().projectSession().projectHistory.getList(), std::vector<std::string>{first});

  // A project without a path asks; a cancelled dialog saves nothing.
  edit().resetProject();
  EXPECT_FALSE(edit().saveProjectOverwrite());
  EXPECT_FALSE(edit().saveProjectAs());
}

// A project opened from a damaged file is not saved over that file without the user's word,
// in this run or a later one: the mark travels with the work into the recovery backup and the
// resume file. Ctrl+S (or Save As onto the same name) asks; "No" leaves the file byte for
// byte, "Yes" saves a whole file that records no mark, and the saves after it ask no more.
const char* const kSaveOverDamaged =
    "このプロジェクトは壊れたファイルから一部だけを読み込んだものです。\n\n"
    "上書き保存すると、読み込めなかった部分はファイルから失われます。\n"
    "上書き保存しますか？";

enum class DamagedWay { Opened, RecoveryBackup, ResumeFile, SaveAsSameName, SaveAsOtherName };

TEST_F(SceneProject, SavingOverAFileThatOpenedDamagedAsksFirst) {
  const struct {
    const char* what;
    DamagedWay way;
  } ways[] = {
      {"opened in this run, Ctrl+S", DamagedWay::Opened},
      {"through a recovery backup the next start offers", DamagedWay::RecoveryBackup},
      {"through the resume file", DamagedWay::ResumeFile},
      {"Save As onto the same name", DamagedWay::SaveAsSameName},
      {"saved elsewhere, reopened, Save As back onto the damaged name",
       DamagedWay::SaveAsOtherName},
  };
  const std::string file = path("cut.vlp2");
  const std::string elsewhere = path("elsewhere.vlp2");
  for (const auto& way : ways) {
    for (const bool agree : {false, true}) {
      SCOPED_TRACE(std::string(way.what) + (agree ? ": yes" : ": no"));
      ScriptedDialogs dialogs;
      edit().resetProject();
      edit().settings.editResume = way.way == DamagedWay::ResumeFile ? 1 : 0;
      for (const auto& backup : backupFiles())
        std::filesystem::remove(System::FileName::getVariable("%Backup%") + "/" + backup);
      std::filesystem::remove(elsewhere);
      for (int layer = 1; layer <= 3; ++layer) placeObject(layer, 0, 9);
      ASSERT_TRUE(edit().saveProject(file, false));
      const std::string whole = readText(file);
      const std::string cut = whole.substr(0, whole.find("[2]\r\n"));
      writeText(file, cut);

      const Edit::ProjectLoadResult result = edit().loadProject(file, false, true);
      EXPECT_EQ(result.outcome, Edit::ProjectLoad::Damaged);
      EXPECT_EQ(result.report.objectsRead, 2);
      EXPECT_EQ(result.report.objectsRecorded, 3);
      EXPECT_EQ(shownErrors().size(), 1u);
      bridge_.boxes.clear();

      // The next run, by the way of the row: the project comes back with the damaged file's
      // path and nothing in memory from this one.
      std::vector<std::string> earlierQuestions;
      switch (way.way) {
        case DamagedWay::Opened:
        case DamagedWay::SaveAsSameName:
          break;
        case DamagedWay::RecoveryBackup:
          ASSERT_FALSE(Edit::saveRecoveryBackup(edit().project, "QuitBackup", "test").empty());
          edit().resetProject();
          dialogs.answers = {true};  // the offer: open it
          Event::EventService::instance()->startEvent().fire();
          ASSERT_EQ(dialogs.questions.size(), 1u);
          earlierQuestions = dialogs.questions;
          break;
        case DamagedWay::ResumeFile:
          Event::EventService::instance()->exitEvent().fire();
          edit().resetProject();
          Event::EventService::instance()->startEvent().fire();
          break;
        case DamagedWay::SaveAsOtherName:
          dialogs.pathAnswer = elsewhere;
          ASSERT_TRUE(edit().saveProjectAs());
          edit().resetProject();
          ASSERT_EQ(edit().loadProject(elsewhere, false, true).outcome, Edit::ProjectLoad::Whole);
          // Its own file is not the damaged one: saved over without a question.
          ASSERT_TRUE(edit().saveProjectOverwrite());
          break;
      }
      EXPECT_EQ(dialogs.questions, earlierQuestions);
      EXPECT_EQ(edit().project.path, way.way == DamagedWay::SaveAsOtherName ? elsewhere : file);
      EXPECT_EQ(scene().getLayerObjects(2).objects.size(), 1u);

      dialogs.confirmAnswer = agree;
      const bool saveAs =
          way.way == DamagedWay::SaveAsSameName || way.way == DamagedWay::SaveAsOtherName;
      if (saveAs) dialogs.pathAnswer = file;
      EXPECT_EQ(saveAs ? edit().saveProjectAs() : edit().saveProjectOverwrite(), agree);
      std::vector<std::string> asked = earlierQuestions;
      asked.push_back(kSaveOverDamaged);
      EXPECT_EQ(dialogs.questions, asked);
      if (!agree) {
        EXPECT_EQ(readText(file), cut);
        // Asked again at the next try: only a yes drops the mark.
        dialogs.pathAnswer = file;
        EXPECT_FALSE(edit().saveProjectAs());
        EXPECT_EQ(dialogs.questions.size(), asked.size() + 1);
        EXPECT_EQ(readText(file), cut);
        continue;
      }
      const std::string saved = readText(file);
      EXPECT_NE(saved, cut);
      EXPECT_EQ(saved.find("damaged="), std::string::npos) << saved;
      EXPECT_EQ(edit().project.path, file);
      EXPECT_TRUE(edit().saveProjectOverwrite());
      EXPECT_EQ(dialogs.questions.size(), asked.size());
      EXPECT_EQ(edit().loadProject(file, false, true).outcome, Edit::ProjectLoad::Whole);
      EXPECT_EQ(scene().getLayerObjects(2).objects.size(), 1u);
      EXPECT_TRUE(scene().getLayerObjects(3).objects.empty());
      EXPECT_TRUE(edit().saveProjectOverwrite());
      EXPECT_EQ(dialogs.questions.size(), asked.size());
      EXPECT_TRUE(shownErrors().empty());
    }
  }
}

// A save that fails (a real failure of the file system) changes neither the project path,
// nor the title, nor the recent projects: they name only files that were written.
TEST_F(SceneProject, AFailedSaveLeavesThePathTheTitleAndTheRecentProjectsAsTheyWere) {
  const std::string blocker = path("a-file");
  writeText(blocker, "not a folder");
  const struct {
    const char* what;
    std::string target;
    const char* reason;
  } failures[] = {
      {"a folder that is not there", path("no-such-folder/p.vlp2"),
       "保存先のフォルダーがありません"},
      {"a file in the place of a folder", blocker + "/p.vlp2", nullptr},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.what);
    ScriptedDialogs dialogs;
    edit().resetProject();
    edit().projectSession().projectHistory.entries.clear();
    const std::string first = path("first.vlp2");
    dialogs.pathAnswer = first;
    ASSERT_TRUE(edit().saveProjectAs());
    placeObject(1, 0, 9);
    undo().markChanged();
    sceneEvents.clear();
    bridge_.boxes.clear();

    dialogs.pathAnswer = failure.target;
    EXPECT_FALSE(edit().saveProjectAs());
    EXPECT_EQ(edit().project.path, first);
    EXPECT_TRUE(sceneEvents.empty());  // the title was not told of another name
    EXPECT_EQ(edit().projectSession().projectHistory.getList(), std::vector<std::string>{first});
    EXPECT_TRUE(undo().modified());
    const std::vector<std::string> boxes = shownErrors();
    ASSERT_EQ(boxes.size(), 1u);
    if (failure.reason)
      EXPECT_EQ(boxes[0], std::string("プロジェクトの保存に失敗しました\n") + failure.reason);
    // Ctrl+S still goes to the file that was written.
    EXPECT_TRUE(edit().saveProjectOverwrite());
    EXPECT_FALSE(undo().modified());

    // A failed Ctrl+S does not make its path a recent project.
    bridge_.boxes.clear();
    edit().project.path = failure.target;
    placeObject(2, 0, 9);
    EXPECT_FALSE(edit().saveProjectOverwrite());
    EXPECT_EQ(edit().projectSession().projectHistory.getList(), std::vector<std::string>{first});
    EXPECT_EQ(shownErrors().size(), 1u);
    bridge_.boxes.clear();
  }
}

// A project that opens but whose saved form passes the size a project file may hold is told
// at the open, in words: it cannot be saved as it is. The words hold: its save fails as too
// large. One just under the bound opens without a word and saves.
TEST_F(SceneProject, AProjectTooLargeToSaveAsItIsIsToldAtTheOpen) {
  const std::string file = path("terse.vlp2");
  const std::string terse = AppTest::manyFigures(3000);
  writeText(file, terse);
  ASSERT_EQ(edit().loadProject(file, false, true).outcome, Edit::ProjectLoad::Whole);
  ASSERT_TRUE(shownErrors().empty());
  ASSERT_TRUE(edit().saveProject(path("full.vlp2"), true));
  const uint64_t saved = readText(path("full.vlp2")).size();
  // The file, written with the keys at their defaults left out, is read into a project
  // larger saved: the file itself opens under every bound below.
  ASSERT_GT(saved - saved / 11, terse.size());

  const struct {
    const char* what;
    uint64_t bound;
    bool told;
  } cases[] = {
      {"saved form a tenth over the bound", saved - saved / 11, true},
      {"saved form a tenth under the bound", saved + saved / 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const System::IniFile::ScopedMaxFileSize limit(c.bound);
    writeText(file, terse);
    bridge_.boxes.clear();
    EXPECT_EQ(edit().loadProject(file, false, true).outcome, Edit::ProjectLoad::Whole);
    const std::vector<std::string> boxes = shownErrors();
    const auto megabytes = [](uint64_t bytes) {
      return std::to_string((bytes + (1u << 20) - 1) >> 20);
    };
    if (c.told) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("このままでは保存できません"), std::string::npos) << boxes[0];
      EXPECT_NE(boxes[0].find("オブジェクトを減らすか、プロジェクトを複数に分けてください"),
                std::string::npos)
          << boxes[0];
      EXPECT_NE(boxes[0].find("（" + megabytes(c.bound) + "MB）"), std::string::npos) << boxes[0];
    } else {
      EXPECT_EQ(boxes, std::vector<std::string>{});
    }
    bridge_.boxes.clear();
    EXPECT_EQ(edit().saveProjectOverwrite(), !c.told);
    EXPECT_EQ(readText(file) == terse, c.told);
    if (c.told)
      EXPECT_EQ(shownErrors(), std::vector<std::string>{
                                   "プロジェクトの保存に失敗しました\nファイルが大きすぎます"});
    else
      EXPECT_EQ(shownErrors(), std::vector<std::string>{});
    bridge_.boxes.clear();
  }
}

// The measure of the saved size is exact for a project of no more objects than it measures,
// and close for a larger one of alike objects.
TEST_F(SceneProject, TheSavedSizeIsMeasuredWithoutWritingTheFile) {
  writeText(path("terse.vlp2"), AppTest::manyFigures(2500));
  ASSERT_TRUE(edit().loadProject(path("terse.vlp2"), false, true));
  ASSERT_TRUE(edit().saveProject(path("full.vlp2"), true));
  const uint64_t saved = readText(path("full.vlp2")).size();
  EXPECT_EQ(edit().project.estimateSavedSize(2500), saved);
  const uint64_t estimate = edit().project.estimateSavedSize(100);
  EXPECT_GT(estimate, saved - saved / 50);
  EXPECT_LT(estimate, saved + saved / 50);
}

// While a quit signal is asked, a load gives up: nothing of the file is taken, no box is
// shown, and with resuming on the resume file that was not read stays byte for byte (the
// exit does not write the empty project over it).
TEST_F(SceneProject, ALoadAQuitInterruptsTakesNothingAndTheResumeFileStays) {
  struct QuitAsked {
    QuitAsked() { System::setQuitAsked(true); }
    ~QuitAsked() { System::setQuitAsked(false); }
  };
  ScriptedDialogs dialogs;
  edit().settings.editResume = 1;
  const std::string resume = AppTest::manyFigures(20);
  writeText(Edit::getResumeFilePath(), resume);
  writeText(path("given.vlp2"), resume);
  {
    const QuitAsked quit;
    const Edit::ProjectLoadResult given = edit().loadProject(path("given.vlp2"), false, true);
    EXPECT_FALSE(given);
    EXPECT_TRUE(given.givenUp);
    Event::EventService::instance()->startEvent().fire();
  }
  EXPECT_TRUE(scene().getLayerObjects(0).objects.empty());
  EXPECT_FALSE(undo().modified());
  EXPECT_EQ(edit().project.path, "");
  EXPECT_TRUE(edit().projectSession().projectHistory.getList().empty());
  EXPECT_TRUE(shownErrors().empty());
  EXPECT_TRUE(dialogs.questions.empty());
  Event::EventService::instance()->exitEvent().fire();
  EXPECT_FALSE(edit().projectSession().exitSaveFailed);
  EXPECT_EQ(readText(Edit::getResumeFilePath()), resume);
  EXPECT_EQ(readText(path("given.vlp2")), resume);
  // Without the quit the same files load whole.
  EXPECT_EQ(edit().loadProject(path("given.vlp2"), false, true).outcome,
            Edit::ProjectLoad::Whole);
  EXPECT_EQ(scene().getLayerObjects(0).objects.size(), 1u);
}

TEST_F(SceneProject, AnAutomaticBackupKeepsUnsavedWorkMarkedAsUnsaved) {
  edit().project.path = path("mine.vlp2");
  undo().markChanged();
  edit().projectSession().backupHistory.autoBackupProject();
  EXPECT_EQ(backupFiles().size(), 1u);
  EXPECT_TRUE(undo().modified());
  EXPECT_EQ(edit().project.path, path("mine.vlp2"));
  EXPECT_TRUE(edit().projectSession().projectHistory.getList().empty());
}

TEST_F(SceneProject, IdleTicksWriteNoBackupAndAFailedOneIsRetried) {
  Edit::BackupHistory& history = edit().projectSession().backupHistory;
  edit().settings.autoBackup = 1;
  edit().settings.autoBackupInterval = 5;
  edit().settings.autoBackupFileMax = 10;
  history.updateTimer();
  ASSERT_TRUE(history.timer().isSet());
  const auto tick = [&history] {
    System::Timer::timerProc(history.timer().identifier());
    // Two backups in the same millisecond would share a name.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };

  tick();
  EXPECT_EQ(backupFiles().size(), 1u);
  tick();
  tick();
  EXPECT_EQ(backupFiles().size(), 1u);  // nothing changed: the earlier states stay
  placeObject(0, 0, 9);
  tick();
  tick();
  EXPECT_EQ(backupFiles().size(), 2u);
  EXPECT_EQ(history.getList().size(), 2u);

  // A change whose backup failed is written by the next tick, though nothing changed since.
  const std::string folder = System::FileName::getVariable("%Backup%");
  std::filesystem::rename(folder, folder + ".away");
  writeText(folder, "not a folder");
  placeObject(1, 0, 9);
  tick();
  EXPECT_EQ(shownErrors(), std::vector<std::string>{
                               "プロジェクトの保存に失敗しました\n保存先のフォルダーがありません"});
  std::filesystem::remove(folder);
  std::filesystem::rename(folder + ".away", folder);
  tick();
  EXPECT_EQ(backupFiles().size(), 3u);
  tick();
  EXPECT_EQ(backupFiles().size(), 3u);
  EXPECT_TRUE(history.timer().isSet());
}

// --- Command line, start, exit -----------------------------------------------------------

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program name
  const char* expected;
};

class CommandLine : public SceneProject, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, TakesTheLastProjectFileArgument) {
  std::vector<std::string> arguments{"velumo2"};
  for (const auto& argument : GetParam().arguments) arguments.push_back(argument);
  edit().setCommandLine(arguments);
  EXPECT_EQ(edit().processCommandLine(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandLineCase{"None", {}, ""},
        CommandLineCase{"ProgramNameIsNotAnArgument", {}, ""},
        CommandLineCase{"TwoPathsTheSecondWins", {"/a/one.vlp2", "/b/two.vlp2"}, "/b/two.vlp2"},
        CommandLineCase{"OptionsAreNeverTaken", {"/a/p.vlp2", "-x.vlp2", "--open=q.vlp2"},
                        "/a/p.vlp2"},
        CommandLineCase{"CapitalExtensionCounts", {"rel/P.VLP2"}, "rel/P.VLP2"},
        CommandLineCase{"OtherExtensionsIgnored", {"a.vlp", "b.vlp2.bak", "c"}, ""},
        CommandLineCase{"VariableKeptAsWritten", {"%AppData%/x.vlp2"}, "%AppData%/x.vlp2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneProject, TheStartEventOpensTheCommandLinesProject) {
  addScene(6);
  const std::string file = path("given.vlp2");
  ASSERT_TRUE(edit().saveProject(file, true));
  edit().resetProject();
  edit().settings.editResume = 1;
  // A resume file exists, but the command line comes first.
  addScene(8);
  Edit::saveResumeFile(edit().project);
  edit().resetProject();

  edit().setCommandLine({"velumo2", "-verbose", file});
  Event::EventService::instance()->startEvent().fire();
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 6}));
  EXPECT_EQ(edit().project.path, file);
  EXPECT_EQ(edit().projectSession().projectHistory.getList(), std::vector<std::string>{file});
  // The file holds what was opened: nothing is unsaved.
  EXPECT_FALSE(undo().modified());
}

TEST_F(SceneProject, ResumeRoundTripKeepsTheUsersProjectPath) {
  edit().settings.editResume = 1;
  const std::string own = path("own.vlp2");
  addScene(4);
  ASSERT_TRUE(edit().saveProject(own, true));
  edit().project.path = own;
  addScene(5);  // unsaved since

  Event::EventService::instance()->exitEvent().fire();
  ASSERT_TRUE(System::File::exists(Edit::getResumeFilePath()));

  edit().resetProject();
  Event::EventService::instance()->startEvent().fire();
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 4, 5}));
  // The resume file never becomes the project path: the next save goes to the user's file.
  EXPECT_EQ(edit().project.path, own);
  EXPECT_TRUE(System::File::exists(Edit::getResumeFilePath()));
}

TEST_F(SceneProject, AResumedProjectCountsAsUnsaved) {
  ScriptedDialogs dialogs;  // every question refused
  edit().settings.editResume = 1;
  addScene(4);
  ASSERT_TRUE(edit().saveProject(path("own.vlp2"), true));
  edit().project.path = path("own.vlp2");
  Edit::saveResumeFile(edit().project);
  edit().resetProject();

  Event::EventService::instance()->startEvent().fire();
  ASSERT_EQ(sceneIds(), (std::vector<int>{0, 4}));
  EXPECT_TRUE(undo().modified());
  // The resumed edits exist nowhere but in the resume file: not dropped without asking.
  EXPECT_FALSE(edit().loadProject(path("own.vlp2"), true, true));
  EXPECT_FALSE(edit().createProject());
  EXPECT_EQ(dialogs.questions,
            std::vector<std::string>(2, "現在の編集データは破棄されますがよろしいですか？"));
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 4}));

  // A resume file that fails to load leaves nothing to keep.
  edit().resetProject();
  writeText(Edit::getResumeFilePath(), "[project]\r\n[scene.0]\r\nscene=-1\r\n");
  Event::EventService::instance()->startEvent().fire();
  EXPECT_EQ(sceneIds(), std::vector<int>{0});
  EXPECT_FALSE(undo().modified());
}

// A start that opens nothing leaves the project as it is and tells the scene listeners of its
// current scene once, as an opened project does: the window lists the scene and draws its
// first frame.
TEST_F(SceneProject, AStartThatOpensNothingTellsTheSceneListenersOnce) {
  const struct {
    const char* name;
    int editResume;
    const char* named;  // a project named on the command line, not there
    std::vector<std::string> errors;
  } cases[] = {
      {"resuming on, no resume file", 1, nullptr, {}},
      {"resuming off", 0, nullptr, {}},
      {"a named project that is not there", 1, "gone.vlp2", {"指定のファイルが存在しません"}},
  };
  addScene(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit().settings.editResume = c.editResume;
    std::vector<std::string> arguments{"velumo2"};
    if (c.named) arguments.push_back(path(c.named));
    edit().setCommandLine(arguments);
    sceneEvents.clear();
    bridge_.boxes.clear();
    Event::EventService::instance()->startEvent().fire();
    EXPECT_EQ(sceneIds(), (std::vector<int>{0, 2}));
    EXPECT_EQ(sceneEvents, std::vector<int>{0});
    EXPECT_EQ(shownErrors(), c.errors);
  }
}

TEST_F(SceneProject, TheStartAppliesTheHistorySettings) {
  edit().settings.historyFileMax = 99;
  edit().settings.autoBackupFileMax = 3;
  edit().settings.autoBackup = 1;
  edit().settings.autoBackupInterval = 5;
  Event::EventService::instance()->startEvent().fire();
  EXPECT_EQ(edit().projectSession().projectHistory.maximum, 50);
  EXPECT_EQ(edit().projectSession().backupHistory.maximum, 3);
  EXPECT_TRUE(edit().projectSession().backupHistory.timer().isSet());

  Event::EventService::instance()->exitEvent().fire();
  EXPECT_FALSE(edit().projectSession().backupHistory.timer().isSet());
}

TEST_F(SceneProject, AnExitWithResumingOffWritesNoResumeFile) {
  Event::EventService::instance()->exitEvent().fire();
  EXPECT_FALSE(System::File::exists(Edit::getResumeFilePath()));
}

// --- The end on an exception -------------------------------------------------------------

TEST_F(SceneProject, AnExceptionExitBacksUpRemovesTheResumeFileAndWritesNoNewOne) {
  edit().settings.editResume = 1;
  addScene(3);
  Edit::saveResumeFile(edit().project);  // an older state from a previous run
  undo().markChanged();

  edit().applicationException(std::runtime_error("broken state"));

  ASSERT_EQ(bridge_.boxes.size(), 1u);
  EXPECT_EQ(bridge_.boxes[0].text,
            "broken state\n\nプロジェクトをバックアップしてアプリケーションを終了します");
  EXPECT_EQ(bridge_.boxes[0].caption, "Velumo Kivrun2 : Application Exception");
  const auto backups = backupFiles();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].rfind("ExceptionBackup_", 0), 0u);
  EXPECT_FALSE(System::File::exists(Edit::getResumeFilePath()));
  EXPECT_TRUE(edit().projectSession().exceptionExit);

  // The shut-down that follows writes no resume file.
  Event::EventService::instance()->exitEvent().fire();
  EXPECT_FALSE(System::File::exists(Edit::getResumeFilePath()));

  // The backup holds the project.
  edit().resetProject();
  ASSERT_TRUE(edit().loadProject(System::FileName::getVariable("%Backup%") + "/" + backups[0],
                                 false, false));
  EXPECT_EQ(sceneIds(), (std::vector<int>{0, 3}));
}

// A UI whose boxes cannot be shown.
class BrokenBoxes : public TestSupport::FakeUiBridge {
 public:
  void showErrorBox(const std::string&, const std::string&) override {
    throw std::runtime_error("no display.");
  }
};

TEST_F(SceneProject, AFailingExceptionExitStillReturnsForTheShutDown) {
  BrokenBoxes boxes;
  TestSupport::LogCapture log;
  edit().settings.editResume = 1;
  edit().settings.autoBackup = 1;
  edit().projectSession().backupHistory.updateTimer();
  addScene(3);
  Edit::saveResumeFile(edit().project);
  // The backup cannot be written: %Backup% is a file.
  const std::string folder = System::FileName::getVariable("%Backup%");
  std::filesystem::remove_all(folder);
  writeText(folder, "not a folder");

  EXPECT_NO_THROW(edit().applicationException(std::runtime_error("broken state")));

  EXPECT_TRUE(edit().projectSession().exceptionExit);
  EXPECT_FALSE(edit().projectSession().backupHistory.timer().isSet());
  // Without a backup the resume file stays, the last good state there is.
  EXPECT_TRUE(System::File::exists(Edit::getResumeFilePath()));
  std::vector<std::string> failures;
  for (const auto& record : log.records())
    if (record.level == "ERROR" && record.place == "Edit::EditService::applicationException")
      failures.push_back(record.text.substr(0, record.text.find('\n')));
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0], "showing the exception failed.");
  EXPECT_EQ(failures[1].rfind("exception backup failed : " + folder + "/ExceptionBackup_", 0), 0u)
      << failures[1];

  // The orderly shut-down goes on: the exit writes no resume file over the kept one.
  System::File::removeFile(Edit::getResumeFilePath());
  EXPECT_NO_THROW(Event::EventService::instance()->exitEvent().fire());
  EXPECT_FALSE(System::File::exists(Edit::getResumeFilePath()));
}

}  // namespace
