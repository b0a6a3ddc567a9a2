// Scripts that draw, read pixels and filter, on the LuaJIT engine over the headless editor
// (the settings files beside the program, the built-in effects registered):
//   velumo_script_bench [Google Benchmark options]
// BM_ScriptDrawQuadTable/N: a 1920 x 1080 frame whose custom object draws a 16 x 16 image as
//   N textured quads with one obj.drawpoly call (the table is built once and kept).
// BM_ScriptDrawCalls: the same image drawn by 10 000 obj.draw calls.
// BM_ScriptDrawpolyCalls/G: the image drawn by 10 000 obj.drawpoly calls of one quad each;
//   G = 0 calls mes('') after each, which draws every quad on its own (the cost of one draw
//   per call), G = 1 lets the calls gather into one draw.
// BM_ScriptGetPixel: one run that reads every pixel of a 256 x 256 image with obj.getpixel.
// BM_ScriptFigureBlur: a 1920 x 1080 frame whose custom object loads a 500-pixel circle and
//   blurs it with obj.effect("ぼかし").
// BM_ScriptPixelShaderPass: one run that draws a pixel shader of the script's own over a
//   1920 x 1080 named buffer, reading another one; the GPU is waited for after each run.
// BM_ScriptRun/O: one run of a small script as an installed script (O = 0) or as a
//   project's code (O = 1): what a run costs apart from the script's own work.
// BM_ScriptTextBlocks: the four script blocks of a text of ordinary size, expanded for a frame.
// BM_ScriptPattern{Gsub,Gmatch,FindPlain}/E: one run of ordinary pattern work over a 4.5 KB
//   text, 20 times a run: two gsub calls (spaces squeezed, words wrapped in a capture),
//   gmatch over the words, or four plain finds (two of them searching the whole text);
//   E = 0 on the LuaJIT engine, 1 on Lua 5.1. These are the library functions the host
//   replaces with its own, bounded ones (script/lua_bounded_library.h).
// BM_TypingIntoAMeasuredText/T: 25 keys typed one after the other into a text with automatic
//   length, each an edit of its text item as the object setting window makes it, on a thread
//   that waits on the project's code as briefly as the window's; T = 0 a text whose block takes
//   0.1 s, T = 1 one whose block prints 1 MiB. The counter keys_per_second is how many keys a
//   second the window keeps up with (the lengths measured elsewhere land meanwhile).
// Frames go through the render workers and are waited for; times are wall-clock.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/headless_editor.h"
#include "edit/edit_model_access.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/update_section.h"
#include "builtin/input/text_input.h"
#include "effect/effect_context.h"
#include "effect/effect_event_param.h"
#include "effect/effect_service.h"
#include "effect/script_effect.h"
#include "effect/script_host.h"
#include "gpu/direct3d_service.h"
#include "gpu/render_buffer.h"
#include "render/render_service.h"
#include "render/render_video_worker.h"
#include "render/resource_cache.h"
#include "system/event_service.h"
#include "system/object_run_budget.h"
#include "script/lua_base.h"
#include "script/script_effect_host.h"
#include "script/script_plugin_instance.h"

namespace {

// The editor with the scripting host installed and a LuaJIT engine, a 1920 x 1080 scene.
struct ScriptWorld {
  ScriptWorld() {
    Effect::setScriptHost(&host);
    editor.scene().width = 1920;
    editor.scene().height = 1080;
  }
  ~ScriptWorld() { Effect::setScriptHost(nullptr); }

