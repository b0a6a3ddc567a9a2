// The weight of an SVG document before it is drawn: what a script's run refuses to draw
// because one drawing by librsvg, which nothing can stop, would outlast the run.
#include <glib.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "gpu/svg/svg_document.h"
#include "gpu/svg/svg_weight.h"

namespace {

using Media::SvgDocument;
namespace SvgWeight = Media::SvgWeight;

constexpr const char* kOpen =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "width='100' height='100' viewBox='0 0 100 100'>";

// Groups that each use the one before twice, `levels` deep, the last one drawn.
std::string doublingUses(int levels, const char* href = "xlink:href") {
  std::string text = std::string(kOpen) + "<defs><path id='a0' d='M0 0L100 100L0 100Z'/>";
  for (int i = 1; i <= levels; ++i) {
    const std::string before = "#a" + std::to_string(i - 1);
    text += "<g id='a" + std::to_string(i) + "'><use " + href + "='" + before + "'/><use " +
            href + "='" + before + "' transform='rotate(1 50 50)'/></g>";
  }
  return text + "</defs><use " + href + "='#a" + std::to_string(levels) + "'/></svg>";
}

// A rectangle drawn through a filter of the primitives, over a region of the attributes.
std::string filtered(const std::string& region, const std::string& primitives) {
  return std::string(kOpen) + "<filter id='f' " + region + ">" + primitives +
         "</filter><rect x='10' y='10' width='80' height='80' fill='red' filter='url(#f)'/></svg>";
}

// A polyline of `vertices` points across the figure, each rising or falling by `amplitude`
// (a zigzag whose segments cross each other's rows), with the attributes given.
std::string polyline(int vertices, double amplitude, const std::string& attributes) {
  std::string points;
  for (int i = 0; i < vertices; ++i)
    points += std::to_string(100.0 * i / vertices) + "," +
              std::to_string(50.0 + (i % 2 ? amplitude : -amplitude)) + " ";
  return "<polyline fill='none' stroke='black' " + attributes + " points='" + points + "'/>";
}

std::string base64(const std::vector<uint8_t>& bytes) {
  const std::unique_ptr<gchar, decltype(&g_free)> text(g_base64_encode(bytes.data(), bytes.size()),
                                                       &g_free);
  return text.get();
}

void bigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The first bytes of a PNG of width x height: its signature and header chunk, all the weighing
// reads.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bigEndian(bytes, 13);
  for (const char c : {'I', 'H', 'D', 'R'}) bytes.push_back(static_cast<uint8_t>(c));
  bigEndian(bytes, width);
  bigEndian(bytes, height);
  bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // RGBA, then the chunk's check
  return bytes;
}

// A GIF of a logical screen of side x side pixels and `frames` frames of it.
std::vector<uint8_t> gif(uint16_t side, int frames) {
  std::vector<uint8_t> bytes{'G', 'I', 'F', '8', '9', 'a'};
  const auto little = [&](uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value & 0xff));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  };
  little(side);
  little(side);
  bytes.insert(bytes.end(), {0, 0, 0});
  for (int i = 0; i < frames; ++i) {
    bytes.push_back(0x2c);
    little(0);
    little(0);
    little(side);
    little(side);
    bytes.insert(bytes.end(), {0, 2, 2, 0x4c, 0x01, 0});  // a code size, one short block
  }
  bytes.push_back(0x3b);
  return bytes;
}

// A PNG of one pixel whose header is followed by a chunk of the type and size (its bytes
// blank), the chunk's check, and the end.
std::vector<uint8_t> pngWithChunk(const char* type, uint32_t size, int count = 1) {
  std::vector<uint8_t> bytes = pngHeader(1, 1);
  for (int i = 0; i < count; ++i) {
    bigEndian(bytes, size);
    for (int c = 0; c < 4; ++c) bytes.push_back(static_cast<uint8_t>(type[c]));
    bytes.insert(bytes.end(), size, 0);
    bigEndian(bytes, 0);
  }
  bigEndian(bytes, 0);
  for (const char c : {'I', 'E', 'N', 'D'}) bytes.push_back(static_cast<uint8_t>(c));
  bigEndian(bytes, 0);
  return bytes;
}

// A small JPEG whose scan is repeated to make `scans` scans in all.
std::vector<uint8_t> jpegScans(int scans) {
  const std::vector<uint8_t> pixels(8 * 8 * 3, 128);
  unsigned char* compressed = nullptr;
  unsigned long size = 0;
  const std::unique_ptr<void, decltype(&tjDestroy)> handle(tjInitCompress(), &tjDestroy);
  EXPECT_EQ(tjCompress2(handle.get(), pixels.data(), 8, 0, 8, TJPF_RGB, &compressed, &size,
                        TJSAMP_444, 90, 0),
            0);
  std::vector<uint8_t> bytes(compressed, compressed + size);
  tjFree(compressed);
  // The scan runs from its marker to the end-of-image marker.
  std::size_t scan = 0;
  while (scan + 1 < bytes.size() && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA)) ++scan;
  const std::vector<uint8_t> one(bytes.begin() + static_cast<std::ptrdiff_t>(scan), bytes.end() - 2);
  bytes.resize(bytes.size() - 2);
  for (int i = 1; i < scans; ++i) bytes.insert(bytes.end(), one.begin(), one.end());
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

std::string picture(const std::string& href, const char* attribute = "href") {
  return std::string(kOpen) + "<image width='100' height='100' " + attribute + "='" + href +
         "'/></svg>";
}

SvgWeight::Weight weighText(const std::string& text, int32_t side) {
  SvgDocument document(text, "weighed");
  return SvgWeight::weigh(document.root(), side, side);
}

// A document drawn `side` pixels a side, and whether its weighing refuses it.
struct WeighCase {
  const char* what;
  std::string text;
  int32_t side;
  bool refused;
};

void expectWeighed(std::span<const WeighCase> cases) {
  for (const WeighCase& c : cases) {
    const SvgWeight::Weight weight = weighText(c.text, c.side);
    EXPECT_EQ(weight.tooCostly(), c.refused)
        << c.what << ": " << weight.elements << " elements, " << weight.nanoseconds << " ns, "
        << weight.bytes << " bytes" << (weight.unweighable ? ", unweighable" : "")
        << (weight.cycle ? ", cycle" : "");
  }
}

