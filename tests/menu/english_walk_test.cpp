// With the shipped English language file active, what the menus and the dialogs they open
// show holds no Japanese character, and no text the program looked up in the file was
// missing from it. A failure names the text as "[Section] text", the line the file lacks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "edit/alias_file.h"
#include "gpu/direct3d_service.h"
#include "media/input/input_plugin.h"
#include "media/input/input_service.h"
#include "output/output_plugin.h"
#include "output/output_service.h"
#include "system/file.h"
#include "system/japanese_text.h"
#include "system/service_holder.h"
#include "system/temp_folder.h"
#include "system/translate_service.h"
#include "tests/menu/menu_walk.h"
#include "tests/menu/menu_world.h"
#include "ui/controls/button_control.h"
#include "ui/menu_bar.h"
#include "ui/tool_tips.h"

namespace {

namespace fs = std::filesystem;
using MenuTest::World;
using Translate::TextKind;
using Translate::TranslateService;

const fs::path kEnglishFile = fs::path(VELUMO_SOURCE_DIR) / "app" / "language" / "English.vll2";

// Shown texts that are not the program's words: they stay as they are in any language.
const std::set<std::string> kDataTexts = {
    // Kinds of the walk's test catalogue (tests/edit/effect_kinds.h) that the program lacks.
    "シーンチェンジ2",
    "音声の出力",
};

const char* sectionName(TextKind kind) {
  switch (kind) {
    case TextKind::Effect: return "Effect";
    case TextKind::Message: return "Message";
    case TextKind::Menu: return "Menu";
    case TextKind::Dialog: return "Dialog";
    case TextKind::Name: return "Name";
  }
  return "?";
}

// Every text a dialog's widgets show: its title, labels, buttons, group titles, the entries
// of its lists and choices, the headers and cells of its tables, and their tooltips.
std::vector<std::string> dialogTexts(QDialog& dialog) {
  std::vector<std::string> texts{dialog.windowTitle().toStdString()};
  const auto add = [&](const QString& text) {
    if (!text.isEmpty()) texts.push_back(text.toStdString());
  };
  for (QWidget* widget : dialog.findChildren<QWidget*>()) {
    add(widget->toolTip());
    if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group->title());
    if (auto* combo = qobject_cast<QComboBox*>(widget))
      for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
    if (auto* list = qobject_cast<QListWidget*>(widget))
      for (int i = 0; i < list->count(); ++i) add(list->item(i)->text());
    if (auto* table = qobject_cast<QTableView*>(widget); table && table->model()) {
      const QAbstractItemModel& model = *table->model();
      for (int column = 0; column < model.columnCount(); ++column) {
        add(model.headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model.rowCount(); ++row)
          add(model.data(model.index(row, column)).toString());
      }
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(widget))
      for (int column = 0; column < tree->columnCount(); ++column)
        add(tree->headerItem()->text(column));
  }
  return texts;
}

// A reader and a writer that describe themselves, for the plug-in list.
class ListedReader final : public Plugin::InputPlugin {
 public:
  ListedReader() : InputPlugin("Reader", {{"Clip (*.clp)", "*.clp"}}, "Clip reader 1.0",
                                  Plugin::kReaderVideo) {}
  std::shared_ptr<Plugin::InputFile> openFile(const std::string&) override { return nullptr; }
};
class ListedWriter final : public Plugin::OutputPlugin {
 public:
  ListedWriter() : OutputPlugin("Writer", {{"Clip (*.clp)", "*.clp"}}, "Clip writer 1.0",
                                   Plugin::kWriterVideo) {}
  std::shared_ptr<Plugin::OutputFile> openFile() override { return nullptr; }
};

// What the settings of the graphics device and the plug-in dialogs and list show beside the
// walk's world: the device, and the plug-in services with one described plug-in each.
struct DeviceAndPlugins {
  System::ServiceHolder<Media::Direct3DService> device;
  System::ServiceHolder<Plugin::InputService> inputs{
      Plugin::InputService::PluginList{std::make_shared<ListedReader>()}};
  System::ServiceHolder<Plugin::OutputService> outputs{
      Plugin::OutputService::PluginList{std::make_shared<ListedWriter>()}};
};

