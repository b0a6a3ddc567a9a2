/*
 * Runs the bar under the preview: time counter, seek bar, playback, frame, section and range
 * buttons, volume and zoom. Clicks go to the movie player, the edit service, the edit commands or
 * the timeline, and the bar learns of changes through events. Most of these lead to refresh(),
 * which copies the scene's frames into the seek bar, repaints what changed and sets which buttons
 * are enabled. The scene is fetched anew each time, so a change of scene needs no stored pointer
 * to be replaced.
 */
#include "main_window/preview/player_navigate_control.h"

#include <algorithm>
#include <cmath>

#include "edit/edit_command_section.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "main_window/preview/preview_control.h"
#include "main_window/preview/preview_geometry.h"
#include "main_window/timeline/edit_component.h"
#include "system/text.h"
#include "ui/controls/control_paint.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/tool_tips.h"

namespace Component {

namespace {

// The buttons' icons, as fractions of the button.
constexpr float kPlayTriangle[6] = {0.3f, 0.2f, 0.3f, 0.8f, 0.78f, 0.5f};
constexpr float kPauseLines[10] = {0.37f, 0.25f, 0.37f, 0.75f, 0.16f,
                                   0.63f, 0.25f, 0.63f, 0.75f, 0.16f};
constexpr float kStopSquare[4] = {0.3f, 0.3f, 0.7f, 0.7f};
constexpr float kPreviousSectionTriangle[6] = {0.72f, 0.2f, 0.72f, 0.8f, 0.35f, 0.5f};
constexpr float kPreviousSectionLine[5] = {0.3f, 0.2f, 0.3f, 0.8f, 0.1f};
constexpr float kNextSectionTriangle[6] = {0.28f, 0.2f, 0.28f, 0.8f, 0.65f, 0.5f};
constexpr float kNextSectionLine[5] = {0.7f, 0.2f, 0.7f, 0.8f, 0.1f};
constexpr float kRangeStartLines[15] = {0.35f, 0.2f, 0.35f, 0.8f, 0.1f,  //
                                        0.35f, 0.2f, 0.6f,  0.2f, 0.1f,  //
                                        0.35f, 0.8f, 0.6f,  0.8f, 0.1f};
constexpr float kRangeEndLines[15] = {0.65f, 0.2f, 0.65f, 0.8f, 0.1f,  //
                                      0.4f,  0.2f, 0.65f, 0.2f, 0.1f,  //
                                      0.4f,  0.8f, 0.65f, 0.8f, 0.1f};

// The three slots hold a triangle, a square and lines; a shape that lacks one of them passes
// nullptr or an empty list.
const Control::IconShape kPlayIcon{kPlayTriangle, nullptr, {}};
const Control::IconShape kPauseIcon{nullptr, nullptr, kPauseLines};
const Control::IconShape kStopIcon{nullptr, kStopSquare, {}};
const Control::IconShape kPreviousSectionIcon{kPreviousSectionTriangle, nullptr,
                                              kPreviousSectionLine};
const Control::IconShape kNextSectionIcon{kNextSectionTriangle, nullptr, kNextSectionLine};
const Control::IconShape kRangeStartIcon{nullptr, nullptr, kRangeStartLines};
const Control::IconShape kRangeEndIcon{nullptr, nullptr, kRangeEndLines};

constexpr const char* kPlayTip = "プレビュー再生";
constexpr const char* kPauseTip = "プレビュー一時停止";

// The frame on show: the playing position while the scene plays, else the cursor.
int32_t shownFrame(const Edit::Scene& scene) {
  return scene.playing ? scene.displayFrame : scene.cursorFrame;
}

// Null without a service or a scene, which each caller checks before use.
Edit::Scene* currentScene(Edit::EditService* edit) {
  return edit ? edit->currentScene().get() : nullptr;
}

// The range belongs to the timeline window, which completes a negative end.
void setFrameRange(int32_t start, int32_t end) {
  if (EditComponent* timeline = EditComponent::instance()) timeline->setFrameRange(start, end);
}

// A repeat button sits in the row at the place an icon button would take.
void placeInRow(Control::RepeatClickButtonControl& button, Control::LayoutControl& row,
                int32_t index, int32_t barHeight) {
  // The button keeps pointers to the row's rectangles, so it follows the row when that is laid out
  // again, and the row must stay in place for as long as the button uses them.
  button.parentRect = &row.fullRect;
  button.clipRect = &row.visibleRect;
  // With a bar height of 40 the slots are 34 pixels apart and a button is 28 wide, which leaves a
  // gap of 6; index 2 starts at 68.
  button.layoutX = index * (barHeight - 6);
  button.layoutY = 0;
  button.layoutW = barHeight - 12;
  button.layoutH = 0;
}

int32_t timeCounterWidth() {
  // Measured on a fixed sample rather than the current time, so the seek bar beside it does not
  // shift as the digits change.
  const Control::MeasuredText measured = Control::measureText(
      Control::textFormat(Resource::ResourceService::kPreviewTime), "00:00:00.00");
  return measured.width + 2;
}

}  // namespace

// --- the time counter ----------------------------------------------------------------------

std::string TimeCounterControl::text() const {
  const Edit::Scene* scene = currentScene(editService);
  // A rate of zero or less would spoil the division below, so the time is shown as zero, as it is
  // without a scene.
  if (!scene || scene->rate <= 0) return System::formatTime(0.0);
  // Frames times scale over rate gives seconds: frame 300 at rate 30000 and scale 1001 is 10.01.
  // The cast comes first, so the product is computed in double and cannot overflow an integer.
  return System::formatTime(static_cast<double>(shownFrame(*scene)) * scene->scale /
                            scene->rate);
}

void TimeCounterControl::procPaint() {
  // Checked before the draw scope is opened, which is only meant for a paintable control.
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  scope.fillClip(*scope.brushes().Background.get());
  const Control::MeasuredText measured = Control::measureText(
      Control::textFormat(Resource::ResourceService::kPreviewTime), text());
  // Half of the space left over on each side centres the text.
  scope.drawLayout(measured.layout.get(), (scope.width() - measured.width) / 2,
                   (scope.height() - measured.height) / 2, *scope.brushes().Text.get());
}

// --- the volume button ---------------------------------------------------------------------

VolulmeButtonControl::VolulmeButtonControl(Window::WindowControl& parent, int32_t x, int32_t y,
                                           int32_t w, int32_t h)
    : SliderButtonControl(parent, x, y, w, h) {
  acceptsContextMenu = true;
  toolTipText = "プレビュー再生の音量を変更";
}

int32_t VolulmeButtonControl::getValue() { return moviePlayer ? moviePlayer->volume() : 0; }

std::string VolulmeButtonControl::getValueText() { return std::to_string(getValue()) + "%"; }

void VolulmeButtonControl::setDragValue(int32_t startValue, int32_t steps) {
  // Counts from the value at the start of the drag, so moving back returns to it exactly. The sum
  // is made in 64 bits, where it cannot overflow, and then limited: 95 + 20 gives 100.
  const int64_t value = std::clamp<int64_t>(int64_t{startValue} + steps, 0, 100);
  if (moviePlayer) moviePlayer->setVolume(static_cast<int32_t>(value));
}

void VolulmeButtonControl::procCaptureCancel() {
  redraw();
  if (Window::ToolTips::isShown()) Window::ToolTips::hide();
}

void VolulmeButtonControl::buildMenu(Window::BaseMenu& menu) {
  // Eleven entries, from 0% to 100%. Each asks for the current volume when its mark is needed, so
  // a dragged volume such as 45 marks none of them.
  for (int32_t value = 0; value <= 100; value += 10) {
    menu.insertItem(std::to_string(value) + "%",
                    [this, value] {
                      if (moviePlayer) moviePlayer->setVolume(value);
                    })
        .setRadioCheck()
        .setCheck([this, value] { return getValue() == value; });
  }
}

void VolulmeButtonControl::procContextMenu(int32_t, int32_t) {
  Window::PopupMenu menu;
  buildMenu(menu);
  menu.show();
}

// --- the zoom button -----------------------------------------------------------------------

ZoomButtonControl::ZoomButtonControl(Window::WindowControl& parent, int32_t x, int32_t y,
                                     int32_t w, int32_t h, PreviewControl& preview)
    : BitmapButtonControl(parent, x, y, w, h), preview(preview) {
  acceptsContextMenu = true;
  acceptsRightButton = true;
  toolTipText = "プレビュー表示の拡大率を変更";
}

// Left dragging changes the zoom. The mode and the zoom at the press are stored here, because
// procMouseDrag works from them and not from the last step. A startZoom of 0 means that the
// preview is fitted to its area.
void ZoomButtonControl::procLButtonDown(int32_t x, int32_t y) {
  if (mouseService && mouseService->pressedTarget())
    mouseService->beginDrag(x, y, Window::MouseCursor::Program143);
  redraw();
  showToolTip(zoomText(preview.zoom));
  mode = Mode::Left;
  startZoom = preview.zoom;
}

// Right dragging scrolls the preview; the scroll position at the press is the base for each later
// move.
void ZoomButtonControl::procRButtonDown(int32_t x, int32_t y) {
  if (mouseService && mouseService->pressedTarget())
    mouseService->beginDrag(x, y, Window::MouseCursor::SizeAll);
  mode = Mode::Right;
  startScrollX = preview.horizontalBar.viewStart;
  startScrollY = preview.verticalBar.viewStart;
}

void ZoomButtonControl::procMouseDrag(int32_t dx, int32_t dy) {
  if (mode == Mode::Right) {
    // Subtracting makes the picture follow the pointer: from a start of 200, a drag 30 pixels to
    // the right scrolls to 170.
    preview.scrollTo(startScrollX - dx, startScrollY - dy);
    return;
  }
  // Dragging from "fit" starts from the percentage the fit shows.
  if (startZoom == 0)
    startZoom = fitZoomPercent(preview.pictureWidth(), preview.pictureHeight(),
                               preview.areaWidth(), preview.areaHeight());
  // The distance is applied to the stored start, so steps do not add up. When the drag began from
  // the fit, startZoom now holds the fitted percentage and is not computed again.
  preview.setZoom(draggedZoom(startZoom, dy));
  // Reads the zoom back from the preview, so the tip shows the value that was really set.
  showToolTip(zoomText(preview.zoom));
}

void ZoomButtonControl::procCaptureCancel() {
  redraw();
  if (Window::ToolTips::isShown()) Window::ToolTips::hide();
}

void ZoomButtonControl::procContextMenu(int32_t, int32_t) {
  Window::PopupMenu menu;
  // The preview fills the menu itself, so the zoom choices are kept in one place.
  preview.fillZoomMenu(menu);
  menu.show();
}

// --- the bar ---------------------------------------------------------------------------------

PlayerNavigateControl::PlayerNavigateControl(Window::WindowControlContainer& container,
                                             int32_t x, int32_t y, int32_t w, int32_t h,
                                             PreviewControl& preview)
    : WindowControlRenderTarget(container, x, y, w, h),
      barHeight(h),
      layout(*this, 6, 0, -6, 0),
      timeCounter(layout, 0, 0, timeCounterWidth(), 0),
      seekBar(layout, timeCounter.layoutW + 8, 0, -(10 * h - 76), 0),
      buttonRow(*this, -(10 * h - 82), 6, -(2 * h - 28), -6),
      playButton(buttonRow, 0, h - 12, kPlayIcon, false),
      stopButton(buttonRow, h - 6, h - 12, kStopIcon, false),
      previousFrameButton(container, Control::IconShape{Control::Arrow::kLeft, nullptr, {}}),
      nextFrameButton(container, Control::IconShape{Control::Arrow::kRight, nullptr, {}}),
      previousSectionButton(buttonRow, 4 * (h - 6), h - 12, kPreviousSectionIcon, false),
      nextSectionButton(buttonRow, 5 * (h - 6), h - 12, kNextSectionIcon, false),
      rangeStartButton(buttonRow, 6 * (h - 6), h - 12, kRangeStartIcon, false),
      rangeEndButton(buttonRow, 7 * (h - 6), h - 12, kRangeEndIcon, false),
      rightGroup(*this, -(2 * h - 34), 10, 0, -10),
      volumeButton(rightGroup, 0, 0, h - 20, 0),
      zoomButton(rightGroup, h - 14, 0, h - 20, 0, preview) {
  // The sizes above fit together: the button row spans 8h - 54 pixels, which is eight slots of h -
  // 6 without the last gap. For h = 40 that is 266. The right group spans 2h - 34, or 46, for two
  // buttons of 20 with a gap of 6. A further button means changing these offsets and the seek
  // bar's end as well.
  acceptsContextMenu = true;
  // The two repeat buttons are created on the container and not on the row, so they are put by
  // hand into slots 2 and 3, which the other buttons leave free.
  placeInRow(previousFrameButton, buttonRow, 2, h);
  placeInRow(nextFrameButton, buttonRow, 3, h);
  playButton.toolTipText = kPlayTip;
  stopButton.toolTipText = "プレビュー停止";
  previousFrameButton.toolTipText = "前のフレームに移動";
  nextFrameButton.toolTipText = "次のフレームに移動";
  previousSectionButton.toolTipText = "前のセクションに移動";
  nextSectionButton.toolTipText = "次のセクションに移動";
  rangeStartButton.toolTipText = "範囲選択の開始フレームに設定";
  rangeEndButton.toolTipText = "範囲選択の終了フレームに設定";

  // The scene's state at the moment of the click decides, not the icon on show. stop(false) is the
  // pause and stop(true) the full stop, as in the context menu.
  playButton.clickCallback = [this](Control::ButtonControl&) {
    if (!moviePlayer) return;
    if (isScenePlaying())
      moviePlayer->stop(false);
    else
      moviePlayer->play();
  };
  stopButton.clickCallback = [this](Control::ButtonControl&) {
    if (moviePlayer) moviePlayer->stop(true);
  };
  previousFrameButton.clickCallback = [this](Control::ButtonControl&) { stepFrame(-1); };
  nextFrameButton.clickCallback = [this](Control::ButtonControl&) { stepFrame(1); };
  previousSectionButton.clickCallback = [](Control::ButtonControl&) {
    Edit::EditCommand::jumpPrevSection();
  };
  nextSectionButton.clickCallback = [](Control::ButtonControl&) {
    Edit::EditCommand::jumpNextSection();
  };
  // Only one end is known here; -1 leaves the other one to the timeline.
  rangeStartButton.clickCallback = [this](Control::ButtonControl&) {
    if (const Edit::Scene* scene = currentScene(editService))
      setFrameRange(scene->cursorFrame, -1);
  };
  rangeEndButton.clickCallback = [this](Control::ButtonControl&) {
    if (const Edit::Scene* scene = currentScene(editService))
      setFrameRange(-1, scene->cursorFrame);
  };
  seekBar.changeCallback = [this](Control::TrackBarControl&, int32_t value) {
    if (editService) editService->setCursorFrame(value);
  };

  // Without an event service the bar still takes clicks, but it is not told of any change.
  if (!eventService) return;
  // The handlers hold a plain this and may be called after the bar is gone. The weak pointer
  // expires together with alive_, so each handler tests it before touching a member.
  std::weak_ptr<int> alive = alive_;
  eventService->playbackChanged().add([alive, this](bool playing) {
    if (!alive.expired()) setPlaying(playing);
  });
  // The event gives a first frame and a count, the seek bar wants an end: 100 and 50 become 100 to
  // 150. An unchanged range is dropped to spare the repaint.
  eventService->visibleFramesChanged().add([alive, this](int first, int count) {
    if (alive.expired()) return;
    if (seekBar.selectStart == first && seekBar.selectEnd == first + count) return;
    seekBar.setSelectRange(first, first + count);
    Control::repaint(seekBar);
  });
  eventService->frameRangeChanged().add([alive, this](int start, int end) {
    if (alive.expired()) return;
    if (seekBar.subStart == start && seekBar.subEnd == end) return;
    seekBar.setSubRange(start, end);
    Control::repaint(seekBar);
  });
  eventService->cursorFrameChanged().add([alive, this](int) {
    if (!alive.expired()) refresh();
  });
  eventService->sceneChanged().add([alive, this](int) {
    if (!alive.expired()) refresh();
  });
  eventService->editDataChanged().add([alive, this](const Event::ObjectReference&) {
    if (!alive.expired()) refresh();
  });
  // The focus object affects only the section buttons, so the seek bar is left alone.
  eventService->focusObjectChanged().add([alive, this](const Event::ObjectReference&) {
    if (!alive.expired()) updateButtonStates();
  });
  // Other kinds of notice are ignored.
  eventService->frameNotice().add([alive, this](int kind, int) {
    if (!alive.expired() && kind == 2) refresh();
  });
}

bool PlayerNavigateControl::isScenePlaying() const {
  const Edit::Scene* scene = currentScene(editService);
  return scene && scene->playing;
}

// The button shows what the next click will do, so it carries the pause icon during playback.
void PlayerNavigateControl::setPlaying(bool playing) {
  playButton.icon = playing ? kPauseIcon : kPlayIcon;
  playButton.toolTipText = playing ? kPauseTip : kPlayTip;
  Control::repaint(playButton);
}

void PlayerNavigateControl::stepFrame(int32_t step) {
  Edit::Scene* scene = currentScene(editService);
  if (!scene) return;
  // Added in 64 bits, so a step from the largest frame number cannot overflow before the limit is
  // applied.
  const int64_t frame = int64_t{scene->cursorFrame} + step;
  // An empty scene may report a last frame below 0; the upper limit is then raised to 0, because
  // std::clamp needs a range that is not reversed.
  scene->cursorFrame =
      static_cast<int32_t>(std::clamp<int64_t>(frame, 0, std::max(scene->lastFrame(), 0)));
  // The cursor is written straight into the scene, so the event has to announce it. The bar's own
  // handler answers it with refresh(), which moves the seek bar and the time.
  if (eventService) eventService->cursorFrameChanged().fire(scene->cursorFrame);
}

// Collects all values first and compares them with the seek bar's, since several events can report
// the same change. Only a difference leads to setting and repainting.
void PlayerNavigateControl::refresh() {
  const Edit::Scene* scene = currentScene(editService);
  if (!scene) return;
  const int32_t last = std::max(scene->lastFrame(), 0);
  const int32_t frame = shownFrame(*scene);
  int32_t selectStart = 0;
  int32_t selectEnd = 0;
  // During playback displayFrame is the playing position and no longer the start of the visible
  // part, so the marked part is cleared to 0, 0.
  if (!scene->playing) {
    selectStart = scene->displayFrame;
    selectEnd = scene->displayFrame + scene->displayFrameCount;
  }
  const int32_t subStart = scene->selectedFrameStart;
  const int32_t subEnd = scene->selectedFrameEnd;
  if (seekBar.value == frame && seekBar.maximum == last && seekBar.minimum == 0 &&
      seekBar.selectStart == selectStart && seekBar.selectEnd == selectEnd &&
      seekBar.subStart == subStart && seekBar.subEnd == subEnd)
    return;
  // The range is set before the value, so that the new frame meets the new maximum and not the old
  // one.
  seekBar.setRange(last);
  seekBar.setValue(frame);
  seekBar.setSelectRange(selectStart, selectEnd);
  seekBar.setSubRange(subStart, subEnd);
  Control::repaint(seekBar);
  Control::repaint(timeCounter);
  // The cursor or the last frame may have moved, and the step buttons depend on both.
  updateButtonStates();
}

void PlayerNavigateControl::updateButtonStates() {
  const Edit::Scene* scene = currentScene(editService);
  // Without a scene the cursor and last frame are placeholders, as the conditions below turn all
  // four buttons off.
  const int32_t cursor = scene ? scene->cursorFrame : 0;
  const int32_t last = scene ? std::max(scene->lastFrame(), 0) : 0;
  const Edit::Object* focus = scene ? scene->focusObject.get() : nullptr;
  // Repaints a button only when its state really changes, so frequent calls cost little.
  const auto set = [](Control::ButtonControl& button, bool enabled) {
    if (button.enabled == enabled) return;
    button.enabled = enabled;
    Control::repaint(button);
  };
  set(previousFrameButton, scene && cursor != 0);
  set(nextFrameButton, scene && cursor != last);
  set(previousSectionButton, focus && focus->start < cursor);
  set(nextSectionButton, focus && cursor < focus->end);
}

void PlayerNavigateControl::buildMenu(Window::BaseMenu& menu) {
  // The enable conditions are functions, so they look up the scene when they are called and not
  // when the menu is built.
  menu.insertItem("再生", [this] {
        if (moviePlayer) moviePlayer->play();
      }).setEnable([this] { return !isScenePlaying(); });
  menu.insertItem("一時停止", [this] {
        if (moviePlayer) moviePlayer->stop(false);
      }).setEnable([this] { return isScenePlaying(); });
  menu.insertItem("停止", [this] {
        if (moviePlayer) moviePlayer->stop(true);
      }).setEnable([this] { return isScenePlaying(); });
  menu.insertSeparator();
  menu.insertItem("指定時間に移動", [] { Edit::EditCommand::jumpToTime(); });
  // Two negative ends clear the range. The entry is enabled only when both stored ends are 0 or
  // more, since frame 0 is a valid end.
  menu.insertItem("フレーム範囲選択を解除", [] { setFrameRange(-1, -1); })
      .setEnable([this] {
        const Edit::Scene* scene = currentScene(editService);
        return scene && scene->selectedFrameStart >= 0 && scene->selectedFrameEnd >= 0;
      });
}

void PlayerNavigateControl::procContextMenu(int32_t, int32_t) {
  Window::PopupMenu menu;
  buildMenu(menu);
  menu.show();
}

void PlayerNavigateControl::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  // The background has to come before the children, or it would cover them.
  scope.fillClip(*scope.brushes().Background.get());
  // The children are painted from this list, in its order, while the bar's own scope is still
  // open. A control added to the bar has to be entered here to be painted with it; the layout
  // groups draw nothing here and are left out.
  for (Window::WindowControl* child :
       std::initializer_list<Window::WindowControl*>{
           &timeCounter, &seekBar, &playButton, &stopButton, &previousFrameButton,
           &nextFrameButton, &previousSectionButton, &nextSectionButton, &rangeStartButton,
           &rangeEndButton, &volumeButton, &zoomButton})
    child->procPaint();
}

}  // namespace Component
