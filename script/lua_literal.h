#pragma once
// Parameter values reach a script as assignments in front of its text. The values come
// from project files, which anyone may hand the user, so each is written as a Lua string
// literal that no byte of the value can end early: the chunk holds exactly the value.
#include <string>
#include <string_view>

namespace Plugin {

// `text` (any bytes) as a double-quoted Lua literal: quotes, backslashes and every control
// byte escaped (line breaks included, so the assignments stay on one line and the script's
// line numbers stay its own), other bytes as they are.
std::string luaStringLiteral(std::string_view text);

// Appends "name=value;" to the assignments of a run; `value` is Lua source (a literal, a
// number, nil), empty meaning nil.
void appendAssignment(std::string& prefix, std::string_view name, std::string_view value);

}  // namespace Plugin
