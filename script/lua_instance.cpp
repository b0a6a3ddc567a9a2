#include "script/lua_instance.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "effect/effect_context.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_combo_file.h"
#include "effect/effect_item_file.h"
#include "effect/effect_item_font_select.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"
#include "effect/effect_item_string.h"
#include "effect/script_effect.h"
#include "effect/script_record.h"
#include "gpu/resource_buffer.h"
#include "render/effect_chain.h"
#include "script/lua_api/buffer_functions.h"
#include "script/lua_api/lua_api.h"
#include "script/lua_bounded_library.h"
#include "script/script_current.h"
#include "script/script_error_text.h"
#include "script/item_cast.h"
#include "script/lua_literal.h"
#include "script/script_confinement.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/one_line_text.h"
#include "system/text.h"

// The host's own calls into the Lua library (settop, the field access, pushes, loadstring,
// pcall) are made outside any protected call, where a Lua error would not return. So they
// never run script code: every access to a table a script can reach is raw, and the memory
// bound is lifted outside the script's own code, so that these calls can raise only when the
// machine's memory is exhausted (then the state's panic function turns the error into an
// exception and the state is discarded). Errors of the script itself happen inside
// lua_pcall, which catches them in the library's own frames.

namespace Plugin {

namespace {

double colorNumber(const Effect::EffectItemColor& color) {
  return color.red * 65536.0 + color.green * 256.0 + color.blue;
}

const std::string_view& fontFace(const Effect::EffectItemFontSelect& font) {
  const auto list = font.list ? font.list : Effect::EffectItemFontSelect::getFontList();
  const auto entry = list->entries.find(font.value);
  if (entry == list->entries.end()) throw std::out_of_range("invalid map<K, T> key");
  return entry->second;
}

// An error text, however long the message a script raised: enough for the log line.
constexpr std::size_t kLongestError = 4096;

// The text of the error object on top of the stack: a text or number as it is (cut to
// kLongestError), anything else named by its type. No metamethod of the object runs.
std::string errorText(const LuaFunctions& lua, lua_State* state) {
  const int type = lua.lua_type(state, -1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER)
    return std::string("(error object is a ") + lua.lua_typename(state, type) + " value)";
  std::size_t length = 0;
  const char* message = lua.lua_tolstring(state, -1, &length);
  if (!message) return {};
  return std::string(message, std::min(length, kLongestError));
}

// Parameter values are plain data: how deep a table of them may be.
constexpr int kDeepestValue = 32;
// How much copying (an entry or a value each, and a unit for every 256 bytes of a text) is
// done between two looks at the run's clock.
constexpr std::uint32_t kWorkBetweenLooks = 4096;

// The errors of a parameter value whose copy was refused: tables nested deeper than
// kDeepestValue, or more than the memory bound.
constexpr const char* kValueTooDeep = "parameter value too deep";
constexpr const char* kValueTooLarge = "parameter value too large";

bool isPlain(int type) {
  return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING ||
         type == LUA_TTABLE;
}

// The copy of one parameter value from the state of a project's code that evaluated it
// into an installed script's state. The copy is a function called protected in the
// installed state, with its memory bound in force: every table, entry and text it makes
// counts, and a block refused ends it with a memory error. It looks at the run's clock as
// it goes. No C++ object lives in its frames, which an error of the library may leave by a
// long jump.
struct ValueCopy {
  const LuaFunctions* lua;
  lua_State* from;  // the value is on top of its stack
  std::uint32_t work = 0;
  const char* refusal = nullptr;  // why the copy stopped, besides its memory bound
};

// The stack position of the copy's table of the tables already copied, by their source
// (shared references to one table stay one table, and cycles stay cycles); the copy is
// at position 1.
constexpr int kCopiedTables = 2;

// Counts `units` of work; false (the run's time error noted) when a look at the clock
// finds the run's time up or the program quitting.
bool spend(ValueCopy& copy, std::uint32_t units) {
  copy.work += units;
  if (copy.work < kWorkBetweenLooks) return true;
  copy.work = 0;
  if (!ScriptRunBudget::expired()) return true;
  copy.refusal = ScriptRunBudget::kExceeded;
  return false;
}

// Pushes onto `to` a copy of the plain value at `index` of the copy's source: booleans,
// numbers, texts and tables of them, read raw; entries whose key or value is of another
// kind are left out, and a value of another kind is nil. False when the copy stops (its
// refusal noted).
bool copyPlainValue(ValueCopy& copy, int index, lua_State* to, int depth) {
  const LuaFunctions& lua = *copy.lua;
  lua_State* from = copy.from;
  if (index < 0) index = lua.lua_gettop(from) + index + 1;
  const int type = lua.lua_type(from, index);
  switch (type) {
    case LUA_TBOOLEAN:
      lua.lua_pushboolean(to, lua.lua_toboolean(from, index));
      return true;
    case LUA_TNUMBER:
      lua.lua_pushnumber(to, lua.lua_tonumber(from, index));
      return true;
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua.lua_tolstring(from, index, &length);
      lua.lua_pushlstring(to, text, length);
      return spend(copy, static_cast<std::uint32_t>(std::min<std::size_t>(length >> 8, 1 << 20)));
    }
    case LUA_TTABLE:
      break;
    default:
      lua.lua_pushnil(to);
      return true;
  }
  void* source = const_cast<void*>(lua.lua_topointer(from, index));
  lua.lua_pushlightuserdata(to, source);
  lua.lua_rawget(to, kCopiedTables);
  if (lua.lua_type(to, -1) == LUA_TTABLE) return true;
  lua.lua_settop(to, -2);
  if (depth >= kDeepestValue || !lua.lua_checkstack(from, 4) || !lua.lua_checkstack(to, 6)) {
    copy.refusal = kValueTooDeep;
    return false;
  }
  lua.lua_createtable(to, 0, 0);
  lua.lua_pushlightuserdata(to, source);
  lua.lua_pushvalue(to, -2);
  lua.lua_rawset(to, kCopiedTables);
  lua.lua_pushnil(from);
  while (lua.lua_next(from, index) != 0) {
    if (!spend(copy, 1)) return false;
    const int keyType = lua.lua_type(from, -2);
    const bool plainKey =
        keyType == LUA_TBOOLEAN || keyType == LUA_TNUMBER || keyType == LUA_TSTRING;
    if (plainKey && isPlain(lua.lua_type(from, -1))) {
      if (!copyPlainValue(copy, -2, to, depth + 1)) return false;
      if (!copyPlainValue(copy, -1, to, depth + 1)) return false;
      lua.lua_rawset(to, -3);
    }
    lua.lua_settop(from, -2);
  }
  return true;
}

// The protected function of the copy: its one argument is the ValueCopy, its one result
// the copy (nil when the copy stopped).
int copyParameterValue(lua_State* to) {
  const LuaFunctions& lua = *currentLuaFunctions();
  ValueCopy& copy = *static_cast<ValueCopy*>(lua.lua_touserdata(to, 1));
  lua.lua_createtable(to, 0, 0);
  if (!copyPlainValue(copy, -1, to, 0)) return 0;
  return 1;
}

// How much the copies of project values may make in an installed script's state before the
// next copy collects its garbage first: the copies of one object's run are garbage once it
// ends, and a frame of many objects would otherwise pile them up.
// A quarter of the bound of the project's code, and at most 32 MB.
std::size_t collectAfterCopies() {
  return std::min(std::size_t{32} << 20, ScriptLimits::projectMemory() / 4);
}

// Collects the garbage of a state, called protected (a finalizer may raise).
int collectGarbage(lua_State* state) {
  currentLuaFunctions()->lua_gc(state, LUA_GCCOLLECT, 0);
  return 0;
}

// A figure: its file's path, or the name of its entry in the list.
std::string figureName(const Effect::EffectItemFigureSelect& figure) {
  if (figure.id != -1 && (!figure.list || !figure.list->entries.contains(figure.id)))
    throw std::out_of_range("invalid map<K, T> key");
  return figure.toString();
}

// The run's name in the engine's log lines: its script, with the layer and frame of the
// object it runs for.
std::string runName(const ScriptPluginInstance::Binding& binding) {
  std::string name = "'";
  if (binding.definition && !binding.definition->name.empty()) name += binding.definition->name;
  else if (binding.effect && binding.effect->name) name += binding.effect->name;
  name += "'";
  const Effect::EffectContext* context = binding.context;
  if (context && context->object)
    name += " (layer " + std::to_string(context->layerIndex + 1) + ", frame " +
            std::to_string(context->frame) + ")";
  return name;
}

}  // namespace

