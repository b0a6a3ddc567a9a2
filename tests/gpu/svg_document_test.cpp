// SVG figures: which drawings count as one colour, how they are recoloured and sized, and
// what happens to files that are not drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "gpu/device_work.h"
#include "gpu/drawing_test_support.h"
#include "gpu/gpu_test_support.h"
#include "gpu/image/image_buffer.h"
#include "gpu/draw2d/direct2d_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/svg/svg_document.h"
#include "gpu/svg/svg_paint.h"
#include "gpu/svg/svg_weight.h"
#include "system/object_run_budget.h"

namespace {

using Media::SvgDocument;
using TestSupport::GpuTest;
using TestSupport::halfPixel;
using TestSupport::nearHalf;

namespace fs = std::filesystem;

// A square of 10 x 10 user units in a 10 x 10 view box, filled as given.
std::string square(const std::string& attributes, const std::string& rootAttributes = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10' " + rootAttributes +
         "><rect x='0' y='0' width='10' height='10' " + attributes + "/></svg>";
}

class SvgFiles : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    direct2D_.emplace();
    folder_ = fs::temp_directory_path() / ("velumo-svg-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    direct2D_.reset();
    GpuTest::TearDown();
  }
  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  fs::path folder_;
  std::optional<System::ServiceHolder<Media::Direct2DService>> direct2D_;
};

TEST(SvgDocumentTest, OneColourIsFoundAcrossElementsAndPaintKinds) {
  struct Case {
    const char* what;
    std::string text;
    bool monochrome;
  };
  const Case cases[] = {
      {"one colour in two spellings", "<svg><rect fill='#f00'/><circle fill='red'/></svg>", true},
      {"red and blue", "<svg><rect fill='#ff0000'/><rect fill='#0000ff'/></svg>", false},
      // Black is a colour like any other: black and red are two.
      {"black and red", "<svg><rect fill='black'/><rect fill='#ff0000'/></svg>", false},
      {"alpha is not compared", "<svg><rect fill='rgba(255,0,0,0.5)'/><rect fill='#ff0000'/></svg>", true},
      {"the style wins over the attribute",
       "<svg><rect fill='#0000ff' style='fill: #ff0000'/><rect fill='#ff0000'/></svg>", true},
      {"gradients and none are not colours",
       "<svg><rect fill='url(#g)'/><rect fill='none'/><rect fill='#00ff00'/></svg>", true},
      {"nested elements", "<svg><g fill='#00ff00'><g><rect fill='#0000ff'/></g></g></svg>", false},
      {"no fill at all", "<svg><rect/></svg>", true},
  };
  for (const auto& c : cases) {
    SvgDocument document(c.text, c.what);
    EXPECT_EQ(document.monochrome(), c.monochrome) << c.what;
  }
}

TEST(SvgDocumentTest, RecolouringKeepsEachFillsAlphaAndWhereItIsWritten) {
  SvgDocument document(
      "<svg><rect fill='rgba(0,255,0,0.25)'/><rect style='stroke:red;fill:#00ff00'/>"
      "<rect fill='none'/></svg>",
      "fills");
  ASSERT_TRUE(document.monochrome());
  SvgDocument::setColor(document.root(), {1.0f, 0.0f, 0.0f, 1.0f});
  xmlNode* first = xmlFirstElementChild(document.root());
  xmlNode* second = xmlNextElementSibling(first);
  xmlNode* third = xmlNextElementSibling(second);
  EXPECT_EQ(*Media::SvgPaint::fillOf(first), "rgba(255,0,0,0.25)");
  EXPECT_EQ(*Media::SvgPaint::fillOf(second), "#ff0000");
  EXPECT_EQ(*Media::SvgPaint::fillOf(third), "none");
}

TEST(SvgDocumentTest, ADrawingWithoutColourFillsIsFilledWhiteFromTheRoot) {
  SvgDocument document("<svg><rect/></svg>", "plain");
  EXPECT_EQ(Media::SvgPaint::fillOf(document.root()), "#ffffff");
  SvgDocument coloured("<svg><rect fill='#123456'/></svg>", "coloured");
  EXPECT_FALSE(Media::SvgPaint::fillOf(coloured.root()).has_value());
}

