#pragma once
// How the edit event lists reach one of the setting windows. The lists keep their listeners
// for the event service's life, which may outlast the window: each listener holds the link's
// shared cell and reaches the window only while the window exists, the link emptying the cell
// when the window goes.
#include <memory>

namespace Component {

template <class Window>
class WindowLink {
 public:
  explicit WindowLink(Window* window) : alive_(std::make_shared<Window*>(window)) {}
  ~WindowLink() { *alive_ = nullptr; }
  WindowLink(const WindowLink&) = delete;
  WindowLink& operator=(const WindowLink&) = delete;

  // Adds to `list` a listener that hands the window and the event's arguments to `action`
  // while the window exists.
  template <class List, class Action>
  void listen(List& list, Action action) const {
    list.add([alive = alive_, action](const auto&... arguments) {
      if (*alive) action(**alive, arguments...);
    });
  }

 private:
  std::shared_ptr<Window*> alive_;
};

}  // namespace Component