  // A custom object of the script on layer 0, drawn through the standard output.
  void placeScript(const std::string& text) {
    auto effect = std::make_shared<Effect::ScriptInput>("bench");
    prepare(*effect, text);
    auto scope = Edit::EditService::instance()->beginUpdate();
    scope.updateLayer = true;
    auto object = scope.scene->createEmptyObject(0, 0, 100);
    object->effects.push_back(effect);
    object->effects.push_back(Effect::EffectService::instance()->createEffect("標準描画"));
    scope.close();
    placed = object;
  }
  void removeScript() {
    if (!placed) return;
    auto scope = Edit::EditService::instance()->beginUpdate();
    scope.updateLayer = true;
    scope.scene->removeObject(*placed);
    scope.close();
    placed.reset();
  }
  // Custom objects of the script on layers 0 to count - 1.
  void placeScripts(const std::string& text, int count) {
    auto scope = Edit::EditService::instance()->beginUpdate();
    scope.updateLayer = true;
    for (int layer = 0; layer < count; ++layer) {
      auto effect = std::make_shared<Effect::ScriptInput>("bench");
      prepare(*effect, text);
      auto object = scope.scene->createEmptyObject(layer, 0, 100);
      object->effects.push_back(effect);
      object->effects.push_back(Effect::EffectService::instance()->createEffect("標準描画"));
      many.push_back(object);
    }
    scope.close();
  }
  void removeScripts() {
    auto scope = Edit::EditService::instance()->beginUpdate();
    scope.updateLayer = true;
    for (const auto& object : many) scope.scene->removeObject(*object);
    scope.close();
    many.clear();
  }
  // Renders frame 0 under the request key `key` (3 an exported frame, 1 the preview's) and
  // waits for it; false when it failed.
  bool renderFrame(int key = 3) {
    bool done = false;
    Render::RenderVideoWorker& video = Render::RenderService::Get().video();
    video.requestRenderingFrame(
        key, 0, [&](int, Media::RenderBuffer&, Anchor::AnchorList*) { done = true; },
        [&](int, std::exception_ptr) { done = false; });
    video.waitAllRequests();
    return done;
  }
  void prepare(Effect::ScriptEffect& effect, const std::string& text) {
    effect.createResource();
    effect.record()->name = "bench";
    effect.record()->text = text;
    effect.record()->engine = engine;
  }

