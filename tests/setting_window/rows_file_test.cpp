// The rows that take a file or refer to a scene: a file from the row's dialog or dropped on
// the block, a list entry, a scene from the row's menu, each one undo step of the shown
// object alone; a file the effect refuses leaves the former one; the choices survive a
// project saved and opened again.
#include <gtest/gtest.h>

#include <optional>

#include "builtin/input/figure_load.h"
#include "builtin/input/image_load.h"
#include "edit/effect_edit_access.h"
#include "edit/undo_item.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_combo_file.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_mask_select.h"
#include "effect/effect_service.h"
#include "setting_window/rows/effect_item_file_controls.h"
#include "setting_window/rows/effect_item_scene_controls.h"
#include "setting_window/rows/item_row_factory.h"
#include "system/temp_folder.h"
#include "tests/builtin/catalogue_test_support.h"
#include "tests/setting_window/rows_test_support.h"
#include "tests/system/fake_ui_bridge.h"
#include "tests/ui/popup_answer_support.h"
#include "ui/file_dialog.h"
#include "ui/list_box.h"
#include "ui/tool_tips.h"

namespace {

// The items take this filter by address, so it sits at namespace scope and outlives every effect
// built here.
const System::Filter kPictures = {{"Picture (*.png)", "*.png"}};

// Each call builds a fresh list. The entries' order matters: the wheel test walks from the first
// entry, id 1, to the second, id 2.
std::shared_ptr<Effect::EffectItemSelect::SharedList> shapes() {
  auto list = Effect::EffectItemSelect::createSharedList();
  list->addItem(1, "丸");
  list->addItem(2, "角");
  return list;
}

// An effect with one item of every row kind of this file; it takes every file.
class PickerFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "ファイル選択";
  PickerFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {
    // The tests compare `changed` after a choice in the file row and in the scene row, so these
    // items ask for notices. The mask item is left as constructed.
    file.notify = shape.notify = scene.notify = true;
    // The starting state for a cancelled dialog; the cancel test sets the flag itself in each
    // pass.
    file.clearOnCancel = true;
  }
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<PickerFilter>(); }
  // Logs the changed item and accepts every event, so no choice is refused here. The tests of
  // refusal use the real ImageLoad and FigureLoad effects instead.
  bool editEvent(Effect::EffectEventParam& event) override {
    if (event.kind == Effect::EffectEventParam::ItemChanged) changed.push_back(event.item());
    return true;
  }

  // The items are declared in the order in which they join `items`. The save test pairs the loaded
  // items with the live ones by that index.
  Effect::EffectItemFile file{items, "ファイル", "", &kPictures};
  Effect::EffectItemComboFile shape{items, Effect::ItemType::FigureSelect, "形", shapes(),
                                    &kPictures, 1};
  Effect::EffectItemScene scene{items, "シーン", 0};
  Effect::EffectItemCheck fit{items, "シーンの長さを合わせる", false, false};
  // The mask item holds a pointer to `fit` as its companion: choosing a scene sets `fit.shown`,
  // choosing a figure clears it.
  Effect::EffectItemMaskSelect mask{items, "マスク", 1, &fit};
  // Grows over the effect's whole life and is not cleared, so a comparison with a one-entry vector
  // also proves that no second notice came. The pointers refer to this effect's own members.
  std::vector<Effect::EffectItem*> changed;
};

class RowsFile : public RowsTest::RowFixture {
 protected:
  // Registers two members of the fixture in global slots. Members are built before this body runs
  // and destroyed after the destructor's body, so the pointers stay valid while they are
  // registered.
  RowsFile() {
    Effect::setRenderAccess(&figures);
    Effect::setEditAccess(&editAccess);
  }
  // Puts back state that outlasts a fixture. The dialog answer captures `this` and would otherwise
  // point at a destroyed fixture in the next test; an open list or a shown tip would likewise
  // carry over.
  ~RowsFile() override {
    Effect::setEditAccess(nullptr);
    Window::setOpenFileAnswer(nullptr);
    Window::ListBox::close();
    Window::ToolTips::hide();
    Effect::setRenderAccess(nullptr);
  }

