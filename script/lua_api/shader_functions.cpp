#include "script/lua_api/shader_functions.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "effect/effect_context.h"
#include "effect/script_effect.h"
#include "gpu/direct3d_service.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/compute_shader.h"
#include "gpu/shader/constant_buffer.h"
#include "gpu/shader/pixel_shader.h"
#include "gpu/shader/shader_binding.h"
#include "gpu/shader/shader_buffer_instance.h"
#include "script/lua_api/buffer_functions.h"
#include "script/lua_api/host_support.h"
#include "script/script_shader_list.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin::LuaApi {

namespace {

using BufferList = std::vector<std::unique_ptr<Media::ShaderBufferInstance>>;
using ViewList = std::vector<std::shared_ptr<const Media::ShaderResourceView>>;

// Texture units every GL 4.5 device has for one stage; image units of a compute shader.
constexpr int kMaxInputs = 16;
constexpr int kMaxOutputs = static_cast<int>(Media::ShaderReflection::kImageSlots);
// One float per number, in the largest constant buffer.
constexpr int kMaxConstants = static_cast<int>(Media::ConstantBufferCommon::kMaxSize / 4);
constexpr lua_Integer kMaxGroupsPerSide = 65535;
constexpr lua_Integer kMaxGroups = lua_Integer{1} << 24;

constexpr const char* kOutputError = "invalid shader output parameter";

// ---- checks of the arguments, before any object is made ---------------------------------

// The names of a buffer-list argument, read before any object is made. Their texts stay on
// the Lua stack until the function returns, so the C++ part reads them without calling the
// library.
constexpr int kMaxNames = kMaxInputs > kMaxOutputs ? kMaxInputs : kMaxOutputs;
struct NameList {
  TextArgument names[kMaxNames];
  int count = 0;
};

// A buffer-list argument: nil (or absent), one name, or a table whose values are all names
// (numbers count as their text), traversed raw. Raises for any other value; returns the
// number of names, stopping once it is beyond `limit` (at most kMaxNames).
int checkBufferList(const LuaFunctions& lua, lua_State* state, int index, int limit,
                    NameList& list) {
  list.count = 0;
  const int type = lua.lua_type(state, index);
  if (type == LUA_TNIL || type == LUA_TNONE) return 0;
  if (type != LUA_TTABLE) {
    list.names[0] = checkText(state, index);
    return list.count = 1;
  }
  lua.luaL_checkstack(state, limit + 3, "shader buffer list");
  int count = 0;
  lua.lua_pushnil(state);
  while (lua.lua_next(state, index) != 0) {
    if (++count > limit) {
      lua.lua_settop(state, -3);
      break;
    }
    TextArgument& name = list.names[count - 1];
    name.data = lua.luaL_checklstring(state, -1, &name.size);
    // The text stays below the key, which the traversal goes on with.
    lua.lua_insert(state, -2);
  }
  list.count = std::min(count, limit);
  return count;
}

// The numbers of a constant argument, read before any object is made: in traversal order as
// floats (non-numbers read as 0), padded with zeros to whole groups of four, in a block of
// Lua's memory that lives on the stack until the function returns.
struct NumberList {
  const float* data = nullptr;
  std::size_t size = 0;
};

// A constant argument: nil, or a table (counted up to just beyond the limit, traversed raw).
// Returns -1 for anything else; within the limit its numbers go into `numbers`.
int checkNumberTable(const LuaFunctions& lua, lua_State* state, int index, NumberList& numbers) {
  const int type = lua.lua_type(state, index);
  if (type == LUA_TNIL || type == LUA_TNONE) return 0;
  if (type != LUA_TTABLE) return -1;
  int count = 0;
  lua.lua_pushnil(state);
  while (lua.lua_next(state, index) != 0) {
    if (++count > kMaxConstants) {
      lua.lua_settop(state, -3);
      break;
    }
    lua.lua_settop(state, -2);
  }
  if (count == 0 || count > kMaxConstants) return count;
  const std::size_t size = (static_cast<std::size_t>(count) + 3) / 4 * 4;
  auto* block = static_cast<float*>(lua.lua_newuserdata(state, size * sizeof(float)));
  std::size_t read = 0;
  lua.lua_pushnil(state);
  while (read < static_cast<std::size_t>(count) && lua.lua_next(state, index) != 0) {
    block[read++] = toFloat(lua.lua_tonumber(state, -1));
    lua.lua_settop(state, -2);
  }
  if (read == static_cast<std::size_t>(count)) lua.lua_settop(state, -2);  // the last key
  std::fill(block + read, block + size, 0.0f);
  numbers.data = block;
  numbers.size = size;
  return count;
}

// Raises for a list beyond its limit or a constant argument that is no table.
int raiseForCounts(const LuaFunctions& lua, lua_State* state, int outputs, int outputLimit,
                   int inputs, int constants) {
  if (outputs > outputLimit)
    return lua.luaL_error(state, "too many shader outputs. limit=%d", outputLimit);
  if (inputs > kMaxInputs) return lua.luaL_error(state, "too many shader inputs. limit=%d", kMaxInputs);
  if (constants < 0) return lua.luaL_error(state, "invalid shader constant parameter");
  if (constants > kMaxConstants)
    return lua.luaL_error(state, "too many shader constants. limit=%d", kMaxConstants);
  return 0;
}

// The three table arguments both shader functions take (written buffers, read buffers,
// constants), read and checked before any object is made; raises for a list beyond its
// limit or a constant argument that is no table.
struct ShaderArguments {
  NameList written;
  NameList read;
  NumberList numbers;
};

void checkShaderArguments(const LuaFunctions& lua, lua_State* state, int writtenLimit,
                          ShaderArguments& arguments) {
  // Counted first: the lists leave their texts on the stack.
  const bool constantsGiven = lua.lua_gettop(state) >= 4;
  const int written = checkBufferList(lua, state, 2, writtenLimit, arguments.written);
  const int read = checkBufferList(lua, state, 3, kMaxInputs, arguments.read);
  const int constants = constantsGiven ? checkNumberTable(lua, state, 4, arguments.numbers) : 0;
  raiseForCounts(lua, state, written, writtenLimit, read, constants);
}

// ---- building the lists inside the call --------------------------------------------------

bool usable(const Media::ResourceBuffer* image) {
  return image && !image->empty() && image->width() > 0 && image->height() > 0;
}

// The wrappers of the buffers a list names, with the bytes of each buffer's image (what a
// copy of it takes).
struct Buffers {
  BufferList list;
  std::vector<uint64_t> bytes;
  std::size_t size() const { return list.size(); }
  bool empty() const { return list.empty(); }
};

// The wrapper of one named buffer, appended to the list; a name that names nothing is
// logged and leaves no entry.
void addBufferByName(ScriptPluginInstance& run, std::string_view name, Buffers& buffers) {
  if (name == "object") {
    if (Media::ResourceBuffer* image = run.objectImage(); usable(image)) {
      buffers.list.push_back(std::make_unique<Media::ShaderResourceBuffer>(*image));
      buffers.bytes.push_back(imageBytes(image->width(), image->height()));
      return;
    }
  } else if (name == "tempbuffer" || name.starts_with("cache:")) {
    if (auto buffer = findNamedBuffer(run.getRenderVideoTarget(), name)) {
      Media::ResourceBuffer& image = *buffer;
      buffers.bytes.push_back(imageBytes(image.width(), image.height()));
      buffers.list.push_back(
          std::make_unique<Media::ShaderResourceBuffer>(image, std::move(buffer)));
      return;
    }
  } else if (name == "framebuffer") {
    Media::RenderBuffer* frame = run.getRenderVideoTarget().outputView.target;
    if (frame && frame->texture()) {
      buffers.list.push_back(std::make_unique<Media::ShaderRenderBuffer>(*frame));
      buffers.bytes.push_back(imageBytes(frame->width(), frame->height()));
      return;
    }
  }
  System::Log::script(run.definition().name.c_str(), "invalid buffer type. name=%s",
                      loggedName(name).c_str());
}

// The wrappers of the names the checks above read.
Buffers readBufferList(ScriptPluginInstance& run, const NameList& names) {
  Buffers buffers;
  for (int i = 0; i < names.count; ++i) {
    const TextArgument& name = names.names[i];
    addBufferByName(run, name.data ? std::string_view(name.data, name.size) : "unknown", buffers);
  }
  return buffers;
}

// Whether an input is also written by the call (then it is read through a copy).
bool alsoWritten(const Buffers& inputs, std::size_t input, const Buffers& outputs) {
  for (const auto& output : outputs.list)
    if (output->getBuffer() == inputs.list[input]->getBuffer()) return true;
  return false;
}

// Whether the copies of the inputs that the call also writes fit in the run's memory
// bound: each entry that names such a buffer makes a copy of its own, and a list may name
// one buffer sixteen times.
bool inputCopiesFit(lua_State* state, const Buffers& inputs, const Buffers& outputs) {
  uint64_t bytes = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (alsoWritten(inputs, i, outputs)) bytes += inputs.bytes[i];
  return fitsRunMemory(state, bytes);
}

// The constant buffer of the numbers for one call; none for no numbers.
void createConstants(Media::ConstantBufferCommon& buffer, const NumberList& numbers) {
  if (numbers.size != 0)
    Media::ConstantBufferCommon::create(buffer, numbers.data,
                                        static_cast<uint32_t>(numbers.size * sizeof(float)));
}

// The views of the inputs: a copy of an input that is also written by the call.
ViewList inputViews(const Buffers& inputs, const Buffers& outputs) {
  ViewList views;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    Media::ShaderBufferInstance& input = *inputs.list[i];
    views.push_back(alsoWritten(inputs, i, outputs) ? input.getInputView()
                                                    : input.getShaderResourceView());
  }
  return views;
}

