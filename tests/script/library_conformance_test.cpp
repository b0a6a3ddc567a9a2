// Every library function the program replaces or guards (the bounded ones, and the
// confinement's own collectgarbage, math.random and randomseed, load and loadstring) answers
// a script's call as the engine's own library does: the same results, and for wrong
// arguments the same errors, word for word and with the same position. Each call runs in a
// plain state of the engine's library and in the program's states, project code (confined)
// and installed scripts, as the same chunk.
#include <gtest/gtest.h>

#include <string>

#include "lua_test_support.h"

namespace {

// One call, the expression of `keep(...)`. Where one engine's answer is random (its
// math.random takes any number), the call is compared on the other engine only.
struct LibraryCall {
  // The text is pasted as it stands between the brackets of keep(...), so an entry may be a list
  // of several calls. In Lua every call of such a list but the last gives just one value, and an
  // error in one of them ends the whole list. That is why a call expected to fail belongs in an
  // entry of its own: beside others it would hide their answers. A function or a file has an
  // address in its text that differs between states, so an entry that yields one should ask for
  // its type instead.
  const char* expression;
  // Must be spelled exactly as the suite's parameter, because the loop compares the two as text. A
  // name that matches neither engine would leave the call out on both, with no failure to show it.
  // An entry with one string in its braces gets null here from the default.
  const char* onlyOn = nullptr;  // "lua" or "luaJIT"; both when null
};

// Wrong types, missing arguments (none and nil), extra arguments, numbers out of range,
// negative and huge counts, for each replaced function; and some right calls beside them.
const LibraryCall kCalls[] = {
    // collectgarbage: the options the library knows, with the confined table's refusal of
    // those that stop the collector or change its pace (they still answer as the library).
    {"collectgarbage('nooption')"},
    {"collectgarbage('')"},
    {"collectgarbage('COUNT')"},
    {"collectgarbage(1)"},
    {"collectgarbage({})"},
    {"collectgarbage(true)"},
    {"collectgarbage(nil)"},
    {"collectgarbage()"},
    {"collectgarbage('collect'), collectgarbage('collect', 5), collectgarbage(nil, 5)"},
    {"collectgarbage('count') > 0, type(collectgarbage('step')), type(collectgarbage('step', 0))"},
    {"type(collectgarbage('step', -1)), type(collectgarbage('step', 2^40)), "
     "type(collectgarbage('step', nil))"},
    {"collectgarbage('count', 1, 2) > 0"},
    {"collectgarbage('step', 'x')"},
    {"collectgarbage('step', {})"},
    {"collectgarbage('collect', 'x')"},
    {"collectgarbage('count', 'x')"},
    {"collectgarbage('nooption', 'x')"},
    {"collectgarbage('stop'), collectgarbage('restart')"},
    {"collectgarbage('stop', 5), collectgarbage('restart')"},
    {"collectgarbage('restart', 'x')"},
    {"collectgarbage('setpause', 200), collectgarbage('setstepmul', 200)"},
    {"collectgarbage('setpause', 'x')"},
    {"collectgarbage('setstepmul', {})"},
    {"collectgarbage('setpause', nil, 1)"},
    {"collectgarbage('isrunning')"},
    // math.random and math.randomseed.
    {"type(math.random()), (function() local v = math.random() return v >= 0 and v < 1 end)()"},
    {"(function() for i = 1, 50 do local v = math.random(3) "
     "if v < 1 or v > 3 or v % 1 ~= 0 then return v end end return 'in range' end)()"},
    {"(function() for i = 1, 50 do local v = math.random(-2, 2) "
     "if v < -2 or v > 2 or v % 1 ~= 0 then return v end end return 'in range' end)()"},
    {"(function() for i = 1, 50 do local v = math.random('3', '4') "
     "if v < 3 or v > 4 or v % 1 ~= 0 then return v end end return 'in range' end)()"},
    {"math.random(1), math.random(2, 2), math.random(-7, -7), math.random(0.5)"},
    {"math.random(0)"},
    {"math.random(-1)"},
    {"math.random(3, 1)"},
    {"math.random(1.9)", "lua"},
    {"math.random(2^31)", "lua"},
    {"math.random(2^32 + 1)", "lua"},
    {"math.random(-2^31, 2^31 - 1)", "lua"},
    {"math.random(2^53, 2^53)", "lua"},
    {"math.random(1/0)", "lua"},
    {"math.random(-1/0)", "lua"},
    {"math.random(0/0)", "lua"},
    {"math.random(1, 0/0)", "lua"},
    {"math.random('x')"},
    {"math.random({})"},
    {"math.random(nil)"},
    {"math.random(1, nil)"},
    {"math.random(nil, 1)"},
    {"math.random(1, 'x')"},
    {"math.random(1, 2, 3)", "lua"},
    {"(function() local v = math.random(1, 2, 3) return v == 1 or v == 2 end)()"},
    {"math.random(1, 2, nil)", "lua"},
    {"select('#', math.randomseed(1)), select('#', math.randomseed('12')), "
     "select('#', math.randomseed(1, 2)), select('#', math.randomseed(2^40))"},
    {"select('#', math.randomseed(1/0)), select('#', math.randomseed(0/0)), "
     "select('#', math.randomseed(-5.5))"},
    {"math.randomseed()"},
    {"math.randomseed(nil)"},
    {"math.randomseed('x')"},
    {"math.randomseed({})"},
    // The table functions.
    {"table.insert()"},
    {"table.insert(nil, 1)"},
    {"table.insert('x', 1)"},
    {"table.insert({})"},
    {"table.insert({}, 1, 2, 3)"},
    {"table.insert({}, 'x', 1)"},
    {"table.insert({}, nil, 1)"},
    {"table.insert({}, {}, 1)"},
    {"entries((function() local t = {1, 2} table.insert(t, nil) return t end)())"},
    {"entries((function() local t = {1, 2} table.insert(t, -1, 'x') return t end)())"},
    // (LuaJIT converts these positions to -2^31, from where its own insert and remove move
    // every slot up to the table's length.)
    {"entries((function() local t = {1, 2} table.insert(t, 2^32 + 1, 'x') return t end)())",
     "lua"},
    {"entries((function() local t = {1, 2} table.insert(t, 0/0, 'x') return t end)())", "lua"},
    {"table.remove()"},
    {"table.remove(nil)"},
    {"table.remove({}, 'x')"},
    {"table.remove({}, {})"},
    {"(function() local t = {1, 2, 3} return table.remove(t, nil), entries(t) end)()"},
    {"(function() local t = {1, 2, 3} return table.remove(t, 2, 'x'), entries(t) end)()"},
    {"(function() local t = {1, 2, 3} return table.remove(t, 2^32 + 1), entries(t) end)()",
     "lua"},
    {"(function() local t = {1, 2, 3} return table.remove(t, -2^31), entries(t) end)()", "lua"},
    {"table.maxn()"},
    {"table.maxn(nil)"},
    {"table.maxn({1, 2}, 'x')"},
    {"table.foreach()"},
    {"table.foreach(nil, print)"},
    {"table.foreach({}, nil)"},
    {"table.foreach({}, {})"},
    {"table.foreachi({}, 1)"},
    {"table.foreachi({1}, nil)"},
    {"table.foreachi('x', print)"},
    {"table.concat()"},
    {"table.concat(nil)"},
    {"table.concat({1, 2}, nil), table.concat({1, 2}, 3), table.concat({}, 'x')"},
    {"table.concat({1, {}})"},
    {"table.concat({1, 2}, {})"},
    {"table.concat({1, 2, 3}, ',', 2, 10)"},
    {"table.concat({1, 2, 3}, ',', nil, nil), table.concat({1, 2, 3}, ',', 3, 1)"},
    {"table.concat({1, 2, 3}, ',', 'x')"},
    {"table.concat({1, 2, 3}, ',', 1, {})"},
    {"table.concat({1, 2, 3}, ',', -1, 1)"},
    {"table.concat({1, 2, 3}, ',', 2^31 - 1, 2^31)"},
    {"table.concat({1, 2, 3}, ',', 1.5, 2.5)"},
    {"table.concat({1, 2, 3}, ',', 2^32 + 1)"},
    {"table.concat({1, 2, 3}, ',', 1, 2^32 + 2)"},
    {"table.sort()"},
    {"table.sort(nil)"},
    {"table.sort('x')"},
    {"table.sort({3, 1, 2}, 1)"},
    {"sorted({3, 1, 2}, nil)"},
    {"sorted({3, 'a', 1})"},
    {"sorted({3, 1, 2, 5, 4}, function(a, b) return true end)"},
    {"sorted({{}, {}})"},
    {"unpack()"},
    {"unpack(nil)"},
    {"unpack('abc')"},
    {"unpack({1, 2, 3}, nil, 2), unpack({1, 2, 3}, 2, nil)"},
    {"unpack({1, 2, 3}, 'x')"},
    {"unpack({1, 2, 3}, 1, 'x')"},
    {"unpack({1, 2, 3}, 2^31 - 1, 2^31)"},
    {"unpack({1, 2, 3}, -2^31, -2^31 + 1)"},
    {"unpack({1, 2, 3}, 1, 1e6)"},
    // The string functions.
    {"string.format()"},
    {"string.format(nil)"},
    {"string.format('%d', nil)"},
    {"string.format('%s')"},
    {"string.format('%s', nil)"},
    {"string.format('%s %s', 1)"},
    {"string.format('%d', {})"},
    {"string.format('%f', 'x')"},
    {"string.format('%q')"},
    {"type(string.format('%q', {}))"},
    {"string.format('%c', 256), string.format('%c', -1) == string.char(255)"},
    {"string.format('%d %d %x', 2^53, -2^53, -1)"},
    {"string.format('%5.2q|', 'x')"},
    {"string.format('%-', 1)"},
    {"string.format('%.', 1)"},
    {"string.format('x', 1, 2, 3)"},
    {"string.sub()"},
    {"string.sub('abc')"},
    {"string.sub('abc', nil)"},
    {"string.sub('abc', 2, nil), string.sub('abc', 2, 'x' and nil)"},
    {"string.sub('abc', {})"},
    {"string.sub('abc', 1, 'x')"},
    {"string.sub(nil, 1)"},
    {"string.sub('abc', 2^53), string.sub('abc', -2^53), string.sub('abc', 1, -2^53)"},
    {"string.sub('abc', 2^31), string.sub('abc', -2^31 - 1), string.sub('abc', 0/0)"},
    {"string.sub('abc', 1, 2, 3)"},
    {"string.upper()"},
    {"string.upper(nil)"},
    {"string.upper({})"},
    {"string.lower(true)"},
    {"string.reverse()"},
    {"string.reverse(12.5), string.upper('a', 'b')"},
    {"string.rep()"},
    {"string.rep('x')"},
    {"string.rep('x', nil)"},
    {"string.rep(nil, 1)"},
    {"string.rep({}, 1)"},
    {"string.rep('x', 'y')"},
    {"string.rep('x', -1), string.rep('x', 0), string.rep('x', -2^31), string.rep('', 3)"},
    {"string.rep('x', 2.9), string.rep('x', '3'), string.rep(5, 2)"},
    {"string.rep('x', 3, ', '), string.rep('x', 1, ','), string.rep('x', 0, ',')"},
    {"string.rep('x', 2, {})"},
    {"string.rep('x', 2^32 + 1), string.rep('x', 2^31)"},
    {"string.find()"},
    {"string.find('abc')"},
    {"string.find('abc', nil)"},
    {"string.find(nil, 'a')"},
    {"string.find('abc', {})"},
    {"string.find('abc', 'b', 'x')"},
    {"string.find('abc', 'b', 10), string.find('abc', '', 10), string.find('abc', '', 4)"},
    {"string.find('abc', 'b', -10), string.find('abc', 'c', -1), string.find('abc', 'b', 0)"},
    {"string.find('abc', 'b', nil), string.find('a.c', '.', 1, true), "
     "string.find('a.c', '.', nil, nil)"},
    {"string.find('abc', 'b', 2^31), string.find('abc', 'b', -2^31), "
     "string.find('abc', 'b', 2^53)"},
    {"string.find('abc', 'b', 2^32 + 2), string.match('abc', '.', 2^32 + 2), "
     "string.match('abc', '.', -2^32 - 2)"},
    {"string.find('abc', '%')"},
    {"string.find('abc', '[a')"},
    {"string.find('abc', '[%')"},
    {"string.find('abc', '(a')"},
    {"string.find('abc', 'a)')"},
    {"string.find('abc', '%1')"},
    {"string.find('abc', '(a)%2')"},
    {"string.find('abc', '%f')"},
    {"string.find('abc', '%b')"},
    {"string.find('abc', '%bx')"},
    {"string.find('a', string.rep('(', 33) .. 'a' .. string.rep(')', 33))"},
    {"string.match('key=val', '(%w+)=(%w+)'), string.match('abc', '()', 4), "
     "string.match('abc', '()', 5)"},
    {"string.match()"},
    {"string.match('abc', nil)"},
    {"string.match('abc', 'b', 'x')"},
    {"string.match('abc', 'b', {})"},
    {"iterate(string.gmatch, 'one two', '%a+')"},
    {"iterate(string.gmatch, 'abc', nil)"},
    {"iterate(string.gmatch, nil, 'a')"},
    {"iterate(string.gmatch, 'abc', '%')"},
    {"iterate(string.gmatch, 'abc', '(')"},
    {"iterate(string.gmatch, 'abc', '', 2)"},
    {"string.gsub()"},
    {"string.gsub('abc')"},
    {"string.gsub('abc', 'b')"},
    {"string.gsub('abc', 'b', nil)"},
    {"string.gsub('abc', 'b', true)"},
    {"string.gsub(nil, 'b', 'x')"},
    {"string.gsub('abc', nil, 'x')"},
    {"string.gsub('abc', 'b', 'x', 'y')"},
    {"string.gsub('abc', 'b', 'x', {})"},
    {"string.gsub('abc', 'b', 'x', -1), string.gsub('abc', 'b', 'x', 0), "
     "string.gsub('abc', '', '-', 1.5)"},
    {"string.gsub('abc', '', '-'), string.gsub('abc', 'b', 'x', nil), "
     "string.gsub('abc', 'b', 'x', 2^31)"},
    {"string.gsub('abc', 'b', 'x', 2^32 + 1), string.gsub('abc', 'b', 'x', -2^32 + 1)"},
    {"string.gsub('abc', 'b', '%2')"},
    {"string.gsub('abc', '(b)', '%2')"},
    {"string.gsub('abc', 'b', '%')"},
    {"string.gsub('abc', 'b', '%x%%%0%1')"},
    {"string.gsub('abc', 'b', {b = true})"},
    {"string.gsub('abc', 'b', {b = {}})"},
    {"string.gsub('abc', 'b', function() return {} end)"},
    {"string.gsub('abc', 'b', function() return false end), "
     "string.gsub('abc', '%w', {a = 1, b = 2.5})"},
    {"string.gsub('abc', '%', 'x')"},
    // The base functions.
    {"tonumber()"},
    {"tonumber(nil), tonumber(nil, nil), tonumber('10', nil), tonumber({}), tonumber(print)"},
    {"tonumber(nil, 16)"},
    {"tonumber({}, 16)"},
    {"tonumber('10', 99)"},
    {"tonumber('10', 1)"},
    {"tonumber('10', 0)"},
    {"tonumber('10', -16)"},
    {"tonumber('10', 'x')"},
    {"tonumber('10', {})"},
    {"tonumber('10', 16.9), tonumber('10', '16'), tonumber(10, 16), tonumber('0x10', 16)"},
    {"tonumber('z', 36), tonumber('Z', 36), tonumber('1e1', 10), tonumber(' -7 ', 10)"},
    {"tonumber('10', 2^32 + 16)"},
    {"tonumber('10', 1/0)"},
    {"tonumber('7fffffff', 16), tonumber('ffffffffffffffff', 16), tonumber('-ff', 16)"},
    {"tonumber('12', 10, 'extra'), tonumber('', 10), tonumber('  ', 10)"},
    {"print(setmetatable({}, {__tostring = function() return nil end}))"},
    // os.date and os.time.
    {"os.date({})"},
    {"os.date(true)"},
    {"os.date('!%Y', 'x')"},
    {"os.date('!%Y', {})"},
    {"os.date('!%Y', '86400'), os.date('!%Y', nil) == os.date('!%Y'), os.date(12, 0)"},
    {"os.date('!%Y-%m-%d', -1), os.date('!%H', 3600.9), os.date('!%Y', 0, 'extra')"},
    {"os.date('!%Y', 1e300), os.date('!%Y', -1e300), os.date('!%Y', 2^63)"},
    {"os.date('!*t', 'x')"},
    {"os.date('!*t', 0).month, os.date('!*t', 0, {}).year"},
    {"os.time('x')"},
    {"os.time(1, 2)"},
    {"os.time({})"},
    {"os.time({year = 2000})"},
    {"os.time({year = 2000, month = 1})"},
    {"os.time({year = 'x', month = 1, day = 1})"},
    {"os.time({year = 2000, month = 1, day = 1, hour = 'x'}) == "
     "os.time({year = 2000, month = 1, day = 1, hour = 12})"},
    {"type(os.time()), type(os.time(nil))"},
    // coroutine.resume and coroutine.wrap.
    {"coroutine.resume()"},
    {"coroutine.resume(nil)"},
    {"coroutine.resume({})"},
    {"coroutine.resume(print)"},
    {"coroutine.resume(coroutine.create(function(...) return select('#', ...) end), nil, nil)"},
    {"coroutine.wrap(function() return coroutine.resume(coroutine.running()) end)()"},
    {"coroutine.wrap()"},
    {"coroutine.wrap(nil)"},
    {"coroutine.wrap({})"},
    {"type(coroutine.wrap(print))"},
    {"coroutine.wrap(function(...) return select('#', ...) end)(nil, nil)"},
    {"type(coroutine.wrap(function() end, 'extra'))"},
    // loadstring and load.
    {"loadstring('return 1 + 1')()"},
    {"loadstring('return ...', '=name')(1, nil, 3)"},
    {"loadstring('x =')"},
    {"loadstring('x =', '=name')"},
    {"loadstring('x =', nil)"},
    {"loadstring('x =', 12)"},
    {"loadstring(12)"},
    {"type(loadstring(''))"},
    {"loadstring()"},
    {"loadstring(nil)"},
    {"loadstring({})"},
    {"loadstring(true)"},
    {"loadstring('return 1', {})"},
    {"loadstring('return 1', true)"},
    {"type(loadstring('return x', 'n', 't', {x = 5}))"},
    {"(function() local f, e = loadstring('return x', 'n', 't', {x = 5}) "
     "return f and f(), e end)()"},
    {"(function() local f, e = loadstring('return 1', 'n', 'b') return type(f), e end)()"},
    {"(function() local f, e = loadstring('return 1', 'n', 'x') return type(f), e end)()"},
    {"type(loadstring('return 1', 'n', {}))"},
    {"loadstring(string.rep(' ', 70000) .. 'x =')"},
    {"(function() local parts = {'return ', '4', '2'} local i = 0 "
     "return load(function() i = i + 1 return parts[i] end)() end)()"},
    {"(function() local n = 0 return load(function() n = n + 1 if n == 1 then return 'x =' end "
     "end) end)()"},
    {"(function() local n = 0 return load(function() n = n + 1 if n == 1 then return 'x =' end "
     "end, '=reader') end)()"},
    {"(function() local n = 0 local f, e = load(function() n = n + 1 if n == 1 then return 42 "
     "end end) return type(f), e end)()"},
    {"(function() local n = 0 local f, e = load(function() n = n + 1 if n == 1 then "
     "return 'return 1' end return '' end) return f and f(), e end)()"},
    {"load(function() return {} end)"},
    {"load(function() return true end)"},
    {"load(function() error('in reader') end)"},
    {"load(function() error({}) end)"},
    {"load(function() error(true) end)"},
    {"load(function() error() end)"},
    {"type(load(function() return nil end))"},
    {"load()"},
    {"load(nil)"},
    {"load({})"},
    {"load(12)"},
    {"(function() local f, e = load('return 5') return f and f(), e end)()"},
    {"load('x =')"},
    {"load(function() end, {})"},
    {"type(load(function() end, 12))"},
};

// The calls of installed scripts that start a command (os.execute is the program's own,
// io.popen the library's behind a check of its arguments).
const LibraryCall kProcessCalls[] = {
    {"os.execute()"},
    {"os.execute(nil)"},
    {"os.execute('exit 3')"},
    {"os.execute('kill -9 $$')"},
    {"os.execute('exit 1', 'extra')"},
    {"os.execute(7)"},
    {"os.execute({})"},
    {"os.execute(true)"},
    {"io.popen('echo hi'):read('*l')"},
    {"io.popen('echo x', 'r'):read('*a')"},
    {"io.popen('exit 2'):close()"},
    {"io.type(io.popen('true'))"},
    {"(function() local f = io.popen('cat > /dev/null', 'w') f:write('x') return f:close() end)()"},
    {"io.popen()"},
    {"io.popen({})"},
    {"io.popen('true', {})"},
    {"io.popen(5, 'r'):close()"},
    {"io.popen('true', 'x')"},
    {"io.popen('echo \\'quoted\\' \"$0\" `echo x`; exit 4'):read('*a')"},
};

// The calls of installed scripts that open a file and keep it.
const LibraryCall kFileCalls[] = {
    {"io.type(io.open('/dev/null'))"},
    {"io.open('/nonexistent/file')"},
    {"io.open('/dev/null', 'x')"},
    {"io.open()"},
    {"io.open({})"},
    {"io.open('/dev/null', {})"},
    {"io.open(5, 'r')"},
    {"io.type(io.tmpfile())"},
    {"io.type(io.lines('/dev/null'))"},
    {"io.lines('/dev/null')()"},
    {"io.lines('/nonexistent/file')"},
    {"io.lines({})"},
    {"io:lines('/dev/null')"},
    {"(function() local lines = io.lines return lines('/nonexistent/file') end)()"},
    {"io.type(io.input('/dev/null'))"},
    {"io.input('/nonexistent/file')"},
    {"io.input({})"},
    {"io.input(io.stdin) == io.stdin"},
    {"(function() local f = io.open('/dev/null') f:close() return io.input(f) end)()"},
    {"io.output('/nonexistent/dir/file')"},
    {"io.output(true)"},
    {"io.output(io.stdout) == io.stdout"},
};

// The chunk of a call: the harness's functions, then the call, whose results or error the
// script prints with mes. The same text runs in every state, so positions agree.
std::string chunkOf(const LibraryCall& call) {
  // The harness stands first because the call uses its functions: keep and show around each
  // expression, and helpers such as entries, sorted and iterate within some of them. The next
  // piece is joined on without a separator, so the harness's text has to end where a new statement
  // can start.
  std::string chunk = TestSupport::kLibraryHarness;
  // The call sits in a function given to pcall, so that an error it raises comes back as false and
  // a message, and is printed and compared like any result. Written directly as pcall's argument,
  // it would be evaluated before the protection began. As an argument of keep it is also no tail
  // call, so the function around it is still on the stack to give the error its position.
  chunk += "mes(show(pcall(function() return keep(";
  // Nothing is escaped or checked: the entry has to be valid Lua as an argument list. One with a
  // syntax error would stop the whole chunk from loading, outside the reach of the pcall written
  // into it.
  chunk += call.expression;
  // Closes keep, the function, pcall, show and mes, in that order. The entry table.maxn() thus
  // ends the chunk with mes(show(pcall(function() return keep(table.maxn()) end))).
  chunk += ") end)))";
  return chunk;
}

// A chunk run in a new state with nothing but the engine's own libraries; what it printed,
// or why it failed.
std::string runInLibraryState(const Plugin::LuaFunctions& lua, const std::string& chunk) {
  // Each chunk gets a state of its own, so a seed, a collector setting or a changed default file
  // left by one call cannot colour the reference answer of the next. The state is made through the
  // engine's own function table, so Lua is compared with Lua and LuaJIT with LuaJIT.
  lua_State* state = lua.luaL_newstate();
  // The standard libraries go in unchanged, with none of the program's replacements over them.
  // This is what makes the state's answers the reference.
  lua.luaL_openlibs(state);
  std::string outcome;
  // Four steps joined by ||, so the first that fails skips the rest and leaves its error message
  // on top of the stack. The small mes has to be defined and run before the chunk, which calls it;
  // it stores the text in the global printed, where the C++ side can fetch it afterwards. A second
  // call of mes would overwrite the first text.
  if (lua.luaL_loadstring(state, "function mes(text) printed = text end") != 0 ||
      lua.lua_pcall(state, 0, 0, 0) != 0 || lua.luaL_loadstring(state, chunk.c_str()) != 0 ||
      lua.lua_pcall(state, 0, 0, 0) != 0) {
    // The same prefix that a failed run has in the text from outcomeOf, so that failures on both
    // sides can be compared as strings. The reason follows below, from the message still on the
    // stack.
    outcome = "failed: ";
  } else {
    // Both pcalls asked for no results, so after success there is nothing of theirs on the stack,
    // and the text has to be pushed from the globals. LUA_GLOBALSINDEX is the pseudo-index of the
    // globals table in the Lua 5.1 interface, which LuaJIT shares.
    lua.lua_getfield(state, LUA_GLOBALSINDEX, "printed");
  }
  // Taken along with the pointer so that a text with a zero byte inside is appended whole and not
  // cut at that byte.
  size_t length = 0;
  // Index -1 is the error message after a failure and the printed text after success, so one read
  // serves both branches. A chunk that never called mes leaves printed nil, for which
  // lua_tolstring gives null; the outcome then stays empty.
  if (const char* text = lua.lua_tolstring(state, -1, &length)) outcome.append(text, length);
  // Closing frees the strings of the state, the one that text pointed to among them, so it has to
  // come after the copy into outcome. It is reached on failure as well as on success, and also
  // closes files the chunk left open.
  lua.lua_close(state);
  return outcome;
}

// Compares the answers of a plain library state with those of the program's states, one table of
// calls at a time. Answers are compared as whole texts, so a different word or position in an
// error message fails the test just as a wrong result does. The test parameter is the name of the
// engine, which also decides which entries of a table apply.
class LibraryConformanceTest : public TestSupport::EngineRunTest {
 protected:
  // The base's own set-up comes first, before the run below makes use of the engine.
  void SetUp() override {
    EngineRunTest::SetUp();
    // The script is empty because only its side effect is wanted. expectAsTheLibrary asks the
    // engine for its functions to build the reference before it runs a call in the program's
    // states, so without this run the first call would come too early.
    run("", false);  // loads the engine's library
  }

