// The dialogs of single commands, driven in place of the user: the scene dialog and its
// limits, the frame-length dialog keeping seconds and frames in step, the AVI writer's
// formats and the read-only table. OK stores what was entered, a refused value keeps the
// dialog open (and the driver then cancels it), cancel stores nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "ui/dialogs/avi_file_save_dialog.h"
#include "ui/dialogs/frame_length_dialog.h"
#include "ui/dialogs/list_view_dialog.h"
#include "ui/dialogs/scene_dialog.h"
#include "ui/tool_tips.h"

namespace {

// The tests pick fields from this list by index, so they depend on the order in which the dialog
// holds its edits.
QList<QLineEdit*> edits(QDialog& dialog) { return dialog.findChildren<QLineEdit*>(); }

// sendEvent delivers the key before it returns, so a caller can check straight afterwards whether
// the dialog closed.
void pressEnter(QWidget* target) {
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
}

// Clicks "OK"; true when the dialog closed on it.
bool clickOk(QDialog& dialog) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == "OK") {
      // click() runs the connected handlers before it returns, so a dialog that is still visible
      // on the next line has refused its values.
      button->click();
      return !dialog.isVisible();
    }
  }
  // Marks the test as failed but lets it go on, so the driver still returns and the dialog can be
  // ended.
  ADD_FAILURE() << "no OK button";
  return false;
}