TEST(SvgWeightTest, DocumentsAreWeighedByTheirExpandedElementsAndFilterWork) {
  const std::string ordinary =
      std::string(kOpen) +
      "<defs><linearGradient id='g'><stop offset='0'/><stop offset='1' stop-color='#fff'/>"
      "</linearGradient><filter id='shadow'><feGaussianBlur stdDeviation='2'/><feOffset dx='2'/>"
      "</filter></defs><g opacity='0.8'><circle cx='50' cy='50' r='40' fill='url(#g)'/>"
      "<path id='p' d='M10 10h80v80z' filter='url(#shadow)'/><use href='#p' x='5'/></g></svg>";
  const WeighCase cases[] = {
      {"a plain small figure", std::string(kOpen) + "<rect width='10' height='10'/></svg>", 4000,
       false},
      {"an icon with a gradient, a group, a shadow filter and a use", ordinary, 800, false},
      {"the same icon drawn very large: its blurred shadows walk 16 M pixels twice", ordinary,
       4000, true},
      {"uses that double twelve times", doublingUses(12), 4000, true},
      {"uses that double twelve times, drawn small", doublingUses(12), 100, false},
      {"uses that double twenty times (a million paths)", doublingUses(20), 100, true},
      {"uses that double twenty times through plain href", doublingUses(20, "href"), 100, true},
      {"a use of its own group", std::string(kOpen) + "<g id='a'><use href='#a'/></g></svg>", 100,
       true},
      {"two uses of each other",
       std::string(kOpen) + "<use id='a' href='#b'/><use id='b' href='#a'/></svg>", 100, true},
      {"a use of what is not there", std::string(kOpen) + "<use href='#none'/></svg>", 4000, false},
      {"a morphology of large radius over a large region at 4000 pixels",
       filtered("x='-1' y='-1' width='3' height='3'",
                "<feMorphology operator='dilate' radius='40'/>"),
       4000, true},
      {"the same morphology at 300 pixels",
       filtered("x='-1' y='-1' width='3' height='3'",
                "<feMorphology operator='dilate' radius='40'/>"),
       300, false},
      {"a morphology of small radius at 1000 pixels",
       filtered("", "<feMorphology operator='dilate' radius='0.1'/>"), 1000, false},
      {"a large convolution at 2000 pixels",
       filtered("", "<feConvolveMatrix order='19' kernelMatrix='1'/>"), 2000, true},
      {"turbulence of many octaves", filtered("", "<feTurbulence numOctaves='1000'/>"), 500, true},
      {"turbulence of a few octaves", filtered("", "<feTurbulence numOctaves='4'/>"), 500, false},
  };
  expectWeighed(cases);
}

