// The colour window: a colour chosen through its R/G/B and H/S/V rows or its preview reaches
// the target item in one undo step per edit, the HSV rows keep their hue through grey and
// black, and without a target nothing is written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/effect_item_color.h"
#include "effect/effect_service.h"
#include "effect/palette.h"
#include "effect/palette_manager.h"
#include "system/file.h"
#include "system/temp_folder.h"
#include "setting_window/color/color_setting_component.h"
#include "setting_window/rows/setting_sub_windows.h"
#include "tests/setting_window/window_test_support.h"
#include "tests/ui/popup_answer_support.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/message_box.h"
#include "ui/tool_tips.h"

namespace {

// Answers the next dialogs as the user does: types the texts into the edit boxes in order
// and confirms (OK, or Enter where there is no OK button); records each dialog's caption.
struct TypeAndEnter {
  // Texts go to the edit boxes in the order findChildren returns them. There may be fewer texts
  // than boxes; the remaining boxes keep what the dialog put into them.
  std::vector<QString> texts;
  std::vector<std::string> captions;
  // Runs once for each dialog shown, so captions also counts how often a dialog came back. Tests
  // hand this object to the driver through std::ref; with a copy the captions would not reach the
  // test's own object.
  void operator()(Dialog::DialogTemplate& dialog, QDialog& window) {
    captions.push_back(dialog.title);
    const auto edits = window.findChildren<QLineEdit*>();
    ASSERT_GE(edits.size(), static_cast<qsizetype>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) edits[static_cast<qsizetype>(i)]->setText(texts[i]);
    for (QPushButton* button : window.findChildren<QPushButton*>())
      if (button->text() == "OK") return button->click();
    // A dialog of one field has no OK button: Enter confirms it.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once, so the event can live on the stack and the dialog has handled
    // Enter before this returns. This path needs at least one edit box.
    QApplication::sendEvent(edits.front(), &enter);
  }
};

// A filter with two colour items, one that must hold a colour and one that may hold none, so tests
// can tell the item chosen from the item merely listed.
class ColourFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "色の試験";
  ColourFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  // Gives a new filter with the starting colours, not a copy of this one's values.
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<ColourFilter>(); }

  // The three channels differ (16, 32, 48), so a swapped channel shows up in a comparison. Both
  // members register in the same items list, in the order of declaration, which is also the order
  // the target menu test expects.
  Effect::EffectItemColor colour{items, "色", 0x102030};
  Effect::EffectItemColor edge{items, "縁色", Effect::EffectItemColor::kNoColor,
                               Effect::ItemType::ColorOrNone};
};

// Sets up a colour window installed as the program's sub window and an object holding a
// ColourFilter. Tests open the window on the filter's item, change the colour through a row, the
// circle, the preview or the palette, then check three things together: the item's value, the
// window's own state and the number of undo steps.
class ColorWindow : public WindowTest::SettingWindowFixture {
 protected:
  // The window must exist before it is installed, since install receives its address. The window
  // has no target yet; a test that needs one calls openOnColour first.
  ColorWindow() {
    colorWindow.emplace();
    Component::SettingSubWindows::install(&*colorWindow);
    object = objectWith<ColourFilter>();
  }
  // The reverse of the constructor: the installed pointer points into the optional, so it is taken
  // back before the window is destroyed. The other order would leave the sub windows pointing at a
  // dead object.
  ~ColorWindow() override {
    Component::SettingSubWindows::install(nullptr);
    colorWindow.reset();
  }
  // The filter is the object's third effect. The cast is unchecked, so the index has to follow any
  // change in how objectWith arranges the effects.
  ColourFilter& filter() { return static_cast<ColourFilter&>(*object->effects[2]); }
  Component::EffectColorSettingComponent& cw() { return *colorWindow; }
  // Opens through the installed sub windows rather than on the window itself, so the installation
  // takes part in each test that uses it.
  void openOnColour() { Component::SettingSubWindows::instance().openColor(object, filter().colour); }
  // A value typed into a slider's field: one change from its start to its end.
  // The steps undo can still take back.
  size_t doneSteps() {
    // Undone steps stay in the history until something replaces them, so they are subtracted:
    // three steps with one undone count as 2. Without a history the count is 0.
    Undo::UndoHistory* history = services.undo().history();
    return history ? history->steps.size() - history->undone : 0;
  }
  // applyText changes the value and leaves the change open; endChange closes it. Leaving out the
  // second call would keep the undo step recording.
  static void typeInto(Control::SliderInputControl& slider, const char* text) {
    slider.applyText(text, 0);
    slider.endChange();
  }

  std::optional<Component::EffectColorSettingComponent> colorWindow;
  std::shared_ptr<Edit::Object> object;
};

TEST_F(ColorWindow, OpenedByTheRowTakesTheItemsColourAndShowsItself) {
  ASSERT_TRUE(cw().isHidden()) << "hidden until something opens it";
  openOnColour();
  EXPECT_FALSE(cw().isHidden());
  EXPECT_EQ(cw().targetItem(), &filter().colour);
  EXPECT_EQ(cw().rgbRows.sliders[0]->value, 0x10);
  EXPECT_EQ(cw().rgbRows.sliders[1]->value, 0x20);
  EXPECT_EQ(cw().rgbRows.sliders[2]->value, 0x30);
  EXPECT_EQ(cw().getTargetLabel(), std::string(ColourFilter::kName) + " [色]");
  EXPECT_EQ(cw().headerText.text, cw().getTargetLabel());
}