std::unique_ptr<LuaInstance> LuaInstance::create(LuaBase& engine, const Binding& binding) {
  std::unique_ptr<LuaInstance> instance(new LuaInstance(engine, binding));
  instance->runName_ = runName(binding);
  instance->lock_ = engine.engineLock().take(instance->runName_);
  // A state that cannot be had leaves the depth as it was; the destructor unlocks.
  instance->state_ = engine.createLuaState();
  instance->level_ = engine.depth() - 1;
  instance->useState(StateKind::Installed);
  instance->savedInstance_ = currentScriptInstance();
  instance->savedFunctions_ = currentLuaFunctions();
  setCurrentScript(instance.get(), &engine.functions());
  instance->current_ = true;
  return instance;
}

LuaInstance::LuaInstance(LuaBase& engine, const Binding& binding)
    : ScriptPluginInstance(binding), engine_(engine), lua_(engine.functions()) {}

LuaInstance::~LuaInstance() {
  if (takePanic(run_)) discardRun_ = true;
  if (state_) {
    if (discardRun_) engine_.discardState(runKind_, level_);
    if (discardProject_) engine_.discardState(StateKind::Project, level_);
    engine_.releaseLuaState();
  }
  if (current_) setCurrentScript(savedInstance_, savedFunctions_);
  lock_.release();
}