TEST(SvgDocumentTest, PaintTextsThatAreAndAreNotColours) {
  struct Case {
    const char* text;
    bool colour;
    Media::Color::Rgba expected;
  };
  const Case cases[] = {
      {"#f00", true, {1, 0, 0, 1}},        {" #00FF00 ", true, {0, 1, 0, 1}},
      {"#0000ff80", true, {0, 0, 1, 128 / 255.0f}}, {"rgb(0, 0, 255)", true, {0, 0, 1, 1}},
      {"rgb(100%,0%,0%)", true, {1, 0, 0, 1}},      {"RGBA(0,255,0,0.5)", true, {0, 1, 0, 0.5f}},
      {"white", true, {1, 1, 1, 1}},       {"none", false, {}},
      {"url(#a)", false, {}},              {"currentColor", false, {}},
      {"#ggg", false, {}},                 {"#12345", false, {}},
      {"#123456789abcdef", false, {}},
      {"rgb(1,2)", false, {}},             {"rgb(1,2,x)", false, {}},
      {"nosuchcolour", false, {}},         {"", false, {}},
  };
  for (const auto& c : cases) {
    const auto colour = Media::SvgPaint::parseColor(c.text);
    ASSERT_EQ(colour.has_value(), c.colour) << c.text;
    if (!colour) continue;
    EXPECT_NEAR(colour->red, c.expected.red, 1e-6) << c.text;
    EXPECT_NEAR(colour->green, c.expected.green, 1e-6) << c.text;
    EXPECT_NEAR(colour->blue, c.expected.blue, 1e-6) << c.text;
    EXPECT_NEAR(colour->alpha, c.expected.alpha, 1e-6) << c.text;
  }
}

TEST(SvgDocumentTest, TextThatIsNotAnSvgDocumentIsRefused) {
  const char* texts[] = {
      "", "not xml at all", "<html><body/></html>", "<svg><rect></svg>",
      // Entity declarations could expand without bound.
      "<!DOCTYPE svg [<!ENTITY a 'aaaa'>]><svg><text>&a;</text></svg>",
  };
  for (const char* text : texts) {
    try {
      SvgDocument document(text, "bad");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::exception& failure) {
      EXPECT_NE(std::string(failure.what()).find(
                    "Direct3DService::Get().d2dContext->CreateSvgDocument"),
                std::string::npos)
          << failure.what();
    }
  }
}

TEST(SvgDocumentTest, TheExtensionDecidesWhatIsAnSvgFile) {
  EXPECT_TRUE(SvgDocument::isSvgFile("/a/figure.svg"));
  EXPECT_TRUE(SvgDocument::isSvgFile("/a/FIGURE.SVG"));
  EXPECT_FALSE(SvgDocument::isSvgFile("/a/figure.svgz"));
  EXPECT_FALSE(SvgDocument::isSvgFile("/a.svg/figure"));
  EXPECT_FALSE(SvgDocument::isSvgFile("svg"));
}

TEST_F(SvgFiles, MissingBrokenAndOversizedFilesAreNotDrawings) {
  EXPECT_TRUE(SvgDocument::checkFile(write("good.svg", square("fill='#ff0000'"))));
  EXPECT_FALSE(SvgDocument::checkFile((folder_ / "missing.svg").string()));
  EXPECT_FALSE(SvgDocument::checkFile(folder_.string()));
  EXPECT_FALSE(SvgDocument::checkFile(write("broken.svg", "<svg><rect")));
  const std::string huge = write("huge.svg", std::string(SvgDocument::kMaxFileBytes + 1, ' '));
  try {
    SvgDocument document(huge);
    ADD_FAILURE() << "a file over the limit was read";
  } catch (const std::exception& failure) {
    EXPECT_NE(std::string(failure.what()).find("SHCreateStreamOnFileEx"), std::string::npos);
  }
  // Drawing a file that is not a drawing gives no image, not a blank one.
  EXPECT_EQ(SvgDocument::setSize(write("broken2.svg", "<svg"), 8, 8, {1, 0, 0, 1}, 0), nullptr);
  // An element of more attributes than any drawing has is refused before the XML reader
  // reads it: the reader checks each new attribute against those before it (60 000 in a
  // file of 650 KB took 34 s; the files a figure object names may hold 32 MB).
  std::string attributes;
  for (int i = 0; i <= static_cast<int>(Media::SvgWeight::kMaxAttributes); ++i)
    attributes += " a" + std::to_string(i) + "='1'";
  EXPECT_FALSE(SvgDocument::checkFile(
      write("attributes.svg", "<svg xmlns='http://www.w3.org/2000/svg'" + attributes + "/>")));
}