// The shipped English file in the user's language folder of a program folder of the test's
// own, chosen by the automatic rule on an English desktop; every lookup that misses a text
// holding a Japanese character is kept.
class EnglishWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_regular_file(kEnglishFile)) << kEnglishFile;
    install_.makeFolder("data/Language");
    fs::copy_file(kEnglishFile, install_ / "data/Language/English.vll2");
    System::FileName::resetVariableList(install_.path());
    translate_.emplace();
    ASSERT_EQ(TranslateService::instance()->language, "English");
    Translate::setLookupObserver([this](TextKind kind, std::string_view text, bool found) {
      if (found || !TestSupport::holdsJapanese(text) || kDataTexts.count(std::string(text)))
        return;
      misses_.insert("[" + std::string(sectionName(kind)) + "] " + std::string(text));
    });
  }
  void TearDown() override {
    Translate::setLookupObserver({});
    translate_.reset();
    System::FileName::resetVariableList();
  }

  // A shown text must hold no Japanese character unless it is data. A menu item's name is
  // its path ("File: Recent > name"): each part is a text of its own.
  void expectEnglish(const std::string& where, const std::string& text) {
    std::size_t begin = 0;
    while (begin <= text.size()) {
      std::size_t end = std::min(text.find(" > ", begin), text.find(": ", begin));
      if (end == std::string::npos) end = text.size();
      const std::string part = text.substr(begin, end - begin);
      if (TestSupport::holdsJapanese(part) && !kDataTexts.count(part))
        ADD_FAILURE() << where << " shows \"" << text << "\"";
      begin = end + (end < text.size() && text[end] == ':' ? 2 : 3);
    }
  }
  void expectNoMisses() {
    std::string listed;
    for (const std::string& miss : misses_) listed += "  " + miss + "\n";
    EXPECT_TRUE(misses_.empty()) << "texts the English file lacks:\n" << listed;
  }

  TestSupport::TempFolder install_;
  TestSupport::ScopedEnvironment lcAll_{"LC_ALL", "en_US.UTF-8"};
  TestSupport::ScopedEnvironment lcMessages_{"LC_MESSAGES", nullptr};
  TestSupport::ScopedEnvironment lang_{"LANG", nullptr};
  std::optional<System::ServiceHolder<TranslateService>> translate_;
  std::set<std::string> misses_;
};

// Every item of the menu bar (its captions and sub-menus) and of every window's context menu.
TEST_F(EnglishWalk, EveryMenuItemIsEnglish) {
  int seen = 0;
  {
    World world;
    for (const auto& entry : MenuTest::menuBarItems(true)) {
      expectEnglish("the menu bar", entry.second.name);
      ++seen;
    }
  }
  for (const MenuTest::Source& source : MenuTest::sources()) {
    std::vector<MenuTest::Item> items;
    World world;
    if (source.prepare) source.prepare(world);
    const MenuTest::PopupPilot pilot(world, [&](QMenu& menu) {
      std::vector<int> indices;
      MenuTest::collect(menu, "", true, indices, items);
      MenuTest::closePopups();
    });
    source.open(world);
    EXPECT_TRUE(pilot.sawFirst()) << source.name << ": no menu opened";
    for (const auto& item : items) expectEnglish("the context menu " + source.name, item.name);
    seen += static_cast<int>(items.size());
  }
  EXPECT_GT(seen, 200);
  expectNoMisses();
}