// The stranger's item has the same class, name and colour as the object's own, so a lookup by name
// would accept it. Only the item's identity tells the two apart.
TEST_F(ColorWindow, AnItemNoEffectOfTheObjectHoldsIsRefused) {
  ColourFilter stranger;
  Component::SettingSubWindows::instance().openColor(object, stranger.colour);
  EXPECT_EQ(cw().targetItem(), nullptr);
  EXPECT_TRUE(cw().isHidden());
}

// The HSV results follow from 0x102030, whose largest channel is 0x30 and smallest 0x10.
// Saturation 0 raises all channels to the largest, 0x303030; hue 0 gives red the largest and the
// other two the smallest, 0x301010. Each case ends with an undo, so the next starts from the same
// colour.
TEST_F(ColorWindow, EachRowWritesTheItemInOneUndoStep) {
  struct Case {
    bool hsvRows;
    int row;
    const char* typed;
    uint32_t expected;
  };
  const Case cases[] = {
      {false, 0, "255", 0xff2030},
      {false, 2, "0", 0x102000},
      {true, 2, "0", 0x000000},     // value 0
      {true, 1, "0", 0x303030},     // saturation 0: grey at the value
      {true, 0, "0", 0x301010},     // the hue turned to red
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Set directly on the item, outside any undo step; opening the window afterwards makes the
    // rows read it.
    filter().colour.setRgb(0x102030);
    openOnColour();
    const size_t before = doneSteps();
    // The two row groups are different classes, and the conditional operator needs one common
    // type, hence the casts to their base.
    auto& rows = c.hsvRows ? static_cast<Component::EffectColorInputBase&>(cw().hsvRows)
                           : static_cast<Component::EffectColorInputBase&>(cw().rgbRows);
    typeInto(*rows.sliders[c.row], c.typed);
    EXPECT_EQ(filter().colour.rgb(), c.expected);
    EXPECT_FALSE(filter().colour.none);
    EXPECT_EQ(doneSteps(), before + 1);
    services.undo().undo();
    EXPECT_EQ(filter().colour.rgb(), 0x102030u);
    EXPECT_EQ(cw().rgbRows.sliders[0]->value, 0x10) << "the rows follow the undo";
  }
}

TEST_F(ColorWindow, ADragOverManyValuesIsOneStep) {
  openOnColour();
  auto& red = *cw().rgbRows.sliders[0];
  // No endChange stands between the three values, so they belong to one change. Undo therefore
  // returns to 0x102030 and not to 80 or 40.
  red.applyText("40", 0);
  red.applyText("80", 0);
  red.applyText("120", 0);
  EXPECT_EQ(filter().colour.red, 120) << "each value is applied as it passes";
  red.endChange();
  EXPECT_EQ(undoSteps(), 1u);
  services.undo().undo();
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
}

// A shortcut key pressed while a row's slider is dragged ends the drag: the colour stays as
// the drag left it, in one undo step that is closed at once, so the shortcut is not refused
// and the step can be undone.
TEST_F(ColorWindow, AShortcutDuringARowDragKeepsTheColourAsOneStep) {
  openOnColour();
  const Window::Rect field = cw().rgbRows.sliders[0]->dragField.fullRect;
  const int x = field.x + field.width / 2;
  const int y = field.y + field.height / 2;
  now += 10'000;
  press(x, y);
  // Only the direction matters: moving right raises red above its starting 0x10. How much a pixel
  // is worth is left open, and the value reached is kept for the later comparison.
  move(x + 40, y);
  const int dragged = filter().colour.red;
  ASSERT_GT(dragged, 0x10) << "the drag changed the colour";
  ASSERT_TRUE(services.undo().isRecording());

  // Takes the place of the shortcut key: the drag is ended while the button is still down, so the
  // move and release below arrive after its end, as they would from a user's hand.
  mice().cancelDrag();
  EXPECT_FALSE(services.undo().isRecording()) << "the step is closed";
  EXPECT_EQ(doneSteps(), 1u);
  move(x + 80, y);
  release(x + 80, y);
  EXPECT_EQ(filter().colour.red, dragged) << "the ended drag moves nothing";
  EXPECT_EQ(doneSteps(), 1u);
  services.undo().undo();
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
}