QStringList labels(QDialog& dialog) {
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

class CommandDialogsTest : public ::testing::Test {
 protected:
  // Takes down a tool tip that a test may have left showing, so that it does not reach into the
  // next test.
  void TearDown() override { Window::ToolTips::hide(); }
};

// --- scene dialog ----------------------------------------------------------------------

struct SceneValues {
  // The defaults are what a dialog starts from and also what must remain after a refusal, so they
  // differ from the values that the tests type.
  std::string name = "Root";
  int32_t width = 1920;
  int32_t height = 1080;
  int32_t rate = 30;
  // The frame rate is rate / scale, kept as two whole numbers: a typed 0.001 is stored as 1 /
  // 1000.
  int32_t scale = 1;
  int32_t audioRate = 44100;
  // Compares every member, so one check also catches a dialog that stores some of its fields
  // before refusing another.
  bool operator==(const SceneValues&) const = default;
};

// Fills the five fields of the scene dialog (name, width, height, rate, sampling rate) and
// clicks OK; `accepted` tells whether the dialog closed.
struct FillScene {
  explicit FillScene(QStringList typed) : texts(std::move(typed)) {}
  QStringList texts;
  bool accepted = false;
  QStringList shownLabels;
  void operator()(Dialog::DialogTemplate&, QDialog& dialog) {
    shownLabels = labels(dialog);
    const auto fields = edits(dialog);
    // A failed assertion only leaves this function; accepted then stays false and the dialog is
    // ended without OK. The count also checks how many fields the dialog has.
    ASSERT_EQ(fields.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) fields[i]->setText(texts[i]);
    accepted = clickOk(dialog);
  }
};

// The dialog writes through the pointers it is given. A null name makes it the form without a name
// field.
bool openScene(SceneValues& values, bool withName = true) {
  return Dialog::SceneDialog("シーンを作成")
      .open(withName ? &values.name : nullptr, &values.width, &values.height, &values.rate,
            &values.scale, &values.audioRate);
}

TEST_F(CommandDialogsTest, TheSceneDialogStoresItsFieldsOnlyWhenEveryOneIsInRange) {
  struct Case {
    const char* name;
    QStringList texts;  // name, width, height, frame rate, sampling rate
    bool accepted;
    SceneValues stored;
  };
  const SceneValues kept;
  // The accepted rows sit on the limits: 32 to 16384 for the size, up to 1000 for the frame rate,
  // 1 to 3072000 for the sampling rate. Each refused row breaks one limit and keeps its other
  // fields in range, so the refusal can only come from that field.
  const Case cases[] = {
      {"all new", {"Intro", "1280", "720", "24", "48000"}, true, {"Intro", 1280, 720, 24, 1, 48000}},
      {"smallest", {"s", "32", "32", "0.001", "1"}, true, {"s", 32, 32, 1, 1000, 1}},
      {"largest", {"l", "16384", "16384", "1000", "3072000"}, true, {"l", 16384, 16384, 1000, 1, 3072000}},
      {"width 31", {"a", "31", "720", "30", "44100"}, false, kept},
      {"width 16385", {"a", "16385", "720", "30", "44100"}, false, kept},
      {"height 31", {"a", "1280", "31", "30", "44100"}, false, kept},
      {"rate 0", {"a", "1280", "720", "0", "44100"}, false, kept},
      {"rate 1000.5", {"a", "1280", "720", "1000.5", "44100"}, false, kept},
      {"sampling rate 0", {"a", "1280", "720", "30", "0"}, false, kept},
      {"sampling rate 3072001", {"a", "1280", "720", "30", "3072001"}, false, kept},
      {"empty name", {"", "1280", "720", "30", "44100"}, false, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh values for each case, so that nothing stored by an earlier row can make a later one
    // pass.
    SceneValues values;
    FillScene user{c.texts};
    // Passed by reference, so the driver runs this very object and its results can be read below;
    // a copy would keep them to itself.
    const Dialog::ScopedDialogDriver driver(std::ref(user));
    // For a refused row the driver cancels the dialog that stayed open, which is what makes the
    // call return false.
    EXPECT_EQ(openScene(values), c.accepted);
    EXPECT_EQ(user.accepted, c.accepted);
    EXPECT_EQ(values, c.stored);
  }
}

TEST_F(CommandDialogsTest, TheSceneDialogShowsTheValuesItIsGivenAndCancelKeepsThem) {
  SceneValues values{"Scene 2", 640, 480, 30000, 1001, 48000};
  QStringList shown;
  // The driver changes every field but never clicks OK, so the dialog ends as cancelled.
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate&, QDialog& dialog) {
    for (QLineEdit* field : edits(dialog)) {
      shown << field->text();
      // A dialog that stored its values while they are typed, instead of on OK, would show up in
      // the last check.
      field->setText("999");
    }
  });
  EXPECT_FALSE(openScene(values));
  EXPECT_EQ(shown.size(), 5);
  EXPECT_EQ(shown.mid(0, 3), QStringList({"Scene 2", "640", "480"}));
  EXPECT_EQ(shown.at(4), "48000");
  EXPECT_EQ(values, (SceneValues{"Scene 2", 640, 480, 30000, 1001, 48000}));
}

TEST_F(CommandDialogsTest, TheProjectDialogHasNoNameField) {
  SceneValues values;
  // Four texts for four edits: the size check in the driver fails if a name field is still there.
  FillScene user{{"1280", "720", "30", "48000"}};
  const Dialog::ScopedDialogDriver driver(std::ref(user));
  EXPECT_TRUE(openScene(values, false));
  EXPECT_FALSE(user.shownLabels.contains("名前"));
  EXPECT_TRUE(user.shownLabels.contains("解像度"));
  // The name was never handed over, so it keeps its default "Root".
  EXPECT_EQ(values, (SceneValues{"Root", 1280, 720, 30, 1, 48000}));
}

// --- frame-length dialog ---------------------------------------------------------------

// The seconds edit and the frames edit, in that order.
struct LengthFields {
  QLineEdit* seconds = nullptr;
  QLineEdit* frames = nullptr;
  // Leaves both pointers null unless there are exactly two edits. Fatal assertions cannot be used
  // in a constructor, so each user must check a pointer before going on.
  explicit LengthFields(QDialog& dialog) {
    const auto fields = edits(dialog);
    if (fields.size() == 2) {
      seconds = fields[0];
      frames = fields[1];
    }
  }
};

