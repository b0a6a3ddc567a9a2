#pragma once
// Reading the header of a script movement: its lines set the options the movement offers
// ("--twopoint", "--speed", "--param", "--timecontrol"), its engine ("--script"), its menu
// label and its information text.
#include <string>

namespace Effect {
class ScriptMovement;
}

namespace Plugin {

// Reads the whole text of the movement's record. A line that cannot be read ends the
// reading with the WARN line "script params load faild [%s]\n%s"; the options read before it
// stay. The engine is then the one "--script" named, else the one named `engine` (null:
// the default).
void readMovementHeader(Effect::ScriptMovement& movement, std::string* label,
                        const char* engine);

}  // namespace Plugin
