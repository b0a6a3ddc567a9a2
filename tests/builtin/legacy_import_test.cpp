// Legacy object files imported with the program's own effects, movements and installed
// effect.conf: moving parameters arrive with their movements, and whatever the import could
// not carry over is named to the user in one message.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "builtin/movement/movement_catalogue.h"
#include "catalogue_test_support.h"
#include "edit/edit_service.h"
#include "edit/effect_edit_access.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "effect/edit_access.h"
#include "effect/effect_item_number.h"
#include "system/event_service.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"

namespace {

// Writes small legacy object files, imports them through the edit service and checks the resulting
// scene together with the message boxes the user would see. The fixture copies the installed
// effect.conf into the test's install folder and starts the services around the effect catalogue,
// so the tables under test are the real ones. One test checks those tables against the registered
// effects and movements; the others cover lost parameters, lost effects and refused files. Boxes
// are posted as events and become visible only once the queue has been processed.
const char* const kHeader = "[kivrun]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\n";

// Each service sits in an optional so that SetUp and TearDown decide when it lives, not the order
// of the members. The services may be used only between those two calls.
class LegacyImportTest : public TestSupport::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    // Has to be set before build(), which puts the catalogue together; the installed tables name
    // movements that must be registered by then.
    catalogue.movements = Effect::registerMovements;
    // Both settings files are written before the catalogue is built and before the SettingService
    // exists.
    writeInstall("effect.conf", TestSupport::readWholeFile(std::string(VELUMO_INSTALLED_SETTINGS) +
                                                           "/effect.conf"));
    writeData("style.conf",
              "[Layout]\r\nSettingItemHeight=18\r\nExplorerHeaderHeight=26\r\n"
              "ListItemHeight=19\r\n");
    events_.emplace();
    build();
    undo_.emplace();
    edit_.emplace();
    settings_.emplace();
    // This hands out a pointer to a member of the fixture, so TearDown withdraws it before
    // anything else goes away.
    Effect::setEditAccess(&access_);
  }
  void TearDown() override {
    Effect::setEditAccess(nullptr);
    settings_.reset();
    edit_.reset();
    undo_.reset();
    CatalogueTest::TearDown();
    // The event service was created before the catalogue and is released after it, the reverse of
    // the order in SetUp.
    events_.reset();
  }

  Edit::EditService& edit() { return *Edit::EditService::instance(); }
  // Runs the queued events first, since a box posted by an import is still waiting in the queue.
  // The list keeps the boxes of earlier calls, so a test with several imports sees them add up.
  std::vector<std::string> postedBoxes() {
    Event::EventService::instance()->processEventCommands();
    return boxTexts();
  }
  // The layer counts from 0 here but from 1 in the files: layer=1 is read back as layer 0. An
  // empty layer throws from at() instead of giving a bad reference.
  static const Edit::Object& objectOn(const Edit::Scene& scene, int layer) {
    return *scene.getLayerObjects(layer).objects.at(0);
  }
  static const Effect::EffectItem& item(const Edit::Object& object, std::size_t effect,
                                        const std::string& name) {
    for (const Effect::EffectItem* found : object.effects.at(effect)->items)
      if (found->name == name) return *found;
    throw std::runtime_error("no item " + name);
  }
  static const Effect::EffectItemNumber& track(const Edit::Object& object, std::size_t effect,
                                               const std::string& name) {
    // The cast to a reference throws when the item is not a number, so a wrong name or kind ends
    // the test with an error.
    return dynamic_cast<const Effect::EffectItemNumber&>(item(object, effect, name));
  }

 private:
  std::optional<System::ServiceHolder<Event::EventService>> events_;
  std::optional<System::ServiceHolder<Undo::UndoService>> undo_;
  std::optional<System::ServiceHolder<Edit::EditService>> edit_;
  std::optional<System::ServiceHolder<Setting::SettingService>> settings_;
  Edit::EffectEditAccess access_;
};