// What the weighing counts beside elements and filters, each construct at a size that holds
// librsvg for seconds or takes a gigabyte (measured: see svg_weight_costs.h) and at an ordinary
// one.
TEST(SvgWeightTest, PicturesMarkersDashesPatternsWideStrokesAndTextAreWeighed) {
  const std::string marker =
      "<marker id='m' markerUnits='userSpaceOnUse' markerWidth='200' markerHeight='200'>"
      "<rect width='200' height='200'/></marker>";
  const std::string arrow =
      "<marker id='m' markerWidth='4' markerHeight='4' refX='2' refY='2' orient='auto'>"
      "<path d='M0 0L4 2L0 4z'/></marker>";
  const auto pattern = [](const std::string& side) {
    return std::string(kOpen) + "<pattern id='p' patternUnits='userSpaceOnUse' width='" + side +
           "' height='" + side + "'><circle r='" + side +
           "'/></pattern><rect width='100' height='100' fill='url(#p)'/></svg>";
  };
  const auto markerPattern = [](const std::string& strokeWidth) {
    return "<pattern id='p' patternUnits='userSpaceOnUse' width='1' height='1'><rect width='0.5' "
           "height='0.5'/></pattern><marker id='m' markerWidth='1' markerHeight='1' "
           "overflow='visible'><rect width='1' height='1' fill='url(#p)'/></marker><path "
           "d='M10 10 L20 20' stroke='black' stroke-width='" +
           strokeWidth + "' marker-start='url(#m)'/>";
  };
  const auto gradient = [](int stops) {
    std::string text = "<linearGradient id='g' x2='0.001' spreadMethod='repeat'>";
    for (int i = 0; i < stops; ++i)
      text += "<stop offset='" + std::to_string(double(i) / stops) + "' stop-color='#" +
              (i % 2 ? "fff" : "000") + "'/>";
    return text + "</linearGradient>";
  };
  const auto words = [](std::size_t count) {
    std::string text;
    while (text.size() < count) text += "lorem ipsum dolor sit amet consectetur adipiscing elit ";
    return text.substr(0, count);
  };
  const std::string open(kOpen);
  const WeighCase cases[] = {
      // Pictures embedded in the document are decoded whole: 16 000 x 16 000 took 3.7 s and
      // 1.7 GB.
      {"an embedded PNG of 16000 x 16000", picture("data:image/png;base64," + base64(pngHeader(16000, 16000))), 100, true},
      {"the same through xlink:href",
       picture("data:image/png;base64," + base64(pngHeader(16000, 16000)), "xlink:href"), 100, true},
      {"the same with no media type", picture("data:;base64," + base64(pngHeader(16000, 16000))), 100, true},
      {"an embedded PNG of 300 x 200", picture("data:image/png;base64," + base64(pngHeader(300, 200))), 1000, false},
      {"an embedded picture whose header gives no size", picture("data:image/png;base64,AAAAAAAAAAAAAAAAAAAA"), 100, true},
      {"a PNG named as another format", picture("data:image/x-tga;base64," + base64(pngHeader(30, 20))), 100, true},
      {"an embedded SVG picture", picture("data:image/svg+xml;base64,PHN2Zy8+"), 100, true},
      {"an animation of 300 frames of 1000 x 1000", picture("data:image/gif;base64," + base64(gif(1000, 300))), 100, true},
      {"a GIF of one frame of 1000 x 1000", picture("data:image/gif;base64," + base64(gif(1000, 1))), 100, false},
      // librsvg reads nothing but data: addresses for a document read from memory without a
      // base file (checked: the file is never opened).
      // The loader inflates a PNG's compressed text whole (380 zTXt chunks of 7.9 MB each took
      // 10 s and 2.9 GB), holds its other ancillary chunks, and passes over a JPEG once for
      // each of its scans (60 000 scans: more than two minutes).
      {"an embedded PNG with 70 KB of compressed text", picture("data:image/png;base64," + base64(pngWithChunk("zTXt", 1000, 70))), 100, true},
      {"an embedded PNG with 5 MB of ancillary chunks", picture("data:image/png;base64," + base64(pngWithChunk("tEXt", 100000, 50))), 100, true},
      {"an embedded PNG with a few text chunks", picture("data:image/png;base64," + base64(pngWithChunk("tEXt", 2000, 5))), 100, false},
      {"an embedded PNG with a small compressed text", picture("data:image/png;base64," + base64(pngWithChunk("zTXt", 2000, 2))), 100, false},
      {"an embedded JPEG of 600 scans", picture("data:image/jpeg;base64," + base64(jpegScans(600))), 100, true},
      {"an embedded JPEG of 10 scans", picture("data:image/jpeg;base64," + base64(jpegScans(10))), 100, false},
      {"a picture from a file", picture("/usr/share/pixmaps/debian-logo.png"), 100, false},
      {"a picture from a remote address", picture("http://127.0.0.1/a.png"), 100, false},
      // Markers are drawn at each vertex: 10 000 of the figure's size took 1.8 s at 1000.
      {"figure-sized markers on 5000 vertices at 2000", open + marker + polyline(5000, 0, "marker-mid='url(#m)'") + "</svg>", 2000, true},
      {"the same polyline without markers", open + marker + polyline(5000, 0, "") + "</svg>", 2000, false},
      {"the same markers through the marker property",
       open + marker + polyline(5000, 0, "style='marker: url(#m)'") + "</svg>", 2000, true},
      {"the same markers inherited from a group",
       open + marker + "<g marker-mid='url(#m)'>" + polyline(5000, 0, "") + "</g></svg>", 2000, true},
      {"the same markers inherited by a use",
       open + marker + "<defs>" + polyline(5000, 0, "id='l'") + "</defs><use href='#l' marker-mid='url(#m)'/></svg>", 2000, true},
      {"the same markers from a style sheet",
       open + "<style>polyline { marker-mid: url(#m) }</style>" + marker + polyline(5000, 0, "") + "</svg>", 2000, true},
      {"arrows at the ends of a line of 20 vertices",
       open + arrow + polyline(20, 10, "marker-start='url(#m)' marker-end='url(#m)'") + "</svg>", 1000, false},
      {"a marker drawing itself", open + "<marker id='m'>" + polyline(3, 1, "marker-mid='url(#m)'") + "</marker>" + polyline(3, 1, "marker-mid='url(#m)'") + "</svg>", 100, true},
      // Dashes become one polygon: 8 million took 5.9 s and 2.2 GB.
      {"dashes of 0.005 over a zigzag of 1000 vertices", open + polyline(1000, 40, "stroke-dasharray='0.005'") + "</svg>", 100, true},
      {"the same dashes from a style sheet",
       open + "<style>.d { stroke-dasharray: 0.005 }</style>" + polyline(1000, 40, "class='d'") + "</svg>", 100, true},
      {"dashes of 2 over the same zigzag", open + polyline(1000, 40, "stroke-dasharray='2 1'") + "</svg>", 1000, false},
      // A path's vertices are sorted against each other: 40 000 took 7.9 s.
      {"a zigzag of 40 000 vertices", open + polyline(40000, 40, "") + "</svg>", 100, true},
      {"a zigzag of 1000 vertices", open + polyline(1000, 40, "") + "</svg>", 1000, false},
      // A round join is a polygon of as many sides as the root of its radius: 10 000 joins
      // of a million pixels took 1.3 s and 500 MB.
      {"round joins of a stroke a million pixels wide",
       open + polyline(10000, 40, "stroke-width='100000' stroke-linejoin='round'") + "</svg>", 1000, true},
      {"the same stroke mitred", open + polyline(10000, 40, "stroke-width='100000'") + "</svg>", 1000, false},
      {"round joins of an ordinary stroke",
       open + polyline(1000, 40, "stroke-width='3' stroke-linejoin='round' stroke-linecap='round'") + "</svg>", 1000, false},
      // A pattern's tile is drawn into a picture of its size in pixels.
      {"a pattern tile of 30 000 pixels a side", pattern("3000"), 1000, true},
      {"a pattern tile of 100 pixels a side", pattern("10"), 1000, false},
      {"a tiny pattern tile", pattern("0.01"), 1000, false},
      // A marker in stroke-width units is drawn stretched by the stroke: a pattern of one unit
      // in it on a stroke 3000 wide took 934 MB.
      {"a pattern in a marker on a stroke 3000 wide", open + markerPattern("3000") + "</svg>", 1000, true},
      {"the same marker on a stroke 2 wide", open + markerPattern("2") + "</svg>", 1000, false},
      // A gradient's stops are sorted one by one for each shape it paints: 80 000 took 4.5 s.
      {"a gradient of 80 000 stops", open + gradient(80000) + "<rect width='100' height='100' fill='url(#g)'/></svg>", 1000, true},
      {"the same stops through a gradient that refers to them",
       open + gradient(80000) + "<linearGradient id='h' href='#g'/><rect width='100' height='100' style='fill: url(#h)'/></svg>", 1000, true},
      {"the same stops named by a style sheet",
       open + "<style>rect { fill: url(#g) }</style>" + gradient(80000) + "<rect width='100' height='100'/></svg>", 1000, true},
      {"a gradient of 1000 stops", open + gradient(1000) + "<rect width='100' height='100' fill='url(#g)'/></svg>", 1000, false},
      // One text is laid out as one line: 10 000 characters took 4 s.
      {"a text of 10 000 characters", open + "<text y='50'>" + std::string(10000, 'W') + "</text></svg>", 100, true},
      {"a text of 1000 characters", open + "<text y='50'>" + std::string(1000, 'W') + "</text></svg>", 100, false},
      // Its glyphs are filled as one path whose rows hold every glyph: 5000 characters of
      // words took 3.3 s at a font of 640 pixels, 0.6 s at 40.
      {"a text of 5000 characters in a large font", open + "<text y='50' font-size='64'>" + words(5000) + "</text></svg>", 1000, true},
      {"the same text in a large font of a span",
       open + "<text y='50'><tspan style='font-size: 64px'>" + words(5000) + "</tspan></text></svg>", 1000, true},
      {"the same text in a large font from a style sheet",
       open + "<style>text { font-size: 64px }</style><text y='50'>" + words(5000) + "</text></svg>", 1000, true},
      {"the same text in a small font", open + "<text y='50' font-size='4'>" + words(5000) + "</text></svg>", 1000, false},
      {"a text of 1000 characters in a large font", open + "<text y='50' font-size='64'>" + words(1000) + "</text></svg>", 1000, false},
      // What librsvg would read from elsewhere is not weighed.
      {"a document included", open + "<xi:include xmlns:xi='http://www.w3.org/2001/XInclude' href='data:text/xml,&lt;svg/&gt;' parse='xml'/></svg>", 100, true},
      {"a style sheet from a processing instruction",
       "<?xml-stylesheet href='data:text/css,rect{fill:red}'?>" + open + "</svg>", 100, true},
  };
  expectWeighed(cases);
}

