#pragma once
// What the effects ask of the drawing layer and the render engine, which lie above the
// effect framework:
//   - drawing an object's finished image into the frame on the graphics processor (the
//     output effects, with the constants of output_draw_constants.h);
//   - the gains a governing group audio control computed (the audio outputs);
//   - the view an object is drawn with, the matrices that place it, what the governing
//     group and camera controls hold, and the preview's clipping-view switch (the anchors);
//   - a mask's image: loading image files and scene frames ahead, fetching them, copying a
//     named buffer of the render (the mask selection);
//   - the installed font families, the figure list and a figure drawn as a mask (the font
//     and figure choices).
// The render engine implements it over the drawing layer's resources and the program
// installs it at start-up.
//
// Without one (the headless default, as in tools and most tests) nothing is drawn and no
// mask has an image; a group changes no gain; an object's view is the context's own, the
// object matrix is a plain transform of that view (centre, scale, rotations about X, Y and
// Z, position), the view and projection are the identity, a governing group counts as a
// plain 2-D translation, a camera takes no focus point and clipping objects are shown; the
// font list holds the default family alone (every family counting as installed) and the
// figure list is empty.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "effect/effect_context.h"
#include "effect/effect_item_select.h"
#include "effect/outer_types.h"
#include "effect/output_view.h"
#include "effect/owned_buffer.h"
#include "system/xmath.h"

namespace Effect {

class RenderAccess {
 public:
  virtual ~RenderAccess() = default;

  // --- Drawing into the frame (the object thread of a frame) ---------------------------
  // The standard path: the image's quad (or the context's vertex list) with the object's
  // transform, opacity and blend mode, through the governing camera or group view.
  virtual void drawObject(EffectContext& context, Media::RenderBuffer& target,
                          Media::ResourceBuffer& image);
  // The standard path with blending off: where the image lands it replaces the frame,
  // transparent pixels included. Without an own version, the standard path as it is.
  virtual void drawObjectReplacing(EffectContext& context, Media::RenderBuffer& target,
                                   Media::ResourceBuffer& image);
  // The direct path for an image a filter already drew through the camera: no matrices, an
  // integer offset, the object's opacity and blend mode.
  virtual void drawObject2D(EffectContext& context, Media::RenderBuffer& target,
                            Media::ResourceBuffer& image);
  // The object drawn into an image of the frame's size as the standard path would place it
  // (through the camera or group view, its vertex list or its quad), but flat, opaque as it
  // is and with the plain blend: what the object looks like on the frame, for the filters
  // after it.
  virtual void drawOffscreen(EffectContext& context, Media::ResourceBuffer& target,
                             Media::ResourceBuffer& image);

  // --- Group audio (the audio worker) --------------------------------------------------
  // {left, right} of the group audio control `control` for the context's pass.
  virtual std::pair<float, float> groupGains(const Edit::Object& control,
                                             const EffectContext& context) const;

  // --- Views and matrices of the preview's handles -------------------------------------
  // The view of the object's output effect at the context's time.
  virtual OutputView getOutputView(EffectContext& context) const;
  // The object's world matrix, with the governing group's when there is one.
  virtual XMath::Matrix getObjectMatrix(const OutputView& view) const;
  // The camera's view when a camera governs the object, else the group's, else the default
  // view for the frame's size.
  virtual XMath::Matrix getViewMatrix(const OutputView& view) const;
  // The view combined with the projection: what handles keep as their source matrix.
  virtual XMath::Matrix getViewProjectionMatrix(const OutputView& view) const;
  // The matrix size handles are placed with.
  virtual XMath::Matrix getAnchorMatrix(const OutputView& view) const;
  // Whether the governing group only moves in the plane (zoom 100, Z and rotations 0).
  virtual bool isGroupTransformPlain(const OutputView& view) const;
  // The governing group's world matrix.
  virtual XMath::Matrix getGroupMatrix(const OutputView& view) const;
  // Hands the focus object's position to the camera control that governs it.
  virtual void storeCameraFocusPoint(const OutputView& view, const XMath::Vector& point) const;
  // The render setting that shows clipping objects in the preview.
  virtual bool isClippingObjectVisible() const;

  // --- Mask images ---------------------------------------------------------------------
  // Starts loading the image file (an expanded path) in the background.
  virtual void preloadImage(const std::string& path);
  // Starts rendering the scene's frame at `seconds` into the scene in the background.
  virtual void preloadSceneFrame(int32_t sceneId, double seconds);
  // The decoded image of the file, waiting for its load; none when it cannot be read.
  virtual OwnedImage fileImage(const std::string& path);
  // The scene's frame at `seconds`, rendered now when it is not cached yet.
  virtual OwnedImage sceneFrameImage(int32_t sceneId, double seconds);
  // A copy of the named buffer of the render's cache; none when the cache has no such name.
  virtual OwnedImage namedBuffer(Render::ResourceCache& cache, const std::string& name);

  // --- Fonts and figures ---------------------------------------------------------------
  // The installed families, in the drawing layer's order; empty without a drawing layer.
  virtual std::vector<std::string> fontFamilies() const;
  // Whether a family is installed.
  virtual bool isFontInstalled(std::string_view family) const;
  // The figure names (the value of a name is the index of its figure); null without any.
  virtual std::shared_ptr<EffectItemSelect::SharedList> figureList() const;
  // The figure of that index filled in opaque white on a new transparent image of the size;
  // none when the index is past the figures. Render workers call it.
  virtual OwnedImage drawFigure(int figure, unsigned width, unsigned height) const;
};

// Installs the access (nullptr: the headless default again). The next font list is built
// anew from it; items keep the list they were made with. UI thread, while no render worker
// runs and no effects are being made.
void setRenderAccess(RenderAccess* access);
// The installed access, or the headless one.
RenderAccess& renderAccess();

// The object's matrix times its view matrix: where the object lands in view space.
XMath::Matrix getWorldViewMatrix(const OutputView& view);

}  // namespace Effect