void LuaInstance::noteRunDeadline() { lock_.runsUntil(ScriptRunBudget::deadline()); }

void LuaInstance::useState(StateKind kind) {
  LuaBase::PooledState& pooled = engine_.pooledState(kind, level_);
  run_ = pooled.state;
  runKind_ = kind;
  memory_ = pooled.memory.get();
  if (kind == StateKind::Installed) installedKept_ = pooled.discarded;
}

void LuaInstance::refuseKeptState() const {
  if (runKind_ == StateKind::Installed && installedKept_)
    throw System::makeException("Plugin::LuaInstance::execute", "script state still closing.");
}

// ---- runs --------------------------------------------------------------------------------

void LuaInstance::executeEffect(const std::string& text) {
  if (projectCode) useState(StateKind::Project);
  refuseKeptState();
  ScriptRunBudget budget(lua_, run_, memory_, &runName_);
  noteRunDeadline();
  holdNamedBuffers();
  lua_.lua_settop(run_, 0);
  scriptFontState() = ScriptFontState{};
  setPackagePath();
  setScriptVariables();
  setObjectVariables();
  // The prefix is one line, so the chunk's line numbers are the script's.
  std::string chunk = assignmentPrefix();
  chunk += text;
  if (projectCode) pushConfiner(lua_, run_);
  bool failed = false;
  {
    // Binding the chunk to the confined table is inside the bounds too.
    EnforcedMemory bounded(memory_);
    failed = loadChunk(lua_, run_, chunk.c_str(), projectCode) != 0 ||
             (projectCode && lua_.lua_pcall(run_, 1, 1, 0) != 0);
  }
  if (failedOrOverBound(failed)) failRun(chunk);
  // The evaluated values go to the chunk in one table, its one argument.
  const bool evaluated = !evaluatedSources_.empty();
  if (evaluated) lua_.lua_createtable(run_, static_cast<int>(evaluatedSources_.size()), 0);
  for (std::size_t index = 0; index < evaluatedSources_.size(); ++index) {
    const EvaluatedValue& value = evaluatedSources_[index];
    if (!pushEvaluatedValue(value.source))
      failRun(value.source, " (parameter \"" + value.parameter + "\")");
    lua_.lua_rawseti(run_, -2, static_cast<int>(index + 1));
  }
  {
    EnforcedMemory bounded(memory_);
    failed = lua_.lua_pcall(run_, evaluated ? 1 : 0, 0, 0) != 0;
  }
  // The quads the script's draws left waiting reach the frame, as its draws did, even when
  // the script failed after them.
  flushDraws();
  // Draws that the device's queue refused (the run's time ran out while it waited for the
  // device) fail the run, as they would have inside its code.
  if (const char* refusal = budget.deviceRefusal(); refusal && !failed) {
    lua_.lua_pushstring(run_, refusal);
    failed = true;
  }
  if (failedOrOverBound(failed)) failRun(chunk);
  getObjectVariables();
  if (drawn && objectImage()) {
    // The script drew the object itself: its handles take the image's size, and the
    // caller receives no image to draw again.
    Render::Chain::updateAnchor(getRenderVideoTarget(), static_cast<int>(objectImage()->width()),
                                static_cast<int>(objectImage()->height()));
    setObjectImage({});
  }
}

