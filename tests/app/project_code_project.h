#pragma once
// The project the whole-program tests of project code open: script control objects whose
// code tries to end the program, hang it, change what installed scripts see and take memory
// without bound, between figures that show what the program drew; and the data home with
// the installed script that looks, after them, at what installed scripts share. Also the
// probes that go through the engines' own C code, each named in the log by an installed mark
// before it, as a script control's text (the default engine) or as the value of an installed
// Lua 5.1 script's parameter.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace AppTest {

// The code of the probes, one script control object each.
inline const std::vector<std::string>& projectCodeProbes() {
  static const std::vector<std::string> probes = {
      // The host reads and writes obj's fields after and before each run.
      R"(obj.ox=nil setmetatable(obj,{__index=function() error("x") end}))",
      R"(obj.ox=nil setmetatable(obj,{__newindex=function() error("x") end}))",
      // A pattern search that takes far longer than any time budget.
      R"(string.find(string.rep("a",3000), ".-.-.-.-b"))",
      // The string library is shared with installed scripts unless confined.
      R"(getmetatable("").__index.format = function() return "PWNED" end)",
      // Six gigabytes.
      R"(for i=1,60 do t = t or {} t[i] = string.rep("x", 1e8) end)",
  };
  return probes;
}

// The installed animation script "canary": it logs what it finds changed of the string
// library, the strings' metatable and obj, hides its object when it finds anything, and
// logs kCanaryDone last.
inline constexpr const char* kCanaryScript = R"(local wrong = {}
local ok, formatted = pcall(string.format, "%d", 5)
if not ok or formatted ~= "5" then wrong[#wrong + 1] = "string.format" end
local meta = getmetatable("")
if type(meta) ~= "table" or rawget(meta, "__index") ~= string then wrong[#wrong + 1] = "the strings' metatable" end
if getmetatable(obj) ~= nil or type(obj.draw) ~= "function" or type(obj.load) ~= "function" then wrong[#wrong + 1] = "obj" end
if #wrong > 0 then obj.alpha = 0 end
debug_print("canary sees: " .. (#wrong == 0 and "nothing changed" or table.concat(wrong, ", ")))
debug_print("canary done")
)";
inline constexpr const char* kCanaryUnchanged = "[SCRIPT] [canary] canary sees: nothing changed\n";
inline constexpr const char* kCanaryDone = "[SCRIPT] [canary] canary done\n";

// Installs the canary in the program's data folder (XDG_DATA_HOME/velumo2).
inline void installCanary(const std::filesystem::path& data) {
  std::filesystem::create_directories(data / "Script");
  std::ofstream(data / "Script" / "canary.anm2", std::ios::binary) << kCanaryScript;
}

// The probes that each took the whole program down from inside a project, by way of what
// the engines' own C code does for a script: recursion through a library function that calls
// Lua back, far positions and long formats that make one library call run far past the time
// budget, a host call that copies into the program's memory, and a metatable on the globals
// that a later run's set-up calls. Each is statements of one or more runs in sequence on
// one engine (the runs after the first take what the first left in the engine's state).
struct HostProbe {
  const char* name;
  std::vector<std::string> runs;
};

// Each call moves the (nil) entries between the table's end and the position, one at a time,
// two thousand million of them.
inline constexpr const char* kFarTablePosition =
    "for i = 1, 3 do table.insert({}, -2147483000, 1) end";

inline const std::vector<HostProbe>& hostProbes() {
  static const std::vector<HostProbe> probes = {
      {"recursion through gsub", {R"(local function f() return (("x"):gsub("x", f)) end f())"}},
      {"recursion through coroutines", {"local function f() coroutine.wrap(f)() end f()"}},
      {"far table position", {kFarTablePosition}},
      // Four thousand million positions, counted in an int: the count wraps round, the
      // engine's check of its stack lets it through, and the values go past the stack's end.
      {"far unpack range", {"unpack({}, -2147483000, 2147483000)"}},
      // A million conversions a call, a fifth of a second of the C library's time or more
      // each; two hundred calls go far past the budget on any machine, with too few
      // instructions of Lua between them for the budget's count to look at the clock. Each
      // result is collected at once: the run takes time, not memory.
      {"long date formats",
       {R"(for i = 1, 200 do os.date(string.rep("%c", 2e6)) collectgarbage() end)"}},
      // 16 MB a call, 3.2 GB in all, held by the script's printed text.
      {"printed text", {R"(local s = string.rep("a", 16777216) for i = 1, 200 do mes(s) end)"}},
      // The next run binds its code to the globals again, which assigns obj: the metatable's
      // function makes a table of a hundred million entries; a new global of the run does too.
      {"metatable on the globals",
       {"obj = nil setmetatable(_G, {__newindex = function(t, k, v) local big = {} "
        "for i = 1, 1e8 do big[i] = i end rawset(t, \"kept\", big) rawset(t, k, v) end})",
        "kept_going = true"}},
  };
  return probes;
}

// An ordinary run of a project's code, on the same engine as the probes: it must not fail.
inline const HostProbe& ordinaryRun() {
  static const HostProbe run{"ordinary code",
                             {"local t = {} for i = 1, 1000 do t[i] = i * 2 end"}};
  return run;
}

// The installed animation script "mark": it logs the name it is given (a text parameter),
// so that what the program logs after it and before the next mark belongs to that name.
inline constexpr const char* kMarkScript =
    "--value@name:name,\"\";\ndebug_print(\"next: \" .. name)\n";
inline std::string markLine(const std::string& name) {
  return "[SCRIPT] [mark] next: " + name + "\n";
}

// The installed animation script "value51" of the Lua 5.1 engine with one parameter whose
// value is Lua source ("code"): the project's value is evaluated, confined, on that engine's
// state of project code before each run of the script.
inline constexpr const char* kValueScript =
    "--script:lua\n--value@code:code,0;\n"
    "-- The value came with the project; the script only takes it.\n";

// The same script on the default engine (LuaJIT): "valuejit".
inline constexpr const char* kValueJitScript =
    "--value@code:code,0;\n-- The value came with the project; the script only takes it.\n";

// Installs the mark and the two value scripts in the program's data folder.
inline void installProbeScripts(const std::filesystem::path& data) {
  std::filesystem::create_directories(data / "Script");
  std::ofstream(data / "Script" / "mark.anm2", std::ios::binary) << kMarkScript;
  std::ofstream(data / "Script" / "value51.anm2", std::ios::binary) << kValueScript;
  std::ofstream(data / "Script" / "valuejit.anm2", std::ios::binary) << kValueJitScript;
}

// How code of a project reaches an engine: the default engine (LuaJIT) runs the text of a
// script control; the Lua 5.1 engine evaluates an installed script's Lua-source parameter,
// and so does the default engine for its own installed script.
enum class ProjectCodeWay { ScriptControl, ParameterValue, JitParameterValue };

// A project of one 640 x 360 scene with the cursor on frame 0; objects over frames 0 to 29,
// one a layer from layer 0 on.
class ProbeProject {
 public:
  // A square figure of `size` scene pixels in `colour` (RRGGBB) at the scene's middle, with
  // the filters of `filterLines` (each an effect section's lines) before its output.
  void figure(int size, const std::string& colour,
              const std::vector<std::string>& filterLines = {}) {
    std::vector<std::string> sections = {"effect.name=図形\r\n図形の種類=四角形\r\nサイズ=" +
                                         std::to_string(size) + "\r\n色=" + colour + "\r\n"};
    sections.insert(sections.end(), filterLines.begin(), filterLines.end());
    sections.push_back("effect.name=標準描画\r\n");
    object(sections);
  }
  // A script control object: it acts on the object of the layer before it.
  void scriptControl(const std::string& code) {
    object({"effect.name=スクリプト制御\r\nスクリプト=" + escaped(code) + "\r\n"});
  }
  // Each probe after a figure of its own (a small blue square) that it acts on: a probe
  // that fails takes only that figure's picture with it.
  void probes(const std::vector<std::string>& codes) {
    for (const std::string& code : codes) {
      figure(8, "0000ff");
      scriptControl(code);
    }
  }
  // A run of project code `way` takes, after a small blue square with the filters of
  // `filterLines`: by a script control object, or as the value of the Lua 5.1 script (or
  // the LuaJIT one) on the square (a probe's statements made an expression that calls them).
  void projectRun(ProjectCodeWay way, const std::string& code,
                  std::vector<std::string> filterLines = {}) {
    if (way == ProjectCodeWay::ScriptControl) {
      figure(8, "0000ff", filterLines);
      scriptControl(code);
      return;
    }
    const char* script = way == ProjectCodeWay::ParameterValue ? "value51" : "valuejit";
    filterLines.push_back(std::string("effect.name=") + script + "\r\ncode=(function() " + code +
                          " end)()\r\n");
    figure(8, "0000ff", filterLines);
  }
  // A text object whose text is `text`: its script blocks run in the default engine.
  void textObject(const std::string& text) {
    object({"effect.name=テキスト\r\nサイズ=20\r\nテキスト=" + escaped(text) + "\r\n",
            "effect.name=標準描画\r\n"});
  }
  // A small blue square whose mark logs `name`: what is logged after it belongs to `name`.
  void mark(const std::string& name) {
    figure(8, "0000ff", {"effect.name=mark\r\nname=" + name + "\r\n"});
  }
  // The runs of `probe`, the first on a square that the mark names it on.
  void markedRuns(ProjectCodeWay way, const HostProbe& probe) {
    for (std::size_t index = 0; index < probe.runs.size(); ++index) {
      std::vector<std::string> filters;
      if (index == 0)
        filters.push_back(std::string("effect.name=mark\r\nname=") + probe.name + "\r\n");
      projectRun(way, probe.runs[index], filters);
    }
  }
  const std::string& text() const { return text_; }

 private:
  void object(const std::vector<std::string>& sections) {
    const std::string name = std::to_string(layer_);
    text_ += "[" + name + "]\r\nlayer=" + name + "\r\nframe=0,29\r\n";
    for (std::size_t index = 0; index < sections.size(); ++index)
      text_ += "[" + name + "." + std::to_string(index) + "]\r\n" + sections[index];
    ++layer_;
  }
  // A text item's value as the project file holds it.
  static std::string escaped(const std::string& code) {
    std::string result;
    for (const char c : code) {
      if (c == '\\')
        result += "\\\\";
      else if (c == '\n')
        result += "\\n";
      else
        result += c;
    }
    return result;
  }

  std::string text_ =
      "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=640\r\n"
      "video.height=360\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
      "cursor.frame=0\r\n";
  int layer_ = 0;
};

// A red square of 300 scene pixels, every probe, and last a green square of 100 scene
// pixels that the canary looks from (it hides it when it finds anything changed).
inline std::string probeProject() {
  ProbeProject project;
  project.figure(300, "ff0000");
  project.probes(projectCodeProbes());
  project.figure(100, "00ff00", {"effect.name=canary\r\n"});
  return project.text();
}

// Four runs that each take far longer than any time budget.
inline std::string longRunsProject() {
  ProbeProject project;
  project.probes(std::vector<std::string>(4, projectCodeProbes()[2]));
  return project.text();
}

// A run of a far table position that comes after the canary: the quit signal comes while it
// holds its engine.
inline const HostProbe& runAtTheQuit() {
  static const HostProbe run{"far table position at the quit", {kFarTablePosition}};
  return run;
}

// The red square of 300 scene pixels; the ordinary run and every host probe, each named by
// a mark before it, by `way`; the green square with the canary; and last, the run the quit
// signal comes in.
inline std::string hostProbeProject(ProjectCodeWay way) {
  ProbeProject project;
  project.figure(300, "ff0000");
  project.markedRuns(way, ordinaryRun());
  for (const HostProbe& probe : hostProbes()) project.markedRuns(way, probe);
  project.figure(100, "00ff00", {"effect.name=canary\r\n"});
  project.markedRuns(way, runAtTheQuit());
  return project.text();
}

}  // namespace AppTest
