/*
 * Checks how the graphics service starts, which settings it takes, how it caches bound GL state
 * and what a draw leaves in a target. The first tests create the service themselves through a
 * holder, with a log capture, a user interface bridge or a settings service set up beforehand,
 * since the start is what uses them. The later ones take a running service from the GpuTest
 * fixture and ask GL directly, so that a wrong cache cannot vouch for itself. The last test draws
 * triangles and compares each pixel with a colour worked out on the CPU.
 */
#include "gpu/direct3d_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include "gpu/gpu_test_support.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/shader_3d_set.h"
#include "gpu/shader/blend_state_list.h"
#include "gpu/shader/pipeline_state.h"
#include "gpu/shader/shader_binding.h"
#include "gpu/shader/vertex_list.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/log_capture.h"
#include "system/setting_service.h"
#include "system/temp_folder.h"
#include "system/ui_bridge.h"

namespace {

using Media::Direct3DService;
using testing::ElementsAre;
using testing::HasSubstr;
using TestSupport::GpuTest;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

constexpr const char* kPlace = "Media::Direct3DService::Direct3DService";

// Keeps the order of the records and drops what other places log while the service starts, so the
// exact list below depends on the constructor alone.
std::vector<std::string> infoLines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const auto& record : log.records())
    if (record.level == std::string("INFO") && record.place == kPlace) lines.push_back(record.text);
  return lines;
}

TEST(Direct3DServiceTest, TheStartLogsTheFeatureLevelTheOrderedViewsAndSevenFormats) {
  // Must exist before the service, because the lines are written while the service is being
  // constructed.
  LogCapture log;
  System::ServiceHolder<Direct3DService> service;
  const bool rovs = Direct3DService::Get().rovsSupported();

  std::vector<std::string> lines = infoLines(log);
  // Besides the renderer's name, which depends on the machine.
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("GL renderer : "); });
  EXPECT_THAT(lines, ElementsAre("D3D feature level : 0x0000b100",
                                 rovs ? "D3D ROVsSupported : 1" : "D3D ROVsSupported : 0",
                                 "D3D DXGI_FORMAT_R8G8B8A8_UNORM Texture2D Supported : 1",
                                 "D3D DXGI_FORMAT_B8G8R8A8_UNORM Texture2D Supported : 1",
                                 "D3D DXGI_FORMAT_A8_UNORM Texture2D Supported : 1",
                                 "D3D DXGI_FORMAT_R16G16B16A16_FLOAT Texture2D Supported : 1",
                                 "D3D DXGI_FORMAT_G8R8_G8B8_UNORM Texture2D Supported : 1",
                                 "D3D DXGI_FORMAT_R16G16B16A16_UNORM Texture2D Supported : 1",
                                 "D3D DXGI_FORMAT_R16G16B16A16_SNORM Texture2D Supported : 1"));
  // Without ordered views the start goes on with a warning; headless it is a log line.
  const auto warnings = log.texts("WARN");
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), Direct3DService::kRovWarning),
            rovs ? 0 : 1);
}

// Stands in for the user interface and only records the calls, so that a test can look at them
// after the service has gone. Each box is kept as its text followed by its caption.
class RecordingBridge : public System::UiBridge {
 public:
  System::DesktopMetrics desktopMetrics() override { return {}; }
  void showErrorBox(const std::string& text, const std::string& caption) override {
    errorBoxes.emplace_back(text, caption);
  }
  void showWarningBox(const std::string& text, const std::string& caption) override {
    warningBoxes.emplace_back(text, caption);
  }
  void stopPlayer() override { ++playerStops; }
  std::vector<std::pair<std::string, std::string>> errorBoxes;
  std::vector<std::pair<std::string, std::string>> warningBoxes;
  int playerStops = 0;
};