// A clip path's or mask's content drawn again for each element drawn through it, the segments
// Cairo flattens a curve into, and the matching of a style sheet's selectors against every
// element: each at a size that holds librsvg for many seconds (measured: see
// svg_weight_costs.h) and at an ordinary one.
TEST(SvgWeightTest, ClipsAndMasksForEachUseCurvesAndSelectorsAreWeighed) {
  const std::string open(kOpen);
  const auto repeated = [](int times, const std::string& element) {
    std::string text;
    for (int i = 0; i < times; ++i) text += element;
    return text;
  };
  const std::string blurredMask =
      "<filter id='f'><feGaussianBlur stdDeviation='3'/><feGaussianBlur stdDeviation='3'/>"
      "<feMorphology radius='20'/></filter><mask id='m'><rect width='100' height='100' "
      "fill='white' filter='url(#f)'/></mask>";
  // Path data of `count` pieces, each the text the function gives for its index.
  const auto path = [](int count, const std::function<std::string(int)>& piece) {
    std::string d = "M50 50";
    for (int i = 0; i < count; ++i) d += piece(i);
    return "<path fill='none' stroke='black' d='" + d + "'/>";
  };
  const auto farCubic = [](double far) {
    return [far](int i) {
      const std::string a = std::to_string(i % 2 ? far : -far);
      const std::string b = std::to_string(i % 3 ? -far : far);
      return " C" + a + " " + b + " " + b + " " + a + " " + std::to_string(i % 97) + " " +
             std::to_string(i % 89);
    };
  };
  const auto arc = [](double radius, int large) {
    return [radius, large](int i) {
      const std::string r = std::to_string(radius);
      return " A" + r + " " + r + " 0 " + std::to_string(large) + " 0 " +
             std::to_string(i % 97) + " " + std::to_string(i % 89);
    };
  };
  // A style sheet of `rules` selectors over `elements` groups.
  const auto styled = [&](int rules, const std::string& selector, int elements) {
    std::string sheet;
    for (int i = 0; i < rules; ++i) sheet += selector + "(" + std::to_string(i) + ") g{fill:red}";
    return open + "<style>" + sheet + "</style>" + repeated(elements, "<g/>") + "</svg>";
  };
  const WeighCase cases[] = {
      // A clip path of 12 000 vertices used by 300 rectangles took 22 s; a mask of blurs used
      // by 400 more than two minutes.
      {"a clip path of 12 000 vertices used 300 times",
       open + "<clipPath id='c'>" + polyline(12000, 40, "") + "</clipPath>" +
           repeated(300, "<rect width='100' height='100' clip-path='url(#c)'/>") + "</svg>",
       1000, true},
      {"a circle's clip path used 300 times",
       open + "<clipPath id='c'><circle cx='50' cy='50' r='40'/></clipPath>" +
           repeated(300, "<rect width='10' height='10' clip-path='url(#c)'/>") + "</svg>",
       1000, false},
      {"a blurred mask used 400 times",
       open + blurredMask + repeated(400, "<rect width='100' height='100' mask='url(#m)'/>") + "</svg>",
       1000, true},
      {"the same mask through the style attribute",
       open + blurredMask + repeated(400, "<rect width='100' height='100' style='mask: url(#m)'/>") + "</svg>",
       1000, true},
      {"the same mask from a style sheet",
       open + "<style>.m { mask: url(#m) }</style>" + blurredMask +
           repeated(400, "<rect class='m' width='100' height='100'/>") + "</svg>",
       1000, true},
      {"the same mask used once", open + blurredMask + "<rect width='100' height='100' mask='url(#m)'/></svg>", 500, false},
      {"a mask of a gradient used 20 times",
       open + "<linearGradient id='g'><stop offset='0' stop-color='#fff'/><stop offset='1'/></linearGradient>"
           "<mask id='m'><rect width='100' height='100' fill='url(#g)'/></mask>" +
           repeated(20, "<circle r='10' mask='url(#m)'/>") + "</svg>",
       1000, false},
      // 100 cubics whose control points stand 8e5 units off took 45 s, 1500 arcs of radius a
      // million more than two minutes and 2.2 GB.
      {"100 cubics of control points 8e5 off", open + path(100, farCubic(8e5)) + "</svg>", 1000, true},
      {"1500 large arcs of radius a million", open + path(1500, arc(1e6, 1)) + "</svg>", 1000, true},
      {"1500 small arcs of radius a million (nearly straight)", open + path(1500, arc(1e6, 0)) + "</svg>", 1000, false},
      {"300 cubics within the figure", open + path(300, farCubic(60)) + "</svg>", 1000, false},
      {"300 arcs of radius 40", open + path(300, arc(40, 1)) + "</svg>", 1000, false},
      {"relative curves and arcs with flags written together",
       open + "<path d='M10 10c1 2 3 4 5 6s1 2 3 4q1 1 2 2t3 3a5 5 0 1010 10z'/></svg>", 1000, false},
      // Selectors are matched against every element: 15 000 over 100 000 elements took more
      // than two minutes.
      {"2000 structural selectors over 20 000 elements", styled(2000, "* * *:nth-child", 20000), 100, true},
      {"50 structural selectors over 1000 elements", styled(50, "* * *:nth-child", 1000), 100, false},
  };
  expectWeighed(cases);
}

