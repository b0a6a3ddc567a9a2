#pragma once
// A scene's focus object: the object the setting window shows and whose handles the preview
// draws in full. The UI thread sets it, often outside the edit lock (a click in the
// timeline, the preview or the object list), while a render worker lays out the preview's
// handles and camera guides. The pointer itself belongs to the UI thread; the render workers
// only ask whether an object is the focus, and that answer comes from the object's identity,
// published atomically with every change.
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

namespace Edit {

class Object;

class FocusObject {
 public:
  FocusObject() = default;
  FocusObject(const FocusObject&) = delete;
  FocusObject& operator=(const FocusObject&) = delete;

  // UI thread. The identity is published before the old object is let go, so a worker
  // never compares against an object that no longer exists.
  FocusObject& operator=(std::shared_ptr<Object> object) {
    identity_.store(object.get(), std::memory_order_release);
    object_.swap(object);
    return *this;
  }
  void reset() { *this = nullptr; }

  // UI thread (or a holder of the edit lock taken exclusively): the object itself.
  const std::shared_ptr<Object>& shared() const { return object_; }
  operator const std::shared_ptr<Object>&() const { return object_; }
  Object* get() const { return object_.get(); }
  Object* operator->() const { return object_.get(); }
  Object& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const std::shared_ptr<Object>& other) const { return object_ == other; }
  bool operator==(std::nullptr_t) const { return object_ == nullptr; }

  // Any thread: whether the object is the focus now. Null is never the focus.
  bool is(const Object* object) const {
    return object && identity_.load(std::memory_order_acquire) == object;
  }

 private:
  std::shared_ptr<Object> object_;
  std::atomic<const Object*> identity_{nullptr};
};

}  // namespace Edit