TEST(Direct3DServiceTest, WithAUserInterfaceMissingOrderedViewsShowAWarningBox) {
  // Declared before the service so that it outlives it: the bridge is handed over as a plain
  // pointer to this local.
  RecordingBridge bridge;
  System::setUiBridge(&bridge);
  // The optional lets the test end the service at a chosen point, while the bridge is still set.
  std::optional<System::ServiceHolder<Direct3DService>> service;
  service.emplace();
  const bool rovs = Direct3DService::Get().rovsSupported();
  service.reset();
  System::setUiBridge(nullptr);
  // The skip returns from the test, so it has to come after the bridge is unset; otherwise the
  // global pointer would be left referring to a dead local.
  if (rovs) GTEST_SKIP() << "this device has ordered views";
  // A warning the start goes on after, not an error box; the player stops before it.
  EXPECT_TRUE(bridge.errorBoxes.empty());
  ASSERT_EQ(bridge.warningBoxes.size(), 1u);
  EXPECT_EQ(bridge.warningBoxes[0].first, Direct3DService::kRovWarning);
  EXPECT_EQ(bridge.warningBoxes[0].second, "Velumo Kivrun2");
  EXPECT_EQ(bridge.playerStops, 1);
}

// No settings service exists here, so the start must not depend on one. The multisample count of 8
// is a setting of its own and does not change the default sample description, which stays at one
// sample.
TEST(Direct3DServiceTest, WithoutSettingsEveryValueIsItsDefault) {
  System::ServiceHolder<Direct3DService> holder;
  const Direct3DService& service = Direct3DService::Get();
  EXPECT_EQ(service.pixelFormat, 10);
  EXPECT_EQ(service.maskFormat, 65);
  EXPECT_EQ(service.defaultSampleDescription.count, 1u);
  EXPECT_EQ(service.defaultSampleDescription.quality, 0u);
  EXPECT_EQ(service.multiSampleCount, 8);
  EXPECT_EQ(service.maxAnisotropy, 16);
  EXPECT_EQ(service.highDpiMode, 1);
  EXPECT_EQ(service.inputYUVColorSpace, 0);
  EXPECT_EQ(service.outputYUVColorSpace, 0);
}

// The settings files of a program installed in a temporary folder.
class Direct3DSettingsTest : public ::testing::Test {
 protected:
  // The variable list is pointed at the temporary folder before any test body creates a service,
  // so that the settings files are looked up there.
  void SetUp() override {
    install_.makeFolder("data");
    System::FileName::resetVariableList(install_.path());
    install_.writeFile("style.conf",
                       "[Layout]\nSettingItemHeight=18\nExplorerHeaderHeight=26\nListItemHeight=19\n");
  }
  // Runs before install_ is destroyed, so the list is reset while the folder object still exists.
  void TearDown() override { System::FileName::resetVariableList(); }

  // The file that holds the [Direct3D] block; the two format keys live in system.conf instead.
  std::string parameterIni() const { return install_ / "data/velumo2.ini"; }

  TempFolder install_;
};

// The two files are completed differently. The [Direct3D] keys are written back with their default
// numbers, while PixelFormat and MaskFormat are only created, with no text.
TEST_F(Direct3DSettingsTest, MissingValuesTakeTheirDefaultsAndAreWrittenBack) {
  install_.writeFile("data/velumo2.ini", "");
  install_.writeFile("system.conf", "[Config]\nMainThreadPriority=0\n");
  {
    // The settings come first and go last, as the graphics service reads them. The nested scopes
    // end both before the file is opened below, so whatever they write on the way out is there
    // too.
    System::ServiceHolder<Setting::SettingService> settings;
    {
      System::ServiceHolder<Direct3DService> holder;
      const Direct3DService& service = Direct3DService::Get();
      EXPECT_EQ(service.pixelFormat, 10);
      EXPECT_EQ(service.maskFormat, 65);
      EXPECT_EQ(service.multiSampleCount, 8);
      EXPECT_EQ(service.highDpiMode, 1);
      // Both keys now exist, empty.
      const auto config = Setting::SettingService::instance()->system.config;
      EXPECT_TRUE(config.hasKey("PixelFormat"));
      EXPECT_TRUE(config.hasKey("MaskFormat"));
      // Together with the pixel format of 10 above, this shows that an empty text counts as a
      // missing value and not as a malformed number.
      EXPECT_EQ(config.findValue("PixelFormat").text, "");
    }
  }
  // A fresh object reads the file from disk, so the checks see what was stored and not what the
  // settings service held in memory.
  System::IniFile written;
  written.loadFile(parameterIni());
  const auto section = written.getSection("Direct3D");
  EXPECT_EQ(section.findValue("MultiSampleCount").text, "8");
  EXPECT_EQ(section.findValue("MaxAnisotropy").text, "16");
  EXPECT_EQ(section.findValue("HighDpiMode").text, "1");
  EXPECT_EQ(section.findValue("InputYUVColorSpace").text, "0");
  EXPECT_EQ(section.findValue("OutputYUVColorSpace").text, "0");
}