double LuaInstance::executeMovement(const std::string& text) {
  refuseKeptState();
  ScriptRunBudget budget(lua_, run_, memory_, &runName_);
  noteRunDeadline();
  lua_.lua_settop(run_, 0);
  setPackagePath();
  bool failed = false;
  {
    EnforcedMemory bounded(memory_);
    failed = loadChunk(lua_, run_, text.c_str(), projectCode) != 0 || lua_.lua_pcall(run_, 0, 1, 0) != 0;
  }
  if (failedOrOverBound(failed)) failRun(text);
  return lua_.lua_tonumber(run_, 1);
}

void LuaInstance::holdNamedBuffers() {
  if (!isEffectRun()) return;
  // Counted as an interface function counts what it keeps: inside the host's section, whose
  // bound on textures the count narrows.
  const ScriptRunBudget::HostSection host;
  LuaApi::holdNamedBuffers(getRenderVideoTarget());
}

bool LuaInstance::failedOrOverBound(bool failed) {
  if (failed || !memory_->exceeded) return failed;
  // The script caught the refusal and went on: the run still fails for it.
  lua_.lua_pushstring(run_, kMemoryExceeded);
  return true;
}

bool LuaInstance::pushEvaluatedValue(const std::string& source) {
  if (runKind_ == StateKind::Project) {
    pushEvaluator(lua_, run_);
    lua_.lua_pushstring(run_, source.c_str());
    EnforcedMemory bounded(memory_);
    return lua_.lua_pcall(run_, 1, 1, 0) == 0;
  }
  // The value came with the project: it is evaluated in the project's own state and only
  // its plain data reaches the installed script's.
  LuaBase::PooledState& confined = engine_.pooledState(StateKind::Project, level_);
  lua_State* state = confined.state;
  ScriptRunBudget budget(lua_, state, confined.memory.get(), &runName_);
  noteRunDeadline();
  lua_.lua_settop(state, 0);
  holdNamedBuffers();
  if (isEffectRun()) {
    // An expression may read the object's variables, as the script itself does.
    const std::pair<lua_State*, StateKind> script{run_, runKind_};
    run_ = state;
    runKind_ = StateKind::Project;
    try {
      setObjectVariables();
    } catch (...) {
      std::tie(run_, runKind_) = script;
      throw;
    }
    std::tie(run_, runKind_) = script;
  }
  pushEvaluator(lua_, state);
  lua_.lua_pushstring(state, source.c_str());
  bool evaluated = false;
  {
    EnforcedMemory bounded(confined.memory.get());
    evaluated = lua_.lua_pcall(state, 1, 1, 0) == 0;
  }
  if (confined.memory->exceeded) {
    discardProject_ = true;
    lua_.lua_settop(state, 0);
    lua_.lua_pushstring(run_, kMemoryExceeded);
    return false;
  }
  if (!evaluated) {
    const std::string message = errorText(lua_, state);
    lua_.lua_settop(state, 0);
    lua_.lua_pushlstring(run_, message.data(), message.size());
    return false;
  }
  return copyEvaluatedValue(state, confined.memory->used);
}

