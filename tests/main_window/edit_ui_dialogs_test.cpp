// The edit model's questions answered by the program's own dialogs, reached the way the
// user reaches them: the layer header's rename, the timeline's empty-frame insertion and
// the scene list's new scene. A driver types into the dialog in place of the user.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "edit/layer.h"
#include "edit/object.h"
#include "main_window/lists/scene_list_component.h"
#include "tests/main_window/lists_test_support.h"
#include "tests/main_window/timeline_test_support.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/qt_edit_ui.h"

namespace {

using namespace TimelineTest;

// The program's answers installed for one test, the test's own put back afterwards.
class ScopedQtEditUi {
 public:
  ScopedQtEditUi() : previous_(&Edit::editUi()) { Edit::setEditUi(&ui_); }
  ~ScopedQtEditUi() { Edit::setEditUi(previous_); }
  ScopedQtEditUi(const ScopedQtEditUi&) = delete;
  ScopedQtEditUi& operator=(const ScopedQtEditUi&) = delete;

 private:
  Window::QtEditUi ui_;
  Edit::EditUi* previous_;
};

// Types the texts into the dialog's edit boxes in order (an empty entry leaves a box as it
// is), then confirms: with the OK button when the dialog has one, else with Enter.
struct TypeAndConfirm {
  explicit TypeAndConfirm(std::vector<QString> typed) : texts(std::move(typed)) {}
  std::vector<QString> texts;
  QString caption;
  std::vector<QString> shown;
  void operator()(Dialog::DialogTemplate&, QDialog& dialog) {
    caption = dialog.windowTitle();
    const auto edits = dialog.findChildren<QLineEdit*>();
    ASSERT_GE(edits.size(), static_cast<qsizetype>(texts.size()));
    for (QLineEdit* edit : edits) shown.push_back(edit->text());
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (!texts[i].isEmpty()) edits[static_cast<qsizetype>(i)]->setText(texts[i]);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == "OK") return button->click();
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edits.front(), &enter);
  }
};

class TimelineDialogsTest : public TimelineFixture {
 protected:
  TimelineDialogsTest() { timeline->procPaint(); }
  ScopedQtEditUi ui;
};

TEST_F(TimelineDialogsTest, RenamingALayerAsksWithTheTextDialog) {
  move(kW / 2, kG + 2 * kH + kH / 2);
  TypeAndConfirm user({"BGM"});
  const Dialog::ScopedDialogDriver driver(std::ref(user));
  chooseInNextPopup("", "レイヤー名を変更");
  timeline->layerHeaders.procContextMenu(0, 0);
  EXPECT_EQ(user.caption, "レイヤー名を変更");
  EXPECT_EQ(scene().getLayerObjects(2).layer->name, "BGM");
}

TEST_F(TimelineDialogsTest, CancellingTheRenameKeepsTheName) {
  scene().getLayerObjects(2).layer->name = "Voice";
  move(kW / 2, kG + 2 * kH + kH / 2);
  const Dialog::ScopedDialogDriver driver([](Dialog::DialogTemplate&, QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("typed, then cancelled");
  });
  chooseInNextPopup("", "レイヤー名を変更");
  timeline->layerHeaders.procContextMenu(0, 0);
  EXPECT_EQ(scene().getLayerObjects(2).layer->name, "Voice");
}

TEST_F(TimelineDialogsTest, InsertingEmptyFramesTakesTheSecondsAtTheScenesRate) {
  place(0, 10, 39);
  place(0, 300, 309);
  // One second at the scene's 30 frames per second; the frames field follows the seconds.
  TypeAndConfirm user({"1"});
  const Dialog::ScopedDialogDriver driver(std::ref(user));
  chooseInNextPopup("", "空のフレームを挿入");
  timeline->objectArea.procContextMenu(200, 5);
  EXPECT_EQ(user.caption, "空のフレームを挿入");
  const auto& objects = scene().getLayerObjects(0).objects;
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]->start, 10) << "an object before the frame stays";
  EXPECT_EQ(objects[1]->start, 330);
  EXPECT_EQ(objects[1]->end, 339);
}

class SceneListDialogsTest : public ListsTest::ListFixture {
 protected:
  SceneListDialogsTest() { place(window); }
  Component::SceneListComponent window;
};

TEST_F(SceneListDialogsTest, ANewSceneTakesTheSceneDialogsValues) {
  const ScopedQtEditUi ui;
  // Name, width, height, frame rate, sampling rate.
  TypeAndConfirm user({"Intro", "1280", "720", "24", "48000"});
  const Dialog::ScopedDialogDriver driver(std::ref(user));
  Window::PopupMenu menu;
  window.buildContextMenu(menu);
  choose(menu, "シーンを新規作成");
  EXPECT_EQ(user.caption, "シーンを作成");
  ASSERT_EQ(user.shown.size(), 5u);
  EXPECT_EQ(user.shown[1], "1920") << "the dialog starts at the current scene's size";
  const Edit::Scene& created = *services_.edit().currentScene();
  EXPECT_NE(created.id, 0);
  EXPECT_EQ(created.name, "Intro");
  EXPECT_EQ(created.width, 1280);
  EXPECT_EQ(created.height, 720);
  EXPECT_EQ(created.rate, 24);
  EXPECT_EQ(created.scale, 1);
  EXPECT_EQ(created.audioRate, 48000);
}

TEST_F(SceneListDialogsTest, ACancelledSceneDialogCreatesNoScene) {
  const ScopedQtEditUi ui;
  // The user presses Cancel.
  const Dialog::ScopedDialogDriver driver(
      [](Dialog::DialogTemplate&, QDialog& window) { window.reject(); });
  Window::PopupMenu menu;
  window.buildContextMenu(menu);
  choose(menu, "シーンを新規作成");
  EXPECT_EQ(services_.edit().currentScene()->id, 0);
  EXPECT_EQ(services_.edit().getScene(1), nullptr);
}

}  // namespace