// Each stored number differs from its default, so a setting that was not read cannot pass by
// chance.
TEST_F(Direct3DSettingsTest, StoredValuesAreRead) {
  install_.writeFile("data/velumo2.ini",
                     "[Direct3D]\nMultiSampleCount=4\nMaxAnisotropy=2\nHighDpiMode=0\n"
                     "InputYUVColorSpace=2\nOutputYUVColorSpace=1\n");
  install_.writeFile("system.conf", "[Config]\nPixelFormat=11\nMaskFormat=41\n");
  System::ServiceHolder<Setting::SettingService> settings;
  System::ServiceHolder<Direct3DService> holder;
  const Direct3DService& service = Direct3DService::Get();
  EXPECT_EQ(service.pixelFormat, 11);
  EXPECT_EQ(service.maskFormat, 41);
  EXPECT_EQ(service.multiSampleCount, 4);
  EXPECT_EQ(service.maxAnisotropy, 2);
  EXPECT_EQ(service.highDpiMode, 0);
  EXPECT_EQ(service.inputYUVColorSpace, 2);
  EXPECT_EQ(service.outputYUVColorSpace, 1);
}

// The counterpart of the missing values test: the same empty parameter file gets no
// MultiSampleCount when the start fails, which shows that the formats are parsed before the block
// is written back.
TEST_F(Direct3DSettingsTest, APixelFormatThatIsNotANumberEndsTheStartWithoutWritingTheBlock) {
  install_.writeFile("data/velumo2.ini", "");
  install_.writeFile("system.conf", "[Config]\nPixelFormat=half\n");
  {
    System::ServiceHolder<Setting::SettingService> settings;
    try {
      System::ServiceHolder<Direct3DService> holder;
      ADD_FAILURE() << "the service was created";
    } catch (const std::exception& failure) {
      EXPECT_THAT(failure.what(), HasSubstr("ini file parameter invalid format(int)."));
    }
    // A constructor that throws must not leave a registered instance behind, or later callers
    // would reach an object that was never completed.
    EXPECT_EQ(Direct3DService::instance(), nullptr);
  }
  System::IniFile written;
  written.loadFile(parameterIni());
  EXPECT_FALSE(written.getSection("Direct3D").hasKey("MultiSampleCount"));
}

TEST_F(GpuTest, BindingABufferTwiceMakesItsRenderTargetViewOnce) {
  // Width and height differ, so a viewport with the two swapped would be noticed.
  Media::RenderBuffer target(12, 7);
  service().setRenderTarget(target);
  const auto first = target.createRenderTargetView();
  service().setRenderTarget(target);
  // Asking again must return the view made earlier, even after a second binding.
  EXPECT_EQ(target.createRenderTargetView(), first);

  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_THAT(viewport, ElementsAre(0, 0, 12, 7));
  // The attachment is read from the framebuffer the context draws into, by its GL name, so it
  // shows what the device has and not what the service remembers.
  const GLuint framebuffer = service().context().drawFramebuffer();
  GLint attached = 0;
  glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_COLOR_ATTACHMENT0,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  EXPECT_EQ(static_cast<GLuint>(attached), target.texture()->name());

  // Unbound, the target stays attached until another one is bound: attaching it anew
  // would cost a software rasteriser a pass of its threads at every draw.
  service().unbindRenderTargets();
  glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_COLOR_ATTACHMENT0,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  EXPECT_EQ(static_cast<GLuint>(attached), target.texture()->name());
  Media::RenderBuffer other(5, 3);
  service().setRenderTarget(other);
  glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_COLOR_ATTACHMENT0,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  EXPECT_EQ(static_cast<GLuint>(attached), other.texture()->name());
}

