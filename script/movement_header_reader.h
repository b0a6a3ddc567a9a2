#pragma once
// Reading the header of a script movement: its lines set the options the movement offers
// ("--twopoint", "--speed", "--param", "--timecontrol"), its engine ("--script"), its menu
// label and its information text.
#include <string>

namespace Effect {
class ScriptMovement;
}

namespace Plugin {

// Reads the whole text of the movement's record. A value that cannot be read is refused with
// a WARN line that names the file and the line (HeaderWarnings) and reads as 0; params past
// what a track's text carries are left out; an unknown "--script" engine is ignored. The
// other lines are read as ever. The engine is then the one "--script" named, else the one
// named `engine` (null: the default).
void readMovementHeader(Effect::ScriptMovement& movement, std::string* label,
                        const char* engine);

}  // namespace Plugin
