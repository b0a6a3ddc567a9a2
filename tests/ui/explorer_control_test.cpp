// The explorer control: the browser made at the first visible placement, the desktop for a
// missing folder, the view settings carried across navigations and restarts, and the saved
// columns that fall back to the default three.
#include "ui/controls/explorer_control.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QThread>
#include <QHeaderView>
#include <QPalette>
#include <QTreeView>
#include <QWidget>
#include <QDateTime>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "system/ini_file.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "system/temp_folder.h"
#include "tests/ui/control_test_support.h"
#include "ui/style_brush_list.h"
#include "ui/window_service.h"

namespace {

using Control::ExplorerBrowser;
using Control::ExplorerControl;
using Control::ExplorerPropertyKey;

// The keys are written just as toString() gives them: upper-case digits, braces, one space, then
// the number. The tests compare them as text with shownColumns() and with the saved settings, so
// another spelling of the same key would fail.
const std::string kName = "{B725F130-47EF-101A-A5F1-02608C9EACEB} 10";
const std::string kSize = "{B725F130-47EF-101A-A5F1-02608C9EACEB} 12";
const std::string kType = "{B725F130-47EF-101A-A5F1-02608C9EACEB} 4";
const std::string kDate = "{B725F130-47EF-101A-A5F1-02608C9EACEB} 14";
// The same section goes to the control's constructor and to setSaved(), so what a test stores is
// what the control finds when it starts.
constexpr const char* kSection = "Window.explorer:1";

// A test stores settings with setSaved(), then calls place(), which makes the control and lays it
// out; only then is there a browser to look at. Destroying control_ and calling place() again
// stands for a restart, since the settings store outlives the control.
class ExplorerControlTest : public ControlTest::ControlFixture {
 protected:
  ExplorerControlTest() {
    folders_.makeFolder("a");
    folders_.makeFolder("b");
  }
  // The path is in the form the browser reports its folder in, so the tests can compare the two as
  // plain strings.
  std::string folder(const char* name) const {
    return Control::normalFolderPath(folders_.path() + "/" + name);
  }
  // The control starts with an empty rectangle and gets its real one from the layout. The callback
  // is set before any layout, so the very first navigation is recorded too. The returned reference
  // ends with the next make() or control_.reset().
  ExplorerControl& make() {
    control_.emplace(container, 0, 0, 0, 0, kSection);
    control_->navigationCallback = [this](ExplorerControl& c) {
      reported_.push_back(c.config.folderPath);
    };
    return *control_;
  }
  // Placed on the area, which lies inside the client area: the browser appears.
  ExplorerControl& place() {
    // A control already made is kept, so a test can look at it between make() and the first
    // layout; after control_.reset() a fresh one is made from the stored settings.
    ExplorerControl& c = control_ ? *control_ : make();
    container.updateLayout();
    return c;
  }
  // Gives the keys in the browser's column order. The browser is used unchecked, so place() must
  // have run first.
  std::vector<std::string> shownColumns() const {
    std::vector<std::string> texts;
    for (const ExplorerPropertyKey& key : control_->browser->columns())
      texts.push_back(key.toString());
    return texts;
  }
  void setSaved(const std::string& key, const std::string& value) {
    store().getOrCreateValue(kSection, key).text = value;
  }
  System::IniFile& store() { return *Setting::ParameterIni::instance(); }
  // Runs the window's events until `done` holds, at most ten seconds.
  template <class Condition>
  static bool waitFor(Condition done) {
    // The condition is tested before the clock, so one that already holds returns true without
    // handling an event. The events must run here because listings and sorts are delivered to this
    // thread; the short sleep leaves the workers time without a busy loop.
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (waited.elapsed() > 10000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return true;
  }

  // Members are destroyed in reverse order, so control_ goes while its folders and the settings
  // store still exist. Keep it declared after both.
  System::ServiceHolder<Setting::ParameterIni> ini_;
  TestSupport::TempFolder folders_;
  std::optional<ExplorerControl> control_;
  // The folder path the config held at each navigation, oldest first.
  std::vector<std::string> reported_;
};

TEST_F(ExplorerControlTest, AFirstStartShowsTheDesktopInDetailsWithTheDefaultColumnsUnsorted) {
  ExplorerControl& c = make();
  // Making the control is not enough to get a browser; the first layout with a visible rectangle
  // creates it.
  EXPECT_FALSE(c.initialized);
  place();
  ASSERT_TRUE(c.initialized);
  EXPECT_EQ(c.browser->currentFolder(), Control::normalFolderPath(ExplorerControl::desktopFolder()));
  EXPECT_EQ(c.config.folderPath, c.browser->currentFolder());
  // Exactly one entry: the start counts as one navigation, and falling back to the desktop reports
  // no failed attempt before it.
  EXPECT_EQ(reported_, std::vector<std::string>{c.browser->currentFolder()});
  EXPECT_EQ(c.browser->viewMode(), ExplorerBrowser::kDetails);
  EXPECT_EQ(c.browser->iconSize(), 48);
  // The type column exists but is not among the defaults.
  EXPECT_EQ(shownColumns(), (std::vector<std::string>{kName, kSize, kDate}));
  EXPECT_FALSE(c.browser->sortColumn().has_value());
  EXPECT_EQ(c.config.columnNum, 3);
  ASSERT_NE(c.browser->widget(), nullptr);
  // isVisible() also needs the parents to be shown, while isHidden() does not, so the check holds
  // even when the test window itself is not on screen.
  EXPECT_TRUE(c.browser->widget()->isVisible() || !c.browser->widget()->isHidden());
  // The control was made with a size of 0 x 0; this rectangle comes from the layout.
  EXPECT_EQ(c.browser->widget()->geometry(), QRect(0, 0, 400, 300));
}

// The file list is drawn by the toolkit: in the style's colours, not the toolkit's own.
TEST_F(ExplorerControlTest, TheFileListTakesTheStylesColours) {
  ExplorerControl& c = place();
  ASSERT_NE(c.browser->widget(), nullptr);
  Window::StyleBrushList& brushes = Window::WindowService::instance()->styleBrushes();
  const auto colour = [](Media::ComResource<Media::SolidColorBrush>& brush) {
    const Media::ColorF& value = brush.get()->color();
    return QColor::fromRgbF(value.r, value.g, value.b, value.a);
  };
  const auto* details = c.browser->widget()->findChild<QTreeView*>();
  ASSERT_NE(details, nullptr);
  const QPalette& palette = details->palette();
  // The colour group is named in each lookup, so the result does not depend on whether the test
  // window happens to be active.
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), colour(brushes.Background));
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), colour(brushes.Text));
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), colour(brushes.TextSelect));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), colour(brushes.TextDisable));
  // The header is a widget with a palette of its own, so it is checked apart from the list.
  EXPECT_EQ(details->header()->palette().color(QPalette::Active, QPalette::Button),
            colour(brushes.TitleHeader));
}

