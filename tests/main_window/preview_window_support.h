#pragma once
// The preview window's tests: the window over the edit services whose registry holds an
// effect of every kind (media inputs among them), with the player bar's height from the
// style, placed and laid out, and the window's answers to selection clicks installed as the
// program has them.
#include <optional>

#include "edit/scene.h"
#include "main_window/preview/preview_edit_component.h"
#include "system/event_service.h"
#include "tests/main_window/lists_test_support.h"

namespace PreviewTest {

class PreviewWindowFixture : public WindowTest::WindowFixture {
 protected:
  PreviewWindowFixture() {
    settings_.emplace("PlayerControlHeight=32\r\n");
    edit_.emplace();
    preview_.emplace();
    // A 400 x 300 docked window at the top-left corner of the client area.
    preview_->rect = {0, 0, 400, 300};
    preview_->procMove();
  }
  ~PreviewWindowFixture() override { mice().setModifierReader(nullptr); }

  Edit::Scene& scene() { return edit_->scene(); }
  Edit::EditService& edit() { return edit_->edit(); }
  Event::EventService& events() { return edit_->events(); }
  Component::PlayerNavigateControl& bar() { return preview_->playerBar; }
  // An image object with its drawing on the scene.
  std::shared_ptr<Edit::Object> put(int layer, int start, int end) {
    return edit_->put(layer, start, end, {"画像ファイル", "標準描画"});
  }

  std::optional<ControlTest::ScopedSettings> settings_;
  std::optional<ListsTest::KindServices> edit_;
  ListsTest::ScopedSelectionInput selectionInput_;
  std::optional<Component::PreviewEditComponent> preview_;
};

}  // namespace PreviewTest