bool LuaInstance::copyEvaluatedValue(lua_State* from, std::size_t held) {
  // The copy is part of the run: what it makes counts against the bound of the project's
  // code beside what that code's state holds (the value's source among it) and the copies
  // of the run's values before it, and against the installed state's own bound.
  ScriptMemory& memory = *memory_;
  const std::size_t room = valueRoom_ > held ? valueRoom_ - held : 0;
  // The copies of earlier runs stay in the state until its collector frees them, and the
  // bound of this copy starts from what the state holds: without a collection now and then,
  // the copies of many objects' runs would pile up far past one run's bound.
  LuaBase::PooledState& pooled = engine_.pooledState(runKind_, level_);
  if (pooled.copiedValues >= collectAfterCopies() && !ScriptRunBudget::stopping()) {
    const int top = lua_.lua_gettop(run_);
    lua_.lua_pushcclosure(run_, collectGarbage, 0);
    if (lua_.lua_pcall(run_, 0, 0, 0) != 0) discardRun_ = true;
    lua_.lua_settop(run_, top);
    pooled.copiedValues = 0;
  }
  const std::size_t before = memory.used;
  const std::size_t limit = memory.limit;
  const bool exceeded = memory.exceeded;
  memory.limit = std::min(limit, before + memory.kept + room);
  memory.exceeded = false;
  ValueCopy copy{&lua_, from};
  const int top = lua_.lua_gettop(run_);
  lua_.lua_pushcclosure(run_, copyParameterValue, 0);
  lua_.lua_pushlightuserdata(run_, &copy);
  bool copied = false;
  {
    EnforcedMemory bounded(memory_);
    copied = lua_.lua_pcall(run_, 1, 1, 0) == 0 && !copy.refusal;
  }
  const bool overBound = memory.exceeded;
  memory.limit = limit;
  memory.exceeded = exceeded;
  lua_.lua_settop(from, 0);
  if (copied) {
    const std::size_t made = memory.used > before ? memory.used - before : 0;
    valueRoom_ -= std::min(valueRoom_, made);
    pooled.copiedValues += made;
    return true;
  }
  std::string error;
  if (copy.refusal)
    error = copy.refusal;
  else if (overBound)
    error.append(kValueTooLarge)
        .append(" (")
        .append(std::to_string(ScriptLimits::projectMemory() >> 20))
        .append(" MB)");
  else
    error = errorText(lua_, run_);
  lua_.lua_settop(run_, top);
  // What the copy made so far is let go now, so that the copies of the next runs do not
  // pile up beside it; a state whose collection fails is made anew. Not when the program is
  // quitting: it lets go of everything anyway.
  if (!ScriptRunBudget::stopping()) {
    lua_.lua_pushcclosure(run_, collectGarbage, 0);
    if (lua_.lua_pcall(run_, 0, 0, 0) != 0) discardRun_ = true;
    lua_.lua_settop(run_, top);
    pooled.copiedValues = 0;
  }
  lua_.lua_pushlstring(run_, error.data(), error.size());
  return false;
}

