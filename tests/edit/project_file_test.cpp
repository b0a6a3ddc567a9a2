// The project file: what is written, that a whole project reads back the same, and that a
// damaged file loses only what is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../system/comma_locale.h"
#include "../system/exception_text.h"
#include "../system/fake_ui_bridge.h"
#include "edit/group.h"
#include "edit/project.h"
#include "effect/builtin_movements.h"
#include "registry_fixture.h"
#include "system/ini_file.h"

namespace {

using ChainFixture::KindEffect;
using TestSupport::whatOf;

class ProjectFile : public ChainFixture::RegistryFixture {
 protected:
  std::string path(const char* name = "p.vlp2") { return install_.path() + "/" + name; }

  void write(const std::string& text, const char* name = "p.vlp2") {
    System::File file;
    file.open(path(name), System::File::WriteExclusive);
    file.write(text);
  }
  std::string read(const char* name = "p.vlp2") {
    System::File file;
    file.open(path(name), System::File::Read);
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    file.readBlock(text.data(), text.size());
    return text;
  }
  std::string saved(const Edit::Project& project) {
    project.saveFile(path("copy.vlp2"));
    return read("copy.vlp2");
  }
  // The project saved and read back into a new one, which must save the same text again.
  std::unique_ptr<Edit::Project> reload(const Edit::Project& project) {
    project.saveFile(path());
    auto loaded = std::make_unique<Edit::Project>();
    loaded->loadFile(path());
    EXPECT_EQ(saved(*loaded), read());
    return loaded;
  }
  // A project of `count` figures, one a layer from layer 0.
  static std::unique_ptr<Edit::Project> figures(int count) {
    auto project = std::make_unique<Edit::Project>();
    auto& root = *project->getOrCreateScene(0);
    for (int layer = 0; layer < count; ++layer) root.createObject("図形", layer, 0, 9);
    root.update();
    return project;
  }
  // The text the writer makes of a project of `count` figures.
  std::string figuresFile(int count) {
    figures(count)->saveFile(path("figures.vlp2"));
    const std::string text = read("figures.vlp2");
    std::filesystem::remove(path("figures.vlp2"));
    return text;
  }
  // The error boxes the load posted, once the UI thread ran its commands.
  std::vector<std::string> postedErrors() {
    Event::EventService::instance()->processEventCommands();
    std::vector<std::string> texts;
    for (const auto& box : bridge_.boxes) texts.push_back(box.text);
    return texts;
  }
  static std::vector<std::pair<int, int>> objectsOn(const Edit::Scene& scene, int layer) {
    std::vector<std::pair<int, int>> frames;
    for (const auto& object : scene.getLayerObjects(layer).objects)
      if (object->layer == layer) frames.emplace_back(object->start, object->end);
    return frames;
  }

  TestSupport::FakeUiBridge bridge_;
};

const char* const kScene0 =
    "[scene.0]\r\nscene=0\r\nvideo.width=1920\r\nvideo.height=1080\r\nvideo.rate=30\r\n"
    "video.scale=1\r\n";
const char* const kGood = "[0]\r\nlayer=0\r\nframe=0,99\r\n[0.0]\r\neffect.name=画像ファイル\r\n";

TEST_F(ProjectFile, AnEmptyProjectIsTheProjectAndRootSceneSectionsAlone) {
  Edit::Project project;
  project.getOrCreateScene(0);
  project.path = "/home/me/a.vlp2";
  // The object count is recorded at the start and again in the end record.
  EXPECT_EQ(saved(project),
            "[project]\r\nfile=/home/me/a.vlp2\r\ndisplay.scene=0\r\nobjects=0\r\n"
            "[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=1920\r\nvideo.height=1080\r\n"
            "video.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\ncursor.frame=0\r\n"
            "display.frame=0\r\ndisplay.layer=0\r\ndisplay.zoom=10000\r\ndisplay.order=0\r\n"
            "display.camera=\r\n[end]\r\nobjects=0\r\n");
  // A named, locked or hidden layer adds its section, also one past the last object; the
  // default layers between them add nothing.
  project.findScene(0)->getLayerObjects(0).layer->locked = true;
  project.findScene(0)->ensureLayer(5).layer->hidden = true;
  const std::string text = saved(project);
  EXPECT_TRUE(text.ends_with("display.camera=\r\n[layer.0]\r\nlayer=0\r\nlock=1\r\n"
                             "[layer.1]\r\nlayer=5\r\nhide=1\r\n[end]\r\nobjects=0\r\n"))
      << text;
}

TEST_F(ProjectFile, LayerSettingsPastTheLastObjectReadBack) {
  Edit::Project project;
  auto& root = *project.getOrCreateScene(0);
  root.createObject("画像ファイル", 1, 0, 9);
  root.ensureLayer(4).layer->name = "Top";
  root.getLayerObjects(4).layer->locked = true;
  root.ensureLayer(7).layer->hidden = true;
  auto& empty = *project.getOrCreateScene(3);  // no object at all
  empty.ensureLayer(2).layer->name = "空";
  empty.getLayerObjects(2).layer->locked = true;
  empty.getLayerObjects(2).layer->hidden = true;
  root.update();
  empty.update();

  const auto loaded = reload(project);
  struct Expected {
    int scene, layer;
    const char* name;
    bool locked, hidden;
  };
  for (const Expected& e : {Expected{0, 1, "", false, false}, Expected{0, 4, "Top", true, false},
                            Expected{0, 6, "", false, false}, Expected{0, 7, "", false, true},
                            Expected{3, 2, "空", true, true}}) {
    SCOPED_TRACE(std::to_string(e.scene) + "/" + std::to_string(e.layer));
    const auto& layer = loaded->findScene(e.scene)->getLayerObjects(e.layer).layer;
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->name, e.name);
    EXPECT_EQ(layer->locked, e.locked);
    EXPECT_EQ(layer->hidden, e.hidden);
  }
  EXPECT_EQ(objectsOn(*loaded->findScene(0), 1), (std::vector<std::pair<int, int>>{{0, 9}}));
}