// A path's edges are scan converted row by row, each row walking the edges on it: edges that
// cross each other everywhere cost many times what as many short or parallel ones do (measured
// with librsvg 2.54 here: 3000 random points across the figure drew in 1.9 s at 1000 pixels and
// 4.5 s at 4000, 10 000 in 3.0 s at 100, 500 in 0.1 s at 1000; a closed outline of 50 000
// short edges in 0.24 s at 1000, of 20 000 in 0.18 s at 4000, a random walk of 20 000 steps
// in 0.12 s at 1000; a stroked zigzag of 10 000 vertices spanning the figure in 0.42 s at
// 1000). The old weighing let the crossing points through and refused the long outlines.
TEST(SvgWeightTest, APathsEdgesAreWeighedByTheRowsTheySpanAndWhereTheyCross) {
  const std::string open(kOpen);
  std::mt19937 random(7);
  // A coordinate within [low, low + range) from the generator's bits, the same everywhere.
  const auto within = [&random](double low, double range) {
    return low + range * static_cast<double>(random() % 1000000) / 1e6;
  };
  const auto randomPoints = [&](int count) {
    std::string d = "M";
    for (int i = 0; i < count; ++i)
      d += std::to_string(within(0, 100)) + " " + std::to_string(within(0, 100)) + " ";
    return d + "Z";
  };
  // A closed outline around the centre whose radius wanders a little at each of its vertices
  // (short edges that never cross, as a map's coast or a glyph has).
  const auto outline = [&](int count) {
    std::string d = "M";
    for (int i = 0; i < count; ++i) {
      const double angle = 6.283185307 * i / count;
      const double radius = 30.0 + 10.0 * std::sin(7.0 * angle) + within(0, 3);
      d += std::to_string(50.0 + radius * std::cos(angle)) + " " +
           std::to_string(50.0 + radius * std::sin(angle)) + " ";
    }
    return d + "Z";
  };
  // A random walk of short steps (a map's border, crossing itself here and there).
  const auto walk = [&](int count) {
    std::string d = "M";
    double x = 50.0, y = 50.0;
    for (int i = 0; i < count; ++i) {
      x = std::clamp(x + within(-0.5, 1.0), 0.0, 100.0);
      y = std::clamp(y + within(-0.5, 1.0), 0.0, 100.0);
      d += std::to_string(x) + " " + std::to_string(y) + " ";
    }
    return d + "Z";
  };
  // Glyph-like outlines: small closed runs of cubics, a row of them.
  std::string glyphs;
  for (int i = 0; i < 400; ++i) {
    const double x = (i % 20) * 5.0, y = (i / 20) * 5.0;
    const auto at = [](double value) { return std::to_string(value); };
    glyphs += "M" + at(x) + " " + at(y + 4) + "C" + at(x) + " " + at(y) + " " + at(x + 4) + " " +
              at(y) + " " + at(x + 4) + " " + at(y + 4) + "C" + at(x + 3) + " " + at(y + 2) + " " +
              at(x + 1) + " " + at(y + 2) + " " + at(x) + " " + at(y + 4) + "Z";
  }
  const std::string crossing = randomPoints(3000);
  std::string unitPoints = "M";
  for (int i = 0; i < 3000; ++i)
    unitPoints += std::to_string(within(0, 1)) + " " + std::to_string(within(0, 1)) + " ";
  unitPoints += "Z";
  const WeighCase cases[] = {
      {"3000 random points at 1000", open + "<path d='" + crossing + "'/></svg>", 1000, true},
      {"the same points at 4000", open + "<path d='" + crossing + "'/></svg>", 4000, true},
      {"the same points turned a quarter",
       open + "<path transform='rotate(90 50 50)' d='" + crossing + "'/></svg>", 1000, true},
      {"the same points as a polygon",
       open + "<polygon points='" + crossing.substr(1, crossing.size() - 2) + "'/></svg>", 1000, true},
      {"10 000 random points at 100", open + "<path d='" + randomPoints(10000) + "'/></svg>", 100,
       true},
      {"500 random points at 1000", open + "<path d='" + randomPoints(500) + "'/></svg>", 1000, false},
      {"a closed outline of 50 000 short edges at 1000",
       open + "<path d='" + outline(50000) + "'/></svg>", 1000, false},
      {"a closed outline of 20 000 short edges at 4000",
       open + "<path d='" + outline(20000) + "'/></svg>", 4000, false},
      {"a random walk of 20 000 short steps at 1000", open + "<path d='" + walk(20000) + "'/></svg>",
       1000, false},
      {"400 glyph-like outlines of cubics at 4000", open + "<path d='" + glyphs + "'/></svg>", 4000,
       false},
      {"a stroked zigzag of 10 000 vertices at 1000", open + polyline(10000, 40, "") + "</svg>", 1000,
       false},
      // What a <use> enlarges is weighed at the size it is drawn at, not at its own.
      {"3000 random points of one unit drawn a hundred times larger by a use at 4000",
       open + "<defs><path id='p' d='" + unitPoints + "'/></defs><use href='#p' "
           "transform='scale(100)'/></svg>",
       4000, true},
      {"a small outline drawn forty times larger by a use at 1000",
       open + "<defs><path id='p' transform='scale(0.025)' d='" + outline(2000) +
           "'/></defs><use href='#p' transform='scale(40)'/></svg>",
       1000, false},
  };
  expectWeighed(cases);
}

