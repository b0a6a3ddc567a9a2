// The Etc menu: the plug-in list with its kinds, the scripts of the script folder, the
// table dialog both open in, and the version message.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_service.h"
#include "menu/etc_menu.h"
#include "menu/menu_fixture.h"
#include "output/output_plugin.h"
#include "output/output_service.h"
#include "system/file.h"
#include "system/setting_service.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/message_box.h"

namespace {

using Strings = std::vector<std::string>;
constexpr int kEtc = Window::WindowMenuManager::Etc;

// Stands in for a real writer in the list. The tests tell its name and its information text apart:
// for the writer "A" the list has to show "Writer A 1.0". No file is ever written, since openFile
// hands back null.
class DescribedWriter final : public Plugin::OutputPlugin {
 public:
  DescribedWriter(std::string name, std::string information)
      : OutputPlugin(std::move(name), {{"Test (*.tst)", "*.tst"}}, std::move(information),
                     Plugin::kWriterVideo) {}
  std::shared_ptr<Plugin::OutputFile> openFile() override { return nullptr; }
};

class EtcMenuTest : public ::testing::Test, public TestSupport::MenuBarFixture {
 protected:
  // Brings up the menu first and then the output service holding three writers. B has an empty
  // information text, so three writers must give two list rows, A and C in the order they were
  // added.
  void startWithWriters(const char* languageFile = nullptr) {
    start(languageFile);
    Plugin::OutputService::PluginList writers;
    writers.push_back(std::make_shared<DescribedWriter>("A", "Writer A 1.0"));
    writers.push_back(std::make_shared<DescribedWriter>("B", ""));
    writers.push_back(std::make_shared<DescribedWriter>("C", "Writer C 2.1"));
    outputs_.emplace(std::move(writers));
  }
  // Runs before the fixture is destroyed, so the writers go while everything start made is still
  // there. Tests that call only start leave the optional empty, and the reset then does nothing.
  void TearDown() override { outputs_.reset(); }

  std::optional<System::ServiceHolder<Plugin::OutputService>> outputs_;
};

TEST_F(EtcMenuTest, TheMenuOffersTheThreeItems) {
  start();
  EXPECT_EQ(texts(topMenu(kEtc)), (Strings{"プラグイン情報", "スクリプト情報", "-", "バージョン情報"}));
  // Shortcut entries are looked up by menu caption, colon and item text; null means the item has
  // no entry.
  EXPECT_EQ(shortcut("その他:プラグイン情報"), nullptr);
}

TEST_F(EtcMenuTest, PluginListShowsTheWritersThatDescribeThemselves) {
  startWithWriters();
  const Menu::ListViewContent content = Menu::pluginListContent();
  EXPECT_EQ(content.title, "プラグイン情報");
  ASSERT_EQ(content.columns.size(), 2u);
  EXPECT_EQ(content.columns[0].title, "プラグイン");
  EXPECT_EQ(content.columns[0].width, 550);
  EXPECT_EQ(content.columns[1].width, 150);
  // The total is the sum of the column widths, 550 + 150.
  EXPECT_EQ(content.width, 700);
  EXPECT_EQ(content.rows, (std::vector<Strings>{{"Writer A 1.0", "出力プラグイン"},
                                                {"Writer C 2.1", "出力プラグイン"}}));
}

TEST_F(EtcMenuTest, PluginListWithoutDescriptionsKeepsItsColumns) {
  start();
  const Menu::ListViewContent content = Menu::pluginListContent();
  EXPECT_EQ(content.columns.size(), 2u);
  EXPECT_TRUE(content.rows.empty());
}

TEST_F(EtcMenuTest, KindTextsPassTheDialogTable) {
  // The key is the program's own Japanese text, so only the kind cell is expected to change.
  startWithWriters("[Dialog]\r\n出力プラグイン=Output plug-in\r\n");
  const Menu::ListViewContent content = Menu::pluginListContent();
  ASSERT_EQ(content.rows.size(), 2u);
  EXPECT_EQ(content.rows[0][1], "Output plug-in");
}

// A row whose cell count differs from the column count is dropped whole, neither padded nor cut.
// With two columns, the rows of one and three cells vanish and the row of two stays. The width
// grows with each column: 10 + 20 = 30.
TEST_F(EtcMenuTest, RowsMustFillEveryColumn) {
  Menu::ListViewContent content;
  content.addColumn("a", 10);
  content.addColumn("b", 20);
  content.addRow({"only one"});
  content.addRow({"one", "two", "three"});
  content.addRow({"one", "two"});
  EXPECT_EQ(content.rows, (std::vector<Strings>{{"one", "two"}}));
  EXPECT_EQ(content.width, 30);
}

// What the table dialog showed: its caption, headers and cells row by row.
struct ShownTable {
  QString caption;
  Strings headers;
  std::vector<Strings> rows;
  // Plays the user while the dialog is open: copies everything out of the table's model, then
  // presses OK to close it. It returns void because ASSERT_NE can only be used in such a function.
  void operator()(Dialog::DialogTemplate&, QDialog& dialog) {
    caption = dialog.windowTitle();
    auto* table = dialog.findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    const QAbstractItemModel& model = *table->model();
    for (int column = 0; column < model.columnCount(); ++column)
      headers.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
    for (int row = 0; row < model.rowCount(); ++row) {
      // Starts an empty row, which the inner loop fills through rows.back().
      rows.emplace_back();
      for (int column = 0; column < model.columnCount(); ++column)
        rows.back().push_back(model.data(model.index(row, column)).toString().toStdString());
    }
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text() == "OK") button->click();
  }
};