  // The cast is unchecked: the object's first effect must be a PickerFilter.
  static PickerFilter& pickerOf(const std::shared_ptr<Edit::Object>& object) {
    return static_cast<PickerFilter&>(*object->effects[0]);
  }
  // Two selected objects with the picker; the block shows the first one's.
  std::shared_ptr<Edit::Object> shownWithAnotherSelected() {
    // The second object is kept in `other`, so that a test can check that a file or list choice
    // left it alone although it is selected too.
    auto own = objectWith<PickerFilter>(0);
    other = objectWith<PickerFilter>(1);
    select(own);
    select(other);
    showEffect(own, 0);
    return own;
  }
  // Makes the row through the factory, as the window's rows are made, and lays it out so that a
  // click at fixed coordinates meets it. Gives null when the item has no row or one of another
  // class.
  template <class Row>
  std::shared_ptr<Row> rowOf(Effect::EffectItem& item) {
    auto row = std::dynamic_pointer_cast<Row>(Component::createItemRow(container, block, item));
    layOut();
    return row;
  }
  // The next open dialog answers `path` (cancels without one) and remembers what it was
  // asked with.
  void answerDialog(std::optional<std::string> path) {
    // `path` is captured by copy because the answer runs later, when this helper has already
    // returned.
    Window::setOpenFileAnswer([this, path](std::string& chosen, const System::Filter& filter) {
      // `chosen` goes both ways: on entry it holds the path the dialog starts at, so it is
      // recorded before the answer overwrites it.
      askedAt = chosen;
      askedFilter = filter;
      if (!path) return false;
      chosen = *path;
      return true;
    });
  }
  // Messages wait in the event queue, so they are processed first to reach the bridge. The boxes
  // are not cleared: a second call in the same test gives the earlier texts as well.
  std::vector<std::string> postedErrors() {
    services.events().processEventCommands();
    std::vector<std::string> texts;
    for (const auto& box : bridge.boxes) texts.push_back(box.text);
    return texts;
  }
  // An SVG drawing in the test's folder.
  std::string svgFile(const std::string& name) {
    return folder.writeFile(name,
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" "
                             "viewBox=\"0 0 8 8\">"
                            "<rect width=\"8\" height=\"8\" fill=\"#fff\"/></svg>");
  }

  TestSupport::FigureNames figures;
  Edit::EffectEditAccess editAccess;
  TestSupport::FakeUiBridge bridge;
  TestSupport::TempFolder folder;
  std::shared_ptr<Edit::Object> other;
  std::string askedAt;
  System::Filter askedFilter;
};

// The label column (a press opens the row's dialog or menu) and the value column.
constexpr int kLabelX = 50, kValueX = 250, kRowY = 10;

TEST_F(RowsFile, TheLabelsDialogSetsTheFileInOneStepOfTheShownObjectOnly) {
  auto own = shownWithAnotherSelected();
  auto row = rowOf<Component::EffectItemFileControl>(pickerOf(own).file);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->fileName.text, "未選択");

  answerDialog("/media/shot.png");
  click(kLabelX, kRowY);
  // Also proves that the press opened the dialog, since `askedFilter` is filled by the answer
  // alone; it guards the index below.
  ASSERT_EQ(askedFilter.size(), 1u);
  EXPECT_EQ(askedFilter[0].patterns, "*.png") << "the item's filter";
  EXPECT_EQ(pickerOf(own).file.path, "/media/shot.png");
  EXPECT_EQ(row->fileName.text, "shot.png");
  EXPECT_EQ(pickerOf(own).changed, std::vector<Effect::EffectItem*>{&pickerOf(own).file});
  EXPECT_EQ(pickerOf(other).file.path, "") << "file rows write no other object";
  EXPECT_EQ(undoSteps(), 1u);

  answerDialog("/media/next.png");
  click(kLabelX, kRowY);
  EXPECT_EQ(askedAt, "/media/shot.png") << "the dialog starts at the current file";
  // One undo takes back the second choice and leaves the first, so the two dialogs made separate
  // steps.
  services.undo().undo();
  EXPECT_EQ(pickerOf(own).file.path, "/media/shot.png");
}