// The blend state of a mode name: false for an unknown name. "copy" is blending off.
bool blendStateOf(std::string_view mode, const Media::BlendState** state) {
  Shader::BlendStateList& list = Resource::ResourceService::Get().blendStates();
  if (mode == "copy") *state = nullptr;
  else if (mode == "draw") *state = list.get(0);   // premultiplied "over"
  else if (mode == "mask") *state = list.get(7);   // the target times the source alpha
  else if (mode == "add") *state = list.get(11);   // added colour, "over" alpha
  else return false;
  return true;
}

Effect::ScriptRecord& recordOf(ScriptPluginInstance& run) {
  Effect::ScriptEffect& effect = run.getEffect();
  if (!effect.record())
    throw std::invalid_argument("the script effect has no record");
  return *effect.record();
}

// Unbinds what a call bound, however the call ends.
struct CallBindings {
  Media::ShaderStage stage;
  std::size_t inputs = 0;
  std::size_t outputs = 0;
  bool target = false;
  ~CallBindings() {
    for (std::size_t slot = 0; slot < inputs; ++slot)
      Media::ShaderBindings::setShaderResource(static_cast<uint32_t>(slot), nullptr);
    for (std::size_t slot = 0; slot < outputs; ++slot)
      Media::ShaderBindings::setUnorderedAccess(static_cast<uint32_t>(slot), nullptr);
    if (target) Media::Direct3DService::Get().unbindRenderTargets();
    Media::ShaderBindings::setConstantBuffer(stage, 0, nullptr);
  }
};

}  // namespace

