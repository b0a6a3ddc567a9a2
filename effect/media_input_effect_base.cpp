// The media information and the position functions of the media inputs; the edit handlers
// are in media_input_edit_events.cpp.
#include "effect/media_input_effect_base.h"

#include <algorithm>
#include <cmath>

#include "effect/builtin_movements.h"
#include "effect/edit_access.h"
#include "effect/effect_context.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_number.h"
#include "effect/effect_service.h"
#include "effect/media_access.h"
#include "effect/movement_registry.h"

namespace Effect {

InputMovieEffect::InputMovieEffect(Items items, int mediaKind)
    : items_(items), mediaKind_(mediaKind) {}

void InputMovieEffect::initPositionItem() {
  items_.position.setMovement(*playbackRangeMovement());
  // The playback range is not in the general movement menu; the media inputs offer it.
  items_.position.setMovementListHook([](std::vector<const MovementDefine*>& movements) {
    // Without a service the menu just lacks this entry; the movement set above does not depend on
    // it.
    if (const EffectService* service = EffectService::instance())
      movements.push_back(service->findMovement(MovieRange::kName));
  });
}

// Movements are told apart by address, so this holds only for the one shared default object, not
// for a copy of it.
bool InputMovieEffect::isNoMove() const {
  return items_.position.movement() == defaultMovement();
}
bool InputMovieEffect::isPlaybackRange() const {
  return items_.position.movement() == playbackRangeMovement();
}
bool InputMovieEffect::isLooping() const { return items_.loop && items_.loop->value; }
// The speed at index 0 decides the direction for the whole object. Under other movements the
// position values give the direction, so a negative speed does not count here.
bool InputMovieEffect::isReverse() const { return isSpecialPosition() && speedRatio(0) < 0.0; }
// With one constant speed and no wrap-around, each object frame maps to one media time, which is
// what lets a length be computed from the media.
bool InputMovieEffect::followsMedia() const {
  return isSpecialPosition() && items_.speed.movement() == defaultMovement() && !isLooping();
}

// Percent to factor: 150 gives 1.5, -100 gives -1.0.
double InputMovieEffect::speedRatio(int index) const {
  return items_.speed.getDisplayValue(index) / 100.0;
}

double InputMovieEffect::startValue() const { return items_.position.getDisplayValue(0); }

// Returns a copy taken under the lock, so a caller sees fields that belong together. The mutex is
// not recursive: never call this while holding it.
InputMovieEffect::MediaInfo InputMovieEffect::mediaInfo() const {
  std::lock_guard lock(mutex_);
  return info_;
}

// Only the flag drops; the old length stays readable until the next updateMediaInfo().
void InputMovieEffect::clearMediaInfo() {
  std::lock_guard lock(mutex_);
  info_.loaded = false;
}

// The caller must hold mutex_. The loaded flag and the path are set before the file is opened, so
// a file that fails is remembered as having no streams and is not reopened on every request.
void InputMovieEffect::readFileInfo() {
  info_ = MediaInfo{};
  info_.loaded = true;
  infoPath_ = items_.file ? items_.file->path : std::string();
  if (!items_.file || items_.file->path.empty()) return;
  const auto file = mediaAccess().getInputFile(items_.file->path, mediaKind_);
  if (!file) return;
  info_.hasVideo = file->hasVideo;
  info_.hasAudio = file->hasAudio;
  // The counts come from the file: a stream whose length cannot be computed from them
  // (no rate, a negative count) counts as absent rather than as an infinite length.
  if (mediaKind_ == Audio) {
    // 441000 samples at 44100 per second make 10 seconds. The rate test also prevents a division
    // by zero.
    if (file->audioRate > 0 && file->audioSamples >= 0)
      info_.length = static_cast<double>(file->audioSamples) / file->audioRate;
    else
      info_.hasAudio = false;
  } else {
    const MediaTime::Timing timing{file->rate, file->scale};
    if (timing.isUsable() && file->videoFrames >= 0)
      info_.length = timing.seconds(static_cast<double>(file->videoFrames));
    else
      info_.hasVideo = false;
    info_.cutShort = file->videoCutShort;
  }
}

bool InputMovieEffect::updateMediaInfo() {
  // Held across both the check and the read, so two render workers cannot both find the
  // information stale and fill it at once.
  std::lock_guard lock(mutex_);
  if (items_.scene) {
    info_.hasVideo = info_.hasAudio = info_.loaded = true;
    // Reset first, so scene number 0, an unknown scene or one without frames ends with length 0
    // and reports false.
    info_.length = 0.0;
    if (items_.scene->value != 0)
      if (const auto scene = editAccess().sceneLength(items_.scene->value))
        if (scene->timing.isUsable() && scene->frames > 0)
          info_.length = scene->timing.seconds(static_cast<double>(scene->frames));
    return info_.length != 0.0;
  }
  // The path comparison catches a changed file item even when clearMediaInfo() was not called.
  if (!info_.loaded || (items_.file && items_.file->path != infoPath_)) readFileInfo();
  return mediaKind_ == Audio ? info_.hasAudio : info_.hasVideo;
}

MediaTime::Range InputMovieEffect::getPlaybackRange() const {
  const double length = mediaInfo().length;
  if (!isPlaybackRange()) return {0.0, length};
  // The clamp needs a length of at least 0, which the checks made while reading the media ensure.
  const double start = std::clamp(items_.position.getDisplayValue(0), 0.0, length);
  // A range of one value ends with that value.
  const double end = items_.position.getDisplayValue(1);
  // An end of 0 or less, or past the media, means the media's end; an end before the start gives
  // an empty range. With a length of 10, values 4 and 12 give 4 to 10, and 4 and 2 give 4 to 4.
  return {start, end > 0.0 && end <= length ? std::max(end, start) : length};
}

double InputMovieEffect::getMediaTimeAtFrame(const ObjectFrames& object,
                                             MediaTime::Timing timing, double frame) const {
  // The last argument tells whether the speed has no movement; the lambda supplies the speed ratio
  // for whichever index is asked for.
  return MediaTime::mediaTimeAtFrame(
      object, timing, frame, startValue(), [this](int index) { return speedRatio(index); },
      items_.speed.movement() == defaultMovement());
}

double InputMovieEffect::wrapPosition(double time, MediaTime::Range range) const {
  return MediaTime::wrapPosition(time, range, isLooping(), isReverse());
}

double InputMovieEffect::positionAt(EffectContext& context) const {
  // Special positions are computed from the frame, including the offset used for pre-loading; any
  // other movement is evaluated as the media time itself.
  if (isSpecialPosition())
    return getMediaTimeAtFrame(context.objectFrames, editAccess().sceneTiming(context.scene),
                               static_cast<double>(context.frame) + context.frameOffset);
  return static_cast<float>(items_.position.getValue(context));
}

double InputMovieEffect::getVideoPosition(EffectContext& context) {
  // Must come first: the range below is cut to the media length this call refreshes.
  updateMediaInfo();
  const MediaTime::Range range = getPlaybackRange();
  const double time = wrapPosition(positionAt(context), range);
  // Pre-loading ahead may look past the range's end, up to the media's end.
  const double upper =
      context.frameOffset > 0 && isSpecialPosition() ? mediaInfo().length : range.end;
  // The start is applied last and so wins over the upper limit. With a range of 2 to 5 in a media
  // of 10, time 6 gives 5, or 6 while pre-loading under a special position; time 1 gives 2.
  return std::max(range.start, std::min(time, upper));
}

double InputMovieEffect::getAudioPosition(EffectContext& context) {
  updateMediaInfo();
  const MediaTime::Range range = getPlaybackRange();
  const double time = wrapPosition(positionAt(context), range);
  // The end is exclusive, and sound outside the range is not held at the edge as a picture is.
  // With a range of 2 to 5 in a media of 10, time 5 returns 11, a position beyond the media.
  if (time < range.start || time >= range.end) return mediaInfo().length + 1.0;
  return time;
}

double InputMovieEffect::getSectionSpeed(EffectContext& context) const {
  const int point = context.sectionPosition.sectionIndex;
  const double speed = speedRatio(point);
  if (isSpecialPosition()) return speed;
  // The position movement gives the media time itself: the media runs backwards where the
  // position falls towards the next point.
  const bool falling =
      items_.position.getDisplayValue(point + 1) < items_.position.getDisplayValue(point);
  // The speed's own sign is discarded here: -50 percent with a rising position gives 0.5, with a
  // falling one -0.5. Equal neighbouring values count as forwards.
  return falling ? -std::fabs(speed) : std::fabs(speed);
}

double InputMovieEffect::getSpeedElapsedTime(EffectContext& context) const {
  // The absolute value makes the elapsed time grow in reverse playback too: 3 seconds into the
  // object at -200 percent gives 6.
  const double speed = std::fabs(speedRatio(context.sectionPosition.sectionIndex));
  return speed * editAccess().sceneTiming(context.scene).seconds(context.time - context.objectFrames.start);
}

}  // namespace Effect