// What the weighing once missed, each at a size where librsvg holds a run for a second or more
// (measured here: see svg_weight_costs.h) and at an ordinary one: a wide stroke's own outline,
// the scaling of a nested view box, the even-odd rule, and short edges packed into a few rows
// that cross each other between the rows once sampled.
TEST(SvgWeightTest, WideStrokesNestedViewBoxesTheFillRuleAndPackedEdgesAreWeighed) {
  const std::string open(kOpen);
  std::mt19937 random(11);
  const auto within = [&random](double low, double range) {
    return low + range * static_cast<double>(random() % 1000000) / 1e6;
  };
  // A walk of `count` steps of up to `step` units, its rows kept within [top, bottom].
  const auto walk = [&](int count, double step, double top, double bottom) {
    std::string points;
    double x = 50.0, y = (top + bottom) / 2.0;
    for (int i = 0; i < count; ++i) {
      x = std::clamp(x + within(-step, 2.0 * step), 0.0, 100.0);
      y = std::clamp(y + within(-step, 2.0 * step), top, bottom);
      points += std::to_string(x) + " " + std::to_string(y) + " ";
    }
    return points;
  };
  const auto unitPoints = [&](int count) {
    std::string d = "M";
    for (int i = 0; i < count; ++i)
      d += std::to_string(within(0, 1)) + " " + std::to_string(within(0, 1)) + " ";
    return d + "Z";
  };
  // Random points across the figure, their rows within [top, top + height).
  const auto randomPoints = [&](int count, double top = 0.0, double height = 100.0) {
    std::string d = "M";
    for (int i = 0; i < count; ++i)
      d += std::to_string(within(0, 100)) + " " + std::to_string(within(top, height)) + " ";
    return d + "Z";
  };
  // Short edges of a zigzag climbing a little each turn, as a stroke 500 units wide mitres
  // them (each join a bevel across the whole stroke).
  std::string climbing;
  for (int i = 0; i < 20000; ++i)
    climbing += std::to_string(400 + i % 200) + "," +
                std::to_string(400 + (i / 200) * 0.5 + (i % 2 ? 3 : 0)) + " ";
  const std::string units = unitPoints(3000);
  const std::string wide = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1000 1000'>";
  std::string lines;
  for (int i = 1; i <= 1000; ++i)
    lines += "<line x1='" + std::to_string(i) + "' y1='0' x2='" + std::to_string(1000 - i) +
             "' y2='1000' stroke='#000' stroke-width='300' stroke-linecap='round'/>";
  std::string dashedTexts;
  for (int i = 0; i < 200; ++i)
    dashedTexts += "<text x='10' y='" + std::to_string(5 * i) +
                   "' font-size='40' fill='none' stroke='#fff' stroke-width='500' "
                   "stroke-dasharray='0.02' stroke-linecap='round'>Ab</text>";
  const std::string fewUnits = unitPoints(500);
  const std::string crossing = randomPoints(1000);
  const std::string icon =
      "<path d='M0.5 0.1L0.9 0.9L0.1 0.9Z M0.3 0.5C0.4 0.3 0.6 0.3 0.7 0.5'/>";
  std::string icons;
  for (int i = 0; i < 8; ++i)
    icons += "<use href='#s' x='" + std::to_string(10 * i) + "' y='" + std::to_string(10 * i) +
             "' width='20' height='20'/>";
  const WeighCase cases[] = {
      // A stroke's outline: 20 000 short edges mitred 500 pixels wide took 5.1 s, a zigzag of
      // 10 000 edges of 10 pixels with round joins 500 pixels wide 5.2 s; the same mitred
      // 0.45 s, a walk of 5000 steps with round joins 200 pixels wide 0.5 s.
      {"20 000 short edges mitred 500 pixels wide",
       "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1000 1000'><polyline points='" +
           climbing + "' fill='none' stroke='#fff' stroke-width='500'/></svg>",
       1000, true},
      {"a zigzag of 10 000 edges with round joins 500 pixels wide",
       open + polyline(10000, 0.5, "stroke-width='50' stroke-linejoin='round'") + "</svg>", 1000, true},
      {"the same round joins from a style sheet",
       open + "<style>polyline { stroke-linejoin: round }</style>" +
           polyline(10000, 0.5, "stroke-width='50'") + "</svg>",
       1000, true},
      {"the same zigzag mitred", open + polyline(10000, 0.5, "stroke-width='50'") + "</svg>", 1000, false},
      {"the same zigzag with round joins not stroked",
       open + polyline(10000, 0.5, "stroke-width='50' stroke-linejoin='round' style='stroke: none'") + "</svg>",
       1000, false},
      // Each dash of a stroke is an outline across its width with its own caps, however short
      // the dash: 320 000 dashes of 0.005 pixels round a rectangle stroked 500 pixels wide with
      // round caps took 61 s and 645 MB, 80 000 of 0.02 83 s, with butt caps 5 s and 2 GB; a
      // line 700 wide dashed 0.01 19 s and 256 MB; one of the texts below 3.7 s.
      {"a rectangle dashed 0.005 with round caps 500 pixels wide",
       wide + "<rect x='100' y='100' width='800' height='800' fill='none' stroke='#fff' "
              "stroke-width='500' stroke-dasharray='0.005' stroke-linecap='round'/></svg>",
       1000, true},
      {"the same rectangle dashed 0.02 with butt caps",
       wide + "<rect x='100' y='100' width='800' height='800' fill='none' stroke='#fff' "
              "stroke-width='500' stroke-dasharray='0.02'/></svg>",
       1000, true},
      {"a circle dashed 0.01 with round caps 500 pixels wide",
       wide + "<circle cx='500' cy='500' r='400' fill='none' stroke='#fff' stroke-width='500' "
              "stroke-dasharray='0.01' stroke-linecap='round'/></svg>",
       1000, true},
      {"a path's arc round the same circle dashed 0.05",
       wide + "<path d='M100 500A400 400 0 1 1 100.1 500' fill='none' stroke='#fff' "
              "stroke-width='500' stroke-dasharray='0.05' stroke-linecap='round'/></svg>",
       1000, true},
      {"an ellipse dashed 0.05 with round caps 600 pixels wide",
       wide + "<ellipse cx='500' cy='500' rx='400' ry='300' fill='none' stroke='#fff' "
              "stroke-width='600' stroke-dasharray='0.05' stroke-linecap='round'/></svg>",
       1000, true},
      {"a line dashed 0.01 with round caps 700 pixels wide",
       wide + "<line x1='100' y1='500' x2='900' y2='500' stroke='#fff' stroke-width='700' "
              "stroke-dasharray='0.01' stroke-linecap='round'/></svg>",
       1000, true},
      {"round caps of a style sheet on the same line",
       wide + "<style>line { stroke-linecap: round }</style><line x1='100' y1='500' x2='900' "
              "y2='500' stroke='#fff' stroke-width='700' stroke-dasharray='0.01'/></svg>",
       1000, true},
      {"texts stroked 500 pixels wide and dashed 0.02", wide + dashedTexts + "</svg>", 1000, true},
      {"a rectangle dashed 5 5 and 2 or 20 pixels wide",
       wide + "<rect x='100' y='100' width='800' height='800' fill='none' stroke='#000' "
              "stroke-width='20' stroke-dasharray='5,5'/><rect x='200' y='200' width='600' "
              "height='600' fill='none' stroke='#000' stroke-width='2' stroke-dasharray='5 5'/></svg>",
       1000, false},
      {"a circle dotted with round caps 10 pixels wide",
       wide + "<circle cx='500' cy='500' r='400' fill='none' stroke='#000' stroke-width='10' "
              "stroke-dasharray='0,20' stroke-linecap='round'/></svg>",
       1000, false},
      {"a walk of 3000 steps dashed 4 pixels wide with round caps",
       wide + "<path fill='none' stroke='#000' stroke-width='4' stroke-dasharray='6 3' "
              "stroke-linecap='round' d='M" + walk(3000, 10.0, 0.0, 1000.0) + "'/></svg>",
       1000, false},
      {"a rectangle stroked 500 pixels wide with round caps, not dashed",
       wide + "<rect x='100' y='100' width='800' height='800' fill='none' stroke='#fff' "
              "stroke-width='500' stroke-linecap='round' stroke-linejoin='round'/></svg>",
       1000, false},
      // A basic shape's wide outline costs little: 1000 lines 300 pixels wide took 0.2 s.
      {"1000 lines stroked 300 pixels wide with round caps", wide + lines + "</svg>", 1000, false},
      {"a walk of 5000 steps with round joins 200 pixels wide",
       open + "<polyline fill='none' stroke='black' stroke-width='20' stroke-linejoin='round' points='" +
           walk(5000, 1.0, 0.0, 100.0) + "'/></svg>",
       1000, false},
      {"walks of 5000 and 3000 steps stroked 1 and 20 pixels wide",
       open + "<polyline fill='none' stroke='black' stroke-width='0.1' points='" + walk(5000, 1.0, 0.0, 100.0) +
           "'/><path fill='none' stroke='red' stroke-width='2' stroke-linecap='round' d='M" +
           walk(3000, 1.0, 0.0, 100.0) + "'/></svg>",
       1000, false},
      // A nested view box enlarges its content: 3000 random points of one unit in an inner
      // <svg>, a <symbol> or a <pattern> of 1000 pixels took 1.7 s, weighed as if a pixel wide.
      {"3000 unit points in a nested svg",
       open + "<svg viewBox='0 0 1 1' width='100' height='100'><path d='" + units + "'/></svg></svg>", 1000,
       true},
      {"the same points in a symbol",
       open + "<symbol id='s' viewBox='0 0 1 1'><path d='" + units + "'/></symbol><use href='#s'/></svg>",
       1000, true},
      {"the same points in a small symbol a use enlarges",
       open + "<symbol id='s' viewBox='0 0 1 1' width='1' height='1'><path d='" + units +
           "'/></symbol><use href='#s' width='100' height='100'/></svg>",
       1000, true},
      {"the same points in a pattern",
       open + "<pattern id='p' patternUnits='userSpaceOnUse' width='100' height='100' viewBox='0 0 1 1'>"
           "<path d='" + units + "'/></pattern><rect width='100' height='100' fill='url(#p)'/></svg>",
       1000, true},
      {"500 unit points in a nested svg",
       open + "<svg viewBox='0 0 1 1' width='100' height='100'><path d='" + fewUnits + "'/></svg></svg>", 1000,
       false},
      {"a symbol used eight times",
       open + "<symbol id='s' viewBox='0 0 1 1'>" + icon + "</symbol>" + icons + "</svg>", 1000, false},
      // The even-odd rule costs about a tenth more time than the nonzero one, and memory for
      // each crossing (below).
      {"1000 random points filled even-odd", open + "<path fill-rule='evenodd' d='" + crossing + "'/></svg>", 1000, false},
      {"an even-odd star", open + "<path fill-rule='evenodd' d='M50 5L61 95L5 35L95 35L39 95Z'/></svg>", 4000, false},
      {"an even-odd ring",
       open + "<path fill-rule='evenodd' d='M50 10A40 40 0 1 0 50.01 10Z M50 30A20 20 0 1 0 50.01 30Z'/></svg>",
       4000, false},
      // Short edges packed into a few rows cross each other between rows far apart: a walk of
      // 30 000 steps of up to two units kept within four units' rows took 1.2 s at 1000.
      {"a walk of 30 000 steps packed into 40 rows",
       open + "<path d='M" + walk(30000, 2.0, 48.0, 52.0) + "Z'/></svg>", 1000, true},
      {"a walk of 5000 steps packed into 40 rows",
       open + "<path d='M" + walk(5000, 2.0, 48.0, 52.0) + "Z'/></svg>", 1000, false},
      {"a walk of 100 000 short steps across the figure",
       open + "<path d='M" + walk(100000, 0.5, 0.0, 100.0) + "Z'/></svg>", 1000, false},
      // Edges within one row cross each other at each step of the scan converter down it:
      // 30 000 random points within half a row took 92 s, within a fiftieth of it 19 s, 3000
      // within half a row 0.2 s.
      {"30 000 random points within half a row",
       open + "<path d='" + randomPoints(30000, 50.0, 0.05) + "'/></svg>", 1000, true},
      {"30 000 random points within a fiftieth of a row",
       open + "<path d='" + randomPoints(30000, 50.0036, 0.002) + "'/></svg>", 1000, true},
      {"3000 random points within half a row",
       open + "<path d='" + randomPoints(3000, 50.0, 0.05) + "'/></svg>", 1000, false},
  };
  expectWeighed(cases);

  // By the even-odd rule Cairo takes memory for each crossing of the edges: 500 random
  // triangles took 33 MB against 22 MB by the nonzero rule, 3000 of them 548 MB against 52 MB.
  std::string triangles;
  for (int i = 0; i < 500; ++i) {
    triangles += "M";
    for (int corner = 0; corner < 3; ++corner)
      triangles += std::to_string(within(0, 100)) + " " + std::to_string(within(0, 100)) + " ";
    triangles += "Z";
  }
  const SvgWeight::Weight evenOdd =
      weighText(open + "<path fill-rule='evenodd' d='" + triangles + "'/></svg>", 1000);
  const SvgWeight::Weight nonzero = weighText(open + "<path d='" + triangles + "'/></svg>", 1000);
  EXPECT_GT(evenOdd.bytes, 8e6);
  EXPECT_LT(nonzero.bytes, 1e6);
  EXPECT_GT(evenOdd.nanoseconds, nonzero.nanoseconds);
  EXPECT_FALSE(evenOdd.tooCostly());
}

