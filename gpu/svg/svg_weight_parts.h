#pragma once
// What the parts of the weighing of an SVG document (svg_weight.h) share, each part in a file
// of its own: svg_weight_text.cpp reads the document's text, attributes, lengths, transforms
// and embedded pictures; svg_weight_path.cpp follows a path's geometry into its edges and
// weighs the rows and crossings the scan converter walks; svg_weight_shape.cpp weighs what
// an element costs where it is drawn (its group and filter, its paint, its outline, its
// stroke's outline, dashes and joins); svg_weight_style.cpp reads the style sheets and what
// each element takes from its ancestors; svg_weight.cpp walks the whole document, with <use>
// and what else references, and holds the public functions. The costs they count with are
// in svg_weight_costs.h. Only those files include it.
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gpu/svg/svg_weight.h"

namespace Media::SvgWeight::detail {

constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

inline uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  return a > kSaturated - b ? kSaturated : a + b;
}

inline uint64_t saturatingTimes(uint64_t a, double times) {
  if (a == 0 || !(times > 0.0)) return 0;
  const double product = static_cast<double>(a) * times;
  return product >= 1.8e19 ? kSaturated : static_cast<uint64_t>(product);
}

inline bool isElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

inline bool named(const xmlNode* element, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(element->name), name) == 0;
}

struct XmlTextDeleter {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reading the text (svg_weight_text.cpp).

std::optional<std::string> attribute(xmlNode* element, const char* name);
std::string_view trim(std::string_view text);
std::optional<std::string> property(xmlNode* element, const char* name);
std::vector<double> numbers(std::string_view text, std::size_t most);
std::optional<double> regionLength(xmlNode* element, const char* name);
std::optional<std::string> localReference(std::string_view text);
bool drawnInPlace(const xmlNode* element);
bool isShape(const xmlNode* element);
bool takesMarkers(const xmlNode* element);

// The count and the sum of the sizes of the numbers in path data or a list of points, whatever
// letters stand between them.
struct NumberRun {
  double count = 0.0;
  double sum = 0.0;
};

NumberRun numberRun(std::string_view text);
std::optional<double> length(std::string_view text, double em, double percentBase);
double transformScale(std::string_view text);
bool turns(std::string_view text);
std::optional<double> picturePixels(std::string_view href);

// A path's geometry, edges, rows and crossings (svg_weight_path.cpp).

// What Cairo flattens path data into at `pixels` pixels a user unit: each curve or arc as
// many segments as the root of its extent in pixels over Cairo's tolerance of a tenth of a
// pixel (a cubic's or quadratic's control polygon; an arc's radius, or for a small arc the
// chord when that is shorter), and whether a curve reaches past Cairo's fixed-point range;
// and a length its stroke is no longer than, in user units (a curve's control polygon, an
// arc's whole ellipse).
struct Flattened {
  double segments = 0.0;
  bool beyondRange = false;
  double length = 0.0;
};

// A straight edge of an outline, in user units.
struct Edge {
  double x0, y0, x1, y1;
};

Flattened flattened(std::string_view d, double pixels, std::vector<Edge>* edges = nullptr,
                    bool closed = true);
std::vector<Edge> pointEdges(std::string_view points, bool closed);
double edgeNanoseconds(const std::vector<Edge>& edges, double pixels, double originX,
                       double originY, int32_t width, int32_t height, bool turned,
                       bool rowsOnly = false, double* crossings = nullptr);

// What a shape's drawing takes from its ancestors (and the document's style sheet): the
// markers it is drawn with, its dashes and stroke, the patterns it is painted with, and how
// much the transforms above it stretch it.
struct Context {
  std::array<std::optional<std::size_t>, 3> markers;  // start, middle, end
  std::array<std::optional<std::size_t>, 2> patterns;  // fill, stroke
  std::array<std::optional<std::size_t>, 2> gradients;  // fill, stroke
  double dashSpacing = 0.0;                            // none when not positive
  double strokeWidth = 1.0;
  double fontSize = 16.0;  // in user units
  bool round = false;  // round joins or caps
  bool roundCaps = false;
  bool mitred = true;  // mitre joins (the default), else bevelled or round
  double mitreLimit = 4.0;
  bool stroked = false;
  bool evenOdd = false;  // filled by the even-odd rule
  double scale = 1.0;
  bool inClip = false;  // inside a clip path or mask: a style sheet's clip is not weighed on it
};

// What the document's style sheets declare, taken as declared on every element: a selector
// may pick any of them, and its rule outweighs the element's own attributes.
struct Sheet {
  std::vector<std::size_t> references;  // markers and patterns
  double dashSpacing = std::numeric_limits<double>::infinity();
  double strokeWidth = 0.0;
  double fontSize = 0.0;
  bool round = false;
  bool roundCaps = false;
  bool stroked = false;
  bool evenOdd = false;
  std::vector<std::size_t> filters;
  std::vector<std::size_t> clips;  // clip paths and masks
  std::vector<std::size_t> gradients;
  double perPixel = 0.0;  // groups and filters
};

// The most markers, patterns or filters that style sheets may name: each is weighed on every
// shape.
constexpr std::size_t kMostSheetReferences = 16;

// The weighing of one document: its elements in document order, what each takes from its
// ancestors and the style sheets, and what each costs with what it references.
class Weigher {
 public:
  Weigher(xmlNode* root, int32_t width, int32_t height);

