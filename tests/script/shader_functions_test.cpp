// A script's own shaders: the blocks of its text, obj.pixelshader and obj.computeshader
// over script buffers, constants, blend modes, compile failures and the limits on what a
// script may ask for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "../system/log_capture.h"
#include "builtin/filter/script_edit.h"
#include "gpu/resource_buffer.h"
#include "script/script_shader_list.h"
#include "script_render_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using TestSupport::bytesAt;
using TestSupport::halfPixel;
using TestSupport::LogCapture;
using TestSupport::nearHalf;
using TestSupport::Rgba;
using TestSupport::ScriptRenderTest;
using Kind = Plugin::ShaderBlock::Kind;

// The shaders of the script the fixture runs.
constexpr const char* kShaders = R"(
--[[pixelshader@red:
float4 red(float4 position : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }
]]
--[[pixelshader@halfred:
float4 halfred(float4 position : SV_Position) : SV_Target { return float4(0.5, 0, 0, 0.5); }
]]
--[[pixelshader@clear:
float4 clear(float4 position : SV_Position) : SV_Target { return float4(0, 0, 0, 0); }
]]
--[[pixelshader@doubled:
Texture2D source : register(t0);
float4 doubled(float4 position : SV_Position) : SV_Target {
  return source.Load(int3(position.xy, 0)) * 2;
}
]]
--[[pixelshader@second:
Texture2D first : register(t0);
Texture2D other : register(t1);
float4 second(float4 position : SV_Position) : SV_Target {
  return other.Load(int3(position.xy, 0));
}
]]
--[[pixelshader@sum:
cbuffer values : register(b0) { float4 head; float4 tail; };
float4 sum(float4 position : SV_Position) : SV_Target { return head + tail; }
]]
--[[computeshader@fill:
RWTexture2D<float4> target : register(u0);
[numthreads(1, 1, 1)]
void fill(uint3 id : SV_DispatchThreadID) { target[id.xy] = float4(0, 1, 0, 1); }
]]
--[[computeshader@both:
RWTexture2D<float4> a : register(u0);
RWTexture2D<float4> b : register(u1);
[numthreads(8, 8, 1)]
void both(uint3 id : SV_DispatchThreadID) {
  a[id.xy] = float4(0, 0, 1, 1);
  b[id.xy] = float4(1, 1, 0, 1);
}
]]
--[[computeshader@scaled:
Texture2D<float4> source : register(t0);
RWTexture2D<float4> target : register(u0);
cbuffer values : register(b0) { float4 scale; };
[numthreads(8, 8, 1)]
void scaled(uint3 id : SV_DispatchThreadID) {
  // Written first: a read of the target itself would see this.
  target[id.xy] = float4(4, 4, 4, 4);
  DeviceMemoryBarrier();
  target[id.xy] = source.Load(int3(id.xy, 0)) * scale;
}
]]
)";

class ShaderFunctionsTest : public ScriptRenderTest {
 protected:
  ShaderFunctionsTest() { filter_.record()->text = kShaders; }

  // A pixel of the object image the script leaves.
  Rgba objectPixel(const std::string& script, uint32_t x = 0, uint32_t y = 0) {
    auto instance = run(script);
    Media::ResourceBuffer* image = instance->objectImage();
    if (!image) {
      ADD_FAILURE() << "no object image";
      return {};
    }
    return halfPixel(*image->readBack(), x, y);
  }
  // The WARN lines of the shader list.
  std::vector<std::string> loadFailures() const {
    std::vector<std::string> found;
    for (const auto& record : log_.records())
      if (record.level == "WARN" && record.place == Plugin::ScriptShaderList::kPlace)
        found.push_back(record.text);
    return found;
  }

  LogCapture log_;
};

constexpr const char* kWhitePlane = "obj.load('plane', 4, 4, 0xffffff) ";
constexpr const char* kOutputErrorText = "invalid shader output parameter";

