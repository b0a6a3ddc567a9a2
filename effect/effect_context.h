#pragma once
// The processing context of one object: what the render engine hands to every processing
// operation of an effect. It says which scene, layer, frame and object are being processed,
// where the instant lies in the object's sections, which objects act on it, how it is drawn,
// and which render resources of the frame it may use.
//
// A context is never shared between threads; whoever needs one elsewhere copies it. A copy
// shares the object, the chain, the links and the buffers with its source.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "effect/outer_types.h"
#include "effect/output_view.h"
#include "effect/section_position.h"

namespace Effect {

// What an audio pass keeps where a video pass keeps the object's view.
struct AudioState {
  float gainLeft = 1.0f;  // the audio outputs multiply these by their volume and pan
  float gainRight = 1.0f;
  std::shared_ptr<Edit::Object> groupAudioControl;  // the governing group audio control
  Media::AudioBuffer* target = nullptr;             // the frame's mix, not owned
  int audioRate = 0;                                // the scene's audio rate
  int64_t objectSample = 0;  // first sample of the pass, counted from the object's start
  int64_t sceneSample = 0;   // the same counted from the scene's start
  int sampleCount = 0;       // samples the pass mixes
};

using ObjectChain = std::vector<std::shared_ptr<Edit::Object>>;

// How far past a point of a picture, in its pixels, what a filter draws there reads, on each
// side of the point: `left` is how far left of it, and so on.
struct PictureReach {
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
  static PictureReach around(double reach) { return {reach, reach, reach, reach}; }
  double most() const { return std::max(std::max(left, right), std::max(top, bottom)); }
  // Every side a distance: finite and not negative.
  bool sound() const {
    const auto distance = [](double side) { return std::isfinite(side) && side >= 0.0; };
    return distance(left) && distance(top) && distance(right) && distance(bottom);
  }
  // Two filters one after the other read as far as both, side by side.
  PictureReach& operator+=(const PictureReach& other) {
    left += other.left;
    top += other.top;
    right += other.right;
    bottom += other.bottom;
    return *this;
  }
};

// A filter that scales the picture about its middle (a resize): the new picture's pixels per
// pixel of its input across and down, and how far past the point where a new pixel's centre
// falls the resampling reads the input, in the input's pixels.
struct PictureScale {
  double x = 1.0, y = 1.0;
  double readX = 0.0, readY = 0.0;
  // The scale follows the size of the picture given (a size in pixels): a size the chain only
  // bounds changes it.
  bool sized = false;
};

// How the filters of a chain read a picture: around each point (`reach`, in the pixels of the
// picture the first filter is given), then through each scale in turn, each followed by the
// reach of the filters after it, in the scaled picture's pixels.
struct PictureReading {
  struct Scaled {
    PictureScale scale;
    PictureReach reach;
  };
  PictureReach reach;
  std::vector<Scaled> scaled;
};

class EffectContext {
 public:
  EffectContext() = default;
  EffectContext(const EffectContext& other) = default;
  EffectContext& operator=(const EffectContext& other) = default;
  // Releases the pre-input data, the vertex list, the view's links, the chain and the
  // object, in this order.
  ~EffectContext();

  // Holds `object` with its frames (Edit::Object::frames()) from now on (the previous one is
  // released) and recomputes the section position from them, the context's frame and its
  // time. An empty object leaves the position of an empty section.
  void setObject(std::shared_ptr<Edit::Object> object, const ObjectFrames& frames);
  // The form used while walking an object chain: nothing happens when `object` is already
  // the context's object.
  void changeObject(const std::shared_ptr<Edit::Object>& object, const ObjectFrames& frames);

