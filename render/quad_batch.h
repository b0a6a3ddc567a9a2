#pragma once
// Object quads gathered into one draw. A script that calls obj.draw thousands of times would
// otherwise pay, for every quad of a few pixels, a constant upload, the binding of every
// state and a draw of its own, each of which makes a software rasteriser start a pass over
// the frame. While a scope is open on a thread, the output drawer hands it the plain draws
// of an object's textured quads (its picture's, or those of obj.drawpoly; no camera, no blend
// mode, each quad facing the eye) instead of drawing them: their corners already placed in
// the frame (moved by their world and view matrices and divided by their depth, which is the
// same at the four corners of such a quad), their opacity in the vertices' alpha. Quads that share the frame, the picture and
// the states wait in one list, drawn in the order they came as one triangle list; a quad with
// other states draws the waiting ones first. Blending in one draw follows the order of the
// triangles, so the frame gets the pixels that one draw per quad gave.
//
// The waiting quads point at the frame and the picture: whoever keeps a batch draws it
// (flush) before anything else reads or writes either of them, and before either is gone.
#include <memory>
#include <span>

#include "gpu/shader/vertex_list.h"

namespace Media {
class RenderBuffer;
class ResourceBuffer;
}

namespace Render {

class QuadBatch {
 public:
  // What the quads of one draw share.
  struct State {
    Media::RenderBuffer* target = nullptr;
    Media::ResourceBuffer* image = nullptr;
    int sampler = 0;  // entries of the state lists
    int blendEntry = 0;
    int rasterizer = 0;
    bool singleSample = false;  // the one-sample shader instead of the general one
    bool smallFootprint = false;  // the shader that stops at a 2 x 2 grid of samples
    bool sameAs(const State& other) const;
  };

  QuadBatch();
  ~QuadBatch();
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;

  bool empty() const { return list_->vertices.empty(); }
  // Adds whole quads (corners P, Q, R, S each, in the frame's normalised coordinates) drawn
  // with `state`; the waiting quads of other states are drawn first.
  void add(const State& state, std::span<const Media::XYZ_UV> quads);
  // Draws the waiting quads as one draw; afterwards none wait. A failing draw throws, the
  // quads are dropped all the same.
  void flush();

  // The batch the output drawer of this thread gathers into; null when no scope is open.
  static QuadBatch* current();
  // Opens `batch` for the draws of this thread until the scope ends (scopes nest).
  class Scope {
   public:
    explicit Scope(QuadBatch& batch);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    QuadBatch* saved_;
  };

 private:
  State state_;
  std::shared_ptr<Media::VertexListQuadPosUv> list_;
};

}  // namespace Render