TEST_F(SvgFiles, AOneColourDrawingTakesTheColourAndKeepsItsAlpha) {
  const auto image = SvgDocument::setSize(
      write("one.svg", square("fill='#00ff00' fill-opacity='1' style='fill:rgba(0,255,0,0.5)'")),
      10, 10, {1.0f, 0.0f, 0.0f, 1.0f}, 0);
  ASSERT_NE(image, nullptr);
  const auto pixels = image->readBack();
  // Red at half coverage, premultiplied.
  EXPECT_TRUE(nearHalf(halfPixel(*pixels, 5, 5), {0.5f, 0.0f, 0.0f, 0.5f}))
      << halfPixel(*pixels, 5, 5)[0] << " " << halfPixel(*pixels, 5, 5)[3];
}

TEST_F(SvgFiles, ATwoColourDrawingKeepsItsColours) {
  const std::string text =
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
      "<rect x='0' y='0' width='5' height='10' fill='#ff0000'/>"
      "<rect x='5' y='0' width='5' height='10' fill='#0000ff'/></svg>";
  const auto image = SvgDocument::setSize(write("two.svg", text), 20, 20, {0, 1, 0, 1}, 0);
  ASSERT_NE(image, nullptr);
  const auto pixels = image->readBack();
  EXPECT_TRUE(nearHalf(halfPixel(*pixels, 3, 5), {1, 0, 0, 1}));
  EXPECT_TRUE(nearHalf(halfPixel(*pixels, 16, 5), {0, 0, 1, 1}));
}

