#pragma once
// The largest scene the graphics device can hold. Every frame of a scene is drawn into
// pictures of the scene's size on the device: a scene wider or taller than the device's
// largest picture, or whose pictures together take more than can be had, could never be drawn,
// so the project loader refuses it with words the user can act on, instead of a blank preview
// and failures in the log at every frame.
//
// The device lies above the edit model; it implements this and the program installs it.
// Without one, the sides of any picture the program makes (kMaxSceneSide) are the bound.
#include <cstdint>
#include <string>

#include "system/exception.h"

namespace Edit {

// The side no picture of the program exceeds, whatever the device: the scene dialogs' limit.
inline constexpr int32_t kMaxSceneSide = 16384;

class SceneSizeLimit {
 public:
  virtual ~SceneSizeLimit() = default;
  // The largest width and height a scene may have (kMaxSceneSide at most).
  virtual int32_t maxSide() const = 0;
  // Whether the pictures of a frame of a scene of this size, each side within maxSide(),
  // can be made.
  virtual bool holds(int32_t width, int32_t height) const = 0;
};

// Installs the device's limit (nullptr puts the headless one back).
void setSceneSizeLimit(const SceneSizeLimit* limit);
const SceneSizeLimit& sceneSizeLimit();

// A scene refused for its size. Its text is the usual one of a failure (for the log); the
// user's words, translated, name the scene, its size and the largest size allowed.
class SceneTooLarge : public System::Exception {
 public:
  SceneTooLarge(const System::Exception& failure, std::string userText)
      : System::Exception(failure), userText_(std::move(userText)) {}
  const std::string& userText() const { return userText_; }

 private:
  std::string userText_;
};

// Throws SceneTooLarge at `place` when the installed limit does not hold a scene named
// `name` of `width` x `height` (sizes already known positive).
void checkSceneSize(const std::string& name, int32_t width, int32_t height, const char* place);

}  // namespace Edit