void LuaInstance::failRun(std::string_view chunk, std::string_view about) {
  // Whoever asked for the run learns that it ended for its time (or its work was given up),
  // not by a fault of its own, and may take its result from elsewhere.
  if (ScriptRunBudget::expired()) System::ObjectRunBudget::noteRunCutShort();
  std::string error = errorText(lua_, run_);
  if (memory_->exceeded) {
    // The state may hold what the script gathered up to its bound: it is made anew.
    discardRun_ = true;
    error = std::string(kMemoryExceeded) + " (" + std::to_string(memory_->limit >> 20) + " MB)";
  }
  error += about;
  std::exception_ptr hostFailure = takeHostFailure();
  logScriptError(error, chunk);
  lua_.lua_settop(run_, 0);
  // A failure of the host inside an interface function reaches the caller as itself.
  if (hostFailure) std::rethrow_exception(hostFailure);
  // On one line: the caller logs it ("script exception"), and a line break or terminal
  // command in the script's error must not make a log record of the script's choosing.
  throw System::Exception(convertUtf8ToAnsi(System::shownOnOneLine(System::sanitizeUtf8(error))));
}

void LuaInstance::logScriptError(std::string_view error, std::string_view chunk) const {
  // A run whose work was given up (the preview left its frame) did not fail by itself.
  if (System::ObjectRunBudget::cancelled()) {
    System::Log::verbose("Plugin::LuaInstance", "[%s] run given up with its work.",
                         definition().name.c_str());
    return;
  }
  // Nor one cut at the short time the window's thread gives project code: what it would
  // have given is taken from elsewhere (a text's length measured on another thread).
  if (System::ObjectRunBudget::threadLimit() && ScriptRunBudget::expired()) {
    System::Log::verbose("Plugin::LuaInstance", "[%s] run cut at the window's short try.",
                         definition().name.c_str());
    return;
  }
  // A script with a name of its own is named by it; a text's block has none, and is named by
  // its object, its layer and its frame. Each of its lines is shown on one line already.
  const System::Log::CausedRecords::RunError runError;
  System::Log::write(System::Log::SCRIPT,
                     definition().name.empty() ? std::string_view(runName_) : definition().name,
                     composeScriptErrorText(error, chunk));
}

// Modules of a script are looked for beside its file. A script that replaced the table
// package gets no paths. A project's code has no modules.
void LuaInstance::setPackagePath() {
  if (runKind_ == StateKind::Project) return;
  const std::string path = definition().directory + "/?.lua";
  const std::string cpath = path.substr(0, path.size() - 4) + ".so";
  lua_.lua_pushstring(run_, "package");
  lua_.lua_rawget(run_, LUA_GLOBALSINDEX);
  if (lua_.lua_type(run_, -1) == LUA_TTABLE) {
    for (const auto& [field, value] : {std::pair{"path", &path}, std::pair{"cpath", &cpath}}) {
      lua_.lua_pushstring(run_, field);
      lua_.lua_pushstring(run_, value->c_str());
      lua_.lua_rawset(run_, -3);
    }
  }
  lua_.lua_settop(run_, -2);
}

// ---- variables ---------------------------------------------------------------------------