TEST_F(ProjectFile, ObjectKeysAreWrittenOnlyWhereTheyDifferFromTheDefaults) {
  Edit::Project project;
  auto& scene = *project.getOrCreateScene(0);
  auto object = scene.createObject("画像ファイル", 1, 10, 99);
  for (int frame : {40, 70}) object->addSection(frame, nullptr);
  object->camera = 0;
  object->clipping = 1;
  object->effects[0]->disable = true;
  auto plain = scene.createObject("色調補正", 0, 0, 5);
  auto group = std::make_shared<Edit::Group>();
  object->joinGroup(group);
  scene.focusObject = object;
  scene.update();
  const std::string text = saved(project);
  // Layer 0's object first, then layer 1's.
  EXPECT_NE(text.find("[0]\r\nlayer=0\r\nframe=0,5\r\n[0.0]\r\neffect.name=色調補正\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("[1]\r\nlayer=1\r\nfocus=1\r\nframe=10,40,70,99\r\ncamera=0\r\n"
                      "clipping=1\r\ngroup=1\r\n[1.0]\r\neffect.name=画像ファイル\r\n"
                      "effect.disable=1\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("[1.1]\r\neffect.name=標準描画\r\n個数="), std::string::npos);
  EXPECT_EQ(text.find("display.hide"), std::string::npos);
}

TEST_F(ProjectFile, AWholeProjectReadsBackAsTheSameModel) {
  Edit::Project project;
  project.path = "/work/film.vlp2";
  project.currentSceneId = 2;
  auto& root = *project.getOrCreateScene(0);
  auto& other = *project.getOrCreateScene(2);
  other.name = "Intro";
  other.width = 640;
  other.height = 360;
  other.rate = 30000;
  other.scale = 1001;
  other.audioRate = 44100;
  other.cursorFrame = 12;
  other.zoom.zoom = 2000;
  other.camera.eye = {1.0f, 2.0f, -500.0f, 1.0f};
  root.ensureLayer(2).layer->name = "BGM";
  root.getLayerObjects(2).layer->hidden = true;

  auto moving = root.createObject("画像ファイル", 0, 0, 299);
  moving->addSection(100, nullptr);
  moving->addSection(200, nullptr);
  auto& x = dynamic_cast<KindEffect&>(*moving->effects[0]).x;
  for (int i = 0; i < 4; ++i) x.setValue(1.5 * i - 2, i);
  dynamic_cast<KindEffect&>(*moving->effects[1]).text.value = "こんにちは";
  moving->setEffectByName("ぼかし", nullptr);
  moving->effects[2]->hide = true;
  moving->effects[2]->lock = true;
  auto group = std::make_shared<Edit::Group>();
  moving->joinGroup(group);
  auto partner = root.createObject("音声ファイル", 2, 50, 120);
  partner->joinGroup(group);
  auto lone = other.createObject("シーンチェンジ", 1, 5, 6);
  auto control = other.createObject("グループ制御", 0, 0, 30);
  control->setEffectByName("時間制御", nullptr);
  auto second = std::make_shared<Edit::Group>();
  lone->joinGroup(second);
  control->joinGroup(second);
  other.focusObject = lone;
  root.update();
  other.update();

  const auto reloaded = reload(project);
  const Edit::Project& loaded = *reloaded;
  EXPECT_TRUE(postedErrors().empty());

  // A few things the text alone would not show.
  const auto& scene = *loaded.findScene(0);
  const auto& movingBack = scene.getLayerObjects(0).objects.at(0);
  const auto& partnerBack = scene.getLayerObjects(2).objects.at(0);
  EXPECT_EQ(movingBack->boundaries, (std::vector<int32_t>{100, 200}));
  EXPECT_EQ(dynamic_cast<KindEffect&>(*movingBack->effects[0]).x.values, x.values);
  ASSERT_TRUE(movingBack->group);
  EXPECT_EQ(movingBack->group, partnerBack->group);
  const auto& otherBack = *loaded.findScene(2);
  EXPECT_NE(otherBack.getLayerObjects(1).objects.at(0)->group, movingBack->group);
  EXPECT_EQ(otherBack.focusObject, otherBack.getLayerObjects(1).objects.at(0));
  EXPECT_TRUE(otherBack.getLayerObjects(0).objects.at(0)->controlFlag);
  EXPECT_EQ(loaded.currentSceneId, 2);
  EXPECT_EQ(loaded.path, "/work/film.vlp2");
}

// A straight line with two params and an easing curve, so that a track carries fractions
// in every group of its text.
class CurvedMove : public Effect::LinearMove {
 public:
  CurvedMove() {
    name = "曲線移動";
    defaultParams = {1.0, 2.0};
    defaultTimeControl = {0.0, 0.0, 1.0, 1.0};
    timeControl = true;
  }
};

TEST_F(ProjectFile, FractionsReadBackTheSameUnderADecimalCommaLocale) {
  const auto* curved =
      Effect::MovementRegistry::instance().registerMovement(std::make_shared<CurvedMove>());
  ASSERT_TRUE(curved);
  const TestSupport::CommaLocale comma;
  ASSERT_TRUE(comma.active());

  Edit::Project project;
  auto& scene = *project.getOrCreateScene(0);
  auto object = scene.createObject("画像ファイル", 0, 0, 99);
  auto& x = dynamic_cast<KindEffect&>(*object->effects[0]).x;
  x.setMovementKind(curved);
  x.values = {-15, 25};  // -1.5 and 2.5 at a step of 0.1
  x.setParams({0.25, -1.5});
  x.setTimeControl({0.125, 0.5, 0.875, 0.0625});
  scene.update();
  project.saveFile(path());
  EXPECT_NE(read().find("X=-1.5,2.5,曲線移動,0|0.25,-1.5|0.125,0.5,0.875,0.0625\r\n"),
            std::string::npos);

  Edit::Project loaded;
  loaded.loadFile(path());
  EXPECT_TRUE(postedErrors().empty());
  const auto& objects = loaded.findScene(0)->getLayerObjects(0).objects;
  ASSERT_EQ(objects.size(), 1u);
  const auto& back = dynamic_cast<KindEffect&>(*objects.at(0)->effects[0]).x;
  EXPECT_EQ(back.movement(), curved);
  EXPECT_EQ(back.values, x.values);
  EXPECT_EQ(back.params(), x.params());
  EXPECT_EQ(back.timeControl(), x.timeControl());
}

// A backup or a resume file records the user's file and the damaged one by their paths, and
// a later Ctrl+S writes to the recorded one. A name with a line break cannot stand on one
// line: what is read back is that path or none, never another file's (the part of the name
// before the break, a file of its own in the same folder).
TEST_F(ProjectFile, ARecordedPathReadsBackAsItselfOrNotAtAll) {
  const std::string folder = install_.path();
  const struct {
    const char* name;
    std::string Edit::Project::*field;
  } cases[] = {
      {"the user's file", &Edit::Project::path},
      {"the damaged file", &Edit::Project::damagedFile},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Edit::Project project;
    project.getOrCreateScene(0);
    project.*test.field = folder + "/a\nb.vlp2";
    project.saveFile(path("backup.vlp2"));
    Edit::Project loaded;
    loaded.loadFile(path("backup.vlp2"));
    const std::string& back = loaded.*test.field;
    EXPECT_TRUE(back.empty() || back == project.*test.field) << back;
  }
}

TEST_F(ProjectFile, ABadObjectIsDroppedAloneWithOneSummaryError) {
  const struct {
    const char* what;
    std::string section;
  } cases[] = {
      {"one frame", "[1]\r\nlayer=1\r\nframe=10\r\n[1.0]\r\neffect.name=画像ファイル\r\n"},
      {"end before start", "[1]\r\nlayer=1\r\nframe=50,10\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"midpoint on the start", "[1]\r\nlayer=1\r\nframe=10,10,99\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"midpoint outside", "[1]\r\nlayer=1\r\nframe=10,120,99\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"midpoint twice", "[1]\r\nlayer=1\r\nframe=10,50,50,99\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"no effects", "[1]\r\nlayer=1\r\nframe=10,99\r\n"},
      {"unknown effect", "[1]\r\nlayer=1\r\nframe=10,99\r\n[1.0]\r\neffect.name=無い\r\n"},
      {"empty effect name", "[1]\r\nlayer=1\r\nframe=10,99\r\n[1.0]\r\neffect.name=\r\n"},
      {"misfitting filter",
       "[1]\r\nlayer=1\r\nframe=10,99\r\n[1.0]\r\neffect.name=画像ファイル\r\n"
       "[1.1]\r\neffect.name=音量調整\r\n"},
      {"overlap", "[1]\r\nlayer=0\r\nframe=99,150\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"layer too high", "[1]\r\nlayer=1000\r\nframe=0,9\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"negative layer", "[1]\r\nlayer=-1\r\nframe=0,9\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"no layer", "[1]\r\nframe=0,9\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"negative frame", "[1]\r\nlayer=1\r\nframe=-5,9\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"huge frame", "[1]\r\nlayer=1\r\nframe=0,99999999999\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"last frame", "[1]\r\nlayer=1\r\nframe=0,2147483647\r\n[1.0]\r\neffect.name=図形\r\n"},
      {"negative scene", "[1]\r\nscene=-3\r\nlayer=1\r\nframe=0,9\r\n[1.0]\r\neffect.name=図形\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bridge_.boxes.clear();
    // The bad object sits between two good ones.
    write(std::string("[project]\r\n") + kScene0 + kGood + c.section +
          "[2]\r\nlayer=3\r\nframe=0,9\r\n[2.0]\r\neffect.name=図形\r\n");
    Edit::Project project;
    project.loadFile(path());
    const auto& scene = *project.findScene(0);
    EXPECT_EQ(objectsOn(scene, 0), (std::vector<std::pair<int, int>>{{0, 99}}));
    EXPECT_TRUE(objectsOn(scene, 1).empty());
    EXPECT_EQ(objectsOn(scene, 3), (std::vector<std::pair<int, int>>{{0, 9}}));
    EXPECT_EQ(postedErrors(), (std::vector<std::string>{"一部のオブジェクトの読み込みに失敗しました"}));
    EXPECT_EQ(project.scenes.size(), 1u);
  }
}

// In a file without the object record (an older version's), a gap in the object numbers is
// a section lost from the middle: the sections after it are read all the same, and the load
// says the file is damaged, in the one box that also counts the bad objects.
TEST_F(ProjectFile, ManyBadObjectsGiveOneErrorAndAGapIsReadPastAndTold) {
  write(std::string("[project]\r\n") + kScene0 + kGood +
        "[1]\r\nlayer=1\r\nframe=10\r\n[2]\r\nlayer=2\r\nframe=9,1\r\n"
        "[4]\r\nlayer=4\r\nframe=0,9\r\n[4.0]\r\neffect.name=図形\r\n");
  Edit::Project project;
  const Edit::ProjectLoadReport bad = project.loadFile(path());
  EXPECT_EQ(objectsOn(*project.findScene(0), 4).size(), 1u);
  EXPECT_EQ(bad.outcome, Edit::ProjectLoad::Damaged);
  EXPECT_EQ(bad.objectsRead, 2);
  EXPECT_EQ(bad.objectsFailed, 2);
  EXPECT_EQ(bad.objectsMissing, 1);
  EXPECT_EQ(postedErrors().size(), 1u);

  bridge_.boxes.clear();
  write(std::string("[project]\r\n") + kScene0 + kGood +
        "[1]\r\nlayer=1\r\nframe=0,9\r\n[1.0]\r\neffect.name=図形\r\n"
        "[3]\r\nlayer=3\r\nframe=0,9\r\n[3.0]\r\neffect.name=図形\r\n"
        "[7]\r\nlayer=7\r\nframe=0,9\r\n[7.0]\r\neffect.name=図形\r\n"
        // Not object numbers: a sign, a leading zero, more digits than a number holds.
        "[+5]\r\nlayer=5\r\nframe=0,9\r\n[05]\r\nlayer=5\r\nframe=0,9\r\n"
        "[99999999999]\r\nlayer=6\r\nframe=0,9\r\n");
  Edit::Project gaps;
  const Edit::ProjectLoadReport report = gaps.loadFile(path());
  for (const int layer : {0, 1, 3, 7}) EXPECT_EQ(objectsOn(*gaps.findScene(0), layer).size(), 1u);
  EXPECT_TRUE(objectsOn(*gaps.findScene(0), 5).empty());
  EXPECT_TRUE(objectsOn(*gaps.findScene(0), 6).empty());
  EXPECT_EQ(report.outcome, Edit::ProjectLoad::Damaged);
  EXPECT_EQ(report.objectsRead, 4);
  EXPECT_EQ(report.objectsMissing, 4);
  EXPECT_EQ(postedErrors(),
            std::vector<std::string>{
                "プロジェクトファイルが壊れています。読み込めた部分だけを開きました\n"
                "読み込んだオブジェクト: 4\nファイルから欠けているオブジェクト: 4\n\n"
                "上書き保存すると、読み込めなかった部分はファイルから失われます"});
}

// A file cut short or damaged opens with what could be read, and the load says so: which
// objects were read, where the file ends, which line is damaged. A file of an older version
// (without the object record) is judged by what can be judged without it.
TEST_F(ProjectFile, ALoadTellsAWholeFileFromACutOrDamagedOne) {
  const std::string whole = figuresFile(4);
  const std::size_t third = whole.find("[2]\r\n");
  const std::size_t second = whole.find("[1]\r\n");
  ASSERT_NE(third, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  const auto linesIn = [](const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  };
  // The same project as an older version wrote it: no object record, no end record.
  std::string older = whole;
  older.erase(older.find("objects=4\r\n"), 11);
  older.erase(older.find("[end]\r\n"));
  const std::size_t olderThird = older.find("[2]\r\n");
  // The older file that lost its second object's sections from the middle.
  std::string olderGap = older;
  olderGap.erase(older.find("[1]\r\n"), olderThird - older.find("[1]\r\n"));
  std::string badObject = whole;
  badObject.replace(badObject.find("frame=", second), 10, "frame=x,9\r");
  std::string badHeader = whole;
  badHeader.replace(second, 5, "[1\r\n");

  using Edit::ProjectLoad;
  const struct {
    const char* what;
    std::string text;
    ProjectLoad outcome;
    int read;
    int failed;
    int recorded;
    bool cut;
    int lines;       // where a cut file ends (checked only for a cut)
    int firstDamaged;
    int missing = 0;  // object numbers missing from a file without the record
  } cases[] = {
      {"whole", whole, ProjectLoad::Whole, 4, 0, 4, false, 0, 0},
      {"cut inside a line", whole.substr(0, third + 2), ProjectLoad::Damaged, 2, 0, 4, true,
       linesIn(whole.substr(0, third)) + 1, 0},
      {"cut at a line end", whole.substr(0, third), ProjectLoad::Damaged, 2, 0, 4, true,
       linesIn(whole.substr(0, third)), 0},
      {"cut in the end record", whole.substr(0, whole.size() - 11), ProjectLoad::Damaged, 4, 0,
       4, true, linesIn(whole) - 1, 0},
      {"cut to 10 bytes", whole.substr(0, 10), ProjectLoad::Damaged, 0, 0, -1, true, 1, 0},
      {"cut inside the scene", whole.substr(0, whole.find("video.rate")), ProjectLoad::Failed, 0,
       0, 0, false, 0, 0},
      {"a damaged object", badObject, ProjectLoad::Damaged, 3, 1, 4, false, 0, 0},
      {"a damaged section line", badHeader, ProjectLoad::Damaged, 3, 0, 4, false, 0,
       linesIn(whole.substr(0, second)) + 1},
      {"an older version's file", older, ProjectLoad::Whole, 4, 0, -1, false, 0, 0},
      {"an older version's file cut inside a line", older.substr(0, olderThird + 2),
       ProjectLoad::Damaged, 2, 0, -1, true, linesIn(older.substr(0, olderThird)) + 1, 0},
      // Without the record a cut at a line end cannot be told from a smaller project.
      {"an older version's file cut at a line end", older.substr(0, olderThird),
       ProjectLoad::Whole, 2, 0, -1, false, 0, 0},
      // The sections after the gap are read; the gap is told.
      {"an older version's file without an object in the middle", olderGap,
       ProjectLoad::Damaged, 3, 0, -1, false, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bridge_.boxes.clear();
    std::filesystem::remove(path());
    write(c.text);
    Edit::Project project;
    Edit::ProjectLoadReport report;
    ProjectLoad outcome = ProjectLoad::Failed;
    try {
      report = project.loadFile(path());
      outcome = report.outcome;
    } catch (const std::exception&) {
    }
    EXPECT_EQ(outcome, c.outcome);
    const std::vector<std::string> boxes = postedErrors();
    if (outcome == ProjectLoad::Failed) continue;
    int objects = 0;
    for (int layer = 0; layer < 4; ++layer) objects += objectsOn(*project.findScene(0), layer).size();
    EXPECT_EQ(objects, c.read);
    EXPECT_EQ(report.objectsRead, c.read);
    EXPECT_EQ(report.objectsFailed, c.failed);
    EXPECT_EQ(report.objectsRecorded, c.recorded);
    EXPECT_EQ(report.cut, c.cut);
    EXPECT_EQ(report.firstDamagedLine, c.firstDamaged);
    EXPECT_EQ(report.objectsMissing, c.missing);
    if (c.cut) {
      EXPECT_EQ(report.lines, c.lines);
      EXPECT_EQ(report.bytes, c.text.size());
    }
    // One box for a load that was not whole, saying what the report says; none otherwise.
    if (outcome == ProjectLoad::Whole)
      EXPECT_TRUE(boxes.empty());
    else
      EXPECT_EQ(boxes, std::vector<std::string>{report.message()});
  }
}

TEST_F(ProjectFile, TheDamageBoxSaysWhereTheFileEndsAndWhatWasRead) {
  const std::string whole = figuresFile(3);
  const std::string cut = whole.substr(0, whole.find("[2]\r\n"));
  write(cut);
  Edit::Project project;
  project.loadFile(path());
  const std::string lines = std::to_string(std::count(cut.begin(), cut.end(), '\n'));
  EXPECT_EQ(postedErrors(),
            std::vector<std::string>{
                "プロジェクトファイルが壊れています。読み込めた部分だけを開きました\n"
                "ファイルは" + lines + "行目、" + std::to_string(cut.size()) +
                "バイトで途切れています\n"
                "読み込んだオブジェクト: 2（ファイルの記録: 3）\n"
                "\n"
                "上書き保存すると、読み込めなかった部分はファイルから失われます"});

  // Damaged lines and failed objects are named too; a missing object section in the middle
  // does not hide the ones after it.
  bridge_.boxes.clear();
  std::string damaged = whole;
  damaged.replace(damaged.find("[1]\r\n"), 5, "[1\r\n");
  std::filesystem::remove(path());
  write(damaged + "garbage\r\n");
  Edit::Project again;
  const Edit::ProjectLoadReport report = again.loadFile(path());
  EXPECT_EQ(report.damagedLines, 2);
  EXPECT_EQ(objectsOn(*again.findScene(0), 2).size(), 1u);
  const std::vector<std::string> boxes = postedErrors();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\n" + std::to_string(report.firstDamagedLine) + "行目から2行が読めませんでした\n"),
            std::string::npos)
      << boxes[0];
  EXPECT_NE(boxes[0].find("\n読み込んだオブジェクト: 2（ファイルの記録: 3）\n"), std::string::npos)
      << boxes[0];
}

// What the writer saves, the reader opens: at the read limit the project saves and reopens
// whole; one byte over it the save is refused as too large (errno EFBIG) before the old file
// is touched, and the reader refuses such a file the same way. The limit is lowered here;
// the real one is measured in bench/ with projects of hundreds of thousands of objects.
TEST_F(ProjectFile, AProjectSavesUpToTheReadLimitAndIsRefusedOverIt) {
  const std::unique_ptr<Edit::Project> project = figures(40);
  const uint64_t size = figuresFile(40).size();

  {
    const System::IniFile::ScopedMaxFileSize limit(size);
    project->saveFile(path());
    Edit::Project reopened;
    EXPECT_EQ(reopened.loadFile(path()).outcome, Edit::ProjectLoad::Whole);
    EXPECT_EQ(reopened.findScene(0)->getLayerObjects(39).objects.size(), 1u);
  }
  {
    const System::IniFile::ScopedMaxFileSize limit(size - 1);
    const std::string old = "[project]\r\nolder=1\r\n";
    std::filesystem::remove(path());
    write(old);
    const std::string what = whatOf([&] { project->saveFile(path()); });
    EXPECT_NE(what.find("File too large\n(code 0x8007001B)"), std::string::npos) << what;
    EXPECT_EQ(read(), old);
    // Nothing is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(install_.path()))
      if (entry.is_regular_file()) ++files;
    EXPECT_EQ(files, 1);

    std::filesystem::remove(path());
    write(std::string(size, ';'));
    Edit::Project refused;
    EXPECT_NE(whatOf([&] { refused.loadFile(path()); }).find("File too large"), std::string::npos);
  }
}

TEST_F(ProjectFile, FocusGroupsAndValuesFollowTheFile) {
  write(std::string("[project]\r\ndisplay.scene=7\r\n") + kScene0 +
        "display.zoom=12345\r\n"
        "[0]\r\nlayer=0\r\nfocus=1\r\ngroup=7\r\nframe=0,9\r\n[0.0]\r\neffect.name=図形\r\n"
        "個数=5\r\n未知=1\r\n"
        "[1]\r\nlayer=1\r\nfocus=1\r\ngroup=9\r\nframe=0,9\r\n[1.0]\r\neffect.name=図形\r\n"
        "個数=abc\r\n"
        "[2]\r\nlayer=2\r\ngroup=7\r\nframe=0,9\r\n[2.0]\r\neffect.name=図形\r\n"
        "[3]\r\nlayer=3\r\ngroup=0\r\nframe=0,9\r\n[3.0]\r\neffect.name=図形\r\n"
        "[4]\r\nscene=4\r\nlayer=0\r\nframe=0,9\r\n[4.0]\r\neffect.name=図形\r\n");
  Edit::Project project;
  project.loadFile(path());
  const auto& scene = *project.findScene(0);
  auto at = [&](int layer) { return scene.getLayerObjects(layer).objects.at(0); };
  EXPECT_EQ(scene.focusObject, at(1));
  ASSERT_TRUE(at(0)->group && at(1)->group);
  EXPECT_EQ(at(0)->group, at(2)->group);
  EXPECT_NE(at(0)->group, at(1)->group);
  EXPECT_FALSE(at(3)->group);
  EXPECT_EQ(dynamic_cast<KindEffect&>(*at(0)->effects[0]).count.value, 5);
  EXPECT_EQ(dynamic_cast<KindEffect&>(*at(1)->effects[0]).count.value, 1);  // refused text
  EXPECT_EQ(scene.zoom.zoom, 10000);
  EXPECT_EQ(scene.name, Edit::getDefaultSceneName(0));
  // Scene 4 was made by its object, with the defaults; display.scene=7 names no scene.
  ASSERT_TRUE(project.findScene(4));
  EXPECT_EQ(objectsOn(*project.findScene(4), 0).size(), 1u);
  EXPECT_EQ(project.currentSceneId, 0);
  EXPECT_TRUE(postedErrors().empty());
}

TEST_F(ProjectFile, AnInputReplacedByALaterSectionGetsAConsistentChain) {
  write(std::string("[project]\r\n") + kScene0 +
        "[0]\r\nlayer=0\r\nframe=0,99\r\n[0.0]\r\neffect.name=画像ファイル\r\n"
        "[0.1]\r\neffect.name=色調補正\r\n[0.2]\r\neffect.name=音声ファイル\r\n");
  Edit::Project project;
  project.loadFile(path());
  const auto& object = *project.findScene(0)->getLayerObjects(0).objects.at(0);
  EXPECT_EQ(chainOf(object), (std::vector<std::string>{"音声ファイル", "音声再生"}));
  // It saves to a file that reads back the same.
  const std::string text = saved(project);
  Edit::Project again;
  again.loadFile(path("copy.vlp2"));
  EXPECT_EQ(saved(again), text);
}

TEST_F(ProjectFile, NamesAreCutAtALineBreakAndANameCutToNothingIsLeftOut) {
  Edit::Project project;
  project.getOrCreateScene(0)->name = "\rRoot";
  project.getOrCreateScene(1)->name = "Intro\nmore";
  const std::string text = saved(project);
  EXPECT_NE(text.find("[scene.0]\r\nscene=0\r\nvideo.width="), std::string::npos);
  EXPECT_NE(text.find("scene=1\r\nname=Intro\r\n"), std::string::npos);
  Edit::Project again;
  again.loadFile(path("copy.vlp2"));
  EXPECT_EQ(again.findScene(1)->name, "Intro");
}

TEST_F(ProjectFile, ANameThatALineBreakCutsIsReadAsTheWriterWouldKeepIt) {
  // A file whose scene name begins with a lone carriage return (found by fuzzing): the name
  // reads as cut to nothing, so the scene takes its default name, and saving it again and
  // reading it back gives the same file.
  write(std::string("[project]\r\n") +
        "[scene.0]\r\nscene=0\r\nname=\rtoRo\nvideo.width=1\r\nvideo.height=1\r\n"
        "video.rate=3\r\nvideo.scale=1\r\n[scene.1]\r\nscene=1\r\nname=Intro\rrest\r\n"
        "video.width=1\r\nvideo.height=1\r\nvideo.rate=3\r\nvideo.scale=1\r\n"
        "[layer.0]\r\nlayer=0\r\nname=\rhidden\r\n");
  Edit::Project project;
  project.loadFile(path());
  EXPECT_EQ(project.findScene(0)->name, "Root");
  EXPECT_EQ(project.findScene(1)->name, "Intro");
  const std::string first = saved(project);
  Edit::Project again;
  again.loadFile(path("copy.vlp2"));
  EXPECT_EQ(saved(again), first);
}

TEST_F(ProjectFile, FailuresOutsideTheObjectsFailTheWholeLoad) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"[scene.0]\r\nscene=0\r\nvideo.height=1\r\nvideo.rate=1\r\nvideo.scale=1\r\n",
       "ini file parameter undefined."},
      {"[scene.0]\r\nscene=0\r\nvideo.width=1\r\nvideo.height=1\r\nvideo.rate=1\r\nvideo.scale=0\r\n",
       "ini file parameter out of range."},
      {"[scene.0]\r\nscene=x\r\nvideo.width=1\r\nvideo.height=1\r\nvideo.rate=1\r\nvideo.scale=1\r\n",
       "ini file parameter invalid format(int) or undefined."},
      {std::string(kScene0) + "cursor.frame=abc\r\n", "ini file parameter invalid format(int)."},
      {std::string(kScene0) + "[layer.0]\r\nlayer=100000\r\nlock=1\r\n", "layer index out of range."},
      {std::string(kScene0) + "[layer.0]\r\nlock=1\r\n", "ini file parameter undefined."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write("[project]\r\n" + c.text);
    Edit::Project project;
    const std::string what = whatOf([&] { project.loadFile(path()); });
    EXPECT_EQ(what.substr(0, c.error.size()), c.error) << what;
  }
  // A missing file, and files of the kernel's own file systems (read as regular files, some
  // never end), also through a link that looks like a project.
  std::filesystem::create_symlink("/proc/self/status", path("status.vlp2"));
  for (const std::string& file : {path("none.vlp2"), std::string("/proc/self/status"),
                                  path("status.vlp2")}) {
    SCOPED_TRACE(file);
    Edit::Project project;
    EXPECT_EQ(whatOf([&] { project.loadFile(file); }).substr(0, 20), "failed to open file.");
  }
}

TEST_F(ProjectFile, SceneHelpers) {
  Edit::Project project;
  for (int id : {0, 3, 1}) project.getOrCreateScene(id);
  project.findScene(3)->displayOrder = -1;
  std::vector<int> order;
  for (const auto& scene : project.getSortedScenes()) order.push_back(scene->id);
  EXPECT_EQ(order, (std::vector<int>{3, 0, 1}));
  // Equal orders (as a file may give them) go by id, so a project always saves the same way.
  project.findScene(1)->displayOrder = 0;
  project.getOrCreateScene(7)->displayOrder = 0;
  order.clear();
  for (const auto& scene : project.getSortedScenes()) order.push_back(scene->id);
  EXPECT_EQ(order, (std::vector<int>{3, 0, 1, 7}));
  project.deleteScene(7);
  EXPECT_EQ(project.findFreeSceneId(), 2);
  project.currentSceneId = 3;
  project.deleteScene(0);
  project.deleteScene(3);
  project.deleteScene(9);
  EXPECT_EQ(project.scenes.size(), 3u);
  auto object = project.findScene(1)->createObject("図形", 0, 0, 9);
  project.deleteScene(1);
  EXPECT_FALSE(project.findScene(1));
  EXPECT_EQ(object->layer, -1);
  project.path = "x";
  project.reset();
  EXPECT_TRUE(project.scenes.empty());
  EXPECT_EQ(project.currentSceneId, 0);
  EXPECT_EQ(project.path, "");
}

}  // namespace
