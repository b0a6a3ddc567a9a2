#pragma once
// The project: its scenes by id, the current scene's id and the project file's path.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Edit {

class Object;
class Scene;

// What Project::loadFile throws when it gave up part-way because a quit was asked
// (System::quitAsked): nothing of the file is to be taken.
struct LoadGivenUp : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
  // In a file without the record: object numbers missing below the highest one it holds
  // (sections lost from the middle of the file).
  int objectsMissing = 0;
  // The file ends before its writer finished: its end record is missing, or its last line
  // has no line end. `lines` and `bytes` say where it ends.
  bool cut = false;
  int lines = 0;
  uint64_t bytes = 0;
  int damagedLines = 0;      // lines that are not lines of the format (a cut last one aside)
  int firstDamagedLine = 0;  // the first of them, 0 when none
  bool sceneMissing = false;  // no scene section at all: every file written has one

  // Whether anything beyond single objects was lost: a cut, damaged lines, a missing scene,
  // fewer object sections than recorded, or object numbers missing from a file without the
  // record.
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
  // saying so is posted after all was read. A quit signal during the read makes it give up
  // (LoadGivenUp) between lines and between objects: the program is ending.
  void saveFile(const std::string& filePath) const;
  ProjectLoadReport loadFile(const std::string& filePath);
  // What the UI thread changes outside an edit-update scope, read there for a write on
  // another thread: the project's path and damaged-file mark, each scene's focus object.
  struct SavedTextFrame {
    std::string path;
    std::string damagedFile;
    std::unordered_map<int32_t, const Object*> focus;
  };
  // What saveFile would write, in memory, for a thread that holds the edit lock shared.
  // `goOn` is asked before each object; once it says no, the write stops and gives nothing.
  // A project past the size the reader opens throws as saveFile does.
  std::optional<std::string> saveToText(const SavedTextFrame& frame,
                                        const std::function<bool()>& goOn) const;
  // About how many bytes saveFile would write, measured in memory: the project's sections
  // whole and at most `sampled` objects spread evenly over it, scaled to all of them (exact
  // when the project holds no more). A file written with keys at their defaults left out
  // reads into a project whose saved form is several times larger; this tells, without
  // writing it, whether that passes the size the reader opens. Failure throws.
  uint64_t estimateSavedSize(std::size_t sampled) const;

  std::string path;  // empty for a new project
  // A file this project's work came from that opened damaged: what could not be read of it
  // is still only there, so no save replaces it without the user's word. The files the
  // project is written to record it (the recovery backups, the resume file, the user's own
  // saves), so that it holds in every later run until the user agrees to a save over it.
  // Empty when there is none.
  std::string damagedFile;
  int32_t currentSceneId = 0;
  std::unordered_map<int32_t, std::shared_ptr<Scene>> scenes;
  // The files of the objects' effects that draw nothing (Effect::EffectBase::unreadMedia),
  // each once, in the order of the scenes and layers. Each ask may open a file: the effects
  // are asked for `budget` at most, and those left unasked that name a file are counted in
  // `unasked`.
  std::vector<std::string> unreadMediaFiles(std::chrono::milliseconds budget,
                                            std::size_t& unasked) const;

 private:
  // Calls visit(effect) for each effect of the objects of every scene.
  template <class Visit>
  void forEachEffect(Visit&& visit) const;
  // Calls visit(item, path) for each item of the objects' effects that names a file.
  template <class Visit>
  void forEachFileItem(Visit&& visit) const;
};

}  // namespace Edit