// Every movement and item the installed tables name exists: a misspelt name would drop the
// parameters it stands for.
TEST_F(LegacyImportTest, TheInstalledTablesNameOnlyWhatIsRegistered) {
  const auto& effectConf = Setting::SettingService::instance()->effect;
  const auto modes = effectConf.getSection(Setting::Keys::Effect::TrackModeSection);
  int named = 0;
  // The table may have gaps, so missing numbers are skipped; the count below makes sure that it
  // was not empty altogether.
  for (int mode = 0; mode < 16; ++mode) {
    const std::string key = std::to_string(mode);
    if (!modes.hasKey(key)) continue;
    ++named;
    EXPECT_NO_THROW(Effect::EffectService::instance()->findMovement(modes.findValue(key).text))
        << key;
  }
  EXPECT_GT(named, 0);
  const int single = modes.findValue(Setting::Keys::Effect::SingleSection).toInt(-1);
  // The key may be absent, which reads as -1, but a number given there has to be a mode of the
  // same table.
  EXPECT_TRUE(single == -1 || modes.hasKey(std::to_string(single)));
  const Effect::EffectService& registry = *Effect::EffectService::instance();
  for (const auto& [sectionName, unused] : effectConf.sections()) {
    const std::string prefix = "OldScript.";
    // rfind with position 0 tests for the prefix: "OldScript.図形" gives "図形". Other names, the
    // plain "OldScript" among them, give an empty string, which is why that section is handled
    // before the empty check.
    const std::string effectName =
        sectionName.rfind(prefix, 0) == 0 ? sectionName.substr(prefix.size()) : "";
    if (sectionName == Setting::Keys::Effect::TrackModeSection) continue;
    // Old effect names and the numbers of old built-in scripts: today's effect names.
    if (sectionName == "OldScript" || effectName == "アニメーション効果" ||
        effectName == "カスタムオブジェクト" || effectName == "カメラ効果") {
      for (const auto& [oldKey, value] : effectConf.getSection(sectionName).keys())
        EXPECT_NE(registry.findEffectDefine(value.text), nullptr) << sectionName << " " << oldKey;
      continue;
    }
    // What remains without the prefix is no table of old names.
    if (effectName.empty()) continue;
    // Old parameter keys of one effect: its items.
    const Effect::EffectDefine* define = registry.findEffectDefine(effectName);
    // Stops the test here, because the definition is dereferenced next.
    ASSERT_NE(define, nullptr) << sectionName;
    const auto effect = define->createEffect();
    for (const auto& [oldKey, value] : effectConf.getSection(sectionName).keys())
      EXPECT_NE(effect->findOldScriptItem(oldKey), nullptr) << sectionName << " " << oldKey;
  }
}

