// The context menu of the preview window: what can be done with the selection (or a paste
// into an empty one) at the cursor frame, the camera-view switches, the picture copies, the
// zoom and the options, then the window menu.
#include "edit/edit_command_object.h"
#include "edit/edit_command_section.h"
#include "edit/edit_command_view.h"
#include "edit/edit_menu_predicates.h"
#include "edit/scene.h"
#include "main_window/preview/grid_camera_dialog.h"
#include "main_window/preview/preview_edit_component.h"
#include "render/picture_copy.h"
#include "render/render_video_worker.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/mouse_selection_input.h"
#include "ui/virtual_key.h"

namespace Component {

void PreviewEditComponent::procContextMenu(int32_t x, int32_t y) {
  selectAtMenuPoint(x, y);
  // The chosen item acts on the selection the click made, after the menu has closed. The
  // window is activated again when the menu closes, which would end the key watch of the
  // click and let the selection go first: the menu holds the selection instead.
  if (mouseService && mouseService->keyWatchTarget() == &preview.video)
    mouseService->setKeyWatch(nullptr, 0);
  {
    Window::PopupMenu menu;
    buildContextMenu(menu);
    menu.show();
  }
  // Afterwards the selection stays only while Ctrl is held (or the multi-select mode is on).
  if (editService && editService->currentScene() && mouseService &&
      mouseService->keyWatchTarget() == nullptr)
    editService->clickOutsideSelection(Window::inputTargetOf(&preview.video));
}

void PreviewEditComponent::selectAtMenuPoint(int32_t x, int32_t y) {
  if (!editService || !editService->currentScene()) return;
  const bool control = mouseService && mouseService->isKeyDown(Window::VirtualKey::kControl);
  // The handles are laid out in the video control's pixels.
  const float videoX = static_cast<float>(x + rect.x - preview.video.fullRect.x);
  const float videoY = static_cast<float>(y + rect.y - preview.video.fullRect.y);
  const std::shared_ptr<Edit::Object> object =
      preview.video.anchors.menuObjectAt(videoX, videoY, control);
  if (!object) return;
  preview.video.host.clickSelectObject(object,
                                       editService->settings.clickAnchorObjectSelectGroup != 0);
}

void PreviewEditComponent::buildContextMenu(Window::BaseMenu& menu) {
  Render::RenderVideoWorker* video = videoWorker();
  const Edit::Scene* scene = editService ? editService->currentScene().get() : nullptr;
  if (scene && scene->selection.empty()) {
    menu.appendItem("貼り付け", [] { Edit::EditCommand::pasteObjectAt(); },
                    !editService->clipboard.empty());
  } else if (scene) {
    editService->appendEditMenu(menu);
    menu.insertSeparator();
    const int32_t frame = scene->cursorFrame;
    menu.appendItem("中間点を追加", [frame] { Edit::EditCommand::createSectionAtFrame(frame); },
                    scene->anyTargetObject(Edit::canAddSectionAt(frame)));
    menu.appendItem("中間点を削除", [frame] { Edit::EditCommand::deleteSectionAtFrame(frame); },
                    scene->anyTargetObject(Edit::hasMidpointAt(frame)));
    menu.insertSeparator();
    editService->appendGroupMenu(menu);
    menu.insertSeparator();
  }

  const auto switchItem = [&menu](const char* text, auto state, auto set) {
    menu.insertItem(text, [state, set] { set(!state()); }).setCheck(state);
  };
  switchItem("グリッド(カメラ制御)の表示",
             [video] { return video && video->settings().cameraGrid != 0; },
             [](bool on) { Edit::EditCommand::setCameraGrid(on); });
  switchItem("編集視点(カメラ制御)表示",
             [video] { return video && video->settings().cameraFreeView != 0; },
             [](bool on) { Edit::EditCommand::setCameraFreeView(on); });
  switchItem("クリッピングオブジェクトの視覚化",
             [video] { return video && video->settings().visibleClippingObject != 0; },
             [](bool on) { Edit::EditCommand::setVisibleClippingObjectView(on); });
  menu.insertSeparator();

  // The picture leaves through the render service: without one there is nothing to copy.
  const bool canRender = video != nullptr && scene != nullptr;
  const int32_t cursor = scene ? scene->cursorFrame : 0;
  menu.appendItem("クリップボードにイメージをコピー",
                  [cursor] { Render::copyFrameToClipboard(cursor, false); }, canRender);
  menu.appendItem("クリップボードにイメージをコピー(背景透過)",
                  [cursor] { Render::copyFrameToClipboard(cursor, true); }, canRender);
  menu.insertSeparator();

  {
    Window::BaseMenu zoomMenu(menu, "拡大表示");
    preview.fillZoomMenu(zoomMenu);
  }
  menu.insertSeparator();
  {
    Window::BaseMenu options(menu, "オプション");
    options.appendItem("グリッド(カメラ制御)の設定", [this] { editCameraGrid(); },
                       video != nullptr);
    options.insertSeparator();
    struct Option {
      const char* text;
      int32_t Edit::EditSettings::*field;
      bool rerender;
    };
    static constexpr Option kOptions[] = {
        {"シングルクリックでオブジェクトをフォーカス(プレビュー)",
         &Edit::EditSettings::singleClickFocusAnchorObject, false},
        {"クリック時にオブジェクトのグループを選択(プレビュー)",
         &Edit::EditSettings::clickAnchorObjectSelectGroup, false},
        {"オブジェクトのスナップ(プレビュー)", &Edit::EditSettings::anchorObjectMoveSnap, false},
        {"マウスホバー時に対象以外のアンカーを非表示",
         &Edit::EditSettings::mouseHoverHideOtherAnchor, false},
        {"オブジェクトの移動軌跡に点を表示", &Edit::EditSettings::displayObjectMovePoint, true},
        {"区間のアンカー表示をオブジェクトの中心位置にする",
         &Edit::EditSettings::displayObjectCenterAnchor, true},
    };
    for (const Option& option : kOptions) {
      options
          .insertItem(option.text,
                      [this, option] {
                        if (!editService) return;
                        const int32_t value = editService->settings.*option.field;
                        editService->changeSetting(option.field, value != 0 ? 0 : 1);
                        if (option.rerender) requestCursorFrame();
                      })
          .setCheck([this, option] {
            return editService && editService->settings.*option.field != 0;
          });
    }
  }
  menu.insertSeparator();
  createPopupMenu(menu);
}

void PreviewEditComponent::editCameraGrid() {
  Render::RenderVideoWorker* video = videoWorker();
  if (!video) return;
  const Render::VideoSettings settings = video->settings();
  float step = settings.cameraGridStep;
  float range = settings.cameraGridRange;
  Dialog::GridCameraDialog dialog;
  if (!dialog.open(step, range)) return;
  video->setCameraGridSpacing(step, range);
  if (editService) editService->notifyCurrentFrame();
}

}  // namespace Component