// Gives the number of frames when the dialog is confirmed and no value when it is cancelled. The
// last argument is the frame count shown at the start.
std::optional<int32_t> openLength(int32_t rate, int32_t scale, int32_t frames) {
  Dialog::FrameLengthDialog dialog("空のフレームを挿入", rate, scale);
  dialog.addFields("秒数指定", "フレーム数指定", frames);
  return dialog.open();
}

TEST_F(CommandDialogsTest, SecondsAndFramesFollowEachOtherAtTheScenesRate) {
  struct Case {
    const char* name;
    bool typeSeconds;  // else the frames field
    QString typed;
    QString other;  // what the other field then shows
  };
  // 30000/1001 frames per second.
  const Case cases[] = {
      {"10 s is 299.7 frames, rounded", true, "10", "300"},
      {"300 frames", false, "300", "10.01"},
      {"74.925 frames round to 75", true, "2.5", "75"},
      {"a letter in the frames empties the seconds", false, "x", ""},
      {"a letter in the seconds empties the frames", true, "abc", ""},
      {"spaces around are ignored", false, " 30 ", "1.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A starting text that no case expects, so the cases that expect an empty field cannot pass
    // when the driver never got as far as reading it.
    QString shown = "unset";
    const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate&, QDialog& dialog) {
      LengthFields fields(dialog);
      ASSERT_NE(fields.frames, nullptr);
      (c.typeSeconds ? fields.seconds : fields.frames)->setText(c.typed);
      // Read right after the text is set, so the other field must follow within that call. For
      // example, 300 frames become 300 * 1001 / 30000 = 10.01 seconds.
      shown = (c.typeSeconds ? fields.frames : fields.seconds)->text();
    });
    // The driver only types and never confirms, so no case has an answer, whatever the fields
    // show.
    EXPECT_EQ(openLength(30000, 1001, 0), std::nullopt);
    EXPECT_EQ(shown, c.other);
  }
}

TEST_F(CommandDialogsTest, TheFramesValueIsTheAnswerAndTheSecondsStartConverted) {
  QString secondsAtOpen;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate&, QDialog& dialog) {
    LengthFields fields(dialog);
    ASSERT_NE(fields.frames, nullptr);
    secondsAtOpen = fields.seconds->text();
    EXPECT_EQ(fields.frames->text(), "300");
    EXPECT_TRUE(dialog.findChildren<QPushButton*>().isEmpty());  // Enter confirms
    fields.seconds->setText("2.5");
    // Enter is pressed in the seconds field, yet the answer is the frame count that follows from
    // it: 2.5 * 30000 / 1001 = 74.925, rounded to 75.
    pressEnter(fields.seconds);
  });
  EXPECT_EQ(openLength(30000, 1001, 300), 75);
  EXPECT_EQ(secondsAtOpen, "10.01");
}

TEST_F(CommandDialogsTest, AnEmptiedFieldIsRefusedOnEnter) {
  bool stayedOpen = false;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate&, QDialog& dialog) {
    LengthFields fields(dialog);
    ASSERT_NE(fields.frames, nullptr);
    // A letter in the frames also empties the seconds, so neither field holds a usable length when
    // Enter comes.
    fields.frames->setText("x");
    pressEnter(fields.frames);
    // Must be read inside the driver, as the dialog is closed once it returns. The missing answer
    // alone would not do, since a plain cancel gives the same.
    stayedOpen = dialog.isVisible();
  });
  EXPECT_EQ(openLength(30, 1, 10), std::nullopt);
  EXPECT_TRUE(stayedOpen);
}

// --- AVI settings ----------------------------------------------------------------------