  Weight weigh(int32_t width, int32_t height);

 private:
  struct Cost {
    uint64_t elements = 0;
    double perPixel = 0.0;     // nanoseconds a pixel of the figure
    double nanoseconds = 0.0;  // whatever the figure's size
    double bytes = 0.0;        // the most taken at once while it is drawn
    double vertices = 0.0;     // of the shapes that take markers, for a marked <use>

    void add(const Cost& part, double times) {
      elements = saturatingAdd(elements, saturatingTimes(part.elements, times));
      perPixel += part.perPixel * times;
      nanoseconds += part.nanoseconds * times;
      bytes = std::max(bytes, part.bytes);
      vertices += part.vertices * times;
    }
  };
  enum class State : uint8_t { Unvisited, Open, Done };

  // The document and its references (svg_weight.cpp).
  void collect(xmlNode* root);
  std::optional<std::size_t> find(const std::string& id) const;
  std::optional<std::size_t> referenced(const std::optional<std::string>& value,
                                        const char* name) const;
  std::vector<std::pair<std::size_t, double>> references(std::size_t index) const;
  std::vector<std::size_t> inheritedMarkers(std::size_t index) const;
  Cost expand(std::size_t start, bool& cycle);
  static void push(std::size_t index, const std::vector<State>& state,
                   std::vector<std::size_t>& stack, bool& cycle);

  // The style sheets and what each element takes from its ancestors (svg_weight_style.cpp).
  double dashSpacing(std::string_view text) const;
  double fontSize(std::string_view text, double parent) const;
  double strokeWidth(std::string_view text) const;
  template <typename Take>
  static void declarations(std::string_view text, Take&& take);

  // The selectors of a style sheet, by what matching them walks.
  struct Selectors {
    double all = 0.0;
    double combined = 0.0;    // with combinators: the ancestors are walked
    double structural = 0.0;  // counting siblings
  };
  static void countSelectors(std::string_view text, Selectors& selectors);
  void weighSelectors(const Selectors& selectors);
  void readSheets(xmlNode* root);
  double markerScale(xmlNode* marker, double widestStroke) const;
  double viewBoxScale(xmlNode* element) const;
  double viewportSide(xmlNode* element, const char* name, bool fraction) const;
  void readContexts();

  // What an element costs where it is drawn (svg_weight_shape.cpp).
  double filterCost(std::size_t filter);
  std::pair<double, double> outline(xmlNode* element) const;
  Cost ownCost(std::size_t index);
  double gradientStops(std::size_t gradient) const;
  double tilePixels(std::size_t pattern, std::size_t shape) const;

  std::vector<xmlNode*> nodes_;
  std::vector<std::size_t> parents_;
  std::unordered_map<const xmlNode*, std::size_t> indexOf_;
  std::unordered_map<std::string, std::size_t> ids_;
  std::unordered_map<std::size_t, double> filterCosts_;
  std::vector<Context> contexts_;
  std::vector<double> characters_;
  std::vector<double> largestFont_;  // in user units of the figure, stretched by transforms
  std::unordered_map<std::size_t, double> pictures_;
  Sheet sheet_;
  double decoding_ = 0.0;
  double matching_ = 0.0;
  double pictureBytes_ = 0.0;
  bool unweighable_ = false;
  bool turned_ = false;  // a transform of the document may turn what it draws
  double scale_ = 1.0;
  double originX_ = 0.0;  // the view box's corner, in user units
  double originY_ = 0.0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double figureArea_ = 0.0;
  double figureSide_ = 0.0;
};

}  // namespace Media::SvgWeight::detail