TEST_F(RowsFile, ACancelledDialogClearsTheFileOnlyWhenTheItemAsks) {
  for (bool clears : {true, false}) {
    SCOPED_TRACE(clears);
    // The object of the first pass is still in the project, so the second pass puts its own on
    // another layer.
    auto own = objectWith<PickerFilter>(clears ? 0 : 1);
    showEffect(own, 0);
    // Written straight into the item, with no edit and no undo step, before the row is made, so
    // that the row starts out showing this file.
    pickerOf(own).file.path = "/media/kept.png";
    pickerOf(own).file.clearOnCancel = clears;
    auto row = rowOf<Component::EffectItemFileControl>(pickerOf(own).file);
    answerDialog(std::nullopt);
    click(kLabelX, kRowY);
    EXPECT_EQ(pickerOf(own).file.path, clears ? "" : "/media/kept.png");
    EXPECT_EQ(row->fileName.text, clears ? "未選択" : "kept.png");
  }
}

TEST_F(RowsFile, AFileTheInputRefusesLeavesTheFormerFileWithTheMessage) {
  // No media reader takes anything here, so the image input refuses every file.
  auto own = objectWith<Effect::ImageLoad>(0);
  showEffect(own, 0);
  auto& image = static_cast<Effect::ImageLoad&>(*own->effects[0]);
  // Set directly, past the effect's check, because this input would refuse the former file as
  // well.
  image.file.path = "/media/kept.png";
  auto row = rowOf<Component::EffectItemFileControl>(image.file);
  row->updateFile("/media/notes.txt");  // as the block hands on a dropped file
  EXPECT_EQ(image.file.path, "/media/kept.png");
  EXPECT_EQ(row->fileName.text, "kept.png");
  EXPECT_EQ(postedErrors(), std::vector<std::string>{"このファイルには対応していません"});
}

TEST_F(RowsFile, TheListOrFileRowTakesAnEntryOrAFile) {
  auto own = shownWithAnotherSelected();
  // The reference is read again after the undo below, so the test relies on undo restoring the
  // values inside the same effect object.
  auto& shape = pickerOf(own).shape;
  auto row = rowOf<Component::EffectItemComboFileControl>(shape);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->valueButton.text, "丸");

  row->updateFile("/media/star.png");  // dropped on the block
  // An id of -1 marks that a file stands in place of a list entry.
  EXPECT_EQ(shape.id, -1);
  EXPECT_EQ(row->valueButton.text, "star.png");
  row->updateFile("");
  EXPECT_EQ(shape.path, "/media/star.png") << "an empty path changes nothing";

  // The wheel is not taken until the list is open; then each notch applies an entry.
  EXPECT_FALSE(row->valueButton.wheelPredicate(row->valueButton));
  click(kValueX, kRowY);
  ASSERT_TRUE(Window::ListBox::isOpen());
  move(kValueX, 200);  // the pointer comes onto the button
  move(kValueX, kRowY);
  // A notch of -120 goes to the next entry. From id -1, which is no entry, the first notch gives
  // id 1 and the second id 2.
  wheel(kValueX, kRowY, -120);
  EXPECT_EQ(shape.id, 1) << "with a file chosen, the first notch takes the first entry";
  EXPECT_EQ(shape.path, "") << "an entry drops the file";
  wheel(kValueX, kRowY, -120);
  EXPECT_EQ(shape.id, 2);
  EXPECT_EQ(row->valueButton.text, "角");
  Window::ListBox::close();

  answerDialog("/media/own.png");
  click(kLabelX, kRowY);
  EXPECT_EQ(shape.path, "/media/own.png");
  // 1 is the value the item was constructed with: neither the files nor the wheel's entries
  // reached the other object.
  EXPECT_EQ(pickerOf(other).shape.id, 1);
  // The dialog's file replaced entry 2, so a single undo leads back to id 2 and not to the earlier
  // star.png.
  services.undo().undo();
  EXPECT_EQ(shape.id, 2);
  row->updateValue();  // as the window reloads its rows after an undo
  EXPECT_EQ(row->valueButton.text, "角");
}