TEST_F(ColorWindow, GreyKeepsTheHueAndBlackTheSaturation) {
  cw().setColor({0.0f, 1.0f, 0.0f, 1.0f});
  EXPECT_NEAR(cw().hsv().hue, 1.0f / 3.0f, 1e-4f);
  cw().setColor({0.5f, 0.5f, 0.5f, 1.0f});
  EXPECT_NEAR(cw().hsv().hue, 1.0f / 3.0f, 1e-4f) << "grey has no hue of its own";
  EXPECT_NEAR(cw().hsv().saturation, 0.0f, 1e-4f);
  // Grey has just brought the saturation to 0, so a full blue comes first to give black a
  // saturation of 1 and a new hue to keep.
  cw().setColor({0.0f, 0.0f, 1.0f, 1.0f});
  cw().setColor({0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_NEAR(cw().hsv().hue, 2.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(cw().hsv().saturation, 1.0f, 1e-4f) << "black keeps the saturation";
  EXPECT_NEAR(cw().hsv().value, 0.0f, 1e-4f);
  // Writes the kept HSV values into the sliders before one is read: a hue of 2/3 is 240 degrees,
  // and the slider counts 3600 tenths to the full turn.
  cw().updateValues();
  EXPECT_EQ(cw().hsvRows.sliders[0]->value, 2400) << "240.0 degrees in tenths";
}

// openOnColour is left out on purpose. The object and its filter exist, so a window that wrote to
// some item by default would be caught by the unchanged 0x102030.
TEST_F(ColorWindow, WithoutATargetTheColourChangesButNothingIsWritten) {
  typeInto(*cw().rgbRows.sliders[1], "200");
  EXPECT_EQ(cw().rgbRows.sliders[1]->value, 200);
  EXPECT_NEAR(cw().currentColor()[1], 200.0f / 255.0f, 1e-6f);
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
  EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(ColorWindow, ThePreviousColourSquareSwapsAndUndoRestoresBoth) {
  openOnColour();
  // Just after opening, the previous colour equals the current one, so the click must not leave an
  // empty undo step.
  cw().preview.procLButtonDown(cw().preview.splitX, cw().preview.splitY);
  EXPECT_EQ(undoSteps(), 0u) << "the same colour: nothing to swap";
  typeInto(*cw().rgbRows.sliders[0], "255");
  ASSERT_EQ(filter().colour.rgb(), 0xff2030u);
  cw().preview.procLButtonDown(cw().preview.splitX, cw().preview.splitY);
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
  // The colour is held as floats from 0 to 1 and is turned into a byte for comparison. Red alone
  // is enough, as the typed value changed no other channel.
  EXPECT_EQ(Media::Color::toRgb8(cw().previousColor()[0], 0, 0).red, 255);
  EXPECT_EQ(undoSteps(), 2u);
  // Takes back only the swap, the second of the two steps. The typed red of 255 stays in the item,
  // and the previous colour returns to 0x10.
  services.undo().undo();
  EXPECT_EQ(filter().colour.rgb(), 0xff2030u);
  EXPECT_EQ(Media::Color::toRgb8(cw().previousColor()[0], 0, 0).red, 0x10)
      << "the preview is restored with the item";
}

TEST_F(ColorWindow, AColourTypedIntoTheRowReachesTheWindow) {
  openOnColour();
  auto scope = services.edit().beginUpdate();
  scope.updateColorSetting = true;
  filter().colour.setRgb(0x00ff00);
  // Closing the scope ends the update, so the rows are read only after it. The flag has to be set
  // while the scope is still open.
  scope.close();
  EXPECT_EQ(cw().rgbRows.sliders[1]->value, 255);
  EXPECT_NEAR(cw().hsv().hue, 1.0f / 3.0f, 1e-4f);
}

TEST_F(ColorWindow, AColourPickedFromTheScreenReachesTheItem) {
  openOnColour();
  cw().startScreenPick();
  EXPECT_EQ(cw().headerText.text, "マウスクリックで色を取得");
  // The pick's result is passed in directly, so no real click on the screen is needed. An empty
  // result means cancelled and adds no step, which is why the count below is 1 after both calls.
  cw().procPickColor(std::nullopt);
  EXPECT_EQ(cw().headerText.text, cw().getTargetLabel()) << "a cancelled pick restores the header";
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
  cw().procPickColor(Window::PickedColor{0x40, 0x50, 0x60});
  EXPECT_EQ(filter().colour.rgb(), 0x405060u);
  EXPECT_EQ(doneSteps(), 1u);
}

TEST_F(ColorWindow, FocusFollowsTheFirstEffectsColourOnly) {
  openOnColour();
  // Focusing looks at the first effect only. The filter stands third, so its colour is not taken,
  // and the target set by openOnColour is dropped as well.
  focus(object);
  EXPECT_EQ(cw().targetItem(), nullptr) << "the first effect has no colour item";
  EXPECT_EQ(cw().headerText.text, "色設定");
}

TEST_F(ColorWindow, ANarrowWindowHidesTheHsvRows) {
  openOnColour();
  cw().rect.width = 120;
  // The layout is worked out from rect here, so the new width has no effect on the rows until this
  // call.
  cw().procMove();
  EXPECT_FALSE(cw().hsvRows.visible);
  cw().rect.width = 900;
  cw().procMove();
  EXPECT_TRUE(cw().hsvRows.visible);
  EXPECT_GT(cw().hsvRows.fullRect.x, cw().rgbRows.fullRect.x);
}

// A circle control 200 pixels square: D 198, ring 24, square 130 at offset 34.
Component::ColorCircleGeometry circleOf200() { return Component::ColorCircleGeometry::fit(200, 200); }

// The hue at the top is the base angle divided by 360, and it grows clockwise by a quarter per
// quarter turn: with angle 60 the top is 1/6 and the right 1/6 + 0.25. The test points lie about
// 90 pixels from the centre, inside a ring that reaches from 75 to 99.
TEST(ColorCircleGeometry, PointsMapToHueAndShade) {
  const auto g = circleOf200();
  ASSERT_EQ(g.diameter, 198);
  ASSERT_EQ(g.ring, 24);
  const float centre = static_cast<float>(g.left + g.diameter / 2);
  struct Case {
    float x, y, angle, hue;
  };
  const Case cases[] = {
      {centre, 10.0f, 60.0f, 1.0f / 6.0f},                   // top: yellow
      {190.0f, centre, 60.0f, 1.0f / 6.0f + 0.25f},          // right of the centre
      {centre, 10.0f, 0.0f, 0.0f},                            // top: red at angle 0
      {10.0f, centre, 0.0f, 0.75f},                           // left
  };
  for (const Case& c : cases) {
    float hue = -1.0f;
    ASSERT_TRUE(g.hueAt(c.x, c.y, c.angle, hue));
    EXPECT_NEAR(hue, c.hue, 1e-4f) << c.x << "," << c.y;
  }
  float hue = 0.5f;
  EXPECT_FALSE(g.hueAt(centre, centre, 60.0f, hue)) << "the centre has no hue";
  float s = 0, v = 0;
  // Saturation grows to the right and value falls downwards, so the top left corner is (0, 1) and
  // the bottom right (1, 0). Points outside are clamped rather than refused, which lets a drag run
  // past the edge.
  g.shadeAt(-50.0f, -50.0f, s, v);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(v, 1.0f) << "beyond the square's corner: clamped";
  g.shadeAt(500.0f, 500.0f, s, v);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(v, 0.0f);
}

TEST(ColorCircleGeometry, HitTestTakesTheNearerPartWithSlack) {
  const auto g = circleOf200();
  const int32_t centre = g.left + g.diameter / 2;
  EXPECT_EQ(g.hitTest(centre, 12), Component::ColorCircleGeometry::kRing);
  EXPECT_EQ(g.hitTest(centre, centre), Component::ColorCircleGeometry::kSquare);
  EXPECT_EQ(g.hitTest(centre, g.top - 6), Component::ColorCircleGeometry::kRing)
      << "within 8 pixels outside the ring";
  // The corner is about 141 pixels from the centre, some 42 beyond the outer radius of 99, and so
  // well past the slack of 8.
  EXPECT_EQ(g.hitTest(0, 0), Component::ColorCircleGeometry::kNone) << "the box's corner";
  // The smaller side, 11, decides. The diameter becomes 0, and with it no point may count as a
  // hit, not even one in the middle.
  const auto small = Component::ColorCircleGeometry::fit(11, 40);
  EXPECT_EQ(small.diameter, 0) << "too small for a square";
  EXPECT_EQ(small.hitTest(5, 5), Component::ColorCircleGeometry::kNone);
}

// Checks the rendered circle at a few points whose colours follow from the geometry, and that
// update renders again only when something changed, which its return value tells. The picture is
// rows of R, G, B, A bytes.
TEST(ColorCircleImage, TheRingShowsTheHueAtTheTopAndTheSquareFadesToBlack) {
  const auto g = circleOf200();
  Component::ColorCircleImage image;
  ASSERT_TRUE(image.update(g, 0.0f, 60));
  EXPECT_FALSE(image.update(g, 0.0f, 60)) << "the same hue and size: kept";
  // Coordinates are relative to the picture, whose rows are diameter pixels wide; the circle's
  // left and top in the control are not part of them.
  const auto pixel = [&](int x, int y) { return image.pixels.data() + (y * g.diameter + x) * 4; };
  const uint8_t* top = pixel(g.diameter / 2, g.ring / 2);
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[1], 255) << "yellow at the top with the base angle 60";
  EXPECT_LT(top[2], 8);
  // A quarter turn clockwise from 60 degrees is 150, halfway between green and cyan: red 0, green
  // 255, blue about 128.
  const uint8_t* right = pixel(g.diameter - g.ring / 2, g.diameter / 2);
  EXPECT_LT(right[0], 8) << "spring green to the right";
  EXPECT_EQ(right[1], 255);
  EXPECT_NEAR(right[2], 128, 3);
  const uint8_t* white = pixel(g.offset, g.offset);
  EXPECT_EQ(white[0], 255);
  EXPECT_EQ(white[1], 255);
  const uint8_t* red = pixel(g.offset + g.side - 1, g.offset);
  EXPECT_EQ(red[0], 255);
  EXPECT_EQ(red[1], 0);
  const uint8_t* black = pixel(g.offset + g.side - 1, g.offset + g.side - 1);
  EXPECT_EQ(black[0], 0);
  EXPECT_EQ(pixel(0, 0)[3], 0) << "transparent outside the ring";
  EXPECT_TRUE(image.update(g, 0.5f, 60)) << "another hue renders again";
}

// A drag along the ring renders only the square again: the picture after any run of hues
// and angles is the one rendered afresh for the last, and the drawing layer's copy holds the
// same pixels in its own channel order.
TEST(ColorCircleImage, APictureKeptThroughHueChangesEqualsAFreshOne) {
  const auto g = circleOf200();
  // Lives through the whole loop, so anything a partial redraw leaves behind is carried into the
  // next step. The fresh image is made anew each time for comparison.
  Component::ColorCircleImage kept;
  const struct {
    float hue;
    int32_t angle;
  } steps[] = {{0.0f, 60}, {0.2f, 60}, {0.55f, 60}, {0.55f, 120}, {0.9f, 120}};
  // The steps change the hue alone, then the angle alone, then the hue again under the new angle,
  // so a ring kept from the old angle would show as a difference.
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.hue << " at " << step.angle);
    kept.update(g, step.hue, step.angle);
    Component::ColorCircleImage fresh;
    ASSERT_TRUE(fresh.update(g, step.hue, step.angle));
    EXPECT_TRUE(kept.pixels == fresh.pixels);
    ASSERT_EQ(kept.devicePixels.size(), kept.pixels.size());
    bool sameOrder = true;
    // Red and blue change places while green and alpha stay: the bytes 255, 128, 0, 255 become 0,
    // 128, 255, 255.
    for (size_t i = 0; i < kept.pixels.size(); i += 4)
      sameOrder = sameOrder && kept.devicePixels[i] == kept.pixels[i + 2] &&
                  kept.devicePixels[i + 1] == kept.pixels[i + 1] &&
                  kept.devicePixels[i + 2] == kept.pixels[i] &&
                  kept.devicePixels[i + 3] == kept.pixels[i + 3];
    EXPECT_TRUE(sameOrder) << "the drawing layer's copy is B, G, R, A of the picture";
  }
  kept.invalidate();
  // Hue and angle are those of the last step, so nothing but the invalidation can cause this
  // rendering.
  EXPECT_TRUE(kept.update(g, 0.9f, 120)) << "an invalidated picture renders again";
}

TEST_F(ColorWindow, ACircleDragReachesTheItemInOneStep) {
  openOnColour();
  auto& circle = cw().circle;
  // Replaces the size the layout gave, so that the pixel positions below are known.
  circle.geometry = circleOf200();
  const int32_t centre = circle.geometry.left + circle.geometry.diameter / 2;
  circle.procLButtonDown(centre, 12);  // the ring's top: yellow at the colour's S and V
  circle.procMouseDrag(centre, 11);
  circle.procLButtonUp(centre, 11);
  EXPECT_NEAR(cw().hsv().hue, 1.0f / 6.0f, 1e-3f);
  // Hue 60 at the saturation and value of 0x102030 gives red and green the largest channel and
  // blue the smallest, about 0x303010.
  const uint32_t yellowish = filter().colour.rgb();
  EXPECT_EQ(yellowish >> 16 & 0xff, yellowish >> 8 & 0xff) << "red and green alike";
  circle.procLButtonDown(centre, centre);
  circle.procMouseDrag(centre + 20, centre);
  // The drag began in the square and stays with it although the pointer is far outside the ring.
  // Right and above clamps to saturation 1 and value 1, which at this hue is 0xffff00.
  circle.procMouseDrag(1000, -1000);  // beyond the square's corner
  circle.procLButtonUp(1000, -1000);
  EXPECT_EQ(filter().colour.rgb(), 0xffff00u) << "full saturation and value";
  EXPECT_EQ(doneSteps(), 2u) << "one step per drag";
  services.undo().undo();
  EXPECT_EQ(filter().colour.rgb(), yellowish);
}

// The palettes of a %Default% folder of the test's own, loaded afresh.
class ColorWindowPalette : public ColorWindow {
 protected:
  // The base class has already built the window when the folder is switched, so the palettes of
  // this folder are not there until load is called.
  ColorWindowPalette() {
    install.makeFolder("data");
    System::FileName::resetVariableList(install.path());
  }
  // Runs before the folder member and the window are destroyed, so the path variables no longer
  // point into the temporary folder when it goes.
  ~ColorWindowPalette() override { System::FileName::resetVariableList(); }
  Effect::PaletteManager& palettes() { return Effect::EffectService::instance()->palettes; }
  std::string paletteFile(const std::string& name) {
    return install.path() + "/data/Default/" + name + ".palette";
  }
  // Files have to be written before this call. The window's palette is set again afterwards
  // because the manager has read its palettes anew.
  void load() {
    palettes().loadPalette();
    cw().palette.setPalette(cw().selectedPalette);
  }

  TestSupport::TempFolder install;
};

TEST_F(ColorWindowPalette, AClickedCellReachesTheItemInOneStep) {
  // A line holds the cell's index and its colour as six hex digits; a preset name may follow after
  // a bar. The file's name without its ending is the palette's name.
  install.writeFile("data/Default/mine.palette", "9=ff8000\r\n");
  load();
  ASSERT_TRUE(cw().palette.palette);
  EXPECT_EQ(cw().selectedPalette, "mine");
  openOnColour();
  cw().palette.pickCell(9);
  EXPECT_EQ(filter().colour.rgb(), 0xff8000u);
  EXPECT_EQ(doneSteps(), 1u);
  services.undo().undo();
  EXPECT_EQ(filter().colour.rgb(), 0x102030u);
}

TEST_F(ColorWindowPalette, CellsStoreAndPasteColoursIntoTheFile) {
  install.writeFile("data/Default/mine.palette", "0=ffffff\r\n");
  load();
  // No target is open, so the colour set here exists only in the window, and the palette stores
  // that one.
  cw().setColor({0.0f, 1.0f, 0.0f, 1.0f});
  cw().palette.storeCurrentColor(3);
  cw().palette.pasteCell(4);  // nothing copied yet: opaque black
  cw().palette.copyCell(0);
  cw().palette.pasteCell(5);
  const std::string text = TestSupport::readWholeFile(paletteFile("mine"));
  EXPECT_NE(text.find("3=00ff00"), std::string::npos) << text;
  EXPECT_NE(text.find("4=000000"), std::string::npos) << text;
  EXPECT_NE(text.find("5=ffffff"), std::string::npos) << text;
  EXPECT_EQ(doneSteps(), 0u) << "palette changes make no undo step";
}

TEST_F(ColorWindowPalette, AFileTooLargeIsLeftAloneAndTheFirstPaletteShown) {
  // One byte above the limit, the smallest size that must be refused.
  const std::string huge(Effect::PaletteDefine::kMaxFileSize + 1, '#');
  install.writeFile("data/Default/big.palette", huge);
  install.writeFile("data/Default/small.palette", "0=010203\r\n");
  cw().selectedPalette = "big";
  load();
  ASSERT_TRUE(cw().palette.palette);
  EXPECT_EQ(cw().palette.palette->name, "small");
  EXPECT_EQ(cw().selectedPalette, "small") << "the option follows the palette shown";
  EXPECT_EQ(TestSupport::readWholeFile(paletteFile("big")).size(), huge.size());
}

// The grid is 8 by 8, so a cell here is 10 pixels. Point (80, 80) would be column and row 8; both
// are held at 7, giving 7 * 8 + 7 = 63.
TEST_F(ColorWindowPalette, TheEdgesOfTheGridMapToTheLastCells) {
  cw().palette.setRect(0, 0, 80, 80);
  EXPECT_EQ(cw().palette.cellAt(80, 80), 63);
  EXPECT_EQ(cw().palette.cellAt(-3, 0), 0);
  EXPECT_EQ(cw().palette.cellAt(79, 0), 7);
  EXPECT_EQ(cw().palette.cellAt(0, 10), 8);
}

// ---- the window's menus ----------------------------------------------------------------------

TEST_F(ColorWindow, TheBaseAngleOptionTurnsTheRingAndKeepsTheColour) {
  struct Case {
    const char* typed;
    int32_t angle;
    uint8_t red, green;  // the top of the ring
  };
  const Case cases[] = {{"0", 0, 255, 0},      // red at the top
                        {"361", 60, 255, 255},  // refused: the dialog is cancelled, yellow stays
                        {"120", 120, 0, 255}};  // green
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts from 60 again; otherwise the refused 361 would be compared with the angle
    // left by the case before.
    cw().setCircleAngle(60);
    cw().setColor({0.0f, 0.0f, 1.0f, 1.0f});
    auto& circle = cw().circle;
    circle.geometry = circleOf200();
    circle.updateBitmap();
    TypeAndEnter user{{c.typed}, {}};
    {
      const Dialog::ScopedDialogDriver driver(std::ref(user));
      // The choice and the dialog's driver are prepared before the menu is shown, because both
      // answers are needed while show is still running.
      PopupTest::chooseInNextPopup("オプション", "カラーサークルの基準角度");
      Window::PopupMenu menu;
      cw().createPopupMenu(menu);
      menu.show();
    }
    EXPECT_EQ(user.captions, std::vector<std::string>{"カラーサークルの基準角度"});
    EXPECT_EQ(cw().circleAngle, c.angle);
    // The picture is rendered from the current angle here, so its pixels may be read only
    // afterwards.
    circle.updateBitmap();
    // The middle of the ring at the top: row 12, column 99 in rows of 198 pixels, which is byte
    // (12 * 198 + 99) * 4 = 9900.
    const uint8_t* top = circle.image.pixels.data() +
                         (circle.geometry.ring / 2 * circle.geometry.diameter +
                          circle.geometry.diameter / 2) * 4;
    EXPECT_EQ(top[0], c.red);
    EXPECT_EQ(top[1], c.green);
    EXPECT_NEAR(cw().hsv().hue, 2.0f / 3.0f, 1e-4f) << "the colour does not turn with the ring";
  }
}