TEST_F(ExplorerControlTest, AFolderThatCannotBeShownGivesTheDesktop) {
  // Only "a" and "b" were created in the temporary folder, so this path leads nowhere.
  setSaved("FolderPath", folders_.path() + "/missing");
  ExplorerControl& c = place();
  EXPECT_EQ(c.browser->currentFolder(), Control::normalFolderPath(ExplorerControl::desktopFolder()));
  // The fallback leaves the control usable: an existing folder can still be opened afterwards, and
  // the config follows it.
  EXPECT_TRUE(c.browseToFolder(folder("a")));
  EXPECT_EQ(c.config.folderPath, folder("a"));
  // Typed with "\" separators it is found all the same.
  std::string backslashed = folder("b");
  // Outside Windows a backslash is an ordinary file name character, so unless the separators are
  // converted first the whole text would name one missing entry.
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  EXPECT_TRUE(c.browseToFolder(backslashed));
  EXPECT_EQ(c.config.folderPath, folder("b"));
}

TEST_F(ExplorerControlTest, SavedColumnsAreAppliedOrReplacedByTheDefaults) {
  struct Case {
    const char* what;
    // The three settings as raw text, the way they stand in the store, so that a row can hold text
    // that does not parse.
    std::string num, list, widths;
    std::vector<std::string> shown;
    int32_t nameWidth;  // 0: not checked
  };
  const std::vector<std::string> defaults{kName, kSize, kDate};
  // The count, the keys and the widths have to agree and each has to be readable; otherwise the
  // whole set gives way to the defaults, not just the bad entry. In the third row the count is 3
  // but there are two keys and two widths, so even the two good columns are dropped. In the first
  // row the name is the second key and so takes the second width, 210.
  const Case cases[] = {
      {"consistent", "3", kType + "," + kName + "," + kDate, "80,210,90", {kType, kName, kDate}, 210},
      {"count differs from the widths", "2", kName + "," + kSize, "100", defaults, 0},
      {"count differs from the keys", "3", kName + "," + kSize, "100,50", defaults, 0},
      {"unreadable key", "2", kName + ",size", "100,50", defaults, 0},
      {"unreadable width", "2", kName + "," + kSize, "100,wide", defaults, 0},
      {"no count", "0", kName, "100", defaults, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    setSaved("FolderPath", folder("a"));
    setSaved("ColumnNum", test.num);
    setSaved("ColumnList", test.list);
    setSaved("ColumnWidth", test.widths);
    reported_.clear();
    control_.reset();
    ExplorerControl& c = place();
    EXPECT_EQ(shownColumns(), test.shown);
    // The config is brought in line with what is shown: a saved count of 2 or 0 reads 3 once the
    // defaults are in place.
    EXPECT_EQ(c.config.columnNum, static_cast<int32_t>(test.shown.size()));
    if (test.nameWidth) {
      EXPECT_EQ(c.browser->columnWidth(*ExplorerPropertyKey::fromString(kName)), test.nameWidth);
    }
    // The control goes before the next round stores its values, so nothing it saves on the way out
    // can overwrite them.
    control_.reset();
  }
}

TEST_F(ExplorerControlTest, NavigationKeepsTheViewSettingsAndARestartRestoresThem) {
  setSaved("FolderPath", folder("a"));
  ExplorerControl& c = place();
  ASSERT_EQ(c.browser->currentFolder(), folder("a"));
  // The user changes the view in folder a.
  ASSERT_TRUE(c.browser->setViewModeAndIconSize(ExplorerBrowser::kIcon, 64));
  // A direction of -1 sorts descending, 1 ascending.
  ASSERT_TRUE(c.browser->setSortColumn(
      ExplorerBrowser::SortColumn{*ExplorerPropertyKey::fromString(kSize), -1}));
  // The order differs from the default one and the name comes second, which decides where its
  // width stands in the saved list.
  ASSERT_TRUE(c.browser->setColumns({*ExplorerPropertyKey::fromString(kSize),
                                     *ExplorerPropertyKey::fromString(kName)}));
  ASSERT_TRUE(c.browser->setColumnWidth(*ExplorerPropertyKey::fromString(kName), 177));

  ASSERT_TRUE(c.browseToFolder(folder("b")));
  EXPECT_EQ(c.config.folderPath, folder("b"));
  // The view was changed on the browser alone; after the navigation the config holds those
  // changes, and the browser shows the new folder with them.
  EXPECT_EQ(c.config.folderViewMode, ExplorerBrowser::kIcon);
  EXPECT_EQ(c.config.sortColumn, kSize);
  EXPECT_EQ(c.config.sortDirection, -1);
  EXPECT_EQ(c.config.columnList, kSize + "," + kName);
  EXPECT_EQ(c.browser->viewMode(), ExplorerBrowser::kIcon);
  EXPECT_EQ(c.browser->iconSize(), 64);
  EXPECT_EQ(shownColumns(), (std::vector<std::string>{kSize, kName}));

  // Ends the first run. What follows reads the store directly, then starts a second control from
  // it.
  control_.reset();
  const System::IniFile::SectionRef saved = store().getSection(kSection);
  EXPECT_EQ(saved.findValue("FolderPath").text, folder("b"));
  EXPECT_EQ(saved.findValue("FolderViewMode").text, "1");
  EXPECT_EQ(saved.findValue("FolderIconSize").text, "64");
  EXPECT_EQ(saved.findValue("SortColumn").text, kSize);
  EXPECT_EQ(saved.findValue("SortDirection").text, "-1");
  EXPECT_EQ(saved.findValue("ColumnNum").text, "2");
  EXPECT_EQ(saved.findValue("ColumnList").text, kSize + "," + kName);
  // Only the name's width was set, and the name is the second column, so its 177 follows a comma.
  // The width of the first column is left open.
  EXPECT_NE(saved.findValue("ColumnWidth").text.find(",177"), std::string::npos);

  // control_ is empty here, so this makes a new control that knows the earlier view only through
  // the store.
  ExplorerControl& again = place();
  EXPECT_EQ(again.browser->currentFolder(), folder("b"));
  EXPECT_EQ(again.browser->viewMode(), ExplorerBrowser::kIcon);
  ASSERT_TRUE(again.browser->sortColumn().has_value());
  EXPECT_EQ(again.browser->sortColumn()->key.toString(), kSize);
  EXPECT_EQ(again.browser->sortColumn()->direction, -1);
  EXPECT_EQ(again.browser->columnWidth(*ExplorerPropertyKey::fromString(kName)), 177);
}

// A file added to the folder shown is listed (the browser lists the folder again in a new
// model); what the user set stays: the selected file, the columns, their widths and the sort.
TEST_F(ExplorerControlTest, AFileAddedToTheShownFolderIsListedAndTheViewStaysAsItWas) {
  const std::string shown = folder("a");
  // The temporary stream is closed at the end of the statement, so the byte is in the file before
  // the folder is listed. The three files hold 1, 2 and 3 bytes, which fixes their order by size.
  std::ofstream(shown + "/first.png") << "x";
  std::ofstream(shown + "/second.wav") << "xy";
  setSaved("FolderPath", shown);
  ExplorerControl& c = place();
  ExplorerBrowser& b = *c.browser;
  QTreeView& view = *b.detailsView();
  // The model is fetched on each call rather than kept, because the browser replaces it when the
  // folder changes.
  const auto rowOf = [&](const std::string& name) {
    return b.model()->index(QString::fromStdString(shown + "/" + name));
  };
  // The folder is listed in the background, so the rows have to arrive before one can be selected.
  ASSERT_TRUE(waitFor([&] { return rowOf("second.wav").isValid(); }));
  ASSERT_TRUE(b.setColumns({*ExplorerPropertyKey::fromString(kName),
                            *ExplorerPropertyKey::fromString(kSize)}));
  ASSERT_TRUE(b.setColumnWidth(*ExplorerPropertyKey::fromString(kName), 177));
  ASSERT_TRUE(
      b.setSortColumn(ExplorerBrowser::SortColumn{*ExplorerPropertyKey::fromString(kSize), -1}));
  view.selectionModel()->select(rowOf("first.png"),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);

  // (Asking the model for a file by its path would add it to the model itself.)
  const Control::ExplorerFolderModel* const before = b.model();
  std::ofstream(shown + "/third.avi") << "xyz";
  // Both parts are needed: a new model may not have its rows yet, and the row count alone would
  // not show that the model was replaced.
  ASSERT_TRUE(waitFor([&] {
    return b.model() != before && b.model()->rowCount(view.rootIndex()) == 3;
  })) << "the added file was not listed";
  // By size, first.png moves from the second row to the third. A selection kept by row number
  // would now stand on second.wav, so it has to follow the file.
  ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(view.selectionModel()->selectedRows().front().data().toString(), "first.png");
  EXPECT_EQ(shownColumns(), (std::vector<std::string>{kName, kSize}));
  EXPECT_EQ(b.columnWidth(*ExplorerPropertyKey::fromString(kName)), 177);
  ASSERT_TRUE(b.sortColumn().has_value());
  EXPECT_EQ(b.sortColumn()->key.toString(), kSize);
  EXPECT_EQ(b.sortColumn()->direction, -1);
  // Sorted by size, largest first.
  EXPECT_EQ(b.model()->index(0, 0, view.rootIndex()).data().toString(), "third.avi");
  // With 1 byte it comes after the files of 3 and 2 bytes, in the last of the rows 0 to 2.
  EXPECT_EQ(b.model()->index(2, 0, view.rootIndex()).data().toString(), "first.png");
}

TEST_F(ExplorerControlTest, HistoryAndParentStepsAndTheirEnds) {
  setSaved("FolderPath", folder("a"));
  ExplorerControl& c = place();
  ExplorerBrowser& b = *c.browser;
  // The start folder is the only entry in the history, so there is nothing to go back to. The
  // steps take their target from the history or the current folder, hence the empty path.
  EXPECT_FALSE(b.browseTo("", ExplorerBrowser::Browse::kBack));
  ASSERT_TRUE(c.browseToFolder(folder("b")));
  ASSERT_TRUE(b.browseTo("", ExplorerBrowser::Browse::kBack));
  EXPECT_EQ(c.config.folderPath, folder("a"));
  ASSERT_TRUE(b.browseTo("", ExplorerBrowser::Browse::kForward));
  EXPECT_EQ(c.config.folderPath, folder("b"));
  EXPECT_FALSE(b.browseTo("", ExplorerBrowser::Browse::kForward));
  // A step to the parent enters the history like any other folder: it now reads a, b, parent.
  ASSERT_TRUE(b.browseTo("", ExplorerBrowser::Browse::kParent));
  EXPECT_EQ(c.config.folderPath, Control::normalFolderPath(folders_.path()));
  // A new folder after a step back drops the steps ahead.
  ASSERT_TRUE(b.browseTo("", ExplorerBrowser::Browse::kBack));
  // The step back stood on b with the parent ahead; opening a replaces the parent, so the history
  // reads a, b, a and ends there.
  ASSERT_TRUE(c.browseToFolder(folder("a")));
  EXPECT_FALSE(b.canGoForward());
  EXPECT_EQ(reported_.back(), folder("a"));
}

TEST_F(ExplorerControlTest, AControlOutsideTheWindowHidesTheBrowserWithoutDestroyingIt) {
  ExplorerControl& c = place();
  ASSERT_TRUE(c.initialized);
  QWidget* widget = c.browser->widget();
  // A hidden tool window parks its rectangle far outside the window.
  area = {0x10000, 0x10000, 400, 300};
  container.updateLayout();
  EXPECT_TRUE(c.initialized);
  EXPECT_EQ(c.browser->widget(), widget);
  EXPECT_TRUE(widget->isHidden());
  // Bringing the rectangle back and laying out again is enough to show the same widget.
  area = {0, 0, 400, 300};
  container.updateLayout();
  EXPECT_FALSE(widget->isHidden());
}

TEST(ExplorerPropertyKeyTest, KeysReadOnlyInTheirOwnForm) {
  // Lower-case digits and a second space are accepted when reading, but toString() gives the one
  // standard form, so the result equals kDate.
  const auto key = ExplorerPropertyKey::fromString("{b725f130-47ef-101a-a5f1-02608c9eaceb}  14");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->toString(), kDate);
  EXPECT_EQ(key->column(), 3);
  // Refused are a missing number, text after the number, missing braces and a wrong separator
  // inside the braces.
  for (const char* bad : {"", "{B725F130-47EF-101A-A5F1-02608C9EACEB}", "size",
                          "{B725F130-47EF-101A-A5F1-02608C9EACEB} 1x",
                          "B725F130-47EF-101A-A5F1-02608C9EACEB 10",
                          "{B725F130-47EF-101A-A5F1_02608C9EACEB} 10"})
    EXPECT_FALSE(ExplorerPropertyKey::fromString(bad).has_value()) << bad;
  // Well formed, so it parses, but no known column belongs to it: the number 10 alone does not
  // make it the name, the part in braces has to match as well.
  EXPECT_EQ(ExplorerPropertyKey::fromString("{00000000-0000-0000-0000-000000000000} 10")->column(), -1);
}

}  // namespace

