#pragma once
// The string and table library functions whose running time a script's input can make long
// (pattern matching that backtracks, and results far larger than the arguments), replaced by
// our own versions that keep to the run's time budget. The instruction-count hook that
// bounds a run never fires inside a C library function, so without these one call such as
// string.find(string.rep("a", 3000), ".-.-.-.-b") could hold the engine for minutes.
//
// The replacements give Lua 5.1's results and error messages; they look at the budget every
// few thousand steps and raise ScriptRunBudget::kExceeded once it is used up.
#include <lua5.1/lua.hpp>

namespace Plugin {

struct LuaFunctions;

// Replaces string.find, match, gmatch, gsub and rep, table.concat and sort, and xpcall, in
// the state's own library tables (the string metatable's __index is the string table, so
// method calls on strings reach them too). Called once on a new state, right after its
// standard libraries are opened and before anything copies the tables.
void installBoundedLibrary(const LuaFunctions& lua, lua_State* state);

// Loads the text of a run's chunk as luaL_loadstring does (up to its first zero byte, named
// by itself), but a piece at a time, with a look at the run's clock before each: the parse of
// a few hundred kilobytes can take seconds, which no hook sees. Returns 0 with the function
// on the stack, or not 0 with the message: ScriptRunBudget::kExceeded for a load that the
// run's budget ended. With `textOnly` (a project's code) a compiled chunk is refused as the
// confined load refuses one: the engine does not check the code it reads from one.
int loadChunk(const LuaFunctions& lua, lua_State* state, const char* chunk, bool textOnly);

}  // namespace Plugin
