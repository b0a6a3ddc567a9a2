#pragma once
// The measured costs the weighing of an SVG document counts with (svg_weight.h): what librsvg
// 2.54 and Cairo take on this machine for each primitive, pixel, row, edge, crossing, segment,
// dash, join, picture and selector, with how each was measured, and the bounds that keep the
// weighing's own time and memory in proportion to the document. Only the parts of the
// weighing (svg_weight*.cpp) include it.
#include <cstddef>
#include <cstdint>

namespace Media::SvgWeight::detail {

// The costs of librsvg 2.54, in nanoseconds for each pixel of the figure, measured on this
// machine by drawing one rectangle of 80 % of the figure through one primitive at 1000 x 1000
// (CPU time; the times scale with the pixels from 200 to 2000 a side):
// - any primitive (feOffset) 0.17 s: kPrimitive;
// - feGaussianBlur 0.62 s whatever its deviation (three box blurs): kBlur;
// - feMorphology 0.56 s at a radius of 1 pixel, 0.87 s at 5, then about 2.9 s at 10 pixels and
//   any larger radius (up to 1000): kPrimitive + kMorphologyRadius a pixel of rx + ry, at most
//   kMorphologyMost;
// - feConvolveMatrix 0.36 s of order 3, 0.82 s of order 9: kPrimitive + kConvolveTap a tap;
// - feTurbulence 0.24 s of one octave, 0.81 s of ten: kPrimitive + kOctave an octave;
// - a filter region of 3 x 3 boxes cost 1.25 to 1.7 times the default one of 1.2 x 1.2 that
//   these were measured with: librsvg cuts the region to the figure, so the region's factor,
//   against the default's, is at most kMostRegion.
// A group of its own (4096 half-figure triangles of opacity 0.5: 2.85 s) costs kGroup over
// the whole figure; a plain shape costs what it covers (the same 4096 triangles opaque: 0.52 s,
// with fill-opacity 1.63 s), counted here as kShape over the whole figure, as a shape's extent
// is not weighed.
constexpr double kPrimitive = 200.0;
constexpr double kBlur = 650.0;
constexpr double kMorphologyRadius = 150.0;
constexpr double kMorphologyMost = 3000.0;
constexpr double kConvolveTap = 8.0;
constexpr double kOctave = 70.0;
constexpr double kLighting = 400.0;
constexpr double kDefaultRegion = 1.2;
constexpr double kMostRegion = 2.0;
constexpr double kGroup = 0.7;
constexpr double kShape = 0.5;

// What does not grow with the figure's pixels, in nanoseconds (wall time of one drawing at 100
// to 4000 pixels a side), and the memory librsvg and Cairo take meanwhile:
// - a path's edges are scan converted row by row (see kFullRow below);
// - one <text> is laid out as one line: 1000 characters 0.05 s, 3000 0.21 s, 5000 0.6 s,
//   10 000 4 s, 20 000 more than 40 s, at any size: kCharacterPair for each pair of its bytes;
//   its glyphs' outlines are then filled as one path whose rows all hold every glyph: 5000
//   characters of words at a font of 64 pixels 0.77 s, 640 pixels 3.3 s, 3000 at 160 pixels
//   0.38 s, at 640 1.7 s and no more at 2560 (cut to the figure): kCharacterPairRow for each
//   pair of bytes and each row of the largest font in it, up to the figure's side;
// - a marker is drawn at each vertex of the shape it marks: 10 000 small ones 0.22 s, 80 000
//   in four polylines 2 s: kMarker each, with what its content costs; on one polyline of
//   30 000 or more vertices, 26 s and more: kVertexPair for each pair of vertices of a shape
//   drawn with markers;
// - dashes become one polygon: 800 000 dashes (a dash of 1 pixel over a zigzag) 0.75 s and
//   270 MB, 8 million 5.9 s and 2.2 GB: kDash and kDashBytes a dash. Each dash is an outline
//   of its own across the stroke's width, its caps at both ends, however short (a dash of a
//   fiftieth of a pixel too): 8000 dashes round a rectangle stroked 500 pixels wide took 0.75 s
//   and 128 MB with butt caps, 80 000 of them 5 s and 2 GB; round a circle, 6300 dashes 500
//   pixels wide 0.55 s butt and 1.2 s square, 100 wide 0.13 and 0.29 s, 20 wide 0.03 and
//   0.06 s: kDashRow and kDashRowBytes a dash for each row of the stroke's width, up to the
//   figure's side. A round cap is a polygon of as many sides as the root of its radius, each
//   standing on rows of the width: the same dashes with round caps took 5.1 s and 150 MB 500
//   wide, 0.6 s and 90 MB 100 wide, 0.1 s and 50 MB 20 wide (80 000 round the rectangle 500
//   wide 83 s): kRoundCapRow and kRoundCapBytes a dash for each row and each pixel of that
//   root;
// - a round join or cap is a polygon of as many sides as the root of its radius in pixels:
//   10 000 joins of a stroke a million pixels wide 1.3 s and 500 MB: kRoundJoin and
//   kRoundJoinBytes a join for each pixel of that root (Cairo's fixed point ends near eight
//   million pixels: kMostHalfWidth); mitred and bevelled joins cost little at any width;
// - a picture embedded in the document is decoded whole, once (gdk-pixbuf and a Cairo copy):
//   16 000 x 16 000 pixels 3.7 s and 1.7 GB: kPictureDecode and kPictureBytes a pixel; each
//   drawing of it walks its pixels again (a 4000 x 4000 one drawn 20 times more, 1.6 s):
//   kPictureDraw;
// - a pattern draws its tile once into a picture of the tile's size in pixels (in a marker's
//   content, stretched by the stroke's width and the marker's view box; up to Cairo's
//   32 767 a side), which then paints the shape: a tile of 10 000 x 10 000 pixels 0.18 s and
//   350 MB: kTile and kTileBytes a pixel of the tile (a tiny tile costs what the shape covers).
constexpr double kVertexPair = 8.0;
// A path's, polyline's or polygon's edges are scan converted row by row (see scanNanoseconds),
// measured by drawing outlines of 500 to 300 000 vertices at 100 to 4000 pixels (wall time on
// a quiet machine):
// - a zigzag whose edges all span the figure and never cross: 10 000 edges 0.27 s and 20 000
//   1.1 s at 100 pixels (kOverlap for each pair of edges longer than kLongEdge rows that
//   overlap in rows), 20 000 3.0 s at 4000 (kFullRow an edge and row where none begins);
// - the same zigzag filled, its closing edge crossing all the others: 10 000 3.0 s at 4000
//   (kCrossedRow an edge and row where edges cross);
// - closed outlines of short edges that never cross, 20 000 to 100 000 vertices: 0.07 to
//   0.65 s at 1000 pixels, 0.18 to 0.93 s at 4000; random walks of short steps that cross
//   themselves, 100 000 0.45 s at 1000 and 300 000 2.2 s at 1000, 3.9 s at 2000 (kBusyRow an
//   edge and row where an edge begins or ends);
// - random points across the figure, every edge crossing about a tenth of the others: 3000
//   took 1.9 s at 1000 pixels and 4.5 s at 4000, 5000 3.7 s at 1000 and 11 s at 4000:
//   kCrossing a crossing and kCrossingRow for each crossing and row the edges stand on.
// Outlines of fewer than kDenseEdges edges are weighed as if every row they span were busy.
constexpr double kFullRow = 30.0;
// A fill by the even-odd rule of the same edges took about kEvenOdd times the nonzero one's
// (random points across the figure, 1000 to 3000 of them at 1000 to 4000 pixels, and random
// triangles: 0.96 to 1.46 times, most near 1.1), and memory for each crossing of its edges
// (3000 random triangles, about 9 million crossings: 548 MB against 52 MB nonzero; 1000 of
// them 78 MB against 25 MB, at 1000 or 2000 pixels alike): kEvenOddCrossingBytes a crossing.
constexpr double kEvenOdd = 1.15;
constexpr double kEvenOddCrossingBytes = 60.0;
// A stroke wider than kWideStroke pixels is weighed by the rows its outline's edges stand on
// (strokeOutline), or by its path's own edges where they cost more: wide strokes over many
// short edges, whose offsets and joins stand across many rows, measured (wall time at 1000
// pixels): 100 000 short edges of a mitred stroke 500 pixels wide took 70 s, 20 000 of them
// 5.1 s, with round joins 23 s and 240 MB; a zigzag of 10 000 edges of 10 pixels 0.16 s mitred
// 200 pixels wide and 0.64 s 2000 wide, with round joins 2.1 s 200 wide and 7.6 s 2000 wide.
// Each round join's arc costs kRoundJoinRow for each row its stroke's width spans, up to the
// figure's side. A rectangle's, circle's, ellipse's or line's wide stroke is not weighed
// apart: its outline's few edges cost less than the shape is weighed at (kShape): 300
// rectangles stroked 500 pixels wide with round joins took 0.05 s, 300 circles 300 wide 0.11 s,
// 1000 lines 300 wide with round caps 0.2 s, and a circle far larger than the figure is cut to
// it. Paths of more than kMostStrokedEdges edges stroked wide are refused
// unbuilt (their outline would take the weighing tens of megabytes): a closed outline of
// 130 000 short edges stroked 5 pixels wide took 1.5 s at 1000 pixels, 200 000 of them 2.8 s.
constexpr double kWideStroke = 4.0;
constexpr double kRoundJoinRow = 700.0;
constexpr std::size_t kMostStrokedEdges = std::size_t{1} << 17;
constexpr double kCrossedRow = 100.0;
constexpr double kBusyRow = 700.0;
constexpr double kOverlap = 6.0;
constexpr double kCrossingRow = 0.8;
constexpr double kCrossing = 1200.0;
constexpr std::size_t kDenseEdges = 64;
constexpr double kLongEdge = 4.0;
// Crossings are counted between rows sampled up to kSamplesARow times a row, with at most
// kCrossingSamples places, and kSamplesAnEdge for each edge, across them (the scan
// converter steps down a row about as many times, sorting its edges again where they
// cross): 30 000 random points within half a row took 92 s at 1000 pixels, within a fiftieth
// of a row 19 s, 3000 within half a row 0.2 s; a walk of 30 000 steps of up to 20 pixels
// packed into 40 rows 1.2 s, of 300 000 steps of up to 5 pixels across the figure 1.9 to
// 2.2 s (weighed at 1.6 s: crossings between the samples of an interval are missed).
constexpr std::size_t kCrossingSamples = 1 << 20;
constexpr double kSamplesARow = 16.0;
constexpr double kSamplesAnEdge = 16.0;
// A curve or arc is flattened into segments (see flattened()): 100 arcs of 100 000 pixels'
// radius, 100 000 segments, took 0.24 s, 1500 of ten million pixels (15 million segments)
// more than two minutes and 2.2 GB: kCurveSegment and kCurveSegmentBytes a segment; 100
// cubics whose control polygons span 6 million pixels (770 000 segments) took 0.29 s, 30 of
// them 0.03 s: kCurveSegmentPair for each pair of segments of one path. Past Cairo's
// fixed-point range (eight million pixels) the segments wrap around and cross the figure: 10
// cubics spanning 16 million pixels took 0.23 s, 30 3.7 s, 100 45 s: kWrappedSegmentPair.
constexpr double kCurveSegment = 2500.0;
constexpr double kCurveSegmentBytes = 150.0;
constexpr double kCurveSegmentPair = 0.0005;
constexpr double kWrappedSegmentPair = 0.03;
constexpr double kFixedRange = 8e6;
constexpr double kCharacterPair = 45.0;
constexpr double kCharacterPairRow = 0.25;
constexpr double kMostFontSize = 1e7;
constexpr double kMarker = 25000.0;
constexpr double kDash = 1000.0;
constexpr double kDashBytes = 300.0;
constexpr double kDashRow = 500.0;
constexpr double kDashRowBytes = 50.0;
constexpr double kRoundCapRow = 70.0;
constexpr double kRoundCapBytes = 600.0;
// A glyph's outline is taken as this many times the font's size long, for a stroked text's
// dashes.
constexpr double kGlyphOutline = 4.0;
constexpr double kRoundJoin = 200.0;
constexpr double kRoundJoinBytes = 75.0;
constexpr double kMostHalfWidth = 1e7;
constexpr double kPictureDecode = 8.0;
constexpr double kPictureBytes = 8.0;
constexpr double kPictureDraw = 6.0;
// A gradient's stops are added to its Cairo pattern one by one, each sorted among those
// before, for each shape it paints, and each pixel painted looks its stop up: one of 80 000
// stops over a figure of 1000 x 1000 took 4.5 s, of 8000 0.07 s: kStopPair for each pair of
// stops, kStopPixel for each stop over the figure.
constexpr double kStopPair = 0.6;
constexpr double kStopPixel = 0.015;
constexpr double kTile = 2.0;
constexpr double kTileBytes = 4.0;
constexpr double kMostTileSide = 32767.0;
// A path is no longer than this many times the sum of its numbers' sizes (a straight segment
// at most the sum of its coordinates, a curve's control polygon, an arc half a circle).
constexpr double kLengthFactor = 4.0;
// What an embedded picture's loader reads beside its pixels, and has no limit for: a PNG's
// compressed text chunks are inflated whole (380 zTXt chunks of 7.9 MB each, 10 KB compressed,
// took 10 s and 2.9 GB), its other ancillary chunks are held; a progressive JPEG's scans each
// pass over the whole picture (60 000 scans of a small one: more than two minutes).
// Compressed text past kMostCompressedText bytes (inflated to at most about a thousand times
// that), ancillary chunks past kMostAncillaryBytes, or scans past kMaxJpegScans are refused.
constexpr std::size_t kMostCompressedText = 64 * 1024;
constexpr std::size_t kMostAncillaryBytes = 4 * 1024 * 1024;
// A style sheet's selectors are matched against every element when the document is read:
// 1000 selectors over 10 000 elements took 0.6 s, 15 000 over 100 000 more than two minutes.
// Each pair of a selector and an element costs kSelectorElement; a selector with combinators
// walks the element's ancestors (1000 over 1000 elements 100 deep took 2.4 s): kSelectorAncestor
// an ancestor; a structural one (:nth-child and the like, or the ~ combinator) counts the
// siblings before the element and its ancestors (1000 selectors over 1000 siblings, 1.8 s):
// kSelectorSibling a sibling.
constexpr double kSelectorElement = 80.0;
constexpr double kSelectorAncestor = 22.0;
constexpr double kSelectorSibling = 4.0;

}  // namespace Media::SvgWeight::detail