TEST_P(ShaderFunctionsTest, APixelShaderDrawsWithTheBlendModeAsked) {
  struct Case {
    const char* call;
    Rgba expected;
  };
  // Over white: the shader's output is half red at half alpha (premultiplied).
  const Case cases[] = {
      {"obj.pixelshader('red', 'object')", {1, 0, 0, 1}},
      {"obj.pixelshader('halfred', 'object', {})", {0.5f, 0, 0, 0.5f}},
      {"obj.pixelshader('halfred', 'object', nil, nil, 'copy')", {0.5f, 0, 0, 0.5f}},
      {"obj.pixelshader('halfred', 'object', nil, {}, 'draw')", {1, 0.5f, 0.5f, 1}},
      {"obj.pixelshader('halfred', 'object', nil, nil, 'mask')", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"obj.pixelshader('halfred', 'object', nil, nil, 'add')", {1.5f, 1, 1, 1}},
      {"obj.pixelshader('clear', 'object', nil, nil, 'mask')", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_TRUE(nearHalf(objectPixel(kWhitePlane + std::string(c.call), 2, 3), c.expected));
  }
}

TEST_P(ShaderFunctionsTest, InputsAreBoundInListOrderAndTheTargetIsReadAsItWas) {
  struct Case {
    const char* script;
    Rgba expected;
  };
  const char* green = "obj.load('plane', 4, 4, 0x00ff00) obj.copybuffer('cache:green', 'obj') ";
  const Case cases[] = {
      // The target read by its own shader: the pixels from before the draw, doubled.
      {"obj.clearbuffer('object', 0x808080) obj.pixelshader('doubled', 'object', 'object')",
       {2 * 128 / 255.0f, 2 * 128 / 255.0f, 2 * 128 / 255.0f, 2}},
      {"obj.pixelshader('second', 'object', {'object', 'cache:green'})", {0, 1, 0, 1}},
      // A name that names no buffer drops out, and the next one takes its slot.
      {"obj.pixelshader('doubled', 'object', {'nothing', 'cache:green'})", {0, 2, 0, 2}},
      // The frame of the fixture is grey.
      {"obj.pixelshader('doubled', 'object', 'framebuffer')", {1, 1, 1, 2}},
      // Five numbers fill two registers, the last three 0.
      {"obj.pixelshader('sum', 'object', nil, {0.125, 0.25, 0.375, 0.5, 0.5})",
       {0.625f, 0.25f, 0.375f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_TRUE(nearHalf(objectPixel(green + std::string(kWhitePlane) + c.script, 1, 1),
                         c.expected));
  }
  EXPECT_THAT(log_.texts("SCRIPT"), ElementsAre("invalid buffer type. name=nothing"));
}

TEST_P(ShaderFunctionsTest, APixelShaderDrawsIntoTheFrame) {
  run("obj.pixelshader('red', 'framebuffer')");
  EXPECT_EQ(bytesAt(*frame_.readBack(), 10, 40), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_P(ShaderFunctionsTest, AComputeShaderWritesBuffersThatAreThenRead) {
  struct Case {
    const char* script;
    uint32_t x, y;
    Rgba expected;
  };
  const char* out = "obj.load('plane', 4, 4) obj.copybuffer('cache:out', 'obj') "
                    "obj.copybuffer('cache:b', 'obj') obj.clearbuffer('cache:out') ";
  const Case cases[] = {
      // Without counts: one group of one thread.
      {"obj.computeshader('fill', 'cache:out') obj.copybuffer('obj', 'cache:out')", 0, 0, {0, 1, 0, 1}},
      {"obj.computeshader('fill', 'cache:out') obj.copybuffer('obj', 'cache:out')", 1, 0, {0, 0, 0, 0}},
      {"obj.computeshader('fill', 'cache:out', nil, nil, 4, 4) obj.copybuffer('obj', 'cache:out')",
       3, 3, {0, 1, 0, 1}},
      // Written by the compute shader, read by a pixel shader.
      {"obj.computeshader('fill', 'cache:out', nil, nil, 4, 4, 1) "
       "obj.pixelshader('doubled', 'object', 'cache:out')",
       2, 2, {0, 2, 0, 2}},
      {"obj.computeshader('both', {'cache:out', 'cache:b'}) obj.copybuffer('obj', 'cache:out')",
       3, 1, {0, 0, 1, 1}},
      {"obj.computeshader('both', {'cache:out', 'cache:b'}) obj.copybuffer('obj', 'cache:b')",
       3, 1, {1, 1, 0, 1}},
      // An input that is also an output is read as it was.
      {"obj.clearbuffer('object', 0x808080) "
       "obj.computeshader('scaled', 'object', 'object', {2, 1, 0, 0.5})",
       1, 2, {2 * 128 / 255.0f, 128 / 255.0f, 0, 0.5f}},
      // Zero groups run nothing.
      {"obj.clearbuffer('object', 0xffffff) obj.computeshader('fill', 'object', nil, nil, 0)",
       0, 0, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_TRUE(nearHalf(objectPixel(out + std::string(c.script), c.x, c.y), c.expected));
  }
}

TEST_P(ShaderFunctionsTest, WhatAScriptGivesIsCheckedBeforeItReachesTheDevice) {
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"obj.pixelshader('missing', 'object')", "invalid shader name. name=missing"},
      {"obj.pixelshader('fill', 'object')", "invalid shader name. name=fill"},
      {"obj.computeshader('red', 'object')", "invalid shader name. name=red"},
      {"obj.pixelshader('red', {'object', 'object'})", "invalid shader output parameter"},
      {"obj.pixelshader('red', 'nothing')", "invalid shader output parameter"},
      {"obj.pixelshader('red')", "invalid shader output parameter"},
      {"obj.computeshader('fill', {})", "invalid shader output parameter"},
      {"obj.pixelshader('red', 'object', nil, nil, 'over')", "invalid shader blend mode. mode=over"},
      {"obj.pixelshader('red', 'object', {true})", "string expected, got boolean"},
      {"obj.pixelshader('red', 'object', nil, 'abc')", "invalid shader constant parameter"},
      {"local t = {} for i = 1, 17 do t[i] = 'object' end obj.pixelshader('red', 'object', t)",
       "too many shader inputs. limit=16"},
      {"local t = {} for i = 1, 9 do t[i] = 'object' end obj.computeshader('fill', t)",
       "too many shader outputs. limit=8"},
      {"local t = {} for i = 1, 16385 do t[i] = 1 end obj.pixelshader('red', 'object', nil, t)",
       "too many shader constants. limit=16384"},
      {"obj.computeshader('fill', 'object', nil, nil, -1)", "invalid thread group count. x=-1 y=1 z=1"},
      {"obj.computeshader('fill', 'object', nil, nil, 1, 65536)",
       "invalid thread group count. x=1 y=65536 z=1"},
      {"obj.computeshader('fill', 'object', nil, nil, 4096, 4097)",
       "invalid thread group count. x=4096 y=4097 z=1"},
      // At the limits.
      {"local t = {} for i = 1, 16384 do t[i] = 1 end obj.pixelshader('red', 'object', nil, t)",
       "ok"},
      {"obj.computeshader('fill', 'object', nil, nil, 65535)", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(errorOf(kWhitePlane + std::string(c.call)), HasSubstr(c.error));
  }
}

TEST_P(ShaderFunctionsTest, AFailedCompileIsLoggedOnceAndKeepsTheShadersBeforeIt) {
  filter_.record()->text = std::string(
      "--[[pixelshader@before:\n"
      "float4 before(float4 p : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }\n]]\n"
      "--[[pixelshader@broken:\nfloat4 broken( : SV_Target { return 1; }\n]]\n"
      "--[[pixelshader@after:\n"
      "float4 after(float4 p : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }\n]]\n");
  EXPECT_EQ(errorOf(std::string(kWhitePlane) + "obj.pixelshader('before', 'object')"), "ok");
  EXPECT_THAT(errorOf(std::string(kWhitePlane) + "obj.pixelshader('after', 'object')"),
              HasSubstr("invalid shader name. name=after"));
  EXPECT_THAT(errorOf(std::string(kWhitePlane) + "obj.pixelshader('broken', 'object')"),
              HasSubstr("invalid shader name. name=broken"));
  // Built once: the failure is not tried again at the next lookups. Logged during the run,
  // on one line: the compiler's messages quote the script's own text.
  const auto failures = loadFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THAT(failures[0], StartsWith("script shader load faild [test]\\n"));
  EXPECT_THAT(failures[0], HasSubstr("shaderc_compile_into_spv() failed"));
}

TEST_P(ShaderFunctionsTest, ATooLargeSourceIsRefusedWithoutCompiling) {
  filter_.record()->text = "--[[pixelshader@huge:\n" +
                           std::string(Plugin::ScriptShaderList::kMaxSourceSize + 1, ' ') + "\n]]";
  EXPECT_THAT(errorOf("obj.pixelshader('huge', 'object')"),
              HasSubstr("invalid shader name. name=huge"));
  ASSERT_EQ(loadFailures().size(), 1u);
  EXPECT_THAT(loadFailures()[0], HasSubstr("shader source too large"));
}

// A script that does not catch the failure loses its object for the frame, as every failed
// run does; one that catches it goes on, and its object is drawn.
TEST_P(ShaderFunctionsTest, AnObjectWhoseShaderFailedIsStillDrawnWhenItsScriptGoesOn) {
  const std::string broken = "--[[pixelshader@broken:\nnot a shader\n]]\n";
  placeScript(broken + kWhitePlane + "obj.pixelshader('broken', 'object')");
  auto frame = renderScene();
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytesAt(*frame, 31, 23)[3], 0);

  placeScript(broken + kWhitePlane + "pcall(obj.pixelshader, 'broken', 'object')", 1);
  frame = renderScene();
  ASSERT_TRUE(frame);
  EXPECT_EQ(bytesAt(*frame, 31, 23), (std::array<int, 4>{255, 255, 255, 255}));
  // Each object's script has its own list, built once.
  EXPECT_EQ(loadFailures().size(), 2u);
}

TEST_P(ShaderFunctionsTest, AReloadedTextIsCompiledAtTheNextLookup) {
  const auto shader = [](const char* colour) {
    return std::string("--[[pixelshader:\nfloat4 pixelshader(float4 p : SV_Position) : SV_Target "
                       "{ return float4(") +
           colour + "); }\n]]\n";
  };
  // Two blocks of one name: the first one stays.
  filter_.record()->text = shader("1, 0, 0, 1") + shader("0, 1, 0, 1");
  const std::string script = std::string(kWhitePlane) + "obj.pixelshader('pixelshader', 'object')";
  EXPECT_TRUE(nearHalf(objectPixel(script), {1, 0, 0, 1}));
  Effect::ScriptEntry entry{"test", shader("0, 0, 1, 1")};
  filter_.replaceScriptText(entry);
  EXPECT_TRUE(nearHalf(objectPixel(script), {0, 0, 1, 1}));
}

// An input that the call also writes is read through a copy of its own for each time the
// list names it: the copies count against the run's memory bound. Here each copy takes
// 8 MB (1000 x 1000) of the installed scripts' bound of 48 MB.
TEST_P(ShaderFunctionsTest, CopiesOfTheTargetCountAgainstTheMemoryBound) {
  TestSupport::SmallMemory bound(24, 48);
  const auto inputs = [](int count) {
    std::string list = "{";
    for (int i = 0; i < count; ++i) list += "'tempbuffer', ";
    return list + "}";
  };
  struct Case {
    std::string call;
    const char* outcome;
  };
  const Case cases[] = {
      {"obj.pixelshader('doubled', 'tempbuffer', " + inputs(2) + ")", "drawn"},
      {"obj.pixelshader('doubled', 'tempbuffer', " + inputs(16) + ")", Plugin::kMemoryExceeded},
      {"obj.computeshader('scaled', 'tempbuffer', " + inputs(16) + ", {1, 1, 1, 1}, 1, 1)",
       Plugin::kMemoryExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(TestSupport::outcomeOf([&] {
                  return printed("obj.setoption('drawtarget', 'tempbuffer', 1000, 1000) " +
                                 c.call + " mes('drawn')");
                }),
                HasSubstr(c.outcome));
  }
}

// Code that came with a project has no script file: a block in its text is only a comment.
TEST_P(ShaderFunctionsTest, ProjectCodeCarriesNoShaders) {
  Effect::ScriptEdit control;
  control.createResource();
  auto instance = engine_->createEffectInstance(control, context_);
  instance->projectCode = true;
  instance->executeEffect(
      "--[[pixelshader:\nfloat4 pixelshader(float4 p : SV_Position) : SV_Target "
      "{ return 1; }\n]]\n"
      "local ok, e = pcall(obj.pixelshader, 'pixelshader', 'object') mes(e)");
  EXPECT_EQ(instance->scriptText, "invalid shader name. name=pixelshader");
  EXPECT_THAT(loadFailures(), IsEmpty());
}

// The lists of buffers and the constants are read raw, before the device is touched: a
// metatable of the script's tables changes nothing.
TEST_P(ShaderFunctionsTest, TheScriptsTablesAreReadRaw) {
  const std::string green = "obj.load('plane', 4, 4, 0x00ff00) obj.copybuffer('cache:green', 'obj') ";
  const std::string pixel =
      " local r, g, b, a = obj.getpixel(1, 1, 'rgb') mes(r .. ',' .. g .. ',' .. b .. ',' .. a)";
  struct Case {
    std::string script;
    const char* expected;
  };
  const Case cases[] = {
      {green + kWhitePlane + "obj.pixelshader('second', form({'object'}), form({'object', 'cache:green'}))" + pixel,
       "0,255,0,255"},
      {kWhitePlane + std::string("obj.pixelshader('sum', 'object', nil, form({0.25, 0.25, 0.25, 0.5, 0.5}))") + pixel,
       "191,64,64,128"},
      {"obj.load('plane', 4, 4) obj.copybuffer('cache:out', 'obj') obj.copybuffer('cache:b', 'obj') "
       "obj.computeshader('both', form({'cache:out', 'cache:b'})) obj.copybuffer('obj', 'cache:b')" + pixel,
       "255,255,0,255"},
      {kWhitePlane + std::string("obj.pixelshader('red', form({}))"), kOutputErrorText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TestSupport::expectTheSameInEveryTableForm(
        [&](const std::string& script) { return printed(script); }, c.script, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ShaderFunctionsTest, ::testing::Values("lua", "luajit"),
                         TestSupport::engineName);

// The blocks of a text as the list reads them, without a device.
TEST(ShaderBlocks, NamesKindsAndSourcesComeFromTheOpeningLines) {
  struct Expected {
    Kind kind;
    const char* name;
    const char* source;
    bool complete;
  };
  struct Case {
    const char* text;
    std::vector<Expected> blocks;
  };
  const Case cases[] = {
      {"--[[pixelshader@a:A]]\n--[[pixelshader@b:B]]",
       {{Kind::Pixel, "a", "A", true}, {Kind::Pixel, "b", "B", true}}},
      {"--[[pixelshader:\nP\n]]\r\n--[[computeshader:C]]\r--[[computeshader@ x y  :\nD]]",
       {{Kind::Pixel, "pixelshader", "\nP\n", true},
        {Kind::Compute, "computeshader", "C", true},
        {Kind::Compute, "x y", "\nD", true}}},
      // Only at the start of a line; the rest of the closing line is skipped.
      {"x --[[pixelshader:A]]\n--[[pixelshader@a:A]] --[[pixelshader@b:B]]\nlocal y",
       {{Kind::Pixel, "a", "A", true}}},
      // A name ended by the line's end: the source starts there.
      {"--[[pixelshader@a\nA]]", {{Kind::Pixel, "a", "\nA", true}}},
      // Not closed, or empty: the reading stops there.
      {"--[[pixelshader@a:A]]\n--[[pixelshader@b:B\n",
       {{Kind::Pixel, "a", "A", true}, {Kind::Pixel, "b", "", false}}},
      {"--[[computeshader@a:]]\n--[[pixelshader@c:C]]", {{Kind::Compute, "a", "", false}}},
      {"print(1)\n--[[ a comment ]]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto blocks = Plugin::readShaderBlocks(c.text);
    ASSERT_EQ(blocks.size(), c.blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].kind, c.blocks[i].kind);
      EXPECT_EQ(blocks[i].name, c.blocks[i].name);
      EXPECT_EQ(blocks[i].complete, c.blocks[i].complete);
      if (blocks[i].complete) {
        EXPECT_EQ(blocks[i].source, c.blocks[i].source);
      }
    }
  }
}

}  // namespace
