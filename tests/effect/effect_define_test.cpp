// The registry's definitions: menu settings in the parameter store, the effect
// default-settings files, display names and the edit commands the entries run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../system/exception_text.h"
#include "effect/edit_access.h"
#include "effect/effect_translate.h"
#include "registry_test_support.h"
#include "system/active_language.h"
#include "system/log_capture.h"

namespace {

using namespace Effect;
using TestSupport::KindEffect;
using TestSupport::readWholeFile;
using TestSupport::RegistryTest;
using TestSupport::whatOf;
using namespace std::string_literals;

// An item whose text form can be made to fail, as a disk that fills up half-way would.
class FailingItem : public EffectItem {
 public:
  // The flag is kept by address, so a clone made by the copy constructor follows the same switch
  // as the original.
  FailingItem(EffectItemList& items, bool& fail)
      : EffectItem(items, ItemType::String, "失敗"), fail_(&fail) {}
  void copyFrom(const EffectItem&) override {}
  bool equals(const EffectItem&) const override { return true; }
  std::unique_ptr<EffectItem> clone() const override {
    return std::make_unique<FailingItem>(*this);
  }
  std::string toString() const override {
    // Thrown while the effect's text is being produced, after its name line would normally come,
    // which makes the save fail part of the way through.
    if (*fail_) throw std::runtime_error("write failed.");
    return "ok";
  }
  // Ignores what a file holds, so the text written for this item is "ok" whatever was loaded
  // before.
  void fromString(std::string_view) override {}