int pixelshader(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const TextArgument name = checkText(state, 1);
  // A target list of more than one entry is refused below in its turn.
  ShaderArguments arguments;
  checkShaderArguments(lua, state, kMaxInputs, arguments);
  const TextArgument mode = count >= 5 ? checkText(state, 5) : TextArgument{};
  return hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& run = *currentScriptInstance();
    const std::shared_ptr<Media::PixelShader> shader =
        ScriptShaderList::findPixelShader(recordOf(run), std::string_view(name.data, name.size));
    if (!shader) {
      error.set("invalid shader name. name=%.200s", name.data);
      return 0;
    }
    Buffers target = readBufferList(run, arguments.written);
    if (target.size() != 1) {
      error.set("%s", kOutputError);
      return 0;
    }
    Buffers inputList = readBufferList(run, arguments.read);
    const Media::BlendState* blend = nullptr;
    if (count >= 5 && !blendStateOf(std::string_view(mode.data, mode.size), &blend)) {
      error.set("invalid shader blend mode. mode=%.200s", mode.data);
      return 0;
    }
    if (!inputCopiesFit(state, inputList, target)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    Media::ConstantBufferCommon constantBuffer;
    createConstants(constantBuffer, arguments.numbers);
    // Views are made before anything is bound: making one may draw (a picture's deferred
    // conversion, the copy of an input that is also the target).
    const ViewList views = inputViews(inputList, target);
    CallBindings bindings{Media::ShaderStage::Pixel};
    Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0,
                                             constantBuffer.empty() ? nullptr : &constantBuffer);
    bindings.target = true;
    target.list.front()->setRenderTarget();
    bindings.inputs = views.size();
    for (std::size_t slot = 0; slot < views.size(); ++slot)
      Media::ShaderBindings::setShaderResource(static_cast<uint32_t>(slot), views[slot].get());
    shader->draw(blend, nullptr);
    return 0;
  });
}