TEST_F(SvgFiles, ShapesWithoutAFillAreDrawnInTheGivenColour) {
  const auto image = SvgDocument::setSize(write("plain.svg", square("")), 10, 10, {0, 0, 1, 1}, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(nearHalf(halfPixel(*image->readBack(), 5, 5), {0, 0, 1, 1}));
}

// A drawing that gives its own size is stretched over the requested one through its view
// box; without a size it fills the viewport as well.
TEST_F(SvgFiles, TheDrawingFillsTheRequestedSize) {
  for (const char* root : {"width='10' height='10'", ""}) {
    const auto image =
        SvgDocument::setSize(write("sized.svg", square("fill='#ffffff'", root)), 40, 40, {1, 1, 1, 1}, 0);
    ASSERT_NE(image, nullptr) << root;
    const auto pixels = image->readBack();
    EXPECT_EQ(image->width(), 40u);
    for (uint32_t at : {0u, 20u, 39u})
      EXPECT_TRUE(nearHalf(halfPixel(*pixels, at, at), {1, 1, 1, 1})) << root << " at " << at;
  }
}

// A drawing in bands is the whole drawing clipped to each band: the same pixels as in one
// piece, for shapes, strokes, groups and filters that cross the bands' seams; a gradient's
// colours are worked out from each band's first row, and may differ by a step of 8 bits.
// A meter whose run's time is up `limit` after it is made.
class TimeUpAfter final : public Media::DeviceWork::Meter {
 public:
  explicit TimeUpAfter(std::chrono::milliseconds limit)
      : end_(std::chrono::steady_clock::now() + limit) {}
  bool admit(const Media::DeviceWork::Piece&) override { return true; }
  bool stopped() override { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

TEST_F(SvgFiles, ADrawingInBandsIsTheSameAsInOnePiece) {
  const std::string open = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>";
  const struct {
    const char* what;
    std::string body;
    float steps = 0;  // the difference allowed, in steps of 1/255
  } cases[] = {
      {"a circle and a stroke",
       "<circle cx='50' cy='50' r='40' fill='#c00'/>"
       "<path d='M5 95 L50 3 L95 95' fill='none' stroke='#00f' stroke-width='3'/>"},
      {"a gradient",
       "<defs><linearGradient id='g' x1='0' y1='0' x2='0' y2='1'><stop offset='0' "
       "stop-color='#f00'/><stop offset='1' stop-color='#00f'/></linearGradient></defs>"
       "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>",
       1.01f},
      {"a group at half opacity",
       "<g opacity='0.5'><rect x='0' y='20' width='100' height='60' fill='#0f0'/>"
       "<circle cx='50' cy='50' r='30' fill='#00f'/></g>"},
      {"a blur and a dilation",
       "<filter id='f' x='-0.5' y='-0.5' width='2' height='2'><feMorphology operator='dilate' "
       "radius='2'/><feGaussianBlur stdDeviation='4'/></filter>"
       "<rect x='30' y='30' width='40' height='40' fill='#fa0' filter='url(#f)'/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write("banded.svg", open + c.body + "</svg>");
    const auto whole = SvgDocument::setSize(file, 200, 200, {1, 1, 1, 1}, 0,
                                            std::numeric_limits<int64_t>::max());
    // Bands of 13 rows: seams through every shape.
    const auto banded = SvgDocument::setSize(file, 200, 200, {1, 1, 1, 1}, 0, 200 * 13);
    // The same in a script's run, each band drawn where the run may give it up.
    std::unique_ptr<Media::ResourceBuffer> inRun;
    {
      TimeUpAfter meter(std::chrono::seconds(60));
      const Media::DeviceWork::Scope scope(&meter);
      inRun = SvgDocument::setSize(file, 200, 200, {1, 1, 1, 1}, 0, 200 * 13);
    }
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(banded, nullptr);
    ASSERT_NE(inRun, nullptr);
    const auto a = whole->readBack();
    for (Media::ResourceBuffer* other : {banded.get(), inRun.get()}) {
      const auto b = other->readBack();
      float most = 0;
      for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 200; ++x)
          for (int i = 0; i < 4; ++i)
            most = std::max(most, std::abs(halfPixel(*a, x, y)[i] - halfPixel(*b, x, y)[i]));
      EXPECT_LE(most * 255, c.steps);
    }
    // Something was drawn.
    EXPECT_GT(halfPixel(*a, 100, 100)[3], 0.0f);
  }
}

// A document whose drawing would take minutes at the size asked for, or a gigabyte, is not
// drawn even where nothing gives a drawing up (a figure object's, an export's): it gives no
// image, at once. With a thin stroke, the same path is drawn.
TEST_F(SvgFiles, ADrawingTooCostlyForAnyoneIsNotMade) {
  // A zigzag of 100 000 short edges; stroked 500 units wide, each edge's stroke is a quad
  // across the whole figure (70 s at 1000 pixels).
  std::string points;
  for (int i = 0; i < 100000; ++i)
    points += std::to_string(400 + i % 200) + "," + std::to_string(400 + (i / 200) / 2.0 +
                                                                   (i % 2 ? 3 : 0)) + " ";
  const auto zigzag = [&](const char* name, int width) {
    return write(name, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1000 1000'>"
                       "<polyline points='" + points + "' fill='none' stroke='#fff' "
                       "stroke-width='" + std::to_string(width) +
                       "' stroke-linejoin='miter'/></svg>");
  };
  EXPECT_EQ(SvgDocument::setSize(zigzag("wide.svg", 500), 1000, 1000, {1, 1, 1, 1}, 0), nullptr);
  const auto thin = SvgDocument::setSize(zigzag("thin.svg", 1), 1000, 1000, {1, 1, 1, 1}, 0);
  ASSERT_NE(thin, nullptr);
  EXPECT_GT(halfPixel(*thin->readBack(), 400, 401)[3], 0.0f);
}

// Once the work of the thread is to stop (a script's run whose time is up), the bands after
// it are left out, and a band is drawn whole or not at all. The meter stops at its second
// ask: at the second band's top, or while the first band's drawing is awaited when it takes
// longer than a look at the clock (a loaded machine), when that band is given up.
TEST_F(SvgFiles, ADrawingInBandsStopsWithTheThreadsWork) {
  const std::string file = write("full.svg", square("fill='#ffffff'"));
  TestSupport::StopAfterOneBand meter;
  std::unique_ptr<Media::ResourceBuffer> image;
  {
    const Media::DeviceWork::Scope scope(&meter);
    // 2048 across: bands of 512 rows.
    image = SvgDocument::setSize(file, 2048, 2048, {1, 1, 1, 1}, 0);
  }
  ASSERT_NE(image, nullptr);
  const auto cut = image->readBack();
  const bool firstDrawn = nearHalf(halfPixel(*cut, 1024, 511), {1, 1, 1, 1});
  for (const uint32_t y : {0u, 200u, 511u})
    EXPECT_TRUE(nearHalf(halfPixel(*cut, 1024, y), firstDrawn ? TestSupport::Rgba{1, 1, 1, 1}
                                                              : TestSupport::Rgba{0, 0, 0, 0}))
        << y;
  EXPECT_TRUE(nearHalf(halfPixel(*cut, 1024, 512), {0, 0, 0, 0}));
  EXPECT_TRUE(nearHalf(halfPixel(*cut, 1024, 2000), {0, 0, 0, 0}));
  // Outside a run, in one piece.
  const auto whole = SvgDocument::setSize(file, 2048, 2048, {1, 1, 1, 1}, 0)->readBack();
  EXPECT_TRUE(nearHalf(halfPixel(*whole, 1024, 2000), {1, 1, 1, 1}));
}

// A drawing that outlasts its run (one the weighing let through), or a preview's frame that
// the user gives up (a figure object's file), does not hold the thread: the drawing is given
// up when the thread's work is to stop, with nothing drawn, and it goes on by itself; while
// it is under way a later figure that may be given up waits for it as long as its own work
// lasts, and is drawn once it has ended.
TEST_F(SvgFiles, ADrawingThatOutlastsItsWorkIsGivenUpWhenTheWorkStops) {
  // 5000 points all over the figure: seconds of crossing edges for librsvg in one call.
  std::string d = "M";
  uint32_t seed = 1;
  for (int i = 0; i < 10000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    d += std::to_string(seed % 10000 / 100.0) + " ";
  }
  const std::string slow = write("slow.svg", "<svg xmlns='http://www.w3.org/2000/svg' "
                                             "viewBox='0 0 100 100'><path d='" + d + "Z'/></svg>");
  const std::string small = write("small.svg", square("fill='#ffffff'"));
  // The work stops `limit` from now: a run's time, or a preview's frame given up.
  enum class Work { ARun, APreviewFrame };
  struct StoppingWork {
    StoppingWork(Work work, std::chrono::milliseconds limit) : meter(limit) {
      cancel.raiseAt(std::chrono::steady_clock::now() + limit);
      if (work == Work::ARun)
        scope.emplace(&meter);
      else
        cancellable.emplace(&cancel);
    }
    TimeUpAfter meter;
    System::ObjectRunBudget::Cancel cancel;
    std::optional<Media::DeviceWork::Scope> scope;
    std::optional<System::ObjectRunBudget::Cancellable> cancellable;
  };
  // A drawing another test gave up may still be under way: the slow drawing below would wait
  // for it and be given up before it began, and that one's end could let the small drawing
  // through. Work with time enough waits for it to end first.
  {
    const StoppingWork patient(Work::ARun, std::chrono::minutes(2));
    ASSERT_NE(SvgDocument::setSize(small, 10, 10, {1, 1, 1, 1}, 0, 0), nullptr);
  }
  for (const Work work : {Work::ARun, Work::APreviewFrame}) {
    SCOPED_TRACE(work == Work::ARun ? "a run" : "a preview's frame");
    {
      // The drawing takes seconds; its work stops after one, when the drawing is under way
      // also on a loaded machine (a tenth of a second could pass while the figure was read
      // and weighed: the drawing was given up before it began, and the small one below was
      // let through).
      const StoppingWork stopping(work, std::chrono::seconds(1));
      const auto image = SvgDocument::setSize(slow, 1000, 1000, {1, 1, 1, 1}, 0,
                                              std::numeric_limits<int64_t>::max());
      ASSERT_NE(image, nullptr);
      const auto read = image->readBack();
      for (const uint32_t x : {100u, 500u, 900u})
        EXPECT_TRUE(nearHalf(halfPixel(*read, x, 500), {0, 0, 0, 0})) << x;
    }
    const auto drawSmall = [&](std::chrono::milliseconds limit, bool& tooCostly) {
      const StoppingWork stopping(work, limit);
      tooCostly = false;
      return SvgDocument::setSize(small, 10, 10, {1, 1, 1, 1}, 0, 0, &tooCostly);
    };
    bool tooCostly = false;
    // Work that stops before the drawing given up ends draws nothing, and is not told that
    // its own figure costs too much.
    EXPECT_EQ(drawSmall(std::chrono::milliseconds(100), tooCostly), nullptr)
        << "a drawing was let through beside the one given up";
    EXPECT_FALSE(tooCostly);
    // Work with time enough waits for it to end.
    const auto drawn = drawSmall(std::chrono::minutes(2), tooCostly);
    ASSERT_NE(drawn, nullptr) << "the drawing given up never ended";
    EXPECT_TRUE(nearHalf(halfPixel(*drawn->readBack(), 5, 5), {1, 1, 1, 1}));
  }
}

}  // namespace