 private:
  bool* fail_;
};

class FailingEffect : public EffectBase {
 public:
  static constexpr const char* kName = "保存失敗";
  // Static, so it reaches every instance, including ones made by create(). A test that sets it
  // must clear it again.
  static inline bool fail = false;
  FailingEffect() : EffectBase(kName, 3, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<FailingEffect>(); }
  FailingItem item{items, fail};
};

// Casting to a reference throws std::bad_cast for another kind of effect, so a wrong name fails
// the test at once.
KindEffect& asKind(EffectBase& effect) { return dynamic_cast<KindEffect&>(effect); }

TEST_F(RegistryTest, MenuSettingsLiveInTheParameterStore) {
  writeData("Alias/Intro.object", "[Object]\r\n");
  // The store is filled before build() because the entries take their settings from it when the
  // registry is built.
  parameters().getOrCreateValue("Effect.グロー", "label").text = "自作光";
  parameters().getOrCreateValue("Effect.グロー", "order").text = "3";
  parameters().getOrCreateValue("Effect.グロー", "hide").text = "1";
  parameters().getOrCreateValue("Movement.瞬間移動", "order").text = "99";
  EffectService& registry = build();

  // The cases cover an effect with nothing stored, one with all three keys, a movement with only
  // an order, and an alias. The alias's section name puts "object." in front of the file's base
  // name.
  const struct {
    const Menu::MenuDefineBase* define;
    const char* section;
    const char* label;
    int order;
    int hide;
  } cases[] = {
      // Nothing stored: the category label, the registration index, shown.
      {&effect("色調補正"), "Effect.色調補正", "色調整", 18, 0},
      {&effect("グロー"), "Effect.グロー", "自作光", 3, 1},
      // A key that is missing takes its default; the others are read.
      {registry.findMovement("瞬間移動"), "Movement.瞬間移動", "", 99, 0},
      {registry.getAliasDefines().at(0).get(), "Effect.object.Intro", "", 25, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(c.define->getSectionName(), c.section);
    EXPECT_EQ(c.define->label, c.label);
    EXPECT_EQ(c.define->order, c.order);
    EXPECT_EQ(c.define->hide, c.hide);
  }

  // Every entry writes all three keys back when the registry goes, changed or not.
  effect("色調補正").label = "変更";
  // The stored values can be checked only after this call, and definitions obtained earlier must
  // not be used past it.
  release();
  const auto stored = [this](const char* section, const char* key) {
    return parameters().findValue(section, key).text;
  };
  EXPECT_EQ(stored("Effect.色調補正", "label"), "変更");
  EXPECT_EQ(stored("Effect.色調補正", "order"), "18");
  EXPECT_EQ(stored("Effect.色調補正", "hide"), "0");
  EXPECT_EQ(stored("Movement.移動無し", "order"), "0");
  // The label of this movement may be empty, so the test asks for the key itself: an empty value
  // still has to be written.
  EXPECT_TRUE(parameters().getSection("Movement.移動無し").hasKey("label"));
  EXPECT_EQ(stored("Movement.瞬間移動", "order"), "99");
  EXPECT_EQ(stored("Effect.object.Intro", "order"), "25");
  EXPECT_EQ(stored("Effect.グロー", "label"), "自作光");
}

// A damaged section is refused whole, said once, and left in the store until the user
// chooses values of their own; a sound section beside it is read as usual.
TEST_F(RegistryTest, ADamagedMenuSettingIsRefusedWholeAndKeptUntilTheUserSaves) {
  // One bad key per damaged row, with the other two sound, shows that a single fault rejects the
  // section. 4294967296 is 2 to the power of 32: cut down to 32 bits it would pass as 0. The last
  // row shows that blanks around a number are accepted.
  const struct Case {
    const char* name;
    const char* order;
    const char* hide;
    const char* label;
    const char* badKey;  // null: sound
  } cases[] = {
      {"an order with text after it", "3x", "1", "自作光", "order"},
      {"an empty order", "", "1", "自作光", "order"},
      {"an order beyond 32 bits", "4294967296", "1", "自作光", "order"},
      {"a hide of 2", "3", "2", "自作光", "hide"},
      {"a hide that is no number", "3", "yes", "自作光", "hide"},
      {"a label that is no UTF-8", "3", "1", "\xff\xfe", "label"},
      {"blanks around the numbers", " 3 ", "1 ", "自作光", nullptr},
  };
  // A first build with nothing stored for this effect gives the defaults that the refused cases
  // must fall back to.
  build();
  const std::string defaultLabel = effect("グロー").label;
  const int defaultOrder = effect("グロー").order;
  release();
  // The rows store 3 as a sound order. If the default were also 3, the test could not tell a value
  // that was read from one that was refused.
  ASSERT_NE(defaultOrder, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parameters().getOrCreateValue("Effect.グロー", "label").text = c.label;
    parameters().getOrCreateValue("Effect.グロー", "order").text = c.order;
    parameters().getOrCreateValue("Effect.グロー", "hide").text = c.hide;
    parameters().getOrCreateValue("Effect.色調補正", "order").text = "7";
    // Capturing starts before build(), since the warning is issued while the registry reads the
    // store.
    TestSupport::LogCapture log;
    build();
    const EffectDefine& glow = effect("グロー");
    const auto warnings = log.texts("WARN");
    EXPECT_EQ(effect("色調補正").order, 7) << "the sound section beside it is read";
    if (!c.badKey) {
      // From " 3 " and "1 ", with the blanks dropped.
      EXPECT_EQ(glow.order, 3);
      EXPECT_EQ(glow.hide, 1);
      EXPECT_TRUE(warnings.empty());
      release();
      continue;
    }
    EXPECT_TRUE(glow.storedSectionRefused());
    EXPECT_EQ(glow.label, defaultLabel) << "no key of the section is taken";
    EXPECT_EQ(glow.order, defaultOrder);
    EXPECT_EQ(glow.hide, 0);
    // Exactly one warning for the section, naming the key at fault, although none of its three
    // keys is taken.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("menu setting damaged"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(std::string("section=Effect.グロー key=") + c.badKey),
              std::string::npos)
        << warnings[0];
    // Release would normally write all three keys. For a refused section it must write none, so
    // the damaged text remains for the user to repair.
    release();
    EXPECT_EQ(parameters().findValue("Effect.グロー", "order").text, c.order)
        << "left as it was";
    EXPECT_EQ(parameters().findValue("Effect.グロー", "hide").text, c.hide);
    EXPECT_EQ(parameters().findValue("Effect.グロー", "label").text, c.label);
  }

  // The user's own values replace the damaged section at release.
  parameters().getOrCreateValue("Effect.グロー", "order").text = "3x";
  build();
  EffectDefine& glow = effect("グロー");
  glow.order = 5;
  glow.label = "光";
  // Lifts the refusal, so release writes this section again. Without it the new order and label
  // would be held back like the rest.
  glow.markUserSaved();
  EXPECT_FALSE(glow.storedSectionRefused());
  release();
  EXPECT_EQ(parameters().findValue("Effect.グロー", "order").text, "5");
  EXPECT_EQ(parameters().findValue("Effect.グロー", "label").text, "光");
  // The hide of 1 left in the store was never taken from the refused section, so the default 0 is
  // what gets written.
  EXPECT_EQ(parameters().findValue("Effect.グロー", "hide").text, "0");
}

TEST_F(RegistryTest, SavedDefaultsReachNewEffectsAndDeletingThemBringsBackTheClassDefaults) {
  build();
  EffectDefine& glow = effect("グロー");
  const std::string path = dataPath("Default/グロー.effect");
  EXPECT_EQ(glow.getDefaultFilePath(), path);

  const auto edited = glow.createEffect();
  // These three values and the flag differ from the class defaults, so each can be recognised in
  // the file and after loading.
  asKind(*edited).x.fromString("12.5");
  asKind(*edited).count.fromString("7");
  asKind(*edited).text.value = "一行目\n二行目";
  edited->disable = true;
  glow.saveDefaultFile(*edited);
  // The file is compared byte for byte: the flag comes before the items, lines end in CRLF, and
  // the line break inside the text is written as a backslash and an n to keep the value on one
  // line.
  EXPECT_EQ(readWholeFile(path),
            "[Effect.0]\r\neffect.name=グロー\r\neffect.disable=1\r\nX=12.5\r\n個数=7\r\n"
            "テキスト=一行目\\n二行目\r\n");

  // The prototype reads the file once; new effects copy its item values, not its flags.
  KindEffect& defaults = asKind(glow.loadDefaultFile());
  EXPECT_TRUE(glow.isDefaultLoaded());
  EXPECT_EQ(defaults.x.toString(), "12.5");
  EXPECT_EQ(defaults.count.value, 7);
  EXPECT_EQ(defaults.text.value, "一行目\n二行目");
  EXPECT_TRUE(defaults.disable);
  const auto fresh = glow.createEffect();
  // Creating an effect does not apply the saved defaults by itself; the caller copies them with
  // setItemData, which takes the count from 1 to 7 but leaves the disable flag alone.
  EXPECT_EQ(asKind(*fresh).count.value, 1);
  fresh->setItemData(defaults);
  EXPECT_EQ(asKind(*fresh).count.value, 7);
  EXPECT_FALSE(fresh->disable);

  // Through another kind's definition nothing happens.
  effect("色調補正").saveDefaultFile(*edited);
  effect("色調補正").deleteDefaultFile(*edited);
  EXPECT_FALSE(System::File::exists(dataPath("Default/色調補正.effect")));
  EXPECT_TRUE(System::File::exists(path));

  glow.deleteDefaultFile(*edited);
  EXPECT_FALSE(System::File::exists(path));
  // Deleting the file also has to drop the loaded prototype; otherwise the saved 7 would come back
  // here.
  EXPECT_EQ(asKind(glow.loadDefaultFile()).count.value, 1);
  // Compared with a newly created instance, because fresh itself still carries the 12.5 copied
  // from the saved defaults.
  EXPECT_EQ(asKind(glow.loadDefaultFile()).x.toString(), asKind(*fresh->create()).x.toString());
  EXPECT_EQ(asKind(glow.loadDefaultFile()).text.value, "");
}

TEST_F(RegistryTest, ADefaultsFileIsReplacedWholeOrNotAtAll) {
  // Set before build(), so that the failing effect is registered along with the others and can be
  // looked up by name.
  catalogue.lastEffects = [](EffectService& registry) { registry.registerEffect<FailingEffect>(); };
  build();
  EffectDefine& define = effect(FailingEffect::kName);
  const std::string path = dataPath("Default/保存失敗.effect");
  const std::string old = "[Effect.0]\r\neffect.name=保存失敗\r\n失敗=old\r\n";
  writeData("Default/保存失敗.effect", old);
  // The files of this effect in %Default%, temporary ones beside the target included (the
  // registry's start also writes the default palette there).
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dataPath("Default"))) {
      const std::string name = entry.path().filename().string();
      // Matching by prefix also catches a temporary file whose name starts with the effect's name
      // and has something added after it.
      if (name.rfind("保存失敗", 0) == 0) names.push_back(name);
    }
    return names;
  };

  // A failure half-way through the text keeps the old file and leaves nothing beside it.
  const auto effectToSave = define.createEffect();
  // Switched on only around the save and off again right after, since the flag is shared by all
  // instances and the later save must succeed.
  FailingEffect::fail = true;
  EXPECT_THROW(define.saveDefaultFile(*effectToSave), std::runtime_error);
  FailingEffect::fail = false;
  // The old bytes must be intact, so the target cannot be opened for writing before the complete
  // text exists.
  EXPECT_EQ(readWholeFile(path), old);
  EXPECT_EQ(listing(), std::vector<std::string>{"保存失敗.effect"});

  // A target that cannot be replaced (a folder in its place): the same.
  std::filesystem::remove(path);
  // Here the text can be produced but the final step cannot succeed, which tests cleaning up after
  // a later failure than the one above.
  std::filesystem::create_directory(path);
  EXPECT_THROW(define.saveDefaultFile(*effectToSave), std::exception);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(listing(), std::vector<std::string>{"保存失敗.effect"});

  // The folder is empty, so remove() can delete it and clear the way for a normal save, which
  // proves that the earlier failures left nothing blocking.
  std::filesystem::remove(path);
  define.saveDefaultFile(*effectToSave);
  EXPECT_EQ(readWholeFile(path), "[Effect.0]\r\neffect.name=保存失敗\r\n失敗=ok\r\n");
}