TEST_F(ColorWindow, TheTargetMenuListsEveryColourItemOfTheFocusObject) {
  focus(object);
  Window::PopupMenu menu;
  cw().fillTargetMenu(menu);
  std::vector<std::string> texts;
  for (QAction* action : menu.menu()->actions()) texts.push_back(action->text().toStdString());
  const std::string name = ColourFilter::kName;
  EXPECT_EQ(texts, (std::vector<std::string>{name + " [色]", name + " [縁色]"}))
      << "a later effect's items are listed although focusing does not take them";
  // Has to be registered before the click on the header, which opens the menu and takes this
  // answer.
  PopupTest::chooseInNextPopup("", name + " [縁色]");
  cw().header.procLButtonDown(100, 5);
  EXPECT_EQ(cw().targetItem(), &filter().edge);
  EXPECT_EQ(cw().headerText.text, name + " [縁色]");
  EXPECT_FALSE(cw().isHidden()) << "choosing a target shows the window";
}

TEST_F(ColorWindow, TheTargetMenuSaysWhyItHasNothingToOffer) {
  struct Case {
    bool focused;
    bool withColour;
    const char* tip;
  };
  const Case cases[] = {{false, true, "設定対象のオブジェクトをフォーカスすると表示されます"},
                        {true, false, "色の設定対象項目がありません"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    // Tooltip text is shared between windows, so it is cleared first; a tip left by the previous
    // case could otherwise be taken for this one.
    Window::ToolTips::hide();
    std::shared_ptr<Edit::Object> plain;
    if (!c.withColour) {
      // An object with only an input and an output, so it can have the focus and still offer no
      // colour item.
      plain = TestSupport::place(1, 0, 99);
      plain->effects.push_back(std::make_shared<TestSupport::TestInput>());
      plain->effects.push_back(std::make_shared<TestSupport::TestOutput>());
    }
    focus(c.focused ? (c.withColour ? object : plain) : nullptr);
    cw().showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text().toStdString(), c.tip);
    EXPECT_EQ(Window::ToolTips::timeout(), 3000);
    EXPECT_EQ(cw().targetItem(), nullptr);
  }
  Window::ToolTips::hide();
}

