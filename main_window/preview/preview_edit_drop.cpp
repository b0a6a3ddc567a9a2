// Files dropped on the preview window: a language file is installed, a project is opened,
// and media files or saved objects become objects at the cursor frame on the first free
// layers.
#include <algorithm>
#include <exception>
#include <string>

#include "edit/edit_limits.h"
#include "edit/scene.h"
#include "main_window/drop/object_file_drop.h"
#include "main_window/preview/preview_edit_component.h"
#include "system/dialog.h"
#include "system/file.h"
#include "system/translate_service.h"
#include "ui/controls/control_paint.h"

namespace Component {
namespace {

constexpr const char* kLanguageExtension = "vll2";
constexpr const char* kProjectExtension = "vlp2";

// The tooltip of a file the window takes, or "" for one it refuses.
std::string dropTip(const std::string& path) {
  const std::string extension = System::FileName::getExtension(path);
  if (extension == kLanguageExtension) return "言語ファイルを設定";
  if (extension == kProjectExtension) return "プロジェクトを開く";
  if (ObjectFileDrop::canBecomeObject(path)) return ObjectFileDrop::kAddToLayerTip;
  return {};
}

}  // namespace

bool PreviewEditComponent::procDragOver(int32_t, int32_t, Window::DropData& data) {
  // The first file decides what the drop does, so it alone is asked about.
  if (data.files.empty()) return false;
  const std::string tip = dropTip(data.files.front());
  if (tip.empty()) return false;
  Control::showToolTipAtCursor(tip);
  return true;
}

bool PreviewEditComponent::procDrop(int32_t, int32_t, Window::DropData& data) {
  if (data.files.empty() || !editService || !editService->currentScene()) return false;
  const std::string& first = data.files.front();
  const std::string extension = System::FileName::getExtension(first);
  if (extension == kLanguageExtension) {
    Translate::TranslateService* translate = Translate::TranslateService::instance();
    if (!translate) return false;
    // A file that cannot be installed (a bad name, a failed copy) is the user's to fix: it
    // is reported, and the program goes on with the language it had.
    try {
      translate->registerLanguageFile(first);
    } catch (const std::exception& failure) {
      Dialog::postException(failure);
      return false;
    }
    return true;
  }
  if (extension == kProjectExtension) return static_cast<bool>(editService->loadProject(first, true, true));
  const int32_t layer = firstFreeLayerAtCursor();
  if (layer < 0) return false;
  return ObjectFileDrop::placeFiles(data.files, layer, editService->currentScene()->cursorFrame);
}

int32_t PreviewEditComponent::firstFreeLayerAtCursor() const {
  const Edit::Scene& scene = *editService->currentScene();
  const int64_t frame = scene.cursorFrame;
  for (int32_t layer = std::max(scene.displayLayer, 0); Edit::isValidLayer(layer); ++layer)
    if (!scene.getLayerObjects(layer).overlaps(frame, frame, nullptr)) return layer;
  return -1;
}

}  // namespace Component