  Bench::HeadlessEditor editor;
  Plugin::ScriptEffectHost host;
  std::shared_ptr<Plugin::LuaBase> engine = std::make_shared<Plugin::LuaJitScript>();
  std::shared_ptr<Edit::Object> placed;
  std::vector<std::shared_ptr<Edit::Object>> many;
};

// A 1080p frame for a script run outside a render: the context a filter script draws into.
struct FrameContext {
  explicit FrameContext(ScriptWorld& w) {
    context.scene = &w.editor.scene();
    context.outputView.target = &target;
    context.resourceCache = &cache;
  }
  Media::RenderBuffer target{1920, 1080};
  Render::ResourceCache cache{1 << 24};
  Effect::EffectContext context;
};

ScriptWorld& world() {
  static ScriptWorld instance;
  return instance;
}

void renderFrames(benchmark::State& state, const std::string& script) {
  ScriptWorld& w = world();
  w.placeScript(script);
  // The first frame loads the engine and lets the script build what it keeps.
  if (!w.renderFrame()) state.SkipWithError("the frame failed");
  for (auto _ : state)
    if (!w.renderFrame()) state.SkipWithError("the frame failed");
  w.removeScript();
}

// Argument: the number of quads (10 000 is the measure; fewer show the fixed cost).
void BM_ScriptDrawQuadTable(benchmark::State& state) {
  const std::string count = std::to_string(state.range(0));
  renderFrames(state,
               "if not benchQuads or #benchQuads ~= " + count + " then benchQuads = {} "
               "for i = 0, " + count + " - 1 do "
               "local x = (i % 100) * 19 - 950 local y = math.floor(i / 100) * 10 - 500 "
               "benchQuads[i + 1] = {x, y, 0, x + 16, y, 0, x + 16, y + 8, 0, x, y + 8, 0, "
               "0, 0, 16, 0, 16, 16, 0, 16} end end "
               "obj.load('plane', 16, 16, 0xff8000) obj.drawpoly(benchQuads)");
}
BENCHMARK(BM_ScriptDrawQuadTable)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptDrawCalls(benchmark::State& state) {
  renderFrames(state,
               "obj.load('plane', 16, 16, 0xff8000) for i = 0, 9999 do "
               "obj.draw((i % 100) * 19 - 950, math.floor(i / 100) * 10 - 500) end");
}
BENCHMARK(BM_ScriptDrawCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptDrawpolyCalls(benchmark::State& state) {
  const std::string between = state.range(0) == 0 ? " mes('')" : "";
  renderFrames(state,
               "obj.load('plane', 16, 16, 0xff8000) for i = 0, 9999 do "
               "local x = (i % 100) * 19 - 950 local y = math.floor(i / 100) * 10 - 500 "
               "obj.drawpoly(x, y, 0, x + 16, y, 0, x + 16, y + 8, 0, x, y + 8, 0)" +
                   between + " end");
}
BENCHMARK(BM_ScriptDrawpolyCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptFigureBlur(benchmark::State& state) {
  renderFrames(state, "obj.load('figure', '円', 0xffffff, 500) obj.effect('ぼかし', '範囲', 20)");
}
BENCHMARK(BM_ScriptFigureBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of 100 small objects, each drawn by an installed script. Argument: the request
// key, 3 for an exported frame, 1 for the preview's (a request whose render lane may be set
// aside when it is held).
void BM_ScriptObjectsFrame(benchmark::State& state) {
  ScriptWorld& w = world();
  w.placeScripts("obj.load('figure', '四角形', 0xff8000, 40) obj.ox = obj.layer * 15 - 750", 100);
  const int key = static_cast<int>(state.range(0));
  if (!w.renderFrame(key)) state.SkipWithError("the frame failed");
  for (auto _ : state)
    if (!w.renderFrame(key)) state.SkipWithError("the frame failed");
  w.removeScripts();
}
BENCHMARK(BM_ScriptObjectsFrame)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptGetPixel(benchmark::State& state) {
  ScriptWorld& w = world();
  Effect::ScriptFilter effect("bench");
  w.prepare(effect, "");
  FrameContext frame(w);
  Effect::EffectContext& context = frame.context;
  const std::string script =
      "obj.load('plane', 256, 256, 0x808080) local s = 0 "
      "for y = 0, 255 do for x = 0, 255 do s = s + obj.getpixel(x, y) end end";
  for (auto _ : state) {
    auto run = w.engine->createEffectInstance(effect, context);
    run->executeEffect(script);
  }
}
BENCHMARK(BM_ScriptGetPixel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptPixelShaderPass(benchmark::State& state) {
  ScriptWorld& w = world();
  Effect::ScriptFilter effect("bench");
  w.prepare(effect,
            "--[[pixelshader@tint:\n"
            "Texture2D source : register(t0);\n"
            "float4 tint(float4 p : SV_Position) : SV_Target {\n"
            "  return source.Load(int3(p.xy, 0)) * float4(1, 0.5, 0.25, 1);\n"
            "}\n]]\n");
  FrameContext frame(w);
  Effect::EffectContext& context = frame.context;
  const auto runScript = [&](const std::string& script) {
    auto run = w.engine->createEffectInstance(effect, context);
    run->executeEffect(script);
    Media::Direct3DService::Get().finish();
  };
  const std::string pass = "obj.pixelshader('tint', 'cache:dst', 'cache:src')";
  // The buffers, and the shader compiled at its first use.
  runScript("obj.load('plane', 1920, 1080, 0x808080) obj.copybuffer('cache:src', 'obj') "
            "obj.copybuffer('cache:dst', 'obj') " + pass);
  for (auto _ : state) runScript(pass);
}
BENCHMARK(BM_ScriptPixelShaderPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cost of one run apart from the script's work: a small script that reads and sets
// object variables and formats a number. Argument 0 runs it as an installed script, 1 as
// code that came with a project (confined, in its own state).
void BM_ScriptRun(benchmark::State& state) {
  ScriptWorld& w = world();
  Effect::ScriptFilter effect("bench");
  w.prepare(effect, "");
  FrameContext frame(w);
  const std::string script = "obj.ox = obj.ox + 1 mes(string.format('%d', obj.frame))";
  for (auto _ : state) {
    auto run = w.engine->createEffectInstance(effect, frame.context);
    run->projectCode = state.range(0) != 0;
    run->executeEffect(script);
  }
}
BENCHMARK(BM_ScriptRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The script blocks of a text of ordinary size, as the text object expands them for a
// frame: four blocks, each a run of the project's code.
void BM_ScriptTextBlocks(benchmark::State& state) {
  ScriptWorld& w = world();
  Effect::ScriptInput effect("bench");
  w.prepare(effect, "");
  FrameContext frame(w);
  const char* blocks[] = {"mes(obj.frame)", "mes(obj.totalframe)", "t = obj.time",
                          "mes(string.format('%.2f', t))"};
  for (auto _ : state)
    for (const char* block : blocks)
      benchmark::DoNotOptimize(w.host.runTextBlock(effect, &frame.context, block));
}
BENCHMARK(BM_ScriptTextBlocks)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keys typed into a text with automatic length, as the object setting window's text field
// edits it on the window's thread; 25 of them, as a burst typed at 25 a second.
void BM_TypingIntoAMeasuredText(benchmark::State& state) {
  ScriptWorld& w = world();
  const std::string texts[] = {
      "<?local t=os.clock() while os.clock()-t<0.1 do end?>abc",
      "<?mes(string.rep('x', 2^20 - 100))?>ab",
  };
  auto text = std::static_pointer_cast<Effect::TextInput>(
      Effect::EffectService::instance()->createEffect(Effect::TextInput::kName));
  w.prepare(*text, "");
  text->text.value = texts[state.range(0)];
  text->displaySpeed.setValue(10.0, 0);
  text->autoLength.value = true;
  std::shared_ptr<Edit::Object> object;
  {
    auto scope = Edit::EditService::instance()->beginUpdate();
    scope.updateLayer = true;
    // Away from the cursor (frame 0): no frame of the preview draws it, and the keys wait
    // only for their own work.
    object = scope.scene->createEmptyObject(0, 100, 399);
    object->effects.push_back(text);
    object->effects.push_back(Effect::EffectService::instance()->createEffect("標準描画"));
    scope.close();
  }
  // The edit model's access as the program installs it, with its measuring thread.
  Effect::EditAccess* const headless = &Effect::editAccess();
  Edit::EditModelAccess access(*Edit::EditService::instance());
  Effect::setEditAccess(&access);
  System::ObjectRunBudget::setThreadLimit(System::ObjectRunBudget::kInteractiveRun);
  for (auto _ : state) {
    auto scope = Edit::EditService::instance()->beginUpdate();
    scope.notifyObject = true;
    scope.object = object;
    text->text.value += 'a';
    Effect::EffectEventParam event;
    event.kind = Effect::EffectEventParam::ItemChanged;
    event.scope = &scope;
    event.object = object.get();
    event.effect = text;
    event.datum = &text->text;
    text->editEvent(event);
    scope.close();
    // What the measures elsewhere handed back is taken between two keys, as the window does.
    Event::EventService::instance()->processEventCommands();
  }
  System::ObjectRunBudget::setThreadLimit(std::nullopt);
  Effect::setEditAccess(headless);
  state.counters["keys_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  auto scope = Edit::EditService::instance()->beginUpdate();
  scope.updateLayer = true;
  scope.scene->removeObject(*object);
  scope.close();
}
BENCHMARK(BM_TypingIntoAMeasuredText)->Arg(0)->Arg(1)->Iterations(25)->Unit(benchmark::kMillisecond)->UseRealTime();

// One script run after another, each a fresh instance on the engine of argument 0.
void runScripts(benchmark::State& state, const std::string& script) {
  ScriptWorld& w = world();
  static std::shared_ptr<Plugin::LuaBase> lua51 = std::make_shared<Plugin::LuaScript>();
  Plugin::LuaBase& engine = state.range(0) == 0 ? *w.engine : *lua51;
  Effect::ScriptFilter effect("bench");
  w.prepare(effect, "");
  FrameContext frame(w);
  const std::string text =
      "if not benchText then benchText = string.rep("
      "'The quick brown fox jumps over the lazy dog, 12 times. ', 80) end "
      "local text = benchText for round = 1, 20 do " + script + " end";
  for (auto _ : state) {
    auto run = engine.createEffectInstance(effect, frame.context);
    run->executeEffect(text);
  }
}

void BM_ScriptPatternGsub(benchmark::State& state) {
  runScripts(state, "local a = text:gsub('%s+', ' ') local b = text:gsub('(%w+)', '<%1>')");
}
BENCHMARK(BM_ScriptPatternGsub)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScriptPatternGmatch(benchmark::State& state) {
  runScripts(state, "local n = 0 for word in text:gmatch('%a+') do n = n + #word end");
}
BENCHMARK(BM_ScriptPatternGmatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScriptPatternFindPlain(benchmark::State& state) {
  runScripts(state,
             "local a = text:find('lazy dog', 1, true) local b = text:find('lazy cat', 1, true) "
             "local c = text:find('12 times.', 200, true) local d = text:find('fox!', 1, true)");
}
BENCHMARK(BM_ScriptPatternFindPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
