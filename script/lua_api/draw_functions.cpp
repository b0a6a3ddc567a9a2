#include "script/lua_api/draw_functions.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>

#include "effect/effect_context.h"
#include "effect/render_access.h"
#include "effect/script_effect.h"
#include "edit/object.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/vertex_list.h"
#include "render/effect_chain.h"
#include "render/quad_batch.h"
#include "script/lua_api/host_support.h"

namespace Plugin::LuaApi {

namespace {

constexpr const char* kNotTable = "argument not table";
constexpr const char* kBadCount = "invalid number of argument";

bool hasPicture(const Media::ResourceBuffer* image) {
  return image && image->width() > 0 && image->height() > 0;
}

// The view of a draw into the temporary buffer: reset, with the blend mode and sampler the
// script set for its object.
Effect::OutputView freshView(const Effect::EffectContext& context) {
  Effect::OutputView view;
  view.blendMode = context.outputView.blendMode;
  view.samplerState = context.outputView.samplerState;
  return view;
}

// Hands the object image to the output with the changed copy of the context: a scene
// change script draws through the output drawer itself, every other object through its
// output effect. The image stays with the instance, and the object counts as drawn.
void drawIntoFrame(ScriptPluginInstance& run, Effect::EffectContext& copy) {
  Effect::OwnedImage image = run.takeObjectImage();
  struct GiveBack {
    ScriptPluginInstance& run;
    Effect::OwnedImage& image;
    bool placeholder = false;
    ~GiveBack() { run.setObjectImage(placeholder ? Effect::OwnedImage() : std::move(image)); }
  } giveBack{run, image};
  // Colour quads need no picture, but the output draws an image: a transparent pixel that
  // the colour pipeline never samples stands in.
  if (!image && copy.vertexList) {
    auto pixel = std::make_unique<Media::ResourceBuffer>(1, 1);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    pixel->createRenderTargetView();
    pixel->clearRenderTarget(transparent);
    image = Effect::adoptBuffer(std::move(pixel));
    giveBack.placeholder = true;
  }
  const std::shared_ptr<Edit::Object>& object = copy.object;
  const bool sceneChange = object && !object->effects.empty() &&
                           dynamic_cast<Effect::SceneChangeScript*>(object->effects.front().get());
  if (sceneChange) {
    if (image && copy.outputView.target)
      Effect::renderAccess().drawObject(copy, *copy.outputView.target, *image);
  } else {
    Render::Chain::outputVideo(copy, image);
  }
  run.drawn = true;
}

// Reads the numbers of the quad on top of the stack, 1 to `wanted`; false when its length is
// another. Indexed reads: the quads of a table are read 200 000 numbers at a time.
bool readQuadNumbers(const LuaFunctions& lua, lua_State* state, int wanted, float* numbers) {
  const int quad = lua.lua_gettop(state);
  if (lua.lua_objlen(state, quad) != static_cast<std::size_t>(wanted)) return false;
  for (int k = 0; k < wanted; ++k) {
    lua.lua_rawgeti(state, quad, k + 1);
    numbers[k] = toFloat(lua.lua_tonumber(state, -1));
    lua.lua_settop(state, -2);
  }
  return true;
}

// Reads `quads` quads of the table at `table` into a new list of `List`. The script's table
// may be long (the same quad a million times takes the script 16 bytes a quad; its list
// here takes 112 or more): the list grows a step at a time, each step checked against the
// run's memory bound with the copy the frame's batch may take of it, and the run's clock is
// looked at as it goes.
template <class List, class Build>
std::shared_ptr<Media::VertexList> buildList(const LuaFunctions& lua, lua_State* state,
                                             int table, std::size_t quads, int numbersPerQuad,
                                             Build&& vertex, const char** error) {
  auto list = std::make_shared<List>();
  auto& vertices = list->vertices;
  using Vertex = typename std::remove_reference_t<decltype(vertices)>::value_type;
  float numbers[40] = {};
  for (std::size_t i = 1; i <= quads; ++i) {
    if (i % kItemsBetweenLooks == 0 && ScriptRunBudget::expired()) {
      *error = ScriptRunBudget::kExceeded;
      return nullptr;
    }
    lua.lua_rawgeti(state, table, static_cast<int>(i));
    const bool valid = lua.lua_type(state, -1) == LUA_TTABLE &&
                       readQuadNumbers(lua, state, numbersPerQuad, numbers);
    lua.lua_settop(state, -2);
    if (!valid) {
      *error = kBadCount;
      return nullptr;
    }
    if (vertices.size() == vertices.capacity()) {
      const std::size_t grown =
          4 * std::min(quads, std::max<std::size_t>(vertices.capacity() / 2, kItemsBetweenLooks));
      if (!fitsRunMemory(state, 2 * uint64_t{grown} * sizeof(Vertex))) {
        *error = kMemoryExceeded;
        return nullptr;
      }
      vertices.reserve(grown);
    }
    for (int k = 0; k < 4; ++k) vertices.push_back(vertex(numbers, k));
  }
  return list;
}

// The quads a run's draws into the frame may leave waiting in its batch (2 MB of corners):
// then they are drawn, so that a loop of draws holds no more beside the script's memory.
constexpr std::size_t kMostWaitingQuads = std::size_t{1} << 14;

// Counts `added` quads that a draw left waiting in the run's batch, and draws the batch
// when too many wait. The count starts again whenever the batch is found empty (another
// function drew it) or is another run's.
void limitWaitingQuads(ScriptPluginInstance& run, std::size_t added) {
  struct Waiting {
    const Render::QuadBatch* batch = nullptr;
    std::size_t quads = 0;
  };
  thread_local Waiting waiting;
  Render::QuadBatch& batch = run.drawBatch();
  if (batch.empty()) {
    waiting = {};
    return;
  }
  if (waiting.batch != &batch) waiting = {&batch, 0};
  waiting.quads += added;
  if (waiting.quads < kMostWaitingQuads) return;
  waiting = {};
  run.flushDraws();
}
}  // namespace

std::shared_ptr<Media::VertexList> readQuadTable(lua_State* state, int index, float width,
                                                 float height, const char** error) {
  const LuaFunctions& lua = api();
  *error = nullptr;
  if (index < 0) index = lua.lua_gettop(state) + index + 1;
  // The length of a table with holes is any of its borders: a few entries may give one of
  // 2^30. Only what is read is counted, and the first hole ends the reading.
  const std::size_t quads = lua.lua_objlen(state, index);
  lua.lua_rawgeti(state, index, 1);
  if (lua.lua_type(state, -1) != LUA_TTABLE) {
    lua.lua_settop(state, -2);
    *error = kNotTable;
    return nullptr;
  }
  const std::size_t count = lua.lua_objlen(state, -1);
  lua.lua_settop(state, -2);
  const bool textured = count == 20 || count == 32;
  // Texture positions are pixels of the object image: without one they mean nothing.
  if (textured && !(width > 0.0f && height > 0.0f)) return nullptr;
  const auto position = [](const float* n, int k, float* out) {
    out[0] = n[3 * k];
    out[1] = n[3 * k + 1];
    out[2] = n[3 * k + 2];
  };
  switch (count) {
    case 20:
      return buildList<Media::VertexListQuadPosUv>(
          lua, state, index, quads, 20,
          [&](const float* n, int k) {
            Media::XYZ_UV v{};
            position(n, k, &v.x);
            v.u = n[12 + 2 * k] / width;
            v.v = n[13 + 2 * k] / height;
            v.alpha = 1.0f;
            return v;
          },
          error);
    case 28:
      return buildList<Media::VertexListQuadPosColor>(
          lua, state, index, quads, 28,
          [&](const float* n, int k) {
            Media::XYZ_COL v{};
            position(n, k, &v.x);
            v.r = n[12 + 4 * k];
            v.g = n[13 + 4 * k];
            v.b = n[14 + 4 * k];
            v.a = n[15 + 4 * k];
            return v;
          },
          error);
    case 32:
      return buildList<Media::VertexListQuadPosUvNorm>(
          lua, state, index, quads, 32,
          [&](const float* n, int k) {
            Media::XYZ_UV_NORM v{};
            position(n, k, &v.x);
            v.u = n[12 + 2 * k] / width;
            v.v = n[13 + 2 * k] / height;
            v.nx = n[20 + 3 * k];
            v.ny = n[21 + 3 * k];
            v.nz = n[22 + 3 * k];
            v.alpha = 1.0f;
            return v;
          },
          error);
    case 40:
      return buildList<Media::VertexListQuadPosColorNorm>(
          lua, state, index, quads, 40,
          [&](const float* n, int k) {
            Media::XYZ_COL_NORM v{};
            position(n, k, &v.x);
            v.r = n[12 + 4 * k];
            v.g = n[13 + 4 * k];
            v.b = n[14 + 4 * k];
            v.a = n[15 + 4 * k];
            v.nx = n[28 + 3 * k];
            v.ny = n[29 + 3 * k];
            v.nz = n[30 + 3 * k];
            return v;
          },
          error);
    default:
      *error = kBadCount;
      return nullptr;
  }
}

int draw(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  // ox, oy, oz, zoom, alpha, rx, ry, rz: each only when given, within a float's range.
  double given[8] = {};
  for (int i = 0; i < std::min(count, 8); ++i)
    given[i] = toFloat(lua.luaL_checknumber(state, i + 1));
  const auto has = [count](int i) { return count > i; };
  return hostCallKeepingDraws(state, [&] {
    ScriptPluginInstance& run = *currentScriptInstance();
    Effect::EffectContext& context = run.getRenderVideoTarget();
    Media::ResourceBuffer* image = run.objectImage();
    if (!hasPicture(image)) return 0;
    if (run.temporaryBuffer) {
      run.flushDraws();
      Effect::OutputView view = freshView(context);
      if (has(0)) view.x = static_cast<float>(given[0]);
      if (has(1)) view.y = static_cast<float>(given[1]);
      if (has(2)) view.z = static_cast<float>(given[2]);
      if (has(3)) view.scaleX = view.scaleY = view.scaleZ = static_cast<float>(given[3]);
      if (has(4)) view.opacity = static_cast<float>(given[4]);
      if (has(5)) view.rotationX = static_cast<float>(given[5]);
      if (has(6)) view.rotationY = static_cast<float>(given[6]);
      if (has(7)) view.rotationZ = static_cast<float>(given[7]);
      ScriptPluginInstance::drawVertexList(view, *run.temporaryBuffer, image, nullptr);
      return 0;
    }
    // What the script assigned to the variables counts.
    run.getObjectVariables();
    Effect::EffectContext copy = context;
    Effect::OutputView& view = copy.outputView;
    if (has(0)) view.x += static_cast<float>(given[0]);
    if (has(1)) view.y += static_cast<float>(given[1]);
    if (has(2)) view.z += static_cast<float>(given[2]);
    if (has(3)) {
      view.scaleX *= static_cast<float>(given[3]);
      view.scaleY *= static_cast<float>(given[3]);
      view.scaleZ *= static_cast<float>(given[3]);
    }
    if (has(4)) view.opacity *= static_cast<float>(given[4]);
    if (has(5)) view.rotationX += static_cast<float>(given[5]);
    if (has(6)) view.rotationY += static_cast<float>(given[6]);
    if (has(7)) view.rotationZ += static_cast<float>(given[7]);
    // Plain quads wait in the run's batch, to be drawn as one.
    {
      const Render::QuadBatch::Scope gather(run.drawBatch());
      drawIntoFrame(run, copy);
    }
    limitWaitingQuads(run, 1);
    return 0;
  });
}

int drawpoly(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const bool table = lua.lua_type(state, 1) == LUA_TTABLE;
  double corners[12] = {};
  double texture[8] = {};
  double alpha = 1.0;
  // Each number within a float's range, as the vertices take them.
  if (table) {
    if (count >= 2) alpha = toFloat(lua.luaL_checknumber(state, 2));
  } else {
    for (int i = 0; i < 12; ++i) corners[i] = toFloat(lua.luaL_checknumber(state, i + 1));
    if (count >= 13)
      for (int i = 0; i < 8; ++i) texture[i] = toFloat(lua.luaL_checknumber(state, i + 13));
    if (count >= 21) alpha = toFloat(lua.luaL_checknumber(state, 21));
  }
  return hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& run = *currentScriptInstance();
    run.getObjectVariables();
    Effect::EffectContext& context = run.getRenderVideoTarget();
    Media::ResourceBuffer* image = run.objectImage();
    std::shared_ptr<Media::VertexList> list;
    std::size_t quads = 1;
    if (!table) {
      if (!hasPicture(image)) return 0;
      const float width = static_cast<float>(image->width());
      const float height = static_cast<float>(image->height());
      auto quad = Media::VertexListQuadPosUvCommon::getQuad(width, height);
      static constexpr float kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k = 0; k < 4; ++k) {
        Media::XYZ_UV& v = quad->vertices[static_cast<std::size_t>(k)];
        v.x = static_cast<float>(corners[3 * k]);
        v.y = static_cast<float>(corners[3 * k + 1]);
        v.z = static_cast<float>(corners[3 * k + 2]);
        if (count >= 13) {
          v.u = std::clamp(static_cast<float>(texture[2 * k]) / width, 0.0f, 1.0f);
          v.v = std::clamp(static_cast<float>(texture[2 * k + 1]) / height, 0.0f, 1.0f);
        } else {
          v.u = kCornerUv[k][0];
          v.v = kCornerUv[k][1];
        }
        v.alpha = 1.0f;
        v.extra = 0.0f;
      }
      list = std::move(quad);
    } else {
      // No image at all is allowed, for colour quads; an empty one is not.
      if (image && !hasPicture(image)) return 0;
      const float width = image ? static_cast<float>(image->width()) : 0.0f;
      const float height = image ? static_cast<float>(image->height()) : 0.0f;
      const char* failure = nullptr;
      list = readQuadTable(state, 1, width, height, &failure);
      if (failure) {
        error.set("%s", failure);
        return 0;
      }
      if (!list) return 0;
      // Every quad up to the table's length was read.
      quads = lua.lua_objlen(state, 1);
    }
    if (run.temporaryBuffer) {
      run.flushDraws();
      Effect::OutputView view = freshView(context);
      view.opacity = static_cast<float>(alpha);
      ScriptPluginInstance::drawVertexList(view, *run.temporaryBuffer, image, list.get());
      return 0;
    }
    Effect::EffectContext copy = context;
    copy.outputView.opacity *= static_cast<float>(alpha);
    copy.vertexList = std::move(list);
    {
      const Render::QuadBatch::Scope gather(run.drawBatch());
      drawIntoFrame(run, copy);
    }
    limitWaitingQuads(run, quads);
    return 0;
  }, /*keepDraws=*/true);
}

}  // namespace Plugin::LuaApi