  // Each call of `calls` for this engine gives in the program's states, of project code
  // when `fromProject` and of installed scripts, what it gives in a library state.
  template <std::size_t kCount>
  void expectAsTheLibrary(const LibraryCall (&calls)[kCount], bool fromProject) {
    // The table is taken by reference to an array, so its length is deduced and a new entry is
    // covered without a count to update.
    for (const LibraryCall& call : calls) {
      // Null is tested first, since a std::string may not be made from it. The conversion matters
      // too: == on two plain char pointers would compare addresses and not letters. For example,
      // math.random(1.9) is marked "lua", so under "luaJIT" it is passed over.
      if (call.onlyOn && std::string(call.onlyOn) != GetParam()) continue;
      // All entries fail on the same few source lines, so the trace is what tells which call a
      // failure belongs to.
      SCOPED_TRACE(call.expression);
      // Built once and used for every state. Error messages can quote the chunk's text and line,
      // so chunks that differed even in layout could give different messages for the same
      // behaviour.
      const std::string chunk = chunkOf(call);
      // One reference serves both comparisons below. It may itself be an error text: a wrong
      // argument is expected to fail here too, and the program has to fail with the same words.
      const std::string library = runInLibraryState(engine->functions(), chunk);
      // Skipped for the tables of commands and files, which are checked for installed scripts
      // alone. outcomeOf turns a failed run into text, and EXPECT_EQ does not end the test, so one
      // wrong answer still lets the remaining calls be checked.
      if (fromProject)
        EXPECT_EQ(TestSupport::outcomeOf([&] { return run(chunk, true); }), library)
            << "project code";
      // This comparison is made for every table. It has to stay before the reset below, which
      // would otherwise hide nothing but also help nothing: the reset is for the next call. For
      // example, collectgarbage('setpause', nil, 1) sets the pause to 0, and a later question for
      // the old pause would answer 0 where a new state answers 200.
      EXPECT_EQ(TestSupport::outcomeOf([&] { return run(chunk, false); }), library)
          << "installed script";
      // An installed script may stop the collector or change its pace: the next call finds
      // them as a new state has them.
      run("collectgarbage('restart') collectgarbage('setpause', 200) "
          "collectgarbage('setstepmul', 200)",
          false);
    }
  }
};

// These strings are what GetParam returns, and they must agree with the spelling used in onlyOn.
// Each of the four tests below runs once for each engine, eight runs in all.
INSTANTIATE_TEST_SUITE_P(Engines, LibraryConformanceTest, ::testing::Values("lua", "luaJIT"));

// Covers the functions that confined code can call as well, so an entry normally runs three times:
// in the library state, as project code and as an installed script. An entry must therefore give
// the same answer each time; calls with random or changing results are reduced to a type or a
// range check.
TEST_P(LibraryConformanceTest, EveryReplacedFunctionAnswersAsTheLibrary) {
  expectAsTheLibrary(kCalls, true);
}

// The commands really run, once for the reference and once for the program, so an entry must be
// harmless to repeat, and it needs a POSIX shell. The raw status counts as part of the answer:
// with Lua 5.1 on Linux, os.execute('exit 3') gives 3 * 256 = 768, and a shell killed by signal 9
// gives 9.
TEST_P(LibraryConformanceTest, AnInstalledScriptsCommandsAnswerAsTheLibrary) {
  // False leaves out the project-code run.
  expectAsTheLibrary(kProcessCalls, false);
}

// The entries rely on /dev/null being there and on the /nonexistent paths being absent, since the
// error text for a missing file is part of what is compared. Opened files are looked at through
// io.type or compared with a standard stream, as their own text differs from state to state.
TEST_P(LibraryConformanceTest, AnInstalledScriptsFilesAnswerAsTheLibrary) {
  expectAsTheLibrary(kFileCalls, false);
}

// Project code's calls that would stop the collector or change its pace answer as the
// library's do, and change nothing: the pace stays, and the collector goes on collecting.
TEST_P(LibraryConformanceTest, ProjectCodeCannotStopTheCollectorOrChangeItsPace) {
  // Compared with fixed numbers, because here the library would differ: it would answer 0 200 1000
  // 200 1, each second question showing the value just set. Getting 200 again shows that the first
  // request changed nothing. The loop then makes 200000 tables without calling restart; at 48
  // bytes each they would come to about 9400 KB if none were freed, well over the limit of 4000,
  // as collectgarbage('count') answers in KB.
  EXPECT_EQ(run(R"(
local answers = {collectgarbage('stop'), collectgarbage('setpause', 1000),
    collectgarbage('setpause', 1000), collectgarbage('setstepmul', 1),
    collectgarbage('setstepmul', 1)}
local before = collectgarbage('count')
for i = 1, 200000 do local t = {i} end
mes(table.concat(answers, ' ') .. ' ' ..
    (collectgarbage('count') - before < 4000 and 'collected' or 'grew')))",
                true),
            "0 200 200 200 200 collected");
}

}  // namespace