TEST_F(RegistryTest, ADamagedDefaultsFileGivesTheClassDefaults) {
  // How much is lost depends on the fault. A bad flag drops the whole file, so X=5.5 is not taken
  // either. A bad item value costs only that item: X falls back to 0.0 while the count of 9 is
  // kept. An unknown key is passed over without a warning. The text is a std::string with an "s"
  // literal because the last row begins with a zero byte, which would end a plain C string.
  const struct {
    const char* what;
    std::string text;
    const char* x;
    int count;
    bool disable;
    const char* warning;  // the start of every WARN line, or null for none
  } cases[] = {
      {"a readable file", "[Effect.0]\r\neffect.name=グロー\r\nX=5.5\r\n個数=9\r\n", "5.5", 9, false,
       nullptr},
      {"a flag that is not a number", "[Effect.0]\r\neffect.disable=yes\r\nX=5.5\r\n", "0.0", 1,
       false, "effect default file invalid."},
      {"an item value that is refused", "[Effect.0]\r\nX=much\r\n個数=9\r\n", "0.0", 9, false,
       "ini file effect parameter invalid."},
      {"no effect section", "[Other]\r\nX=5.5\r\neffect.disable=1\r\n", "0.0", 1, false, nullptr},
      {"keys of no item", "[Effect.0]\r\neffect.disable=1\r\n不明=1\r\n", "0.0", 1, true, nullptr},
      {"bytes of no text", "\0\xff\xfe[[\r\n==\r\n[Effect.0\r\n\x80=\x81"s, "0.0", 1,
       false, "ini file line illegal format."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeData("Default/グロー.effect", c.text);
    build();
    // Drops what the build itself logged, so the warnings below come from loading the defaults
    // file.
    log.clear();
    KindEffect& defaults = asKind(effect("グロー").loadDefaultFile());
    EXPECT_EQ(defaults.x.toString(), c.x);
    EXPECT_EQ(defaults.count.value, c.count);
    EXPECT_EQ(defaults.disable, c.disable);
    const auto warnings = log.texts("WARN");
    if (c.warning) {
      // Asserted before the loop, which would pass without checking anything if there were no
      // warnings.
      ASSERT_FALSE(warnings.empty());
      for (const std::string& warning : warnings)
        EXPECT_EQ(warning.rfind(c.warning, 0), 0u) << warning;
    } else {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
    // Each row needs a new registry, because a definition reads its defaults file once and would
    // answer with the previous row's values.
    release();
  }
}

TEST_F(RegistryTest, DisplayNamesOfKindsAreTranslatedAndAliasNamesAreNot) {
  writeData("Alias/Intro.object", "[Object]\r\n");
  EffectService& registry = build();
  // The table holds an entry for Intro on purpose: the alias must keep its file name even though a
  // translation for it is available.
  TestSupport::ActiveLanguage language(
      "[Effect]\r\nグロー=Glow\r\n直線移動=Straight line\r\nIntro=Opening\r\n");
  EXPECT_EQ(effect("グロー").getDisplayName(), "Glow");
  // Only the display name changes; the name used to look up and save the effect stays as
  // registered.
  EXPECT_EQ(effect("グロー").getName(), "グロー");
  EXPECT_EQ(registry.findMovement("直線移動")->getDisplayName(), "Straight line");
  EXPECT_EQ(registry.getAliasDefines().at(0)->getDisplayName(), "Intro");
}

// Records the edit commands the menu entries run.
class RecordingEditAccess : public EditAccess {
 public:
  // One line per command in the order of the calls. The words "after" and "replace" appear only
  // when those arguments were given.
  std::vector<std::string> ran;
  void createObject(std::string_view name, int layer, int frame) override {
    ran.push_back("create " + std::string(name) + " " + std::to_string(layer) + " " +
                  std::to_string(frame));
  }
  void setEffect(const std::shared_ptr<Edit::Object>&, std::string_view name, EffectBase* after,
                 bool replace) override {
    ran.push_back("set " + std::string(name) + (after ? " after" : "") +
                  (replace ? " replace" : ""));
  }
  void loadObject(const std::string& path, int layer, int frame) override {
    ran.push_back("load object " + path + " " + std::to_string(layer) + " " +
                  std::to_string(frame));
  }
  void loadEffect(const std::shared_ptr<Edit::Object>&, const std::string& path,
                  EffectBase* after, bool replace) override {
    ran.push_back("load effect " + path + (after ? " after" : "") + (replace ? " replace" : ""));
  }
  // Runs the change directly and records nothing, so it adds no line to the list.
  void runPresetColorUpdate(const std::function<void()>& change) override { change(); }
};

TEST_F(RegistryTest, EntriesRunTheEditCommandsOnceTheyAreInstalled) {
  writeData("Alias/Intro.object", "[Object]\r\n");
  writeData("Alias/Soft.effect", "[Effect.0]\r\neffect.name=ぼかし\r\n");
  EffectService& registry = build();
  const EffectDefine& glow = effect("グロー");
  // The test relies on the aliases being listed with Intro before Soft.
  const AliasDefine& intro = *registry.getAliasDefines().at(0);
  const AliasDefine& soft = *registry.getAliasDefines().at(1);

  // With no edit access installed the call is refused, and the place in the message names the edit
  // command and not the menu entry. The alias shows the same for loadEffect.
  EXPECT_EQ(whatOf([&] { glow.createObject(1, 2); }),
            "not implement.\n\n[Place]\nEffect::EditAccess::createObject()");
  EXPECT_EQ(whatOf([&] { soft.addEffect(nullptr, nullptr, false); }),
            "not implement.\n\n[Place]\nEffect::EditAccess::loadEffect()");

  RecordingEditAccess access;
  // Installed by address, so the recorder must stay alive until the access is set back to null.
  setEditAccess(&access);
  const auto after = glow.createEffect();
  glow.createObject(3, 40);
  // The object may be null because the recorder never looks at it; what counts is that the other
  // arguments are passed on unchanged.
  glow.addEffect(nullptr, after.get(), true);
  intro.createObject(0, 5);
  soft.addEffect(nullptr, nullptr, false);
  // Uninstalled before the recorder goes out of scope, so that later tests do not reach a
  // destroyed object.
  setEditAccess(nullptr);
  const std::vector<std::string>& ran = access.ran;

  // Built-in effects are passed on by name and aliases by the path of their file. The last line
  // has neither "after" nor "replace", matching the null and false given above.
  EXPECT_EQ(ran, (std::vector<std::string>{
                     "create グロー 3 40",
                     "set グロー after replace",
                     "load object " + dataPath("Alias/Intro.object") + " 0 5",
                     "load effect " + dataPath("Alias/Soft.effect"),
                 }));
}

}  // namespace
