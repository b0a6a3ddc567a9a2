#pragma once
// Reading the header of a script movement: its lines set the options the movement offers
// ("--twopoint", "--speed", "--param", "--timecontrol"), its engine ("--script"), its menu
// label and its information text.
#include <string>

namespace Effect {
class ScriptMovement;
}

namespace Plugin {

// Reads the whole text of the movement's record. A value that does not read (a number, an
// unknown "--script" engine) ends the reading at its line, the options before it kept; a
// number that is not finite reads as 0, and params past what a track's text carries are
// left out. Each is a WARN line that names the file and the line (HeaderWarnings). The
// engine is then the one "--script" named, else the one named `engine` (null: the default).
void readMovementHeader(Effect::ScriptMovement& movement, std::string* label,
                        const char* engine);

}  // namespace Plugin