// Every dialog and message box a menu-bar item opens, each item in a world of its own with
// the graphics device and the plug-in services.
TEST_F(EnglishWalk, EveryDialogAMenuItemOpensIsEnglish) {
  const std::string quit(TranslateService::instance()->translate(TextKind::Menu, "終了"));
  const std::string saveAndQuit(
      TranslateService::instance()->translate(TextKind::Menu, "プロジェクトを保存して終了"));
  std::vector<std::pair<int, MenuTest::Item>> items;
  {
    World world;
    items = MenuTest::menuBarItems(true);
  }
  int dialogs = 0;
  for (const auto& entry : items) {
    const int position = entry.first;
    const MenuTest::Item& item = entry.second;
    // The two items that end the program are not run.
    const auto endsWith = [&](const std::string& end) {
      return item.name.size() >= end.size() &&
             item.name.compare(item.name.size() - end.size(), end.size(), end) == 0;
    };
    if (!item.enabled || endsWith(": " + quit) || endsWith(": " + saveAndQuit)) continue;
    World world;
    const DeviceAndPlugins services;
    const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate&, QDialog& dialog) {
      ++dialogs;
      for (const std::string& text : dialogTexts(dialog))
        expectEnglish("the dialog of " + item.name, text);
    });
    const Window::ScopedMessageBoxSink boxes([&](const Window::MessageBoxRequest& request) {
      expectEnglish("a box of " + item.name, request.caption);
      expectEnglish("a box of " + item.name, request.text);
      return Window::headlessAnswer(request.buttons);
    });
    QAction* action = MenuTest::menuBarAction(position, item.indices);
    ASSERT_NE(action, nullptr) << item.name;
    const MenuTest::PopupPilot pilot(world, {});
    action->trigger();
  }
  EXPECT_GT(dialogs, 10);
  expectNoMisses();
}

// The tooltip of every button of the main window's tool windows (the timeline, the preview
// and its player bar, the scene and object lists, the media explorer, the log), as the
// pointer resting on it shows it.
TEST_F(EnglishWalk, EveryToolTipOfTheWindowsIsEnglish) {
  World world;
  const std::vector<std::pair<std::string, Window::WindowControlContainer*>> windows{
      {"the timeline", &world.timeline().container},
      {"the preview", &world.preview().container},
      {"the scene list", &world.sceneList().container},
      {"the object list", &world.objectList().container},
      {"the media explorer", &world.explorer().container},
      {"the log", &world.log().container},
  };
  int shown = 0;
  for (const auto& [name, container] : windows) {
    for (Window::WindowControl* control : container->children) {
      auto* button = dynamic_cast<Control::ButtonControl*>(control);
      if (!button || button->toolTipText.empty()) continue;
      button->procMouseHover();
      ASSERT_TRUE(Window::ToolTips::isShown()) << name << ": " << button->toolTipText;
      expectEnglish("a tooltip of " + name, Window::ToolTips::text().toStdString());
      Window::ToolTips::hide();
      ++shown;
    }
  }
  EXPECT_GT(shown, 10);
  expectNoMisses();
}

// What the program writes over the walk's world, made a little richer: the project (objects
// with their effects, a named, a hidden unnamed and an untouched layer, a second scene), an
// object alias with its frames and an effect alias. Each file's bytes, in that order.
std::vector<std::string> writtenFiles() {
  const TestSupport::TempFolder folder;
  World world;
  world.scene().editLayerObjects(1)->layer->name = "背景 layer";
  world.scene().editLayerObjects(2)->layer->hidden = true;
  world.edit().project.getOrCreateScene(1);
  world.edit().project.saveFile(folder / "project.vlp2");
  Edit::saveObjectAliasFile(folder / "object.object", *world.figureObject, true);
  Edit::saveEffectAliasFile(folder / "effect.effect", *world.figureObject->effects.front());
  std::vector<std::string> files;
  for (const char* name : {"project.vlp2", "object.object", "effect.effect"})
    files.push_back(TestSupport::readWholeFile(folder / name));
  return files;
}

// Translation changes what is shown, never what is written: the same work saved with the
// English file active and without a language is the same bytes.
TEST_F(EnglishWalk, SavedFilesAreTheSameWithAndWithoutTheLanguage) {
  const std::vector<std::string> english = writtenFiles();
  TranslateService::instance()->language.clear();
  TranslateService::instance()->loadLanguage();
  ASSERT_FALSE(Translate::isLanguageActive());
  const std::vector<std::string> original = writtenFiles();
  ASSERT_EQ(english.size(), original.size());
  for (std::size_t file = 0; file < english.size(); ++file) {
    SCOPED_TRACE(file);
    EXPECT_GT(original[file].size(), 50u);
    EXPECT_EQ(english[file], original[file]);
  }
  // The project holds the kinds' own names, the layer's name and both scenes.
  for (const char* text : {"effect.name=図形", "effect.name=標準描画", "背景 layer", "[scene.1]"})
    EXPECT_NE(original[0].find(text), std::string::npos) << text << "\n" << original[0];
}

}  // namespace