TEST(SvgWeightTest, ExpandedElementsAreCountedExactlyAndSaturate) {
  // The path, then at each level a group and its two uses over twice the level before.
  uint64_t expected = 1;
  for (int level = 1; level <= 10; ++level) expected = 1 + 2 * (1 + expected);
  const std::string text = doublingUses(10);
  const SvgWeight::Weight weight = weighText(text, 10);
  EXPECT_FALSE(weight.cycle);
  // The root, the defs with their content once, and the last use drawing the top level again.
  uint64_t definitions = 1;
  uint64_t level = 1;
  for (int i = 1; i <= 10; ++i) {
    level = 1 + 2 * (1 + level);
    definitions += level;
  }
  EXPECT_EQ(weight.elements, 1 + (1 + definitions) + (1 + expected));
  // Seventy levels count past any 64-bit number: the count stays at its largest.
  EXPECT_EQ(weighText(doublingUses(70), 10).elements, UINT64_MAX);
}

TEST(SvgWeightTest, TextTooLongOrWithCrowdedElementsIsRefusedUnread) {
  EXPECT_FALSE(SvgWeight::textTooCostly(doublingUses(10)));
  std::string crowded = "<svg><g";
  for (int i = 0; i < 2000; ++i) crowded += " a" + std::to_string(i) + "=''";
  EXPECT_TRUE(SvgWeight::textTooCostly(crowded + "/></svg>"));
  // As many attributes spread over elements are ordinary.
  std::string spread = "<svg>";
  for (int i = 0; i < 2000; ++i) spread += "<g a='' b=''/>";
  EXPECT_FALSE(SvgWeight::textTooCostly(spread + "</svg>"));
  EXPECT_TRUE(SvgWeight::textTooCostly(std::string(SvgWeight::kMaxBytes + 1, ' ')));
}

