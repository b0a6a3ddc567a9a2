/*
 * Changes the graphics device's settings through a copy, so nothing reaches the device before OK.
 * edit() turns the list selections into the numbers the device stores; open() writes them, inside
 * an update scope when the edit service exists.
 */
#include "menu/display_color_setting_dialog.h"

#include "edit/edit_service.h"
#include "gpu/direct3d_service.h"

namespace Dialog {
namespace {

// The item order is the stored number: 0 for 自動, 1 for BT.601, 2 for BT.709.
DialogItemListBox* addYuvList(DialogTemplate& dialog, const char* label, int32_t value) {
  DialogItemListBox* list = dialog.addListBox(label, value);
  for (const char* matrix : {"自動", "BT.601", "BT.709"}) list->addItem(matrix);
  return list;
}

}  // namespace

bool DislpayColorSettingDialog::edit(Values& values) {
  DialogItemListBox* dpi = addListBox("高DPI表示", values.highDpiMode);
  dpi->addItem("固定サイズ表示");
  dpi->addItem("拡大サイズ表示");
  addStatic("アプリケーションの再起動後に反映されます");
  const DialogItemListBox* input = addYuvList(*this, "YUV入力変換", values.inputYUVColorSpace);
  const DialogItemListBox* output = addYuvList(*this, "YUV出力変換", values.outputYUVColorSpace);
  if (!create(0)) return false;
  values = {dpi->selected, input->selected, output->selected};
  return true;
}

bool DislpayColorSettingDialog::open() {
  Media::Direct3DService* device = Media::Direct3DService::instance();
  if (!device) return false;
  Values values{device->highDpiMode, device->inputYUVColorSpace, device->outputYUVColorSpace};
  if (!edit(values)) return false;
  const auto write = [&] {
    device->highDpiMode = values.highDpiMode;
    device->inputYUVColorSpace = values.inputYUVColorSpace;
    device->outputYUVColorSpace = values.outputYUVColorSpace;
  };
  Edit::EditService* editService = Edit::EditService::instance();
  // Without the edit service there is no update scope to open and no frame to announce, so the
  // values are written directly.
  if (!editService) {
    write();
    return true;
  }
  {
    // The renderers read the matrices: the scope stops playback and keeps them away while
    // the values change.
    auto scope = editService->beginUpdate();
    write();
    scope.close();
  }
  // Comes after the scope has closed, since the renderers are kept away while it is open.
  editService->notifyCurrentFrame();
  return true;
}

}  // namespace Dialog