void LuaInstance::setScriptVariables() {
  const Effect::ScriptEffect& effect = getEffect();
  const Effect::EffectContext& context = getRenderVideoTarget();
  std::string& prefix = assignmentPrefix();
  prefix.clear();
  evaluatedSources_.clear();
  valueRoom_ = ScriptLimits::projectMemory();
  VariableAccessSection section(*this);
  for (const Effect::ScriptVariable& variable : effect.scriptVariables()) {
    const Effect::EffectItem& item = *variable.item;
    // "@" names an assignment in the prefix; a plain name a field of obj, which only
    // numbers and checks have (texts are assigned under their plain name).
    const bool assigned = !variable.name.empty() && variable.name.front() == '@';
    std::string value;
    switch (item.typeCode) {
      case Effect::ItemType::Number: {
        const double number = itemAs<Effect::EffectItemNumber>(item).getValue(context);
        if (!assigned) {
          setFieldNumber(variable.name.c_str(), number);
          continue;
        }
        value = System::formatFixed(number);
        break;
      }
      case Effect::ItemType::Check: {
        const bool on = itemAs<Effect::EffectItemCheck>(item).value;
        if (!assigned) {
          setFieldBoolean(variable.name.c_str(), on);
          continue;
        }
        value = on ? "1" : "0";
        break;
      }
      case Effect::ItemType::String:
        value = luaStringLiteral(itemAs<Effect::EffectItemString>(item).value);
        break;
      case Effect::ItemType::ScriptString1:
      case Effect::ItemType::ScriptString2: {
        // Lua source stored in the project: never spliced into the chunk, but evaluated
        // on its own, confined, and handed to the chunk in its argument.
        const std::string& source = itemAs<Effect::EffectItemString>(item).value;
        if (item.typeCode == Effect::ItemType::ScriptString1 && source.empty()) break;
        evaluatedSources_.push_back(
            {item.typeCode == Effect::ItemType::ScriptString2 ? "{" + source + "}" : source,
             item.name.str()});
        value = "(...)[" + std::to_string(evaluatedSources_.size()) + "]";
        break;
      }
      case Effect::ItemType::File:
        if (!assigned) continue;
        value = luaStringLiteral(itemAs<Effect::EffectItemFile>(item).path);
        break;
      case Effect::ItemType::Color:
        if (!assigned) continue;
        value = System::formatFixed(colorNumber(itemAs<Effect::EffectItemColor>(item)));
        break;
      case Effect::ItemType::ColorOrNone: {
        if (!assigned) continue;
        const auto& color = itemAs<Effect::EffectItemColor>(item);
        value = color.none ? "nil" : System::formatFixed(colorNumber(color));
        break;
      }
      case Effect::ItemType::Select:
        if (!assigned) continue;
        value = System::formatFixed(itemAs<Effect::EffectItemSelect>(item).value);
        break;
      case Effect::ItemType::FontSelect:
        if (!assigned) continue;
        value = luaStringLiteral(fontFace(itemAs<Effect::EffectItemFontSelect>(item)));
        break;
      case Effect::ItemType::FigureSelect:
        if (!assigned) continue;
        value = luaStringLiteral(figureName(itemAs<Effect::EffectItemFigureSelect>(item)));
        break;
      default:
        throw System::makeNotImplementedException("Plugin::LuaInstance::setScriptVariables");
    }
    appendAssignment(prefix, assigned ? std::string_view(variable.name).substr(1) : variable.name,
                     value);
  }
}

void LuaInstance::setObjectVariables() {
  VariableAccessSection section(*this);
  ScriptPluginInstance::setObjectVariables();
}

void LuaInstance::getObjectVariables() {
  VariableAccessSection section(*this);
  ScriptPluginInstance::getObjectVariables();
}

double LuaInstance::getFieldNumber(const char* name) {
  lua_.lua_pushstring(run_, name);
  lua_.lua_rawget(run_, -2);
  const double value = lua_.lua_tonumber(run_, -1);
  lua_.lua_settop(run_, -2);
  return value;
}

void LuaInstance::setFieldNumber(const char* name, double value) {
  lua_.lua_pushstring(run_, name);
  lua_.lua_pushnumber(run_, value);
  lua_.lua_rawset(run_, -3);
}

void LuaInstance::setFieldBoolean(const char* name, bool value) {
  lua_.lua_pushstring(run_, name);
  lua_.lua_pushboolean(run_, value ? 1 : 0);
  lua_.lua_rawset(run_, -3);
}

LuaInstance::VariableAccessSection::VariableAccessSection(LuaInstance& instance)
    : instance_(instance) {
  const LuaFunctions& lua = instance.lua_;
  lua.lua_pushstring(instance.run_, "obj");
  lua.lua_rawget(instance.run_, LUA_GLOBALSINDEX);
  if (lua.lua_type(instance.run_, -1) != LUA_TTABLE) {
    lua.lua_settop(instance.run_, -2);
    throw System::makeException(
        "Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
        "obj table not defined");
  }
}

LuaInstance::VariableAccessSection::~VariableAccessSection() {
  instance_.lua_.lua_settop(instance_.run_, -2);
}

}  // namespace Plugin