// The cache skips what is bound already: GL state changed behind its back stays changed
// until another object (or a blend factor) is bound.
TEST_F(GpuTest, TheStateCacheSkipsRebindingTheSameObject) {
  Shader::BlendStateList blends;
  Media::GlContext& context = service().context();

  context.bindBlendState(blends.get(0), nullptr);
  // An assertion that ends the test, because the steps below mean nothing unless this state really
  // switches blending on.
  ASSERT_TRUE(glIsEnabled(GL_BLEND));
  // Changed directly in GL, so the cache still holds the state as bound. If the next call were not
  // skipped it would switch blending on again.
  glDisable(GL_BLEND);
  context.bindBlendState(blends.get(0), nullptr);
  EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the same state was bound again";
  const float factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  context.bindBlendState(blends.get(0), factor);
  EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "a blend factor binds anew";

  // Both programs come from the same source, so they differ only in their GL names, and the name
  // is what tells which one is bound.
  const Media::GlProgram first(GL_FRAGMENT_SHADER, TestSupport::kTwoColorPixelSource, "test");
  const Media::GlProgram second(GL_FRAGMENT_SHADER, TestSupport::kTwoColorPixelSource, "test");
  // Asks the pipeline object itself, since the cache would answer with the program it believes is
  // bound.
  auto boundPixelProgram = [&] {
    GLint program = 0;
    glGetProgramPipelineiv(context.programPipeline(), GL_FRAGMENT_SHADER, &program);
    return static_cast<GLuint>(program);
  };
  context.usePixelProgram(&first, first.name());
  // Swaps the program behind the cache. The repeated request for the first one is then skipped,
  // and GL keeps the second.
  glUseProgramStages(context.programPipeline(), GL_FRAGMENT_SHADER_BIT, second.name());
  context.usePixelProgram(&first, first.name());
  EXPECT_EQ(boundPixelProgram(), second.name());
  // Going through the second program changes the cached entry, so the following request for the
  // first is no repeat and reaches GL.
  context.usePixelProgram(&second, second.name());
  context.usePixelProgram(&first, first.name());
  EXPECT_EQ(boundPixelProgram(), first.name());
}

// An object that goes while some context still has it cached must not be taken for a new
// object that happens to get its address: it leaves every context's cache.
TEST_F(GpuTest, ADestroyedStateLeavesTheCacheOfEveryContext) {
  auto state = std::make_unique<Media::BlendState>(Media::BlendDescription{});
  // Kept for comparison only; once the state is destroyed this pointer must not be followed.
  const Media::BlendState* address = state.get();
  Media::GlContext& mine = service().context();
  mine.bindBlendState(address, nullptr);

  // Two latches order the threads. The first holds the test back until the worker has bound the
  // state, the second keeps the worker and its context alive until the caches have been inspected.
  std::latch bound(1);
  std::latch checked(1);
  Media::StateCache* theirs = nullptr;
  std::thread worker([&] {
    Media::GlContext& context = Direct3DService::Get().context();
    context.bindBlendState(address, nullptr);
    // Written before the count down, which makes the value visible to the test thread once its
    // wait returns.
    theirs = &context.stateCache();
    bound.count_down();
    checked.wait();
  });
  bound.wait();
  // These checks must not return early: leaving the function with the worker still joinable would
  // make the std::thread destructor terminate the program.
  EXPECT_EQ(theirs->blendState.load(), address);
  // Destroyed on the test thread, yet the entry cached for the worker has to go as well.
  state.reset();
  EXPECT_EQ(mine.stateCache().blendState.load(), nullptr);
  EXPECT_EQ(theirs->blendState.load(), nullptr);
  checked.count_down();
  worker.join();
}

// ---------------------------------------------------------------------------------------------
// Drawing a single triangle from three position-and-colour vertices.

using ColourTriangle = std::array<Media::XYZ_COL, 3>;