TEST_F(LegacyImportTest, MovingParametersArriveAndTheLostOnesAreNamedOnce) {
  // A moving parameter is written as start, end and mode, with an optional script name after "@".
  // The lines mix modes the table knows with ones it lacks (9 and 15) and a movement that does not
  // exist.
  const std::string text =
      std::string(kHeader) +
      "[0]\r\nlayer=1\r\nstart=1\r\nend=30\r\n"
      "[0.0]\r\n_name=図形\r\nサイズ=50,150,3\r\n"
      "[0.1]\r\n_name=標準描画\r\nX=0,100,97\r\nY=10,20,5\r\nZ=0,50,9\r\n回転=5\r\n"
      "拡大率=100,200,6@消えた移動\r\n透明度=0,50,15@消えた移動\r\n"
      // The text of a text object, as the old hex dump of UTF-16 ("Hi").
      "[1]\r\nlayer=2\r\nstart=1\r\nend=10\r\n"
      "[1.0]\r\n_name=テキスト\r\ntext=480069000000\r\n[1.1]\r\n_name=標準描画\r\n";
  ASSERT_TRUE(edit().importSceneFromKvo(writeInstall("moves.kvo", text)));
  const Edit::Scene& scene = *edit().currentScene();
  const Edit::Object& figure = objectOn(scene, 0);

  struct Row {
    std::size_t effect;
    const char* item;
    const char* movement;
    int flags;
    std::vector<double> values;
  };
  // Mode 97 is 64 + 32 + 1: the table is asked for 1, and the two high bits become flags 3.
  const Row rows[] = {
      {0, "サイズ", "補間移動", 0, {50, 150}},
      // Bits 5 and 6 of the old mode are decelerate and accelerate.
      {1, "X", "直線移動", 3, {0, 100}},
      // The random movement's tracks ignore their midpoints.
      {1, "Y", "ランダム移動", 4, {10, 20}},
      // A number the table knows wins over a script name after "@".
      {1, "拡大率", "瞬間移動", 0, {100, 200}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    const Effect::EffectItemNumber& number = track(figure, row.effect, row.item);
    EXPECT_EQ(number.movement()->name, row.movement);
    EXPECT_EQ(number.flags, row.flags);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(number.values.size(), row.values.size());
    for (std::size_t i = 0; i < row.values.size(); ++i)
      EXPECT_DOUBLE_EQ(number.getDisplayValue(static_cast<int>(i)), row.values[i]);
  }
  // What did not map keeps its value.
  EXPECT_EQ(track(figure, 1, "Z").values, (std::vector<int>{0}));
  // A lost movement leaves a single still value, not the pair 0 and 50 from the file.
  EXPECT_EQ(track(figure, 1, "透明度").values, (std::vector<int>{0}));
  EXPECT_EQ(item(objectOn(scene, 1), 0, "テキスト").toString(), "Hi");

  // Comparing the whole list also proves that there is just one box. 拡大率 is missing from it
  // because its mode 6 was found, though its line names the lost script too.
  EXPECT_EQ(postedBoxes(),
            (std::vector<std::string>{
                "読み込めなかったパラメータ: 標準描画/Z, 標準描画/回転, 標準描画/透明度\n"
                "読み込めなかった移動方法: 9, 消えた移動"}));
}

TEST_F(LegacyImportTest, AnUnknownEffectDropsItsObjectAndIsNamedWithTheSummary) {
  const std::string text =
      std::string(kHeader) +
      "[0]\r\nlayer=1\r\nstart=1\r\nend=30\r\n[0.0]\r\n_name=図形\r\n[0.1]\r\n_name=標準描画\r\n"
      "[1]\r\nlayer=2\r\nstart=1\r\nend=30\r\n[1.0]\r\n_name=消えた効果\r\n"
      "[2]\r\nlayer=3\r\nstart=1\r\nend=30\r\n[2.0]\r\n_name=カスタムオブジェクト\r\ntype=4\r\n";
  // Losing objects does not make the import fail: it returns true and the rest of the scene
  // arrives.
  ASSERT_TRUE(edit().importSceneFromKvo(writeInstall("effects.kvo", text)));
  const Edit::Scene& scene = *edit().currentScene();
  EXPECT_EQ(scene.getLayerObjects(0).objects.size(), 1u);
  EXPECT_TRUE(scene.getLayerObjects(1).objects.empty());
  EXPECT_TRUE(scene.getLayerObjects(2).objects.empty());
  // An old script number without a counterpart is named in brackets after its effect. The failure
  // line and the list share one box.
  EXPECT_EQ(postedBoxes(), (std::vector<std::string>{
                               "一部のオブジェクトの読み込みに失敗しました\n"
                               "読み込めなかった効果: 消えた効果, カスタムオブジェクト(4)"}));
}

TEST_F(LegacyImportTest, ADamagedFileIsRefusedWithItsMessageAndChangesNothing) {
  // The first two texts also hold a movement or an effect that cannot be imported, so they would
  // show a summary of losses posted by mistake. The last one needs its length of 10 spelled out,
  // because it starts with a zero byte.
  const std::string damaged[] = {
      // No header at all.
      "[0]\r\nlayer=1\r\nstart=1\r\nend=30\r\n[0.0]\r\n_name=図形\r\nZ=0,50,9\r\n",
      // A header whose rate is no number.
      "[kivrun]\r\nwidth=640\r\nheight=480\r\nrate=x\r\nscale=1\r\n"
      "[0]\r\nlayer=1\r\nstart=1\r\nend=30\r\n[0.0]\r\n_name=消えた効果\r\n",
      // Bytes that are no text.
      std::string("\x00\xff\x01kivrun\x00", 10),
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    // Taken before the import, so that a half-built scene left in the project or made current
    // would be noticed.
    const std::size_t scenes = edit().project.scenes.size();
    const int32_t current = edit().currentScene()->id;
    EXPECT_FALSE(edit().importSceneFromKvo(writeInstall("damaged.kvo", text)));
    EXPECT_EQ(edit().project.scenes.size(), scenes);
    EXPECT_EQ(edit().currentScene()->id, current);
    EXPECT_EQ(postedBoxes().back(), "シーンの読み込みに失敗しました");
  }
  // One box for each file: a refusal posts its own message and no list of lost names beside it.
  EXPECT_EQ(postedBoxes().size(), std::size(damaged));
}

}  // namespace
