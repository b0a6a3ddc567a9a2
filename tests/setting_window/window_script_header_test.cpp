// A script file whose header declares a choice without choices: its effect is focused in
// the object setting window and the project is saved and read back, all without an
// exception (any exception that reaches the UI loop ends the program).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "edit/project.h"
#include "effect/effect_item_number.h"
#include "effect/script_effect.h"
#include "tests/setting_window/installed_script_host.h"
#include "tests/setting_window/window_test_support.h"

namespace {

constexpr const char* kScriptName = "空の選択";

class ScriptHeaderWindow : protected WindowTest::InstalledScriptHost,
                           public WindowTest::SettingWindowFixture {
 protected:
  ScriptHeaderWindow()
      : SettingWindowFixture([this](Effect::EffectService& registry) {
          const std::string path = folder_.writeFile(
              std::string(kScriptName) + ".anm2",
              "--track0:速さ,0,100,50\n--select@m:Label\n--check0:影,1\nobj.x = obj.track0\n");
          registry.registerScriptEffect<Effect::ScriptFilter>(path, {}, false, false, "lua");
        }) {}

  std::string scriptPath() const { return folder_ / (std::string(kScriptName) + ".anm2"); }
};

TEST_F(ScriptHeaderWindow, AChoiceWithoutChoicesIsFocusedSavedAndLoaded) {
  auto object = objectWith<>();
  {
    auto scope = services.edit().beginUpdate();
    scope.updateLayer = true;
    ASSERT_NE(object->setEffectByName(kScriptName, nullptr), nullptr);
    scope.close();
  }
  ASSERT_EQ(object->effects.size(), 3u);
  EXPECT_NO_THROW(focus(object));
  ASSERT_EQ(win().blocks.size(), 2u);
  EXPECT_EQ(block(1).effect, object->effects[2]);

  const std::string project = folder_ / "p.vlp2";
  EXPECT_NO_THROW(services.edit().project.saveFile(project));
  Edit::Project loaded;
  EXPECT_NO_THROW(loaded.loadFile(project));
  const auto& objects = loaded.findScene(0)->getLayerObjects(0).objects;
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(objects[0]->effects.size(), 3u);
  const auto& script = dynamic_cast<const Effect::ScriptFilter&>(*objects[0]->effects[2]);
  const auto* speed =
      dynamic_cast<const Effect::EffectItemNumber*>(script.findScriptVariable("track0"));
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->values.at(0), speed->defaultValue());
  EXPECT_NE(script.findScriptVariable("check0"), nullptr);

  // The choice was refused at its line of the file.
  bool warned = false;
  for (const std::string& text : log_.texts("WARN"))
    warned = warned || text.find("file=" + scriptPath() + "(line 2)") != std::string::npos;
  EXPECT_TRUE(warned);
}

}  // namespace
