// A text object of a project file fits its length to its text automatically, but its script
// blocks print more than a text may hold, so the text cannot be laid out. Each edit that asks
// for the fit (typing in the text window or in the text's row, a new display speed typed in
// its row, the switch turned on) goes through, keeps the object's length, is one undo step
// and says in the log why the length was not fitted; nothing reaches the UI loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/scoped_install.h"
#include "builtin/input/text_input.h"
#include "edit/edit_command_object.h"
#include "edit/edit_command_section.h"
#include "edit/edit_model_access.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/undo_service.h"
#include "edit/update_section.h"
#include "effect/effect_event_param.h"
#include "edit/media_input_edit_host.h"
#include "effect/edit_access.h"
#include "gpu/draw2d/direct2d_service.h"
#include "setting_window/rows/effect_item_check_controls.h"
#include "setting_window/rows/effect_item_number_control.h"
#include "setting_window/rows/effect_item_text_controls.h"
#include "setting_window/text/effect_text_setting_component.h"
#include "system/object_run_budget.h"
#include "system/service_holder.h"
#include "tests/setting_window/installed_script_host.h"
#include "tests/setting_window/window_test_support.h"
#include "ui/loop_guard.h"

namespace {

// Three blocks of half a megabyte each: half a megabyte more than a text may take.
std::string overlongBlocks() {
  std::string blocks;
  for (int copy = 0; copy < 3; ++copy) blocks += "<?mes(string.rep('a', 2^19))?>";
  return blocks;
}

// One text object over frames 0 to 29 at 30 frames a second, shown at 10 characters a
// second.
std::string textProject(bool autoLength, const std::string& text = overlongBlocks()) {
  return std::string(
             "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
             "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
             "cursor.frame=0\r\n[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\neffect.name=テキスト\r\n"
             "表示速度=10.00\r\nオブジェクトの長さを自動調節=") +
         (autoLength ? "1" : "0") + "\r\nテキスト=" + text +
         "\r\n[0.1]\r\neffect.name=標準描画\r\n";
}

class TextLengthEdit : protected WindowTest::InstalledScriptHost,
                       public WindowTest::SettingWindowFixture {
 protected:
  TextLengthEdit()
      : SettingWindowFixture([](Effect::EffectService& registry) {
          registry.registerEffect<Effect::TextInput>();
        }) {
    if (!Media::Direct2DService::instance()) fonts.emplace();
    textWindow.emplace();
    service().resize(1000, 800);
  }
  ~TextLengthEdit() override { textWindow.reset(); }

  // Opens the project and focuses its text object, as a click on the timeline does.
  std::shared_ptr<Edit::Object> open(bool autoLength, const std::string& text = overlongBlocks()) {
    const std::string path = folder_.writeFile("text.vlp2", textProject(autoLength, text));
    if (!services.edit().loadProject(path, false, true)) return nullptr;
    const auto& objects = services.scene().getLayerObjects(0).objects;
    if (objects.size() != 1) return nullptr;
    std::shared_ptr<Edit::Object> object = objects.front();
    focus(object);
    return object;
  }
  static Effect::TextInput& textOf(const Edit::Object& object) {
    return dynamic_cast<Effect::TextInput&>(*object.effects.front());
  }
  template <class Row>
  Row& rowOf(const Effect::EffectItem& item) {
    auto* row = dynamic_cast<Row*>(block(0).findItemControl(&item));
    if (!row) throw std::runtime_error("the item has no row of the kind");
    return *row;
  }
  void clickInto(const Window::Rect& r) {
    ASSERT_GT(r.width, 0);
    ASSERT_GT(r.height, 0);
    click(r.x + std::min(10, r.width / 2), r.y + r.height / 2);
  }
  // The text of what reached the UI loop, which then ends the program; empty when nothing did.
  static std::string escaped() {
    try {
      Window::rethrowPending();
    } catch (const std::exception& failure) {
      return failure.what();
    } catch (...) {
      return "unknown exception";
    }
    return {};
  }
  bool loggedTheUnfittedLength() const {
    const std::vector<std::string> warnings = log_.texts("WARN");
    return std::any_of(warnings.begin(), warnings.end(), [](const std::string& text) {
      return text.find("object length not fitted") != std::string::npos &&
             text.find("text printed by script blocks too long") != std::string::npos;
    });
  }

  std::optional<System::ServiceHolder<Media::Direct2DService>> fonts;
  std::optional<Component::EffectTextSettingComponent> textWindow;
  Edit::MediaInputEditHost editHost{services.edit()};
  App::ScopedInstall<Effect::EditAccess> editHostInstall{Effect::setEditAccess, &editHost};
};

TEST_F(TextLengthEdit, AnEditOfATextThatCannotBeLaidOutKeepsTheObjectAndIsLogged) {
  const std::string blocks = overlongBlocks();
  struct Case {
    const char* what;
    bool autoLength;  // as the project has it
    std::function<void(Effect::TextInput&)> edit;
    // Whether the item the edit changed holds the edit's value (true) or its value before.
    std::function<bool(const Effect::TextInput&, bool edited)> holds;
  };
  // The character goes after the blocks, which stay whole.
  const auto typedText = [&](const Effect::TextInput& text, bool edited) {
    return text.text.value == (edited ? blocks + "x" : blocks);
  };
  const Case cases[] = {
      {"a character typed in the text window", true,
       [this](Effect::TextInput&) {
         textWindow->setVisible(true);
         service().updateLayout();
         clickInto(textWindow->edit.visibleRect);
         key(Qt::Key_End);
         type("x");
       },
       typedText},
      {"a character typed in the text's row", true,
       [this](Effect::TextInput& text) {
         clickInto(rowOf<Component::EffectItemTextControl>(text.text).edit.visibleRect);
         key(Qt::Key_End);
         type("x");
       },
       typedText},
      {"a display speed typed in its row", true,
       [this](Effect::TextInput& text) {
         auto& row = rowOf<Component::EffectItemNumberControl>(text.displaySpeed);
         const Window::Rect& slider = row.startSlider.visibleRect;
         ASSERT_GT(slider.width, 0);
         click(slider.x + slider.width / 2, slider.y + slider.height / 2);
         ASSERT_TRUE(row.startSlider.textField.visible);
         type("20");
         key(Qt::Key_Return, "\r");
       },
       [](const Effect::TextInput& text, bool edited) {
         return text.displaySpeed.getDisplayValue(0) == (edited ? 20.0 : 10.0);
       }},
      {"the automatic length switched on", false,
       [this](Effect::TextInput& text) {
         clickInto(rowOf<Component::EffectItemCheckControl>(text.autoLength).name.visibleRect);
       },
       [](const Effect::TextInput& text, bool edited) { return text.autoLength.value == edited; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    const std::shared_ptr<Edit::Object> object = open(c.autoLength);
    ASSERT_NE(object, nullptr);
    Effect::TextInput& text = textOf(*object);
    const size_t steps = undoSteps();
    c.edit(text);

    EXPECT_EQ(escaped(), "");
    EXPECT_TRUE(c.holds(text, true));
    EXPECT_EQ(object->start, 0);
    EXPECT_EQ(object->end, 29);
    EXPECT_TRUE(loggedTheUnfittedLength());
    // The step holds the edit as it was made: undo takes the item back, and the length
    // stays.
    EXPECT_EQ(undoSteps(), steps + 1);
    services.undo().undo();
    EXPECT_TRUE(c.holds(text, false));
    EXPECT_EQ(object->end, 29);
    textWindow->setVisible(false);
  }
}

// A text whose script block takes 0.3 s, three times what the window's thread gives the
// project's code: typed into on that thread, its length is measured on another thread and
// set once known, to what it would have been fitted to at once on a thread without that
// bound. Keys typed meanwhile are answered without running the blocks again; the measure
// after the last of them sets the length, in the step of the last key: one undo takes the
// key and its length back, one redo brings both.
TEST_F(TextLengthEdit, ATextWhoseBlocksTakeTheirTimeGetsItsLengthOnceMeasured) {
  const std::string slowText = "<?local t = os.clock() while os.clock() - t < 0.3 do end?>abc";
  Edit::EditModelAccess modelAccess(services.edit());
  const App::ScopedInstall<Effect::EditAccess> modelInstall{Effect::setEditAccess, &modelAccess};
  const auto typeInto = [this](const std::shared_ptr<Edit::Object>& object,
                               const std::string& keys) {
    clickInto(rowOf<Component::EffectItemTextControl>(textOf(*object).text).edit.visibleRect);
    key(Qt::Key_End);
    for (const char typed : keys) {
      const char one[2] = {typed, '\0'};
      type(one);
    }
  };
  const std::string laterLine = "its length is measured on another thread";
  const auto measuredLater = [&] {
    const std::vector<std::string> lines = log_.texts("INFO");
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(laterLine) != std::string::npos;
    });
  };

  struct Case {
    const char* keys;
  };
  for (const Case& c : {Case{"x"}, Case{"xyz"}}) {
    SCOPED_TRACE(c.keys);
    log_.clear();
    // Fitted at once on a thread without the window's bound.
    std::shared_ptr<Edit::Object> object = open(true, slowText);
    ASSERT_NE(object, nullptr);
    typeInto(object, c.keys);
    const int32_t fitted = object->end;
    ASSERT_NE(fitted, 29) << "the text's length differs from the object's";
    EXPECT_EQ(measuredLater(), 0);

    log_.clear();
    System::ObjectRunBudget::setThreadLimit(System::ObjectRunBudget::kInteractiveRun);
    object = open(true, slowText);
    ASSERT_NE(object, nullptr);
    typeInto(object, c.keys);
    System::ObjectRunBudget::setThreadLimit(std::nullopt);
    const size_t steps = undoSteps();
    EXPECT_EQ(escaped(), "");
    EXPECT_EQ(textOf(*object).text.value, slowText + c.keys);
    EXPECT_EQ(object->end, 29) << "the length is not known yet";
    EXPECT_EQ(measuredLater(), 1) << "the later keys wait for no measure";
    // The window's own short try, cut and measured elsewhere, is no failure of the block.
    EXPECT_EQ(log_.texts("SCRIPT"), std::vector<std::string>{});
    EXPECT_EQ(log_.texts("WARN"), std::vector<std::string>{});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (object->end == 29 && std::chrono::steady_clock::now() < deadline) {
      services.events().processEventCommands();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(object->start, 0);
    EXPECT_EQ(object->end, fitted);
    EXPECT_EQ(undoSteps(), steps) << "the length joins the step of the key that asked for it";
    const std::string keys = c.keys;
    services.undo().undo();
    EXPECT_EQ(textOf(*object).text.value, slowText + keys.substr(0, keys.size() - 1));
    EXPECT_EQ(object->end, 29) << "the key and its length go back together";
    services.undo().redo();
    EXPECT_EQ(textOf(*object).text.value, slowText + keys);
    EXPECT_EQ(object->end, fitted) << "the key and its length come back together";
  }
}

// A length measured on the other thread is set only where it still belongs, and is not lost
// while it cannot be set: an undo that took the text back before it landed keeps it for the
// redo; a deleted object gets it when an undo brings it back; another scene shown gets it
// only once the text's own scene is shown again, as a step of that scene's history. A change
// of an item that does not decide the length (the size) keeps it; a midpoint added meanwhile
// keeps the object's length, and the log says so. A start cut moves the start, as at once.
TEST_F(TextLengthEdit, ALengthMeasuredLaterIsSetOnlyWhereItStillBelongs) {
  // A second a measure: the edits each case makes before the length lands take far less.
  const std::string slowText = "<?local t = os.clock() while os.clock() - t < 1 do end?>abc";
  Edit::EditModelAccess modelAccess(services.edit());
  const App::ScopedInstall<Effect::EditAccess> modelInstall{Effect::setEditAccess, &modelAccess};
  // Under the window's bound when `slow`; at once otherwise.
  const auto typeX = [this](const std::shared_ptr<Edit::Object>& object, bool slow = true) {
    if (slow) System::ObjectRunBudget::setThreadLimit(System::ObjectRunBudget::kInteractiveRun);
    clickInto(rowOf<Component::EffectItemTextControl>(textOf(*object).text).edit.visibleRect);
    key(Qt::Key_End);
    type("x");
    System::ObjectRunBudget::setThreadLimit(std::nullopt);
  };
  // The object's start dragged on the timeline to `start`, in one undo step.
  const auto cutStart = [this](const std::shared_ptr<Edit::Object>& object, int32_t start,
                               bool slow = true) {
    if (slow) System::ObjectRunBudget::setThreadLimit(System::ObjectRunBudget::kInteractiveRun);
    Undo::UndoService& undo = services.undo();
    undo.beginStep();
    {
      Edit::UpdateSection scope = services.edit().beginUpdate();
      undo.pushObjectUpdate(object);
      Effect::EffectEventParam event;
      event.kind = Effect::EffectEventParam::StartCut;
      event.datum = object->start;
      object->start = start;
      scope.updateLayer = true;
      event.scope = &scope;
      object->sendInputEffectEvent(event);
      scope.close();
    }
    undo.commit();
    System::ObjectRunBudget::setThreadLimit(std::nullopt);
  };
  const auto pumpUntil = [this](const std::function<bool()>& done,
                                std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      services.events().processEventCommands();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  };
  const auto loggedInfo = [this](const std::string& part) {
    const std::vector<std::string> lines = log_.texts("INFO");
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  };

  // The length that landed after the delete's undo is a step beneath the delete's redo: the
  // redo deletes again, and the undos after it bring the object back with its length, then
  // take the length back, then the typed text.
  const auto redoesTheDeleteAndUndoesTheLength = [&](const std::shared_ptr<Edit::Object>& object) {
    const int32_t fitted = object->end;
    ASSERT_TRUE(services.undo().canRedo()) << "the length cleared the redo";
    services.undo().redo();
    EXPECT_EQ(object->layer, -1) << "the redo deletes the object again";
    services.undo().undo();
    ASSERT_EQ(object->layer, 0);
    EXPECT_EQ(object->end, fitted);
    services.undo().undo();
    EXPECT_EQ(object->end, 29);
    EXPECT_EQ(textOf(*object).text.value, slowText + "x");
    services.undo().undo();
    EXPECT_EQ(textOf(*object).text.value, slowText);
  };

  // What the text's frames are once fitted at once, on a thread without the window's bound.
  std::shared_ptr<Edit::Object> object = open(true, slowText);
  ASSERT_NE(object, nullptr);
  typeX(object, false);
  const int32_t typedEnd = object->end;
  ASSERT_NE(typedEnd, 29);
  object = open(true, slowText);
  ASSERT_NE(object, nullptr);
  cutStart(object, 10, false);
  const int32_t cutStartFitted = object->start;
  ASSERT_EQ(object->end, 29) << "a start cut keeps the end";
  ASSERT_NE(cutStartFitted, 10);

  struct Case {
    const char* what;
    std::function<void(const std::shared_ptr<Edit::Object>&)> run;
  };
  const Case cases[] = {
      {"undone before it landed, redone after",
       [&](const std::shared_ptr<Edit::Object>& object) {
         typeX(object);
         services.undo().undo();
         EXPECT_EQ(textOf(*object).text.value, slowText);
         EXPECT_TRUE(pumpUntil([&] { return loggedInfo("object length not fitted yet"); }));
         EXPECT_EQ(object->end, 29);
         ASSERT_TRUE(services.undo().canRedo()) << "the redo stays";
         const size_t steps = undoSteps();
         services.undo().redo();
         EXPECT_TRUE(pumpUntil([&] { return object->end != 29; }));
         EXPECT_EQ(object->end, typedEnd);
         EXPECT_EQ(undoSteps(), steps) << "the length joined the key's step again";
         services.undo().undo();
         EXPECT_EQ(textOf(*object).text.value, slowText);
         EXPECT_EQ(object->end, 29);
       }},
      {"undone and redone before it landed",
       [&](const std::shared_ptr<Edit::Object>& object) {
         typeX(object);
         const size_t steps = undoSteps();
         services.undo().undo();
         services.undo().redo();
         EXPECT_TRUE(pumpUntil([&] { return object->end != 29; }));
         EXPECT_EQ(object->end, typedEnd);
         EXPECT_EQ(undoSteps(), steps);
         services.undo().undo();
         EXPECT_EQ(textOf(*object).text.value, slowText);
         EXPECT_EQ(object->end, 29);
       }},
      {"the size changed before it landed",
       [&](const std::shared_ptr<Edit::Object>& object) {
         typeX(object);
         const size_t steps = undoSteps();
         auto& row = rowOf<Component::EffectItemNumberControl>(textOf(*object).size);
         const Window::Rect& slider = row.startSlider.visibleRect;
         ASSERT_GT(slider.width, 0);
         click(slider.x + slider.width / 2, slider.y + slider.height / 2);
         ASSERT_TRUE(row.startSlider.textField.visible);
         type("50");
         key(Qt::Key_Return, "\r");
         ASSERT_EQ(textOf(*object).size.getDisplayValue(0), 50.0);
         EXPECT_TRUE(pumpUntil([&] { return object->end != 29; }));
         EXPECT_EQ(object->end, typedEnd);
         EXPECT_EQ(undoSteps(), steps + 2) << "after the size's step, a step of its own";
         services.undo().undo();
         EXPECT_EQ(object->end, 29);
         EXPECT_EQ(textOf(*object).size.getDisplayValue(0), 50.0);
       }},
      {"deleted, and the delete undone once it landed",
       [&](const std::shared_ptr<Edit::Object>& object) {
         typeX(object);
         ASSERT_EQ(object->end, 29) << "landed before the delete";
         Edit::EditCommand::deleteObject();
         ASSERT_EQ(object->layer, -1);
         EXPECT_TRUE(pumpUntil([&] { return loggedInfo("the object is deleted"); }));
         services.undo().undo();
         ASSERT_EQ(object->layer, 0);
         EXPECT_TRUE(pumpUntil([&] { return object->end != 29; }));
         EXPECT_EQ(object->end, typedEnd);
         EXPECT_EQ(textOf(*object).text.value, slowText + "x");
         redoesTheDeleteAndUndoesTheLength(object);
       }},
      {"deleted, and the delete undone at once",
       [&](const std::shared_ptr<Edit::Object>& object) {
         typeX(object);
         Edit::EditCommand::deleteObject();
         services.undo().undo();
         ASSERT_EQ(object->layer, 0);
         EXPECT_TRUE(pumpUntil([&] { return object->end != 29; }));
         EXPECT_EQ(object->end, typedEnd);
         redoesTheDeleteAndUndoesTheLength(object);
       }},
      {"a midpoint added before it landed",
       [&](const std::shared_ptr<Edit::Object>& object) {
         typeX(object);
         Edit::EditCommand::createSection(object, 5);
         ASSERT_EQ(object->sectionCount(), 2) << "a midpoint at frame 5";
         EXPECT_TRUE(pumpUntil([&] { return loggedInfo("it has midpoints now"); }));
         EXPECT_EQ(object->end, 29);
         EXPECT_FALSE(loggedInfo("object length fitted to its text"));
       }},
      {"its start cut",
       [&](const std::shared_ptr<Edit::Object>& object) {
         const size_t steps = undoSteps();
         cutStart(object, 10);
         EXPECT_EQ(object->start, 10) << "the length is not known yet";
         EXPECT_TRUE(pumpUntil([&] { return object->start != 10; }));
         EXPECT_EQ(object->start, cutStartFitted);
         EXPECT_EQ(object->end, 29) << "the end stays";
         EXPECT_EQ(undoSteps(), steps + 1) << "the cut and its length are one step";
         services.undo().undo();
         EXPECT_EQ(object->start, 0);
         EXPECT_EQ(object->end, 29);
       }},
      {"another scene shown",
       [&](const std::shared_ptr<Edit::Object>& object) {
         typeX(object);
         const size_t steps = undoSteps();
         services.edit().setCurrentScene(1);
         // Long enough for the measure to land, which waits while its scene is not shown.
         pumpUntil([] { return false; }, std::chrono::seconds(3));
         EXPECT_EQ(object->end, 29);
         EXPECT_EQ(undoSteps(), 0u) << "nothing goes into the shown scene's history";
         services.edit().setCurrentScene(0);
         EXPECT_TRUE(pumpUntil([&] { return object->end != 29; }));
         EXPECT_EQ(object->end, typedEnd);
         EXPECT_EQ(undoSteps(), steps);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    object = open(true, slowText);
    ASSERT_NE(object, nullptr);
    c.run(object);
    EXPECT_EQ(escaped(), "");
  }
}

}  // namespace
