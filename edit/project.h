#pragma once
// The project: its scenes by id, the current scene's id and the project file's path.
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Edit {

class Scene;

// How a project file was read.
enum class ProjectLoad {
  Whole,    // everything the file holds was read
  Damaged,  // opened, but not whole: the file was cut short or has parts that could not be read
  Failed,   // not opened: the file is no project, or could not be read as one
};

// What Project::loadFile read of a file, for the message about a damaged one.
struct ProjectLoadReport {
  ProjectLoad outcome = ProjectLoad::Whole;
  int objectsRead = 0;    // objects now in the project
  int objectsFailed = 0;  // object sections that could not be read
  // The number of objects the writer recorded; -1 for a file without the record (written by
  // an older version), which is judged by what can be judged without it.
  int objectsRecorded = -1;
  // The file ends before its writer finished: its end record is missing, or its last line
  // has no line end. `lines` and `bytes` say where it ends.
  bool cut = false;
  int lines = 0;
  uint64_t bytes = 0;
  int damagedLines = 0;      // lines that are not lines of the format (a cut last one aside)
  int firstDamagedLine = 0;  // the first of them, 0 when none
  bool sceneMissing = false;  // no scene section at all: every file written has one

  // Whether anything beyond single objects was lost: a cut, damaged lines, a missing scene,
  // or fewer object sections than recorded.
  bool fileDamaged() const;
  // The text shown for a load that was not whole (translated); empty for a whole one.
  std::string message() const;
};

class Project {
 public:
  // The scene, made on first use with the display order after every other scene's.
  std::shared_ptr<Scene> getOrCreateScene(int32_t id);
  // The scene, or empty.
  std::shared_ptr<Scene> findScene(int32_t id) const;
  // The smallest id from 1 upwards that no scene uses.
  int32_t findFreeSceneId() const;
  // Every scene, by ascending display order, scenes of equal order by id.
  std::vector<std::shared_ptr<Scene>> getSortedScenes() const;
  // Empties the scene's layer table and drops it; nothing for scene 0, the current scene or
  // an id no scene has.
  void deleteScene(int32_t id);
  // Empties every scene's layer table and drops every scene; current scene 0, no path.
  void reset();
  // How many times a project of this process was reset (a new project, one opened): what
  // keeps per project, such as the Lua states of a project's code, is made anew when it
  // changes, so that one project's code never sees what another's left.
  static uint64_t resetCount();
  // The project the script runs of this thread are for: the current one, or, while a
  // RunsFor lives, the one it names. Work that goes on without the edit data (a text
  // measured on a thread of its own) names the project it was asked for, so that its code
  // runs in that project's states alone, never in those of a project opened meanwhile.
  static uint64_t runsFor();
  class RunsFor {
   public:
    explicit RunsFor(uint64_t project);
    ~RunsFor();
    RunsFor(const RunsFor&) = delete;
    RunsFor& operator=(const RunsFor&) = delete;

   private:
    std::optional<uint64_t> saved_;
  };
  // After the project file was opened at `newProjectPath` while `path` still names the place
  // it was saved at: the file items whose files are missing but lay under the old project
  // folder are, once the user agreed, pointed at the same place under the new folder. One
  // question for all of them; a refusal changes nothing.
  void updateEffectItemFilePath(const std::string& newProjectPath);
  // Whether some object of the project reads the file at `path` (a movie, a picture, a
  // sound, any file item): the same file on disk, whatever name or link leads to it. False
  // when nothing is at `path`.
  bool readsFile(const std::string& path) const;

  // The project file (project_file.cpp). saveFile writes the whole project, with a record
  // of how many objects it wrote and an end record as its last lines: the file is replaced
  // only once it is complete, so a failure leaves the old file as it was and throws. A
  // project larger than the reader opens (System::IniFile::maxFileSize) is refused with
  // errno EFBIG ("File too large") before the old file is touched.
  //
  // loadFile reads a file into this project, which the caller has reset: a failure outside
  // the objects throws (also a file over the read limit). An object that fails (or would
  // overlap another) is left out; a file cut short or damaged opens with what could be read.
  // Either way the load is reported Damaged with what was read and lost, and one error box
  // saying so is posted after all was read.
  void saveFile(const std::string& filePath) const;
  ProjectLoadReport loadFile(const std::string& filePath);

  std::string path;  // empty for a new project
  int32_t currentSceneId = 0;
  std::unordered_map<int32_t, std::shared_ptr<Scene>> scenes;
};

}  // namespace Edit