TEST_F(EtcMenuTest, PluginInformationOpensTheTableOfTheWriters) {
  startWithWriters();
  ShownTable shown;
  // std::ref passes the local object itself, so the results land in shown even if the callable is
  // copied. The driver has to exist before choose opens the dialog.
  const Dialog::ScopedDialogDriver driver(std::ref(shown));
  choose(kEtc, "プラグイン情報");
  EXPECT_EQ(shown.caption, "プラグイン情報");
  EXPECT_EQ(shown.headers, (Strings{"プラグイン", "種別"}));
  EXPECT_EQ(shown.rows, (std::vector<Strings>{{"Writer A 1.0", "出力プラグイン"},
                                              {"Writer C 2.1", "出力プラグイン"}}));
}

TEST_F(EtcMenuTest, ScriptInformationOpensTheTableEvenWithoutScripts) {
  start();
  ShownTable shown;
  const Dialog::ScopedDialogDriver driver(std::ref(shown));
  choose(kEtc, "スクリプト情報");
  EXPECT_EQ(shown.caption, "スクリプト情報");
  // The first header repeats the caption here, unlike in the plug-in table.
  EXPECT_EQ(shown.headers, (Strings{"スクリプト情報", "種別"}));
  EXPECT_TRUE(shown.rows.empty());
}

// The registry reads the script folder and the bundles beside the program; only the
// script folder's scripts are listed, each with its kind.
TEST(EtcMenuScripts, TheScriptListHoldsTheScriptFolderWithKinds) {
  // Declared first and therefore destroyed last, after the services below.
  TestSupport::ScopedInstallFolder install;
  const std::filesystem::path scripts = System::FileName::expandVariable("%Script%");
  std::filesystem::create_directories(scripts);
  // Each temporary stream closes at the end of its statement, so the files are complete before the
  // registry is made.
  std::ofstream(scripts / "a.anm2", std::ios::binary) << "--information:説明文\n";
  std::ofstream(scripts / "b.obj2", std::ios::binary) << "obj.x=1\n";
  // The bundle has an information line too, so only its place can keep it out of the list.
  std::ofstream(install.folder().path() + "/script.anm2", std::ios::binary)
      << "@Bundled\n--information:bundle\n";
  const System::ServiceHolder<Setting::ParameterIni> parameters;
  Effect::EffectService::setCatalogue({});
  {
    const System::ServiceHolder<Effect::EffectService> registry;
    const Menu::ListViewContent content = Menu::scriptListContent();
    // The first script shows its information line; the second has none and shows its file name
    // without the extension. The kind follows the extension: .anm2 gives the first text, .obj2 the
    // second.
    EXPECT_EQ(content.rows, (std::vector<Strings>{{"説明文", "フィルタ効果"}, {"b", "オブジェクト"}}));
  }
}

TEST_F(EtcMenuTest, VersionMessageNamesTheProductAndVersion) {
  start();
  std::vector<Window::MessageBoxRequest> shown;
  // Records the request and answers Ok at once, so no real box has to be clicked.
  Window::ScopedMessageBoxSink sink([&](const Window::MessageBoxRequest& request) {
    shown.push_back(request);
    return Window::MessageBoxAnswer::Ok;
  });
  choose(kEtc, "バージョン情報");
  // Stops the test here if no box was requested, as the lines below index the first one.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Velumo Kivrun2");
  EXPECT_EQ(shown[0].text, "Velumo Kivrun2  version 2.0.0");
  EXPECT_EQ(shown[0].icon, Window::MessageBoxIcon::Information);
  EXPECT_EQ(shown[0].buttons, Window::MessageBoxButtons::Ok);
}

}  // namespace