TEST_F(CommandDialogsTest, TheAviDialogSelectsTheGivenFormatsOrTheFirst) {
  struct Case {
    const char* name;
    std::string video, audio;
    int chooseVideo, chooseAudio;  // -1: leave as shown
    bool ok;
    std::string storedVideo, storedAudio;
  };
  // The first row's video format is not in the list, so the first entry takes its place while the
  // known audio format stays. The last row picks other entries and then cancels, so both strings
  // must come back unchanged.
  const Case cases[] = {
      {"unknown video", "RGBA64bit(RU64)", "PCM(float)32bit", -1, -1, true, "RGB24bit", "PCM(float)32bit"},
      {"known kept", "YUY2", "PCM16bit", -1, -1, true, "YUY2", "PCM16bit"},
      {"chosen", "RGB24bit", "PCM16bit", 1, 1, true, "RGBA32bit", "PCM(float)32bit"},
      {"cancelled", "YUY2", "PCM16bit", 0, 1, false, "YUY2", "PCM16bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog takes its start values from these strings and stores its choice in them, so each
    // case works on copies.
    std::string video = c.video;
    std::string audio = c.audio;
    QStringList videoChoices;
    const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate&, QDialog& dialog) {
      // The tests rely on the order here: the video list comes first, the audio list second.
      const auto lists = dialog.findChildren<QComboBox*>();
      ASSERT_EQ(lists.size(), 2);
      for (int i = 0; i < lists[0]->count(); ++i) videoChoices << lists[0]->itemText(i);
      if (c.chooseVideo >= 0) lists[0]->setCurrentIndex(c.chooseVideo);
      if (c.chooseAudio >= 0) lists[1]->setCurrentIndex(c.chooseAudio);
      // Without this click the driver returns with the dialog still open, which ends it as
      // cancelled.
      if (c.ok) clickOk(dialog);
    });
    EXPECT_EQ(Dialog::AviFileSaveDialog("AVIファイル出力").open(nullptr, video, audio), c.ok);
    // The same three entries for every case: an unknown format is not added to the list.
    EXPECT_EQ(videoChoices, QStringList({"RGB24bit", "RGBA32bit", "YUY2"}));
    EXPECT_EQ(video, c.storedVideo);
    EXPECT_EQ(audio, c.storedAudio);
  }
}

// --- list view -------------------------------------------------------------------------

TEST_F(CommandDialogsTest, TheListDialogShowsItsColumnsAndRowsAtTheirWidth) {
  Dialog::ListViewDialog dialog("プラグイン情報");
  dialog.columns = {{"プラグイン", 550}, {"種別", 150}};
  // The width asked for is the sum of the two columns, 550 + 150.
  dialog.size = 700;
  dialog.rows = {{"Writer A 1.0", "出力プラグイン"}, {"Reader B", "入力プラグイン"}};
  QStringList headers;
  QStringList cells;
  int dialogWidth = 0;
  int firstColumnWidth = 0;
  const Dialog::ScopedDialogDriver driver([&](Dialog::DialogTemplate&, QDialog& window) {
    auto* table = window.findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    const QAbstractItemModel& model = *table->model();
    for (int column = 0; column < model.columnCount(); ++column)
      headers << model.headerData(column, Qt::Horizontal).toString();
    // Goes row by row, so the cells come out in the same order as they stand in the rows given
    // above.
    for (int row = 0; row < model.rowCount(); ++row)
      for (int column = 0; column < model.columnCount(); ++column)
        cells << model.data(model.index(row, column)).toString();
    // The widths are copied out while the window is open; after open() returns only the copies are
    // used.
    dialogWidth = window.width();
    firstColumnWidth = table->horizontalHeader()->sectionSize(0);
    clickOk(window);
  });
  EXPECT_TRUE(dialog.open());
  EXPECT_EQ(headers, QStringList({"プラグイン", "種別"}));
  EXPECT_EQ(cells, QStringList({"Writer A 1.0", "出力プラグイン", "Reader B", "入力プラグイン"}));
  // The window may be wider than asked, but not narrower; the column must keep its width exactly.
  EXPECT_GE(dialogWidth, 700);
  EXPECT_EQ(firstColumnWidth, 550);
  // Opening uses up the rows, so a caller must fill them again before showing the dialog another
  // time.
  EXPECT_TRUE(dialog.rows.empty());
}

}  // namespace
