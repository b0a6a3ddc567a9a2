#pragma once
// The project the whole-program tests of project code open: script control objects whose
// code tries to end the program, hang it, change what installed scripts see and take memory
// without bound, between figures that show what the program drew; and the data home with
// the installed script that looks, after them, at what installed scripts share.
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

}  // namespace AppTest
