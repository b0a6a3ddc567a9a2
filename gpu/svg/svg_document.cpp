#include "gpu/svg/svg_document.h"

#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <charconv>
#include <limits>
#include <cstring>
#include <string>

#include "gpu/device_work.h"
#include "gpu/direct3d_service.h"
#include "gpu/draw2d/resource_surface.h"
#include "gpu/gl/picture_overlay.h"
#include "gpu/hresult.h"
#include "gpu/resource_buffer.h"
#include "gpu/svg/rsvg_library.h"
#include "gpu/svg/svg_paint.h"
#include "gpu/svg/svg_weight.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/page_block.h"

namespace Media {
namespace {

constexpr const char* kSvgDocumentParseCall = "Direct3DService::Get().d2dContext->CreateSvgDocument";

bool isElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

bool hasAttribute(xmlNode* element, const char* name) {
  return xmlHasProp(element, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

std::string formatFloat(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

struct XmlBufferDeleter {
  void operator()(xmlChar* bytes) const { xmlFree(bytes); }
};

// The document as librsvg's, ready to be drawn any number of times; failures throw as
// SvgDocument::draw's.
Rsvg::Handle prepareDrawing(xmlDoc* document) {
  constexpr const char* kDrawPlace = "Media::SvgDocument::draw";
  xmlChar* written = nullptr;
  int size = 0;
  xmlDocDumpMemory(document, &written, &size);
  const std::unique_ptr<xmlChar, XmlBufferDeleter> text(written);
  if (!text || size <= 0)
    throw System::makeHresultException("DrawSvgDocument", kDrawPlace, Hresult::kOutOfMemory);

  const Rsvg::Library& rsvg = Rsvg::library();
  GError* rawError = nullptr;
  Rsvg::Handle handle(
      rsvg.rsvg_handle_new_from_data(text.get(), static_cast<gsize>(size), &rawError));
  const Rsvg::Error error(rawError);
  if (!handle) {
    System::Log::warn(kDrawPlace, "svg not drawn : %s", error ? error->message : "");
    throw System::makeHresultException("DrawSvgDocument", kDrawPlace, Hresult::kInvalidArgument);
  }
  return handle;
}

// A drawing librsvg refused, logged with its reason and thrown as SvgDocument::draw's
// failures are.
[[noreturn]] void drawingFailed(const Rsvg::Error& error) {
  constexpr const char* kDrawPlace = "Media::SvgDocument::draw";
  System::Log::warn(kDrawPlace, "svg not drawn : %s", error ? error->message : "");
  throw System::makeHresultException("DrawSvgDocument", kDrawPlace, Hresult::kFail);
}

// Draws the handle's document into a viewport of width x height at the context's origin.
void renderDrawing(RsvgHandle* handle, cairo_t* context, double width, double height) {
  const RsvgRectangle viewport{0.0, 0.0, width, height};
  GError* rawError = nullptr;
  const bool drawn =
      Rsvg::library().rsvg_handle_render_document(handle, context, &viewport, &rawError);
  const Rsvg::Error error(rawError);
  if (!drawn) drawingFailed(error);
}

// A band of a drawing, drawn by librsvg into a picture of its own, outside the lock of the
// 2D drawing (which the window's text measuring takes too: a drawing of a minute held the
// window while it was made in the image itself), then laid into the image under it. Under a
// run or for the preview it is drawn on a thread of its own, which the thread's work may
// give up: the one call draws the whole band and nothing can stop it. A drawing given up
// goes on to its end, then goes with the references it holds (the document's handle, its
// own picture); nothing else sees it again.
struct BandDrawing {
  Rsvg::Handle handle;
  cairo_surface_t* picture = nullptr;
  double width = 0.0;
  double height = 0.0;
  double top = 0.0;
  uint32_t rows = 0;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool drawn = false;
  bool givenUp = false;
  ~BandDrawing() {
    if (picture) cairo_surface_destroy(picture);
  }
};

// The band of `rows` rows from `top` of the handle's document at width x height, not drawn
// yet; null when its picture cannot be made.
std::shared_ptr<BandDrawing> newBand(RsvgHandle* handle, double width, double height,
                                     uint32_t top, uint32_t rows) {
  auto band = std::make_shared<BandDrawing>();
  band->handle.reset(static_cast<RsvgHandle*>(g_object_ref(handle)));
  band->picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                             static_cast<int>(std::ceil(width)),
                                             static_cast<int>(rows));
  if (cairo_surface_status(band->picture) != CAIRO_STATUS_SUCCESS) return nullptr;
  band->width = width;
  band->height = height;
  band->top = top;
  band->rows = rows;
  return band;
}

// Draws the band into its picture; whether librsvg drew it. Touches nothing but the band's
// own references and the libraries (no log: a drawing given up may end while the program
// ends).
bool drawBand(BandDrawing& band, GError** error) {
  cairo_t* own = cairo_create(band.picture);
  cairo_translate(own, 0.0, -band.top);
  const RsvgRectangle viewport{0.0, 0.0, band.width, band.height};
  const bool drawn =
      Rsvg::library().rsvg_handle_render_document(band.handle.get(), own, &viewport, error);
  cairo_destroy(own);
  return drawn;
}

// The drawings given up and still under way. Each holds a processor, and what librsvg takes
// for it (an even-odd fill of crossing edges took 480 MB), until it ends by itself: while
// one is under way, a figure that may be given up waits for it, as long as its work lasts.
std::atomic<int> drawingsGivenUp{0};
constexpr int kMostDrawingsGivenUp = 1;

// Whether the drawing in progress on this thread is to stop: a script's run whose time is
// up, or the preview's frame given up (the user moved on, or an edit waits for the frame).
bool drawingStopped() { return DeviceWork::stopped() || System::ObjectRunBudget::cancelled(); }

// Waits while the drawings given up are as many as may be; false when the thread's work is to
// stop first.
bool waitForDrawingsGivenUp() {
  while (drawingsGivenUp.load() >= kMostDrawingsGivenUp) {
    if (drawingStopped()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Draws the band on a thread of its own, waiting while the thread's work may go on. False,
// with nothing drawn, when that work stopped first (the drawing is given up) or the drawing
// failed.
bool drawBandOnItsOwnThread(const std::shared_ptr<BandDrawing>& band) {
  std::thread([band = std::shared_ptr<BandDrawing>(band)]() mutable {
    GError* rawError = nullptr;
    const bool drawn = drawBand(*band, &rawError);
    const Rsvg::Error error(rawError);
    bool givenUp = false;
    {
      std::lock_guard lock(band->mutex);
      band->done = true;
      band->drawn = drawn;
      givenUp = band->givenUp;
      band->finished.notify_all();
    }
    if (!givenUp) return;
    // Nobody waits for it: what librsvg took for a drawing the weighing let through (up to a
    // gigabyte for a dashed outline) goes back to the system with it, not to the heap's
    // top, where it stayed after the drawing.
    band.reset();
    System::trimHeap(System::HeapTop::GiveBack);
    drawingsGivenUp.fetch_sub(1);
  }).detach();
  // The run's clock is looked at as often as its code looks at it, about every 20 ms.
  std::unique_lock lock(band->mutex);
  while (!band->finished.wait_for(lock, std::chrono::milliseconds(20),
                                  [&] { return band->done; })) {
    if (drawingStopped()) {
      // The drawing goes on by itself; its end gives its count back.
      band->givenUp = true;
      drawingsGivenUp.fetch_add(1);
      return false;
    }
  }
  if (!band->drawn) {
    System::Log::warn("Media::SvgDocument::draw", "svg not drawn");
    return false;
  }
  return true;
}

// Draws the band here; a drawing that fails throws as SvgDocument::draw's.
void drawBandHere(BandDrawing& band) {
  GError* rawError = nullptr;
  const bool drawn = drawBand(band, &rawError);
  const Rsvg::Error error(rawError);
  if (!drawn) drawingFailed(error);
}

// Lays the drawn band into `context` (the band's own rows of the image, moved up by its top).
void layBand(BandDrawing& band, cairo_t* context) {
  cairo_surface_flush(band.picture);
  cairo_save(context);
  cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(context, band.picture, 0.0, band.top);
  cairo_rectangle(context, 0.0, band.top, band.width, band.rows);
  cairo_fill(context);
  cairo_restore(context);
}

}  // namespace

SvgDocument::SvgDocument(const std::string& path) { parse(read(path), path); }

std::string SvgDocument::read(const std::string& path) {
  std::string bytes;
  try {
    System::File file;
    file.open(path, System::File::Read);
    const uint64_t size = file.size();
    if (size > kMaxFileBytes)
      throw System::makeHresultException("SHCreateStreamOnFileEx", kPlace, Hresult::kOutOfMemory);
    bytes.resize(static_cast<std::size_t>(size));
    file.readBlock(bytes.data(), bytes.size());
  } catch (const System::Exception&) {
    throw System::makeHresultException("SHCreateStreamOnFileEx", kPlace, Hresult::kFail);
  }
  return bytes;
}

SvgDocument::SvgDocument(std::string_view bytes, const std::string& name) { parse(bytes, name); }

SvgDocument::~SvgDocument() = default;

void SvgDocument::parse(std::string_view bytes, const std::string& name) {
  if (bytes.size() > kMaxFileBytes)
    throw System::makeHresultException("SHCreateStreamOnFileEx", kPlace, Hresult::kOutOfMemory);
  // The reader checks each new attribute of an element against those before it: an element
  // of a million would take it hours (a figure object's file is read on the preview's
  // thread, and on the window's when it is chosen). No drawing has a thousand.
  if (SvgWeight::tooManyAttributes(bytes)) {
    System::Log::warn(kPlace, "svg document with an element of too many attributes : %s",
                      name.c_str());
    throw System::makeHresultException(kSvgDocumentParseCall, kPlace, Hresult::kInvalidArgument);
  }
  // No network, no messages on standard error; entities stay references and nesting keeps
  // the parser's default depth limit.
  document_.reset(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlNode* top = document_ ? xmlDocGetRootElement(document_.get()) : nullptr;
  // A document type with declarations of its own can expand entities without bound: a
  // drawing has no need of them.
  const bool ownDeclarations = document_ && document_->intSubset && document_->intSubset->children;
  if (!top || std::strcmp(reinterpret_cast<const char*>(top->name), "svg") != 0 || ownDeclarations) {
    System::Log::warn(kPlace, "not an svg document : %s", name.c_str());
    throw System::makeHresultException(kSvgDocumentParseCall, kPlace, Hresult::kInvalidArgument);
  }

  if (SvgWeight::endsTheLibrary(top)) {
    System::Log::warn(kPlace, "svg document with a convolution kernel too large to draw : %s",
                      name.c_str());
    throw System::makeHresultException(kSvgDocumentParseCall, kPlace, Hresult::kInvalidArgument);
  }

  RecordedColor recorded;
  monochrome_ = checkMonochrome(top, recorded);
  if (!recorded.recorded) SvgPaint::setFill(top, "#ffffff");
  explicitSize_ = hasAttribute(top, "width") || hasAttribute(top, "height");
}

xmlNode* SvgDocument::root() const { return xmlDocGetRootElement(document_.get()); }

bool SvgDocument::isSvgFile(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || path.size() - dot != 4) return false;
  std::string extension(path.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension == "svg";
}

bool SvgDocument::checkFile(const std::string& path) {
  try {
    SvgDocument document(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool SvgDocument::checkMonochrome(xmlNode* element, RecordedColor& recorded) {
  if (const auto fill = SvgPaint::fillOf(element)) {
    if (const auto colour = SvgPaint::parseColor(*fill)) {
      const bool same = recorded.recorded && colour->red == recorded.colour.red &&
                        colour->green == recorded.colour.green &&
                        colour->blue == recorded.colour.blue;
      if (!same) {
        if (recorded.recorded) return false;  // a second colour
        recorded.colour = *colour;
        recorded.recorded = true;
      }
    }
  }
  for (xmlNode* child = element->children; child; child = child->next)
    if (isElement(child) && !checkMonochrome(child, recorded)) return false;
  return true;
}

void SvgDocument::setColor(xmlNode* element, const Color::Rgba& colour) {
  if (const auto fill = SvgPaint::fillOf(element)) {
    if (const auto own = SvgPaint::parseColor(*fill))
      SvgPaint::setFill(element, SvgPaint::formatColor({colour.red, colour.green, colour.blue, own->alpha}));
  }
  for (xmlNode* child = element->children; child; child = child->next)
    if (isElement(child)) setColor(child, colour);
}

void SvgDocument::setRootSize(float width, float height) {
  xmlNode* top = root();
  xmlSetProp(top, reinterpret_cast<const xmlChar*>("width"),
             reinterpret_cast<const xmlChar*>(formatFloat(width).c_str()));
  xmlSetProp(top, reinterpret_cast<const xmlChar*>("height"),
             reinterpret_cast<const xmlChar*>(formatFloat(height).c_str()));
}

void SvgDocument::draw(cairo_t* context, double width, double height) const {
  const Rsvg::Handle handle = prepareDrawing(document_.get());
  renderDrawing(handle.get(), context, width, height);
}

std::unique_ptr<ResourceBuffer> SvgDocument::setSize(const std::string& path, int32_t width,
                                                     int32_t height, const Color::Rgba& colour,
                                                     int32_t format, int64_t bandPixels,
                                                     bool* tooCostly) {
  if (format == 0) format = Direct3DService::Get().pixelFormat;
  std::unique_ptr<SvgDocument> document;
  try {
    const std::string bytes = read(path);
    if (tooCostly && SvgWeight::textTooCostly(bytes)) {
      *tooCostly = true;
      return nullptr;
    }
    document = std::make_unique<SvgDocument>(bytes, path);
  } catch (const std::exception& failure) {
    System::Log::warn("Media::SvgDocument::setSize", "svg file not drawn : %s\n%s", path.c_str(),
                      failure.what());
    return nullptr;
  }
  if (tooCostly) {
    *tooCostly = SvgWeight::weigh(document->root(), width, height).tooCostly();
    if (*tooCostly) return nullptr;
  } else if (SvgWeight::weigh(document->root(), width, height).unbearable()) {
    // A figure object's file is drawn however long it takes, for the preview and the
    // export alike, but not one whose drawing would take minutes a frame or the machine's
    // memory (a wide stroke over 300 000 short edges took 3.7 GB).
    System::Log::warn("Media::SvgDocument::setSize",
                      "svg file not drawn : %s\ntoo costly to draw at %d x %d", path.c_str(),
                      width, height);
    return nullptr;
  }
  // A drawing that may be given up: a script's run's, or one for a frame of the preview that
  // the user's next move gives up (a document of a 70 s drawing held the preview's frame,
  // and the edits waiting for it, until it ended). A drawing given up earlier still holds the
  // processor: none more beside it. Exports and copies draw in one piece, as long as it takes
  // (an export the user stops ends it at its next look, see drawingStopped).
  const bool metered = DeviceWork::metered();
  const System::ObjectRunBudget::Cancel* cancel = System::ObjectRunBudget::cancel();
  const bool mayBeGivenUp =
      metered ||
      (cancel && cancel->kind() == System::ObjectRunBudget::Cancel::Kind::GivenUpInParts);
  if (mayBeGivenUp && !waitForDrawingsGivenUp()) return nullptr;
  auto buffer = std::make_unique<ResourceBuffer>(width, height, format);
  buffer->createRenderTargetView();
  const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  buffer->clearRenderTarget(transparent);

  try {
    if (document->monochrome()) setColor(document->root(), colour);
    if (document->explicitSize())
      document->setRootSize(static_cast<float>(width), static_cast<float>(height));
    const Rsvg::Handle handle = prepareDrawing(document->document_.get());
    if (bandPixels == 0)
      bandPixels = metered ? kBandPixels : std::numeric_limits<int64_t>::max();
    const auto rows = static_cast<uint32_t>(
        std::clamp<int64_t>(bandPixels / std::max(width, 1), 1, std::max(height, 1)));
    // Under a run, each band is drawn where the run may give it up: the weighing is an
    // estimate, and a document it misses would hold the run's thread inside librsvg for as
    // long as the drawing takes (a wide stroke over thousands of short edges drew for 70 s).
    // Every band goes up to the device through one picture.
    OverlayPictureScope bandPicture(buffer->width(), std::min(rows, buffer->height()));
    for (uint32_t top = 0; top < buffer->height(); top += rows) {
      if (drawingStopped()) break;
      const uint32_t bandRows = std::min(rows, buffer->height() - top);
      const auto band = newBand(handle.get(), width, height, top, bandRows);
      if (!band)
        throw System::makeHresultException("cairo_image_surface_create", kPlace,
                                           Hresult::kOutOfMemory);
      if (mayBeGivenUp) {
        if (!drawBandOnItsOwnThread(band)) break;
      } else {
        drawBandHere(*band);
      }
      ResourceBuffer::Surface surface(*buffer, top, rows);
      layBand(*band, surface.target().context());
      surface.endDraw();
    }
  } catch (const std::exception& failure) {
    System::Log::warn("Media::SvgDocument::setSize", "svg file not drawn : %s\n%s", path.c_str(),
                      failure.what());
    return nullptr;
  }
  return buffer;
}

}  // namespace Media
