// The weight of an SVG document before it is drawn: what a script's run refuses to draw
// because one drawing by librsvg, which nothing can stop, would outlast the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

SvgWeight::Weight weighText(const std::string& text, int32_t side) {
  SvgDocument document(text, "weighed");
  return SvgWeight::weigh(document.root(), side, side);
}

TEST(SvgWeightTest, DocumentsAreWeighedByTheirExpandedElementsAndFilterWork) {
  const std::string ordinary =
      std::string(kOpen) +
      "<defs><linearGradient id='g'><stop offset='0'/><stop offset='1' stop-color='#fff'/>"
      "</linearGradient><filter id='shadow'><feGaussianBlur stdDeviation='2'/><feOffset dx='2'/>"
      "</filter></defs><g opacity='0.8'><circle cx='50' cy='50' r='40' fill='url(#g)'/>"
      "<path id='p' d='M10 10h80v80z' filter='url(#shadow)'/><use href='#p' x='5'/></g></svg>";
  struct Case {
    const char* what;
    std::string text;
    int32_t side;
    bool refused;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    const SvgWeight::Weight weight = weighText(c.text, c.side);
    EXPECT_EQ(weight.tooCostly(), c.refused)
        << c.what << ": " << weight.elements << " elements, " << weight.nanoseconds << " ns";
  }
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