  Edit::Scene* scene = nullptr;  // not owned
  int layerIndex = 0;
  int frame = 0;
  // The instant being evaluated, in frames. Equal to the frame unless an effect samples
  // another instant; whoever moves it recomputes the section position.
  double time = 0.0;
  int frameOffset = 0;  // added to the frame where inputs locate their media frame
  std::shared_ptr<Edit::Object> object;
  ObjectFrames objectFrames;        // of `object`, borrowed from it
  SectionPosition sectionPosition;  // of `object` at `time`
  // The object and the filter objects on the following layers that act on it.
  std::shared_ptr<ObjectChain> objectChain;
  OutputView outputView;  // video passes
  // A distance an item gives in the picture's own pixels, in the pixels of the picture being
  // filtered, so that a filter does on a picture drawn smaller what it does on the whole one:
  // across, down, and in no one direction (a radius, a width).
  double pixelsX(double own) const { return own * outputView.pictureScaleX; }
  double pixelsY(double own) const { return own * outputView.pictureScaleY; }
  double pixels(double own) const {
    return own * std::sqrt(static_cast<double>(outputView.pictureScaleX) *
                           outputView.pictureScaleY);
  }
  // The picture's pixels for each of its own across and down (1 for a whole picture); never
  // 0, so that what is measured in the picture's pixels can be divided by it.
  float pictureShareX() const {
    return outputView.pictureScaleX > 0.0f ? outputView.pictureScaleX : 1.0f;
  }
  float pictureShareY() const {
    return outputView.pictureScaleY > 0.0f ? outputView.pictureScaleY : 1.0f;
  }
  // The picture is drawn at `shareX` x `shareY` of the size it stands for: the output shows
  // it as large as that size, and the filters after measure in its pixels.
  void drawnSmaller(double shareX, double shareY) {
    outputView.scaleX = static_cast<float>(outputView.scaleX / shareX);
    outputView.scaleY = static_cast<float>(outputView.scaleY / shareY);
    outputView.pictureScaleX = static_cast<float>(outputView.pictureScaleX * shareX);
    outputView.pictureScaleY = static_cast<float>(outputView.pictureScaleY * shareY);
  }
  // Set when the picture is the part of a larger one that the object stands for (a text drawn
  // only where it shows in the frame): that whole's size and centre (the point the output
  // turns about) in the picture's pixels. The handles frame the whole. A filter that reads
  // only around each point grows the whole as it grows the part (the chain follows that); one
  // that needs the whole's edges (a clipping) places the part in it and sets it itself. In
  // doubles: a position tag takes a text's picture up to 2^31 pixels wide, where a float is
  // off by up to 128 pixels, and the filters find the whole's edges from these to the pixel.
  struct WholePicture {
    double width = 0.0, height = 0.0, centerX = 0.0, centerY = 0.0;
    bool operator==(const WholePicture&) const = default;
  };
  std::optional<WholePicture> wholePicture;
  // Where a picture of `width` x `height`, a part of the whole one, lies in that whole: the
  // whole's pixel at the part's top left corner. Centres are offsets from a picture's middle,
  // and the output's pivot is the same point of the whole and of the part. Only with a whole.
  struct PartPlace {
    double left = 0.0, top = 0.0;
  };
  PartPlace partPlace(double width, double height) const {
    return {wholePicture->width / 2.0 + wholePicture->centerX - (width / 2.0 + outputView.centerX),
            wholePicture->height / 2.0 + wholePicture->centerY -
                (height / 2.0 + outputView.centerY)};
  }
  AudioState audio;       // audio passes
  std::shared_ptr<Media::VertexList> vertexList;
  Anchor::AnchorList* anchorList = nullptr;  // only for frames of the editing preview
  Render::ResourceCache* resourceCache = nullptr;
  std::shared_ptr<void> preInputData;  // what a pre-input step leaves for its input step
  int partIndex = 0;  // which individual part is being drawn
  int partCount = 1;  // how many parts the object is drawn as
  bool output2D = false;          // a filter already drew the object through the camera
  // The picture is a frame-sized image drawn through the camera (set with output2D); a copy
  // that filters the object's pieces hands it back to the context it came from.
  bool frameImage = false;
  bool individualParts = false;   // drawn as several parts, or by a filter
  bool transformApplied = false;  // rotation, centre, zoom and aspect already applied
  bool positionApplied = false;   // position already applied
  // Cleared when a pass closes its first camera scope: only the first camera of a frame
  // adds the mode icon handle.
  bool firstCameraScope = true;
  // Cleared once a pass placed its first clipping object: only that object adds the
  // clipping-view icon handle.
  bool firstClippingObject = true;
  bool noFilterAnchors = false;     // the object task skips the filters' handles
  bool controlAnchors = false;      // set on a control step's copy that adds handles
};

}  // namespace Effect