namespace {

using Control::ExplorerFolderModel;

// The order the folder model sorts its rows in: folders before files by name and size (after
// them when descending), the type and the time with the name to part equals.
TEST(ExplorerFolderModelSort, RowsSortByEachColumnBothWays) {
  const QDateTime early(QDate(2020, 1, 1), QTime(0, 0)), late(QDate(2021, 1, 1), QTime(0, 0));
  // The last field is each row's place in the unsorted list, which column -1 sorts by whatever the
  // direction. Both sizes of 30 and the pairs of equal times and types are there to make the name
  // decide: by size, A.png comes before b.wav. By type the folder has no special place, and
  // descending times also reverse the names within a pair.
  const ExplorerFolderModel::Rows rows = {
      {"b.wav", 30, late, "Audio", false, 0},
      {"folder", 0, early, "Folder", true, 1},
      {"A.png", 30, early, "Image", false, 2},
      {"c.png", 10, late, "Image", false, 3},
  };
  const struct {
    int column;
    Qt::SortOrder order;
    std::vector<QString> names;
  } cases[] = {
      {ExplorerFolderModel::kName, Qt::AscendingOrder, {"folder", "A.png", "b.wav", "c.png"}},
      {ExplorerFolderModel::kName, Qt::DescendingOrder, {"c.png", "b.wav", "A.png", "folder"}},
      {ExplorerFolderModel::kSize, Qt::AscendingOrder, {"folder", "c.png", "A.png", "b.wav"}},
      {ExplorerFolderModel::kType, Qt::AscendingOrder, {"b.wav", "folder", "A.png", "c.png"}},
      {ExplorerFolderModel::kModified, Qt::DescendingOrder, {"c.png", "b.wav", "folder", "A.png"}},
      {-1, Qt::DescendingOrder, {"b.wav", "folder", "A.png", "c.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + (c.order == Qt::AscendingOrder ? " up" : " down"));
    ExplorerFolderModel::Rows sorted = rows;
    // Reversed so that no case can pass because its input already stood in the expected order.
    std::reverse(sorted.begin(), sorted.end());
    ExplorerFolderModel::sortRows(sorted, c.column, c.order);
    std::vector<QString> names;
    for (const auto& entry : sorted) names.push_back(entry.name);
    EXPECT_EQ(names, c.names);
  }
}

// A click on a column's header: the window's thread goes on at once with the rows as they
// were, and they take the new order when the worker has it; the selected file stays selected.
TEST_F(ExplorerControlTest, ASortLandsAfterTheClickAndKeepsTheSelectedFile) {
  const std::string shown = folder("a");
  // File number n is named f(1000 + n) and holds n bytes. Four digits throughout make text order
  // equal number order, and size descending is exactly the reverse of name ascending.
  for (int file = 0; file < 300; ++file)
    std::ofstream(shown + "/f" + std::to_string(1000 + file) + ".png") << std::string(file, 'x');
  setSaved("FolderPath", shown);
  ExplorerControl& c = place();
  QTreeView& view = *c.browser->detailsView();
  ASSERT_TRUE(waitFor([&] { return c.browser->model()->rowCount() == 300; }));
  ASSERT_TRUE(c.browser->setSortColumn(
      ExplorerBrowser::SortColumn{*ExplorerPropertyKey::fromString(kName), 1}));
  // The name sort has to land before the click, or the check right after it would not start from a
  // known order.
  ASSERT_TRUE(waitFor([&] { return view.model()->index(0, 0).data().toString() == "f1000.png"; }));
  const QModelIndex chosen =
      c.browser->model()->index(QString::fromStdString(shown + "/f1100.png"));
  view.selectionModel()->select(chosen, QItemSelectionModel::Select | QItemSelectionModel::Rows);

  ASSERT_TRUE(c.browser->setSortColumn(
      ExplorerBrowser::SortColumn{*ExplorerPropertyKey::fromString(kSize), -1}));
  // No events have run since the sort was asked for, so a result from the worker cannot have been
  // delivered yet.
  EXPECT_EQ(view.model()->index(0, 0).data().toString(), "f1000.png") << "sorted on the click";
  ASSERT_TRUE(waitFor([&] { return view.model()->index(0, 0).data().toString() == "f1299.png"; }))
      << "the sort did not land";
  ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(view.selectionModel()->selectedRows().front().data().toString(), "f1100.png");
  // f1100.png holds 100 bytes and the files of 101 to 299 bytes come before it, 199 in all. In the
  // name order it stood in row 100.
  EXPECT_EQ(view.selectionModel()->selectedRows().front().row(), 199);
}

}  // namespace