int computeshader(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const TextArgument name = checkText(state, 1);
  ShaderArguments arguments;
  checkShaderArguments(lua, state, kMaxOutputs, arguments);
  lua_Integer groups[3] = {1, 1, 1};
  for (int i = 0; i < 3; ++i)
    if (count >= 5 + i) groups[i] = lua.luaL_checkinteger(state, 5 + i);
  bool valid = true;
  for (const lua_Integer side : groups) valid = valid && side >= 0 && side <= kMaxGroupsPerSide;
  if (!valid || groups[0] * groups[1] * groups[2] > kMaxGroups) {
    // The library's own formatting has no 64-bit integers.
    DeferredError error;
    error.set("invalid thread group count. x=%lld y=%lld z=%lld", static_cast<long long>(groups[0]),
              static_cast<long long>(groups[1]), static_cast<long long>(groups[2]));
    return lua.luaL_error(state, "%s", error.text);
  }
  return hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& run = *currentScriptInstance();
    const std::shared_ptr<Media::ComputeShader> shader =
        ScriptShaderList::findComputeShader(recordOf(run), std::string_view(name.data, name.size));
    if (!shader) {
      error.set("invalid shader name. name=%.200s", name.data);
      return 0;
    }
    Buffers outputList = readBufferList(run, arguments.written);
    if (outputList.empty()) {
      error.set("%s", kOutputError);
      return 0;
    }
    Buffers inputList = readBufferList(run, arguments.read);
    if (!inputCopiesFit(state, inputList, outputList)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    Media::ConstantBufferCommon constantBuffer;
    createConstants(constantBuffer, arguments.numbers);
    std::vector<std::shared_ptr<const Media::UnorderedAccessView>> writes;
    for (const auto& output : outputList.list) writes.push_back(output->getUnorderedAccessView());
    const ViewList views = inputViews(inputList, outputList);
    CallBindings bindings{Media::ShaderStage::Compute};
    Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Compute, 0,
                                             constantBuffer.empty() ? nullptr : &constantBuffer);
    bindings.outputs = writes.size();
    for (std::size_t slot = 0; slot < writes.size(); ++slot)
      Media::ShaderBindings::setUnorderedAccess(static_cast<uint32_t>(slot), writes[slot].get());
    bindings.inputs = views.size();
    for (std::size_t slot = 0; slot < views.size(); ++slot)
      Media::ShaderBindings::setShaderResource(static_cast<uint32_t>(slot), views[slot].get());
    shader->dispatch(static_cast<uint32_t>(groups[0]), static_cast<uint32_t>(groups[1]),
                     static_cast<uint32_t>(groups[2]));
    return 0;
  });
}

}  // namespace Plugin::LuaApi