TEST_F(RowsFile, ADroppedSvgBecomesTheFigureAndAnotherFileIsRefused) {
  auto own = objectWith<Effect::FigureLoad>(0);
  showEffect(own, 0);
  auto& figure = static_cast<Effect::FigureLoad&>(*own->effects[0]).figure;
  auto row = rowOf<Component::EffectItemComboFileControl>(figure);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->valueButton.text, "円");

  // A real file on disk, unlike the made-up paths above, because this effect accepts a file by its
  // content.
  const std::string drawing = svgFile("arrow.svg");
  row->updateFile(drawing);
  EXPECT_EQ(figure.id, -1);
  EXPECT_EQ(figure.path, drawing);
  EXPECT_EQ(row->valueButton.text, "arrow.svg");
  EXPECT_TRUE(postedErrors().empty());

  // The name ends in .svg too, so the refusal comes from the content and not from the extension.
  row->updateFile(folder.writeFile("broken.svg", "not a drawing"));
  EXPECT_EQ(figure.path, drawing) << "the refused file leaves the drawing";
  EXPECT_EQ(row->valueButton.text, "arrow.svg");
  EXPECT_EQ(postedErrors(), std::vector<std::string>{"このファイルには対応していません"});
}

TEST_F(RowsFile, TheSceneRowHintsUntilThereIsAnotherSceneThenOffersIt) {
  auto own = objectWith<PickerFilter>(0);
  showEffect(own, 0);
  auto& scene = pickerOf(own).scene;
  auto row = rowOf<Component::EffectItemSceneControl>(scene);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->sceneName.text, "未選択");

  click(kLabelX, kRowY);
  EXPECT_TRUE(Window::ToolTips::isShown());
  EXPECT_EQ(Window::ToolTips::text().toStdString(), "シーンを追加すると表示されます");
  EXPECT_EQ(Window::ToolTips::timeout(), 3000);

  // Scene 2 is made before scene 1, and the menu below lists it first: the entries do not follow
  // the scene numbers.
  services.edit().project.getOrCreateScene(2)->name = "intro";
  services.edit().project.getOrCreateScene(1);  // unnamed
  std::vector<std::string> shown;
  // The answer has to be in place before the press that opens the menu.
  PopupTest::chooseInNextPopup("", "intro", &shown);
  click(kLabelX, kRowY);
  EXPECT_EQ(shown, (std::vector<std::string>{"intro", "Scene1"}))
      << "display order, an unnamed scene by its default name";
  // The item stores the scene's number, 2, and not its position in the menu, which is 0.
  EXPECT_EQ(scene.value, 2);
  EXPECT_EQ(row->sceneName.text, "intro");
  EXPECT_EQ(pickerOf(own).changed, std::vector<Effect::EffectItem*>{&scene});
  EXPECT_EQ(undoSteps(), 1u);
  services.undo().undo();
  EXPECT_EQ(scene.value, 0);
}

