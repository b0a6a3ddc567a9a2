/*
 * Holds the installed size limit and refuses a scene that breaks it. checkSceneSize gets the limit
 * through sceneSizeLimit, tests the sides first and the pictures second, and throws one exception
 * carrying both a log text and a translated text for the user. The limit is kept as a plain
 * pointer and never deleted here, so its owner must keep it alive while it is installed.
 */
#include "edit/scene_size_limit.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "system/translate_service.h"

namespace Edit {
namespace {

class AnyPictureLimit : public SceneSizeLimit {
 public:
  int32_t maxSide() const override { return kMaxSceneSide; }
  bool holds(int32_t, int32_t) const override { return true; }
};

const AnyPictureLimit headlessSceneLimit;
// Atomic, so one thread can install a limit while another reads it; null selects the headless
// limit.
std::atomic<const SceneSizeLimit*> installedSceneLimit{nullptr};

}  // namespace

void setSceneSizeLimit(const SceneSizeLimit* limit) { installedSceneLimit.store(limit); }

const SceneSizeLimit& sceneSizeLimit() {
  const SceneSizeLimit* limit = installedSceneLimit.load();
  return limit ? *limit : headlessSceneLimit;
}

void checkSceneSize(const std::string& name, int32_t width, int32_t height, const char* place) {
  const SceneSizeLimit& limit = sceneSizeLimit();
  // A device that reports more is still capped: with maxSide() at 32768 the side stays 16384, and
  // a width of 20000 is refused.
  const int32_t side = std::min(limit.maxSide(), kMaxSceneSide);
  const bool withinSides = width <= side && height <= side;
  // holds() is asked only once both sides fit, as its contract requires. Past this line
  // withinSides tells which reason to give: the pictures when true, a side when false.
  if (withinSides && limit.holds(width, height)) return;
  const auto number = [](int32_t value) { return std::to_string(value); };
  const std::string userText =
      withinSides
          ? Translate::formatMessage(
                "シーン「%s」（%d x %d）の画像は、このグラフィックスデバイスで確保できる大きさを"
                "超えています。シーンの大きさを小さくしてください",
                {name, number(width), number(height)})
          : Translate::formatMessage(
                "シーン「%s」の大きさ %d x %d は、このグラフィックスデバイスで扱える大きさ"
                "（最大 %d x %d）を超えています",
                {name, number(width), number(height), number(side), number(side)});
  const System::Exception failure =
      withinSides ? System::makeFormattedException(
                        place, "scene too large for the graphics device.",
                        "%s: %d x %d (the pictures of a frame of that size cannot be had)",
                        name.c_str(), width, height)
                  : System::makeFormattedException(
                        place, "scene too large for the graphics device.",
                        "%s: %d x %d (largest %d x %d)", name.c_str(), width, height, side, side);
  throw SceneTooLarge(failure, userText);
}

}  // namespace Edit