// ---- the palette's dialogs ---------------------------------------------------------------------

TEST_F(ColorWindowPalette, ANewPaletteCopiesTheShownColoursWithoutNamesAndIsShown) {
  install.writeFile("data/Default/mine.palette", "0=ff0000|赤\r\n1=00ff00\r\n");
  load();
  TypeAndEnter user{{"copy"}, {}};
  {
    const Dialog::ScopedDialogDriver driver(std::ref(user));
    PopupTest::chooseInNextPopup("", "新しいパレットを作成");
    cw().palette.selectPalette();
  }
  EXPECT_EQ(user.captions, std::vector<std::string>{"パレットを作成 - 色設定"});
  ASSERT_TRUE(cw().palette.palette);
  EXPECT_EQ(cw().palette.palette->name, "copy");
  EXPECT_EQ(cw().selectedPalette, "copy");
  const std::string text = TestSupport::readWholeFile(paletteFile("copy"));
  EXPECT_NE(text.find("0=ff0000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("1=00ff00"), std::string::npos) << text;
  EXPECT_EQ(text.find('|'), std::string::npos) << "no preset names in the copy";
  // Preset names are looked up over the loaded palettes, so a copy that took the names along would
  // give one name to two cells.
  ASSERT_NE(palettes().findPresetColor("赤"), nullptr) << "the original keeps its name";
  EXPECT_EQ(palettes().getPaletteList().size(), 2u);
}

TEST_F(ColorWindowPalette, CreatingOverAnExistingPaletteAsksAndARefusalEnds) {
  install.writeFile("data/Default/mine.palette", "0=ff0000\r\n");
  install.writeFile("data/Default/other.palette", "0=0000ff\r\n");
  load();
  // The order matters: cancelling comes first, while the other palette still holds its own blue.
  // After OK the file contains 0=ff0000, and a refusal could no longer be told from an overwrite.
  for (const auto answer : {Window::MessageBoxAnswer::Cancel, Window::MessageBoxAnswer::Ok}) {
    int questions = 0;
    const Window::ScopedMessageBoxSink boxes([&](const Window::MessageBoxRequest& request) {
      ++questions;
      EXPECT_EQ(request.text, "同名のパレットが存在しています\n上書きしますか？");
      return answer;
    });
    TypeAndEnter user{{"other"}, {}};
    const Dialog::ScopedDialogDriver driver(std::ref(user));
    // The new palette copies the one shown, so this makes "mine" the source in both rounds.
    cw().palette.setPalette("mine");
    cw().palette.createPalette();
    EXPECT_EQ(user.captions.size(), 1u) << "the dialog is not shown again";
    EXPECT_EQ(questions, 1);
    const std::string text = TestSupport::readWholeFile(paletteFile("other"));
    const bool overwritten = answer == Window::MessageBoxAnswer::Ok;
    EXPECT_EQ(text.find("0=ff0000") != std::string::npos, overwritten) << text;
    EXPECT_EQ(cw().selectedPalette, overwritten ? "other" : "mine");
  }
}

TEST_F(ColorWindowPalette, ACellTakesAPresetNameAndLabelAndAnotherCellsNameAsksFirst) {
  install.writeFile("data/Default/mine.palette", "0=ff0000|赤\r\n1=00ff00\r\n");
  load();
  // The cell's own name again: no question.
  int questions = 0;
  const Window::ScopedMessageBoxSink boxes([&](const Window::MessageBoxRequest& request) {
    ++questions;
    EXPECT_EQ(request.text, "同名のプリセットが存在しています\n変更しますか？");
    // The first question is refused and the second accepted. The counter covers the whole test, so
    // the check for 0 after the first dialog also ensures that cell 1 gets the refusal.
    return questions == 1 ? Window::MessageBoxAnswer::Cancel : Window::MessageBoxAnswer::Ok;
  });
  {
    TypeAndEnter user{{"赤", "暖色"}, {}};
    const Dialog::ScopedDialogDriver driver(std::ref(user));
    cw().palette.setPresetName(0);
    EXPECT_EQ(user.captions, std::vector<std::string>{"プリセット名を設定 - 色設定"});
  }
  EXPECT_EQ(questions, 0);
  ASSERT_NE(palettes().findPresetColor("赤"), nullptr);
  EXPECT_EQ(palettes().findPresetColor("赤")->label, "暖色");
  // Cell 1 takes the name: refused once (the dialog comes back), then confirmed.
  {
    TypeAndEnter user{{"赤", "暖色"}, {}};
    const Dialog::ScopedDialogDriver driver(std::ref(user));
    cw().palette.setPresetName(1);
    // The driver types the same texts into the dialog when it returns, so the second showing
    // raises the same question and this time goes through.
    EXPECT_EQ(user.captions.size(), 2u);
  }
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(cw().palette.palette->cells[1].name, "赤");
  // A preset name belongs to one cell: giving it to cell 1 removes it from cell 0, whose line in
  // the file keeps only its colour.
  EXPECT_TRUE(cw().palette.palette->cells[0].name.empty()) << "the name moved";
  const std::string text = TestSupport::readWholeFile(paletteFile("mine"));
  EXPECT_NE(text.find("1=00ff00|赤"), std::string::npos) << text;
  EXPECT_NE(text.find("0=ff0000\r\n"), std::string::npos) << text;
}

TEST_F(ColorWindowPalette, ACancelledDialogChangesNothing) {
  install.writeFile("data/Default/mine.palette", "0=ff0000|赤\r\n");
  load();
  const std::string before = TestSupport::readWholeFile(paletteFile("mine"));
  // The user presses Cancel.
  const Dialog::ScopedDialogDriver driver(
      [](Dialog::DialogTemplate&, QDialog& window) { window.reject(); });
  // Both dialogs go through the same driver, which rejects each; the file, the number of palettes
  // and the cell's name must all be as they were.
  cw().palette.setPresetName(0);
  cw().palette.createPalette();
  EXPECT_EQ(TestSupport::readWholeFile(paletteFile("mine")), before);
  EXPECT_EQ(palettes().getPaletteList().size(), 1u);
  EXPECT_EQ(cw().palette.palette->cells[0].name, "赤");
}

TEST_F(ColorWindowPalette, TheCellMenuAndTooltipDescribeTheCell) {
  install.writeFile("data/Default/mine.palette", "0=ff8000|橙\r\n1=010203\r\n");
  load();
  struct Case {
    int32_t cell;
    bool clearable;
    const char* tip;
  };
  // Only a cell with a name can have it cleared, and only its tip begins with the name line. The
  // colour ff8000 is shown in decimal as 255, 128, 0.
  const Case cases[] = {{0, true, "プリセット名 : 橙\nパレット : mine\nR : 255\nG : 128\nB : 0"},
                        {1, false, "パレット : mine\nR : 1\nG : 2\nB : 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Window::PopupMenu menu;
    cw().palette.fillCellMenu(menu, c.cell);
    EXPECT_EQ(WindowTest::enabledItem(menu, "プリセット名を解除"), c.clearable);
    EXPECT_TRUE(WindowTest::enabledItem(menu, "プリセット名を設定"));
    EXPECT_EQ(cw().palette.cellToolTip(c.cell), c.tip);
  }
  Window::PopupMenu windowMenu;
  cw().palette.fillCellMenu(windowMenu, -1);
  EXPECT_NE(PopupTest::itemNamed(windowMenu.menu(), "オプション"), nullptr)
      << "without a cell the window's own menu";
}

TEST_F(ColorWindowPalette, ANamedCellShowsItsNameOnADarkStripWhenItIsHighEnough) {
  install.writeFile("data/Default/mine.palette", "0=ffffff|白\r\n1=ffffff\r\n");
  load();
  openOnColour();
  // Large enough for cells more than 40 pixels high, which the strip needs; the assertion below
  // stops the test if a layout change makes them smaller.
  cw().rect.width = 1000;
  cw().rect.height = 800;
  cw().procMove();
  auto& grid = cw().palette;
  ASSERT_GT(grid.fullRect.height / 8, 40) << "cells higher than two lines of the font";
  cw().procPaint();
  const int cellWidth = grid.fullRect.width / 8, cellHeight = grid.fullRect.height / 8;
  // Reads a pixel by its place within a cell of the top row; the cell number moves it sideways
  // only, so it must stay below 8.
  const auto at = [&](int cell, int x, int y) {
    return pixel(grid.fullRect.x + cell * cellWidth + x, grid.fullRect.y + y);
  };
  EXPECT_EQ(at(0, cellWidth / 2, 3), 0xffffffu) << "the cell's colour above the strip";
  const uint32_t strip = at(0, cellWidth - 3, cellHeight - 2);
  EXPECT_LT(strip & 0xff, 0xc0u) << "the strip darkens the bottom of a named cell";
  // Cell 1 has the same white and is read at the same place as cell 0, so the name is the only
  // difference between them.
  EXPECT_EQ(at(1, cellWidth - 3, cellHeight - 2), 0xffffffu) << "no strip without a name";
}

}  // namespace