TEST_F(RowsFile, TheMaskRowTakesAFigureAFileOrASceneAndShowsTheCompanionForAScene) {
  auto own = objectWith<PickerFilter>(0);
  showEffect(own, 0);
  PickerFilter& picker = pickerOf(own);
  auto row = rowOf<Component::EffectItemMaskSelectControl>(picker.mask);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->valueButton.text, "円");

  std::vector<std::string> shown;
  PopupTest::chooseInNextPopup("", "", &shown);
  click(kLabelX, kRowY);
  EXPECT_EQ(shown, std::vector<std::string>{"ファイルから選択"}) << "no scene to offer";

  // The press needs two answers: the menu's entry first, then the file dialog which that entry
  // opens.
  answerDialog("/media/mask.png");
  PopupTest::chooseInNextPopup("", "ファイルから選択");
  click(kLabelX, kRowY);
  EXPECT_EQ(picker.mask.path, "/media/mask.png");
  EXPECT_EQ(row->valueButton.text, "mask.png");

  services.edit().project.getOrCreateScene(1)->name = "matte";
  // Emptied so that the comparison sees the entries of this menu alone.
  shown.clear();
  PopupTest::chooseInNextPopup("", "matte", &shown);
  click(kLabelX, kRowY);
  EXPECT_EQ(shown, (std::vector<std::string>{"ファイルから選択", "-", "matte"}));
  EXPECT_EQ(picker.mask.scene, 1);
  EXPECT_EQ(row->valueButton.text, "matte");
  EXPECT_TRUE(picker.fit.shown) << "the length check gets its row with a scene";

  row->selectIndex(3);
  EXPECT_EQ(picker.mask.figure, 3);
  // The mask item marks "no scene" with -1, whereas the scene row's item uses 0. Figure, file and
  // scene replace one another.
  EXPECT_EQ(picker.mask.scene, -1);
  EXPECT_FALSE(picker.fit.shown);
  EXPECT_EQ(row->valueButton.text, "三角形");
  // The file, the scene and the figure make three steps; the first menu, where nothing was chosen,
  // added none.
  EXPECT_EQ(undoSteps(), 3u);
  services.undo().undo();
  EXPECT_EQ(picker.mask.scene, 1);
}

TEST_F(RowsFile, TheChoicesOfTheRowsSurviveSavingAndOpeningTheProject) {
  // Opening the project has to build a PickerFilter from the saved data, so the class is
  // registered beforehand.
  ASSERT_TRUE(Effect::EffectService::instance()->registerEffect<PickerFilter>());
  auto own = objectWith<PickerFilter>(0);
  showEffect(own, 0);
  PickerFilter& picker = pickerOf(own);
  services.edit().project.getOrCreateScene(1)->name = "matte";
  // Each row's choice differs from the item's starting value, for instance shape 1 becomes 2 and
  // scene 0 becomes 1. A choice lost in the file would therefore show in the comparison.
  rowOf<Component::EffectItemFileControl>(picker.file)->updateFile("/media/shot.png");
  rowOf<Component::EffectItemComboFileControl>(picker.shape)->selectIndex(2);
  rowOf<Component::EffectItemSceneControl>(picker.scene)->setScene(1);
  rowOf<Component::EffectItemMaskSelectControl>(picker.mask)->updateFile("/media/mask.png");

  const std::string path = folder.path() + "/rows.vlp2";
  services.edit().project.saveFile(path);
  // A project of its own, apart from the edited one, so that the loaded items can be compared with
  // the live ones.
  Edit::Project loaded;
  loaded.loadFile(path);
  const auto& objects = loaded.findScene(0)->getLayerObjects(0).objects;
  ASSERT_EQ(objects.size(), 1u);
  // The cast to a reference throws when the loaded effect is of another class, which fails the
  // test before any item is compared.
  const auto& back = dynamic_cast<PickerFilter&>(*objects[0]->effects.at(0));
  for (size_t index = 0; index < back.items.size(); ++index)
    EXPECT_TRUE(back.items[index]->equals(*picker.items[index])) << picker.items[index]->name;
}

}  // namespace
