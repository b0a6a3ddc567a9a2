#pragma once
// What drawing an SVG document costs, weighed from its element tree before it is drawn.
//
// librsvg draws a document in one call that nothing can stop, and a band of a drawing draws
// the whole document again (its filters over the whole figure too), so a script's run weighs
// a figure first and refuses one whose single drawing would outlast the run's time:
// - the elements drawn, each <use> counting what it references again (a group that uses the
//   one before twice, twenty deep, draws a million shapes), and each element drawn through a
//   clip path or mask counting that one's content again;
// - the pixels walked: each drawn shape may cover the whole figure, a group of its own
//   (opacity, mask, clip path, filter) is composed through a picture of the whole figure, and
//   each filter primitive walks the filter's region once for each element drawn with it, at
//   a cost a pixel that some primitives raise with their parameters;
// - the rows of the figure each edge of a path, polyline or polygon stands on (its curves
//   counted by their control polygons; a wide stroke by its outline's edges, offset to either
//   side with their joins, and a round join's arc), the more where edges begin or end, and
//   where they cross each other (counted between sampled rows, up to sixteen a row where
//   the edges are few enough), as the scan converter walks them, a little more by the even-odd
//   rule, which takes memory for each crossing; a nested view box (an inner <svg>, a
//   <symbol>, a <pattern>) enlarges what it holds as a transform does;
// - what does not grow with the figure: the segments a path's curves and arcs are flattened
//   into (as many as the root of their extent in pixels), the vertices of a shape drawn with
//   markers (sorted against each other), the matching of style sheets' selectors against
//   every element, a text's characters (laid out as one line), the markers drawn at each
//   vertex of a shape,
//   the dashes of a stroke (each an outline across the stroke's width with its own caps,
//   however short), round joins of a wide stroke, the tile of a pattern, and the
//   pictures embedded in the document (data: addresses, decoded whole, their size read from
//   their header), with the memory the dashes, joins, tiles, curves and pictures take.
// The costs are measured on this machine with librsvg 2.54 (see svg_weight_costs.h).
#include <libxml/tree.h>

#include <cstdint>
#include <string_view>

namespace Media::SvgWeight {

// Expanded elements past this are refused whatever the size: ordinary icons have tens to a
// few thousand; 200 000 small shapes take librsvg about a second.
constexpr uint64_t kMaxElements = 200000;
// The estimated nanoseconds of one drawing past which it is refused: about 2 s here.
constexpr double kMaxNanoseconds = 2e9;
// The estimated bytes librsvg takes while drawing past which a drawing is refused: decoded
// pictures, a stroke's dashes or round joins, a pattern's tile (a 4000 x 4000 picture takes
// 128 MB).
constexpr double kMaxMemoryBytes = 256.0 * (1 << 20);

// The bounds of a drawing a user waits for (Weight::unbearable).
constexpr double kMostBearableNanoseconds = 60e9;
constexpr double kMostBearableBytes = 1024.0 * (1 << 20);

struct Weight {
  // The elements drawn after <use> expansion (saturating at UINT64_MAX).
  uint64_t elements = 0;
  // The estimated time of one drawing of the document at the size weighed, in nanoseconds.
  double nanoseconds = 0.0;
  // The estimated bytes librsvg takes while drawing, beside the figure's own picture.
  double bytes = 0.0;
  // A <use> refers to itself through its own content or what it references.
  bool cycle = false;
  // The document draws what cannot be weighed: an embedded picture whose size its header does
  // not give, or in a format other than its media type names, or whose loader would read
  // more than it weighs (a PNG's compressed text or large ancillary chunks, a JPEG's
  // hundreds of scans); a document or style sheet
  // included from elsewhere; style sheets that name more than a few markers, patterns or
  // filters.
  bool unweighable = false;

  bool tooCostly() const {
    return cycle || unweighable || elements > kMaxElements ||
           !(nanoseconds <= kMaxNanoseconds) || !(bytes <= kMaxMemoryBytes);
  }
  // Too costly for any drawing, even one a user waits for (a figure object's, an export's):
  // a minute a frame, or a gigabyte. The estimate errs high for some ordinary figures (a
  // small symbol enlarged by its <use> weighed a hundred times its time), so the bounds
  // stand far above a run's.
  bool unbearable() const {
    return cycle || !(nanoseconds <= kMostBearableNanoseconds) ||
           !(bytes <= kMostBearableBytes);
  }
};

// The longest text weighed: libxml2 reads 4 MB of elements in about a second, into a tree
// of 33 times the text.
constexpr uint64_t kMaxBytes = uint64_t{4} << 20;
// The most attributes (counted as '=' after a '<') of one element: libxml2 checks each new
// attribute against those before, so an element of 30 000 takes a second and one of a
// million hours; ordinary elements have a few.
constexpr uint64_t kMaxAttributes = 1000;

// Whether an element in the text has more than kMaxAttributes attributes: every document
// is refused so before it is read, wherever it is drawn.
bool tooManyAttributes(std::string_view text);
// Whether the text is too long, or an element in it has too many attributes, to be read in
// a moment.
bool textTooCostly(std::string_view text);

// The longest kernel of a convolution filter that librsvg 2.54 draws: a kernel of 400 numbers
// or more ends the process (a panic inside the library that cannot be caught), whatever the
// order it is given with.
constexpr uint64_t kMaxKernelNumbers = 399;

// Whether the document holds what would end the process in librsvg's drawing: a convolution
// kernel of more than kMaxKernelNumbers numbers, or an order that asks for one. Such a
// document is not drawn anywhere.
bool endsTheLibrary(xmlNode* root);

// Weighs the document whose root element is `root` drawn into width x height pixels.
Weight weigh(xmlNode* root, int32_t width, int32_t height);

}  // namespace Media::SvgWeight
