#pragma once
// An SVG file read for drawing as a figure.
//
// The document is parsed into an element tree whose fills can be inspected and recoloured:
// a drawing whose fills all share one colour is "monochrome" and takes the object's colour
// instead. Drawing renders the (possibly recoloured) tree with librsvg into a GPU image of
// any size. A document lives only as long as the operation that parsed it; each drawing
// parses the file anew.
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <cairo.h>

#include "gpu/image/color.h"

namespace Media {

class ResourceBuffer;

class SvgDocument {
 public:
  // Larger files are refused before they are read: a figure is a drawing, not a data set.
  static constexpr uint64_t kMaxFileBytes = 32ull << 20;
  static constexpr const char* kPlace = "Media::SvgDocument::SvgDocument";

  // The colour the fills have been found to share: `recorded` is false until a first
  // colour is met (black included: a black-and-red drawing has two colours).
  struct RecordedColor {
    Color::Rgba colour{0.0f, 0.0f, 0.0f, 0.0f};
    bool recorded = false;
  };

  // Reads and parses the file. An unreadable or too large file throws
  // "SHCreateStreamOnFileEx", text that is not an SVG document
  // "Direct3DService::Get().d2dContext->CreateSvgDocument", both at kPlace. When no fill
  // colour was found the root is given a white fill, which every unfilled shape inherits.
  explicit SvgDocument(const std::string& path);
  // The same from bytes already in memory (`name` only names them in errors).
  SvgDocument(std::string_view bytes, const std::string& name);
  SvgDocument(const SvgDocument&) = delete;
  SvgDocument& operator=(const SvgDocument&) = delete;
  ~SvgDocument();

  bool monochrome() const { return monochrome_; }
  // The root element gives its own "width" or "height".
  bool explicitSize() const { return explicitSize_; }

  // True when the path's extension, in any case, is "svg".
  static bool isSvgFile(std::string_view path);
  // True when the file parses as a document.
  static bool checkFile(const std::string& path);
  // Whether every colour fill of the element and its descendants has the recorded colour's
  // red, green and blue; the first colour met is recorded. Paints that are not colours
  // (gradients, "none") are not counted.
  static bool checkMonochrome(xmlNode* element, RecordedColor& recorded);
  // Gives every colour fill of the element and its descendants the colour's red, green and
  // blue, keeping each fill's own alpha.
  static void setColor(xmlNode* element, const Color::Rgba& colour);

  xmlNode* root() const;
  // Sets the root's "width" and "height", so that the drawing stretches over the viewport.
  void setRootSize(float width, float height);
  // Draws the document into a viewport of width x height at the context's origin. A failure
  // throws "DrawSvgDocument" at "Media::SvgDocument::draw".
  void draw(cairo_t* context, double width, double height) const;

  // The pixels of one band of a drawing in a script's run: 4 MB in memory.
  static constexpr int64_t kBandPixels = int64_t{1} << 20;

  // The file drawn at width x height into a new GPU image of the format (0: the device's
  // pixel format), recoloured when it is monochrome. A file that cannot be read, parsed or
  // drawn gives no image (logged at WARN); a size the GPU image refuses throws.
  // It is drawn in bands of rows of about `bandPixels` pixels each, the whole drawing
  // clipped to each band, so that a script's run whose time is up (DeviceWork::stopped)
  // leaves the bands after it out; 0 draws in bands of kBandPixels while a meter counts the
  // thread's work (a script's run), else in one piece (librsvg draws the whole drawing again
  // for each band, its filters over the whole image too). Under a run, and for a frame of
  // the preview that may be given up (ObjectRunBudget::cancel), each band is drawn on a
  // thread of its own that the thread's work gives up when it is to stop: nothing is drawn
  // of that band or after it.
  // With `tooCostly`, the document is weighed before anything is drawn (SvgWeight), and one
  // too costly to draw in one call gives no image and sets it: a script's run, which cannot
  // stop librsvg inside a call, refuses it. Without it, a document whose drawing would take
  // minutes or a gigabyte (SvgWeight::Weight::unbearable) gives no image either (logged).
  static std::unique_ptr<ResourceBuffer> setSize(const std::string& path, int32_t width,
                                                 int32_t height, const Color::Rgba& colour,
                                                 int32_t format,
                                                 int64_t bandPixels = 0,
                                                 bool* tooCostly = nullptr);

 private:
  struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
  };
  // The file's bytes; an unreadable or too large file throws as the constructor.
  static std::string read(const std::string& path);
  void parse(std::string_view bytes, const std::string& name);

  std::unique_ptr<xmlDoc, DocumentDeleter> document_;
  bool monochrome_ = false;
  bool explicitSize_ = false;
};

}  // namespace Media