TEST(SvgWeightTest, MalformedTextIsAnErrorNotACrash) {
  for (const char* text : {"<svg><use href='#a'", "<svg><g id='a'><use href='#a'/></svg>",
                           "<svg><filter id='f'><feMorphology radius='1e999 -"}) {
    EXPECT_THROW(SvgDocument(text, "malformed"), std::exception) << text;
  }
  // Odd numbers are read as far as they go.
  EXPECT_FALSE(weighText(filtered("width='abc' height='-'",
                                  "<feMorphology radius='nan'/><feConvolveMatrix order=''/>"),
                         100)
                   .tooCostly());
  EXPECT_EQ(SvgWeight::weigh(nullptr, 100, 100).elements, 0u);
  // Path data that goes on after a close with what is not a command ends there (its reading
  // once went round for ever on the same character).
  for (const char* d : {"M0 0L100 100L0 100z\"/>h e", "M0 0L9 9z 5 5", "M0 0L9 9Z,"}) {
    SCOPED_TRACE(d);
    EXPECT_FALSE(weighText(std::string(kOpen) + "<path d='" + d + "'/></svg>", 100).tooCostly());
  }
}

// librsvg ends the process, a panic it cannot return from, when it draws a convolution of a
// kernel of 400 numbers or more: such a document is refused when it is read, wherever it is
// drawn, and kernels below that are read as ever.
TEST(SvgWeightTest, AConvolutionKernelThatWouldEndTheLibraryIsRefusedWhenRead) {
  const auto primitive = [](const std::string& order, int numbers) {
    std::string list;
    for (int i = 0; i < numbers; ++i) list += i ? " 1" : "1";
    return "<feConvolveMatrix order='" + order + "' kernelMatrix='" + list + "'/>";
  };
  const auto kernel = [&primitive](const std::string& order, int numbers) {
    return filtered("", primitive(order, numbers));
  };
  struct Case {
    const char* what;
    std::string text;
    bool refused;
  };
  const Case cases[] = {
      {"400 numbers for an order of 3", kernel("3", 400), true},
      {"441 numbers for an order of 21", kernel("21", 441), true},
      {"an order of 21 with two numbers", kernel("21", 2), true},
      {"an order of 100000 by 1 with one number", kernel("100000 1", 1), true},
      {"a kernel inside groups, of a filter nothing uses",
       std::string(kOpen) + "<g><g><defs><filter id='f'>" + primitive("3", 500) +
           "</filter></defs></g></g></svg>",
       true},
      {"399 numbers for an order of 3", kernel("3", 399), false},
      {"a 3 x 3 kernel", kernel("3", 9), false},
      {"a 19 x 21 kernel", kernel("19 21", 399), false},
  };
  for (const Case& c : cases) {
    if (c.refused)
      EXPECT_THROW(SvgDocument(c.text, "kernel"), std::exception) << c.what;
    else
      EXPECT_NO_THROW(SvgDocument(c.text, "kernel")) << c.what;
  }
}

TEST(SvgWeightTest, TheProgramsOwnIconsPassByFar) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(VELUMO_SOURCE_DIR) / "ui/icons")) {
    if (entry.path().extension() != ".svg") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    const SvgWeight::Weight weight = weighText(text, 1000);
    EXPECT_LT(weight.elements, SvgWeight::kMaxElements / 100) << entry.path();
    EXPECT_LT(weight.nanoseconds, SvgWeight::kMaxNanoseconds / 10) << entry.path();
  }
}

}  // namespace
