#pragma once
// How the render engine drives the effects of one object: its chain (the object, the filter
// objects on the following layers that reach it, and the governing group controls that
// carry filters) and the calls of the effect operations along that chain in a fixed order.
//
// Every operation that visits the chain makes each visited object the context's object
// (recomputing the section position) and puts the caller's object back at the end. All of
// them do nothing (and hand their input back) when the context has no chain. Switched-off
// effects are always skipped.
#include <cstdint>
#include <optional>

#include "effect/effect_base.h"
#include "effect/effect_context.h"
#include "effect/owned_buffer.h"

namespace Render::Chain {

// What a chain is collected for (Edit::Scene::findObject's kinds).
enum MediaKind : int { Video = 1, Audio = 2, CameraFilters = 4 };

// Makes the context's object current with its frames (nothing when it already is).
void switchTo(Effect::EffectContext& context, const std::shared_ptr<Edit::Object>& object);

// A new chain: the context's object, then the filter objects of the following layers at
// the context's frame, up to the first layer whose object is not a filter object.
void collectChain(Effect::EffectContext& context, int mediaKind);
// Appends the governing group controls (video, or audio) that carry filters, innermost
// first, following each group's enclosing layer.
void collectGroupControls(Effect::EffectContext& context);
void collectGroupAudioControls(Effect::EffectContext& context);

void preInputVideo(Effect::EffectContext& context);
void preInputAudio(Effect::EffectContext& context);
void controlVideo(Effect::EffectContext& context);
// The video filters of the chain over the image; none as soon as a filter gives none.
// With `skipUpTo`, every effect up to and including it is skipped (nothing runs when it is
// not in the chain).
Effect::OwnedImage filterVideo(Effect::EffectContext& context, Effect::OwnedImage image,
                               const Effect::EffectBase* skipUpTo = nullptr);
// filterVideo without collecting handles; a caller's context learns when control handles
// were added, and when the picture became a frame image.
Effect::OwnedImage filterVideoFrom(Effect::EffectContext& context, Effect::OwnedImage image,
                                   const Effect::EffectBase* startAfter,
                                   Effect::EffectContext* caller);
// The audio filters of the chain over the block; none as soon as a filter gives none or a
// block without samples.
Effect::OwnedAudio filterAudio(Effect::EffectContext& context, Effect::OwnedAudio audio);
// The chain's top object drawn (mixed) through its output effect.
void outputVideo(Effect::EffectContext& context, Effect::OwnedImage& image);
// Whether the picture goes from the input straight to the standard draw of its output: no
// video filter of the chain runs, and the top output effect draws through the output drawer.
bool drawsPictureUnfiltered(Effect::EffectContext& context);
// How far past the part of the picture that shows its pixels must reach for the chain's video
// filters to draw what shows as they draw it from the whole picture: on each side, the sum of
// what each reads there (0 without filters). Nothing when a filter needs the whole picture or
// the top output effect does not draw through the output drawer.
std::optional<Effect::PictureReach> filtersReach(Effect::EffectContext& context);
// The same read through the filters that scale the picture (a resize) as well: the reach
// before the first scale, then each scale with the reach after it, for a picture of `width` x
// `height`. A scale that follows the size of the picture it is given (a size in pixels) after
// a reach reads as far again as that reach may have grown the picture.
std::optional<Effect::PictureReading> filtersReading(Effect::EffectContext& context, double width,
                                                     double height);
// Only a block that holds samples is mixed.
void outputAudio(Effect::EffectContext& context, Effect::OwnedAudio& audio);
// The handles of the object (of its filters): none once its frame was given up.
void updateAnchor(Effect::EffectContext& context, int width, int height);
void updateFilterAnchor(Effect::EffectContext& context, int width, int height);
// A frame given up reaches nobody, and neither do its handles. Its task may have been held in
// a call long enough for its lane to be set aside (render_video_worker.h): the handle list is
// then filled by the lane that serves now, which this task must not touch.
void dropHandlesOfAFrameGivenUp(Effect::EffectContext& context);
// The object's view: its control effect's for a control object, else the chain's top
// object's output effect's.
Effect::OutputView getOutputView(Effect::EffectContext& context);

}  // namespace Render::Chain