// The colour a pixel centre at (x, y) in clip space gets from the triangles drawn in order
// without blending: the last one that covers it, its corners' colours mixed by the centre's
// barycentric weights; clear where none covers it.
TestSupport::Rgba colourAfterDrawing(const std::vector<ColourTriangle>& drawn, float x, float y) {
  // Goes from the last drawn to the first, so the first triangle found to cover the point is the
  // one that stays visible.
  for (auto t = drawn.rbegin(); t != drawn.rend(); ++t) {
    const ColourTriangle& v = *t;
    // Twice the signed area of the triangle formed by a, b and the point; the sign tells on which
    // side of the edge the point lies.
    const auto edge = [&](const Media::XYZ_COL& a, const Media::XYZ_COL& b) {
      return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    // The three sums add up to twice the triangle's own signed area wherever the point is.
    // Dividing by it makes the weights add up to 1 and cancels the sign of the winding. For the
    // triangle pointing right and the point (0, 0) the edges are -2, -1 and -1, the area is -4 and
    // the weights w0, w1, w2 are 0.25, 0.25 and 0.5: half red, half blue.
    const float area = edge(v[0], v[1]) + edge(v[1], v[2]) + edge(v[2], v[0]);
    const float w0 = edge(v[1], v[2]) / area, w1 = edge(v[2], v[0]) / area,
                w2 = edge(v[0], v[1]) / area;
    // The triangles leave every pixel centre clearly inside or outside.
    EXPECT_GT(std::min({std::fabs(w0), std::fabs(w1), std::fabs(w2)}), 1e-3f);
    // A negative weight puts the point beyond an edge, so an earlier triangle may still show
    // there.
    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
    return {w0 * v[0].r + w1 * v[1].r + w2 * v[2].r, w0 * v[0].g + w1 * v[1].g + w2 * v[2].g,
            w0 * v[0].b + w1 * v[1].b + w2 * v[2].b, 1.0f};
  }
  return {0, 0, 0, 0};
}

TEST_F(GpuTest, AVertexArrayDrawsOneTriangleWithItsCornersColours) {
  Resource::Shader3dSet set;
  // Ones on the diagonal keep the positions unchanged, so the vertices can be given in clip space
  // and the expected colours computed from the same coordinates. This has to be filled in before
  // the upload for the buffer to hold it.
  set.constants().projection[0] = set.constants().projection[5] = 1.0f;
  set.constants().projection[10] = set.constants().projection[15] = 1.0f;
  set.uploadConstants();
  Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Vertex, 0, &set.constantBuffer());
  Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0, &set.constantBuffer());
  set.vertexShader(Resource::Shader3dSet::VS_FLAT_COLOR).bind();
  set.pixelShader(Resource::Shader3dSet::FLAT_COLOR).bind();
  // The two triangles are wound in opposite directions, so culling either face would make one of
  // them vanish. The state is bound by address and has to live through all the draws.
  const Media::RasterizerState noCulling{
      Media::RasterizerDescription{.cull = Media::CullMode::NONE}};
  service().context().bindRasterizerState(&noCulling);

  // Each triangle mirrors itself about y = 0, so the rows may be read either way up. The
  // second (pointing the other way, wound the other way) covers part of the first: each draw
  // takes its own three vertices.
  const ColourTriangle pointingRight = {
      {{-1, -1, 0.5f, 1, 0, 0, 1}, {-1, 1, 0.5f, 1, 0, 0, 1}, {1, 0, 0.5f, 0, 0, 1, 1}}};
  const ColourTriangle pointingLeft = {
      {{1, -1, 0.5f, 0, 1, 0, 1}, {1, 1, 0.5f, 0, 1, 0, 1}, {0.25f, 0, 0.5f, 1, 1, 1, 1}}};
  struct Case {
    const char* name;
    std::vector<ColourTriangle> triangles;
  };
  const Case cases[] = {
      {"one triangle", {pointingRight}},
      {"a second triangle over the first", {pointingRight, pointingLeft}},
  };
  constexpr uint32_t kSide = 8;
  for (const Case& c : cases) {
    Media::RenderBuffer target(kSide, kSide);
    // Must match what colourAfterDrawing returns for an uncovered pixel, all zeros including
    // alpha.
    const float clear[4] = {0, 0, 0, 0};
    target.clear(clear);
    service().setRenderTarget(target);
    for (const ColourTriangle& triangle : c.triangles) {
      // A new array for each pass, gone when the pass ends, so a draw cannot lean on the vertices
      // of the one before.
      Media::XYZ_COL vertices[3] = {triangle[0], triangle[1], triangle[2]};
      service().drawVertexArray(vertices);
    }
    service().unbindRenderTargets();

    const auto image = target.readBack();
    for (uint32_t py = 0; py < kSide; ++py) {
      for (uint32_t px = 0; px < kSide; ++px) {
        // The centre of the pixel in clip space: with 8 pixels, column 0 lies at 1/8 - 1 = -0.875
        // and column 7 at 15/8 - 1 = 0.875.
        const float x = (2.0f * px + 1.0f) / kSide - 1.0f;
        const float y = (2.0f * py + 1.0f) / kSide - 1.0f;
        EXPECT_TRUE(TestSupport::nearHalf(TestSupport::halfPixel(*image, px, py),
                                          colourAfterDrawing(c.triangles, x, y)))
            << c.name << " at (" << px << ", " << py << ")";
      }
    }
  }
}

}  // namespace
