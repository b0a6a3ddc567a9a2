// The project file: every scene with its settings, the layers that differ from the
// defaults, and every object with its frames, flags, group and effect chain.
//
// The writer produces the text itself, section by section in a fixed order; the reader
// loads the whole file into an ini store and looks the numbered sections up by name (0, 1,
// 2 ...), so the order of sections in the file does not matter to it. Everything read is checked before it reaches the model: layers and frames
// against their ranges, sizes and rates against zero (and sizes against what the graphics
// device can draw), and every object against the objects already on its layer.
//
// So that a file cut short (a full disk, a copy broken off, a crash of another writer) is
// told from a whole one, the writer records the number of objects it writes in [project]
// ("objects") and ends the file with an [end] section that repeats it. Versions that do not
// know the two keys read past them. A file with the record and without its end was cut; a
// file without the record (an older version's) is judged by what can be: a last line
// without its line end, lines that are not lines of the format, no scene at all, an object
// number missing below the highest one.
//
// The file also names the file the work came from damaged, when there is one ("damaged" in
// [project], Project::damagedFile), so that the question before a save over it holds in
// every later run. Older versions read past the key.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "edit/edit_limits.h"
#include "edit/group_table.h"
#include "edit/ini_section_writer.h"
#include "edit/layer.h"
#include "edit/layer_object_manager.h"
#include "edit/object.h"
#include "edit/project.h"

#include <atomic>
#include <optional>
#include "edit/scene.h"
#include "edit/scene_size_limit.h"
#include "effect/effect_base.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/dialog.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/quit_deadline.h"
#include "system/translate_service.h"

namespace Edit {

namespace {

using System::IniFile;

// Midpoints one object may bring from a file. Far more than any edit makes; it keeps a
// damaged frame list from growing an object (and every track on it) without bound.
constexpr std::size_t kProjectFileMaxFileMidpoints = 65536;

// The section that ends every project file this version writes, and the key of the object
// count it and [project] hold.
constexpr const char* kEndSection = "end";
constexpr const char* kObjectCountKey = "objects";
// The key in [project] that names a file the work came from damaged (Project::damagedFile).
constexpr const char* kDamagedFileKey = "damaged";

// A text value is one line of the file: a line break would end it early and turn the rest
// into lines of their own, so the text is cut there.
std::string_view oneLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

void writeText(System::File& file, std::string_view key, std::string_view text) {
  IniFile::writeValueLine(file, key, oneLine(text));
}

// A path is written whole or not at all: cut at a line break, it would name another file (the
// part of the name before the break), which a later save would then write over.
std::string_view wholePathOrNone(std::string_view path) {
  return oneLine(path).size() == path.size() ? path : std::string_view();
}

// A required int that must be positive (sizes, rates); 0 or less would divide by zero
// where frames become times.
int32_t readPositive(const IniFile::SectionRef& section, std::string_view key, const char* place) {
  const IniFile::VALUE& value = section.getValue(key);
  const int32_t number = value.toInt();
  if (number <= 0)
    throw System::makeException(place, "ini file parameter out of range.", value.getPlaceText());
  return number;
}

// A scene id of a section: 0 or more.
int32_t readSceneId(const IniFile::SectionRef& section, const char* place) {
  const IniFile::VALUE& value = section.findValue("scene");
  const int32_t id = value.toInt(0);
  if (id < 0)
    throw System::makeException(place, "ini file parameter out of range.", value.getPlaceText());
  return id;
}

// The last layer the file must describe (0 when none): the last one that holds an object
// or whose settings differ from the defaults, from the slots themselves. A named, locked or
// hidden layer past the last object is part of the project as much as one among objects.
int32_t lastLayerToSave(const LayerObjectManager& table) {
  for (int32_t layer = table.layerCount() - 1; layer > 0; --layer) {
    const LayerObjects& slot = table.getLayerObjects(layer);
    if (slot.layer && slot.index() >= 0 && slot.layer->isModified()) return layer;
    for (const auto& object : slot.objects)
      if (object->layer == layer) return layer;
  }
  return 0;
}

// The objects of a layer the file holds, by start: a slot also lists objects of other
// layers that reach into it. The slot's own order is by start once the scope closed; sorted
// here as well so that a save never depends on it.
std::vector<const Object*> objectsToSave(const LayerObjects& slot, int32_t layer) {
  std::vector<const Object*> objects;
  for (const auto& object : slot.objects)
    if (object->layer == layer) objects.push_back(object.get());
  std::stable_sort(objects.begin(), objects.end(),
                   [](const Object* a, const Object* b) { return a->start < b->start; });
  return objects;
}

// The numbers of the object sections of a file ("0", "1", ... as the writer names them), in
// ascending order. A name with a sign, a leading zero or more digits than an int holds is no
// object section.
std::vector<int> objectSectionNumbers(const IniFile& ini) {
  std::vector<int> numbers;
  for (const auto& entry : ini.sections()) {
    const std::string& name = entry.first;
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name.front() == '0') ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    int number = 0;
    std::from_chars(name.data(), name.data() + name.size(), number);
    numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::size_t countObjectsToSave(const std::vector<std::shared_ptr<Scene>>& scenes) {
  std::size_t count = 0;
  for (const auto& scene : scenes) {
    const int32_t lastLayer = lastLayerToSave(*scene);
    for (int32_t layer = 0; layer <= lastLayer; ++layer)
      for (const auto& object : scene->getLayerObjects(layer).objects)
        if (object->layer == layer) ++count;
  }
  return count;
}

}  // namespace

// ---- project -------------------------------------------------------------------------------

std::vector<std::shared_ptr<Scene>> Project::getSortedScenes() const {
  std::vector<std::shared_ptr<Scene>> sorted;
  sorted.reserve(scenes.size());
  for (const auto& entry : scenes) sorted.push_back(entry.second);
  // Scenes of equal display order (a file may say so) go by id, so that every save of the
  // same project writes the same file.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a->displayOrder != b->displayOrder ? a->displayOrder < b->displayOrder : a->id < b->id;
  });
  return sorted;
}

void Project::deleteScene(int32_t id) {
  if (id == 0 || id == currentSceneId) return;
  const auto found = scenes.find(id);
  if (found == scenes.end()) return;
  found->second->clear();
  scenes.erase(found);
}

namespace {
std::atomic<uint64_t> projectResets{0};
thread_local std::optional<uint64_t> runsForProject;
}  // namespace

uint64_t Project::resetCount() { return projectResets.load(); }

uint64_t Project::runsFor() { return runsForProject.value_or(resetCount()); }

Project::RunsFor::RunsFor(uint64_t project) : saved_(runsForProject) {
  runsForProject = project;
}

Project::RunsFor::~RunsFor() { runsForProject = saved_; }

void Project::reset() {
  projectResets.fetch_add(1);
  for (const auto& entry : scenes) entry.second->clear();
  scenes.clear();
  currentSceneId = 0;
  path.clear();
  damagedFile.clear();
}

namespace {

// Writes the project's sections in the order of the file: [project] with the object record,
// each scene with its layers and objects, and the end record. Each object goes to
// `writeObject` with its scene and its section number, which writes it (or notes it).
using ObjectWriter = std::function<void(const Scene& scene, const Object& object, int section)>;
void writeSections(const Project& project, const std::string& path,
                   const std::string& damagedFile, System::File& file,
                   const ObjectWriter& writeObject) {
  const auto sorted = project.getSortedScenes();
  const std::size_t objectCount = countObjectsToSave(sorted);
  writeSection(file, "project");
  writeText(file, "file", wholePathOrNone(path));
  if (!wholePathOrNone(damagedFile).empty()) writeText(file, kDamagedFileKey, damagedFile);
  writeInt(file, "display.scene", project.currentSceneId);
  writeInt(file, kObjectCountKey, static_cast<int64_t>(objectCount));

  int layerSection = 0;
  int objectSection = 0;
  for (std::size_t n = 0; n < sorted.size(); ++n) {
    const Scene& scene = *sorted[n];
    writeSection(file, "scene." + std::to_string(n));
    scene.save(file);
    const int32_t lastLayer = lastLayerToSave(scene);
    for (int32_t layer = 0; layer <= lastLayer; ++layer) {
      const LayerObjects& slot = scene.getLayerObjects(layer);
      if (slot.layer && slot.index() >= 0 && slot.layer->isModified()) {
        writeSection(file, "layer." + std::to_string(layerSection++));
        slot.layer->save(file, scene.id, layer);
      }
      for (const Object* object : objectsToSave(slot, layer))
        writeObject(scene, *object, objectSection++);
    }
  }
  writeSection(file, kEndSection);
  writeInt(file, kObjectCountKey, static_cast<int64_t>(objectCount));
}

}  // namespace

void Project::saveFile(const std::string& filePath) const {
  constexpr const char* place = "Edit::Project::saveFile";
  System::Log::verbose("System::IniFile::Save::Save", "saveFile : %s", filePath.c_str());
  // Written beside the target and renamed over it when complete: a failure part-way never
  // leaves a truncated project behind. A project the reader would refuse as too large is
  // refused here, while it grows, before the old file is touched. The temporary is listed
  // while it is written, as an export's is: a project may lie anywhere, and what a killed
  // save left beside it goes at the next start, not only at the next save of that file.
  System::SafeFileWriter writer(filePath, System::SafeFileWriter::Temporary::Listed);
  System::File& file = writer.file();
  GroupTable groups;
  writeSections(*this, path, damagedFile, file,
                [&](const Scene& scene, const Object& object, int section) {
                  LayerObjectManager::saveObject(file, scene.id, std::to_string(section), object,
                                                 groups, scene.focusObject.get());
                  System::IniFile::checkWrittenSize(file.position(), place);
                });
  System::IniFile::checkWrittenSize(file.position(), place);
  writer.commit();
}

std::optional<std::string> Project::saveToText(const SavedTextFrame& frame,
                                               const std::function<bool()>& goOn) const {
  constexpr const char* place = "Edit::Project::saveToText";
  System::File file = System::File::inMemory();
  GroupTable groups;
  bool stopped = false;
  writeSections(*this, frame.path, frame.damagedFile, file,
                [&](const Scene& scene, const Object& object, int section) {
                  if (stopped || !goOn()) {
                    stopped = true;
                    return;
                  }
                  const auto focus = frame.focus.find(scene.id);
                  LayerObjectManager::saveObject(
                      file, scene.id, std::to_string(section), object, groups,
                      focus == frame.focus.end() ? nullptr : focus->second);
                  System::IniFile::checkWrittenSize(file.position(), place);
                });
  if (stopped) return std::nullopt;
  System::IniFile::checkWrittenSize(file.position(), place);
  std::string text(file.position(), '\0');
  file.seek(0);
  if (!text.empty()) file.readBlock(text.data(), text.size());
  return text;
}

uint64_t Project::estimateSavedSize(std::size_t sampled) const {
  // Every object the writer would write, in its order, noted while the rest is written.
  struct Written {
    const Scene* scene;
    const Object* object;
    int section;
  };
  std::vector<Written> objects;
  System::File file = System::File::inMemory();
  writeSections(*this, path, damagedFile, file,
                [&objects](const Scene& scene, const Object& object, int section) {
                  objects.push_back({&scene, &object, section});
                });
  const uint64_t frame = file.position();
  if (objects.empty()) return frame;
  // Objects spread evenly over the project stand for all of them, each under the section
  // name the writer gives it.
  const std::size_t step = std::max<std::size_t>(1, (objects.size() + sampled - 1) /
                                                        std::max<std::size_t>(1, sampled));
  GroupTable groups;
  std::size_t written = 0;
  for (std::size_t n = 0; n < objects.size(); n += step) {
    const Written& entry = objects[n];
    LayerObjectManager::saveObject(file, entry.scene->id, std::to_string(entry.section),
                                   *entry.object, groups, entry.scene->focusObject.get());
    ++written;
  }
  const uint64_t sample = file.position() - frame;
  if (written == objects.size()) return frame + sample;
  return frame + static_cast<uint64_t>(static_cast<double>(sample) /
                                       static_cast<double>(written) *
                                       static_cast<double>(objects.size()));
}

ProjectLoadReport Project::loadFile(const std::string& filePath) {
  constexpr const char* place = "Edit::Project::loadFile";
  // Only a regular file is opened: a folder is no project, and a pipe, a device or a file of
  // the kernel's own file systems (also through a link) could block the reader or never end.
  if (!System::File::isRegular(filePath))
    throw System::makeException(place, "failed to open file.", filePath);
  IniFile ini;
  ini.setGiveUpOnQuit(true);
  ini.loadFile(filePath);
  const IniFile::ReadSummary& summary = ini.readSummary();
  if (summary.tooLarge) throw System::makeErrnoException("read", place, EFBIG);
  // The program is ending: what was read so far is dropped with the store.
  const auto giveUpOnQuit = [&filePath] {
    System::Log::info(place, "the load was given up: the program is ending. file=%s",
                      filePath.c_str());
    throw LoadGivenUp("the load of " + filePath + " was given up: the program is ending");
  };
  if (summary.givenUp) giveUpOnQuit();

  // The settings reader gives an empty file for one it cannot read; every project file
  // begins with its [project] section, so a file without one is no project.
  const IniFile::SectionRef project = ini.getSection("project");
  if (!project.exists())
    throw System::makeException(place, "project section not found.", filePath);
  path = System::FileName::expandVariable(project.findValue("file").toString(""));
  damagedFile =
      System::FileName::expandVariable(project.findValue(kDamagedFileKey).toString(""));
  currentSceneId = project.findValue("display.scene").toInt(0);

  ProjectLoadReport report;
  // The writer's record, when the file has one: a damaged value counts as none.
  const auto recorded = IniFile::parseInt(project.findValue(kObjectCountKey).text);
  if (recorded && *recorded >= 0) report.objectsRecorded = *recorded;
  const IniFile::SectionRef end = ini.getSection(kEndSection);
  const auto endRecorded = IniFile::parseInt(end.findValue(kObjectCountKey).text);
  report.cut = !summary.endsWithLineBreak ||
               (report.objectsRecorded >= 0 && endRecorded != report.objectsRecorded);
  report.lines = summary.lines;
  report.bytes = summary.bytes;
  report.damagedLines = summary.illegalLines + summary.longLines;
  report.firstDamagedLine = summary.firstIllegalLine;
  // The line a cut ended inside is told as the cut, not again as a damaged line.
  if (!summary.endsWithLineBreak && summary.lastIllegalLine == summary.lines) {
    --report.damagedLines;
    if (report.damagedLines == 0) report.firstDamagedLine = 0;
  }

  for (int n = 0;; ++n) {
    const IniFile::SectionRef section = ini.getSection("scene", n);
    if (!section.exists()) break;
    const IniFile::VALUE& idValue = section.getValue("scene");
    const int32_t id = idValue.toInt();
    if (id < 0)
      throw System::makeException(place, "ini file parameter out of range.",
                                  idValue.getPlaceText());
    getOrCreateScene(id)->load(section);
  }
  report.sceneMissing = !ini.getSection("scene", 0).exists();

  for (int k = 0;; ++k) {
    const IniFile::SectionRef section = ini.getSection("layer", k);
    if (!section.exists()) break;
    const int32_t sceneId = readSceneId(section, place);
    const int32_t index = section.getValue("layer").toInt();
    Scene& scene = *getOrCreateScene(sceneId);
    scene.ensureLayer(index).layer->load(section);
  }

  GroupTable groups;
  const auto loadObject = [&](const std::string& name) {
    if (System::quitAsked()) giveUpOnQuit();
    try {
      const IniFile::SectionRef section = ini.getSection(name);
      const int32_t sceneId = readSceneId(section, "Edit::LayerObjectManager::loadObjectIniFile");
      Scene& scene = *getOrCreateScene(sceneId);
      auto object = LayerObjectManager::loadObjectIniFile(scene, ini, name, groups);
      if (section.findValue("focus").toInt(0) != 0) scene.focusObject = object;
      ++report.objectsRead;
    } catch (const std::exception& exception) {
      // Only this object is lost; the rest of the project loads.
      System::Log::warn(place, "object load failed. [%s]\n%s", name.c_str(), exception.what());
      ++report.objectsFailed;
    }
  };
  if (report.objectsRecorded < 0) {
    // A file without the record (an older version's) numbers its objects from 0 without a
    // gap: every object section it holds is read, and a number missing below the highest is
    // a section that was lost.
    const std::vector<int> numbers = objectSectionNumbers(ini);
    if (!numbers.empty())
      report.objectsMissing = numbers.back() + 1 - static_cast<int>(numbers.size());
    for (const int number : numbers) loadObject(std::to_string(number));
  } else {
    // The objects are numbered from 0. Up to the recorded count a missing number is a lost
    // object and the sections after it are still read; past it, the first missing number
    // ends them. The record cannot make the search longer than the file has sections.
    const int searched = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(report.objectsRecorded),
                              ini.sectionCount()));
    for (int m = 0;; ++m) {
      const std::string name = std::to_string(m);
      if (!ini.hasSection(name)) {
        if (m < searched) continue;
        break;
      }
      loadObject(name);
    }
  }

  // The root scene always exists, and the current scene is one that does.
  getOrCreateScene(0);
  if (!findScene(currentSceneId)) currentSceneId = 0;
  for (const auto& entry : scenes) entry.second->update();
  if (report.fileDamaged() || report.objectsFailed > 0) {
    report.outcome = ProjectLoad::Damaged;
    System::Log::warn(place,
                      "project file not read whole. file=%s lines=%d bytes=%llu cut=%d "
                      "damaged lines=%d (first %d) objects read=%d failed=%d recorded=%d "
                      "missing=%d",
                      filePath.c_str(), report.lines,
                      static_cast<unsigned long long>(report.bytes), report.cut ? 1 : 0,
                      report.damagedLines, report.firstDamagedLine, report.objectsRead,
                      report.objectsFailed, report.objectsRecorded, report.objectsMissing);
    Dialog::postError("%s", report.message().c_str());
  }
  return report;
}

bool ProjectLoadReport::fileDamaged() const {
  return cut || damagedLines > 0 || sceneMissing || objectsMissing > 0 ||
         (objectsRecorded >= 0 && objectsRead + objectsFailed < objectsRecorded);
}

std::string ProjectLoadReport::message() const {
  if (outcome == ProjectLoad::Whole) return {};
  // Objects that could not be read in a file that is otherwise whole: the box names only
  // that, as it always has.
  if (!fileDamaged())
    return Translate::translateText(Translate::TranslateService::TextKind::Message,
                                    "一部のオブジェクトの読み込みに失敗しました");
  const auto number = [](auto value) { return std::to_string(value); };
  std::string text = Translate::formatMessage(
      "プロジェクトファイルが壊れています。読み込めた部分だけを開きました", {});
  const auto line = [&text](const std::string& next) {
    text += "\n";
    text += next;
  };
  if (cut)
    line(Translate::formatMessage("ファイルは%d行目、%dバイトで途切れています",
                                  {number(lines), number(bytes)}));
  if (damagedLines > 0)
    line(Translate::formatMessage("%d行目から%d行が読めませんでした",
                                  {number(firstDamagedLine), number(damagedLines)}));
  if (sceneMissing) line(Translate::formatMessage("シーンの設定がありません", {}));
  if (objectsRecorded >= 0)
    line(Translate::formatMessage("読み込んだオブジェクト: %d（ファイルの記録: %d）",
                                  {number(objectsRead), number(objectsRecorded)}));
  else
    line(Translate::formatMessage("読み込んだオブジェクト: %d", {number(objectsRead)}));
  if (objectsMissing > 0)
    line(Translate::formatMessage("ファイルから欠けているオブジェクト: %d",
                                  {number(objectsMissing)}));
  if (objectsFailed > 0)
    line(Translate::formatMessage("読み込めなかったオブジェクト: %d", {number(objectsFailed)}));
  text += "\n";
  line(Translate::formatMessage(
      "上書き保存すると、読み込めなかった部分はファイルから失われます", {}));
  return text;
}

// ---- scene and layer -------------------------------------------------------------------------

void Scene::save(System::File& file) const {
  writeInt(file, "scene", id);
  // A name cut to nothing at a line break is left out like an empty one.
  if (!oneLine(name).empty()) writeText(file, "name", name);
  writeInt(file, "video.width", width);
  writeInt(file, "video.height", height);
  writeInt(file, "video.rate", rate);
  writeInt(file, "video.scale", scale);
  writeInt(file, "audio.rate", audioRate);
  writeInt(file, "cursor.frame", cursorFrame);
  writeInt(file, "display.frame", displayFrame);
  writeInt(file, "display.layer", displayLayer);
  writeInt(file, "display.zoom", zoom.zoom);
  writeInt(file, "display.order", displayOrder);
  writeText(file, "display.camera", camera.toString());
}

void Scene::load(const System::IniFile::SectionRef& section) {
  constexpr const char* place = "Edit::Scene::load";
  // Everything is read and checked before the scene changes.
  // A name is one line: what a line break inside it cuts off is not part of it, as the
  // writer would not keep it either. A name cut to nothing is the scene's default name.
  std::string newName(oneLine(section.findValue("name").toString("")));
  if (newName.empty()) newName = getDefaultSceneName(id);
  const int32_t newWidth = readPositive(section, "video.width", place);
  const int32_t newHeight = readPositive(section, "video.height", place);
  // A scene the graphics device cannot draw is refused here, with the project, rather than
  // failing at every frame.
  checkSceneSize(newName, newWidth, newHeight, place);
  const int32_t newRate = readPositive(section, "video.rate", place);
  const int32_t newScale = readPositive(section, "video.scale", place);
  const IniFile::VALUE& audioValue = section.findValue("audio.rate");
  const int32_t newAudioRate = audioValue.toInt(48000);
  if (newAudioRate <= 0)
    throw System::makeException(place, "ini file parameter out of range.",
                                audioValue.getPlaceText());
  const int32_t newCursor = clampFrame(section.findValue("cursor.frame").toInt(0));
  const int32_t newDisplayFrame = clampFrame(section.findValue("display.frame").toInt(0));
  const int32_t newDisplayLayer =
      std::clamp<int32_t>(section.findValue("display.layer").toInt(0), 0, kLayerLimit - 1);
  int32_t newZoom = section.findValue("display.zoom").toInt(zoom.zoom);
  const int32_t newOrder = section.findValue("display.order").toInt(id);

  name = std::move(newName);
  width = newWidth;
  height = newHeight;
  rate = newRate;
  scale = newScale;
  audioRate = newAudioRate;
  cursorFrame = newCursor;
  displayFrame = newDisplayFrame;
  displayLayer = newDisplayLayer;
  if (zoom.normalizer)
    zoom.normalizer(newZoom);
  else
    FrameZoom::defaultNormalizer(newZoom);
  zoom.zoom = newZoom;
  displayOrder = newOrder;
  if (section.hasKey("display.camera")) camera.fromString(section.findValue("display.camera").text);
}

void Layer::save(System::File& file, int32_t sceneId, int32_t layerIndex) const {
  writeInt(file, "layer", layerIndex);
  if (sceneId != 0) writeInt(file, "scene", sceneId);
  if (!oneLine(name).empty()) writeText(file, "name", name);
  if (locked) writeInt(file, "lock", 1);
  if (hidden) writeInt(file, "hide", 1);
}

void Layer::load(const System::IniFile::SectionRef& section) {
  std::string newName(oneLine(section.findValue("name").toString("")));
  const bool newLocked = section.findValue("lock").toInt(0) != 0;
  const bool newHidden = section.findValue("hide").toInt(0) != 0;
  name = std::move(newName);
  locked = newLocked;
  hidden = newHidden;
}

// ---- objects ---------------------------------------------------------------------------------

void LayerObjectManager::saveObject(System::File& file, int32_t sceneId,
                                    const std::string& sectionName, const Object& object,
                                    GroupTable& groups, const Object* focusObject) {
  writeSection(file, sectionName);
  writeInt(file, "layer", object.layer);
  if (sceneId != 0) writeInt(file, "scene", sceneId);
  if (&object == focusObject) writeInt(file, "focus", 1);
  object.saveFrame(file);
  object.saveCameraClipping(file);
  if (object.group) writeInt(file, "group", groups.numberOf(object.group.get()));
  object.saveEffectSections(file, sectionName);
}

std::shared_ptr<Object> LayerObjectManager::loadObjectIniFile(Scene& scene,
                                                              const System::IniFile& file,
                                                              const std::string& section,
                                                              GroupTable& groups) {
  constexpr const char* place = "Edit::LayerObjectManager::loadObjectIniFile";
  const IniFile::SectionRef keys = file.getSection(section);
  const int32_t layer = keys.getValue("layer").toInt();
  const std::vector<IniFile::VALUE> frames = keys.getValue("frame").split(",");
  if (frames.size() < 2) throw System::makeException(place, "not enough frame number list.");
  if (frames.size() - 2 > kProjectFileMaxFileMidpoints)
    throw System::makeException(place, "invalid frame number list.");
  const int32_t start = frames.front().toInt();
  const int32_t end = frames.back().toInt();
  if (end < start) throw System::makeException(place, "invalid frame number list.");
  // Checks the layer, the frame range and the other objects of the layer: an object that
  // would overlap one already read is refused like any other bad object.
  std::shared_ptr<Object> object = scene.createEmptyObject(layer, start, end);
  try {
    object->loadCameraClipping(keys);
    for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
      const int32_t frame = frames[i].toInt();
      if (!object->canAddSectionAt(frame))
        throw System::makeException(place, "invalid frame number list.");
      object->addSection(frame, nullptr);
    }
    const int32_t group = keys.findValue("group").toInt(0);
    if (group != 0) object->joinGroup(groups.groupOf(group));
    object->loadEffectIniFile(file, section);
  } catch (...) {
    object->removeFromGroup();
    scene.removeObject(*object);
    throw;
  }
  return object;
}

void Object::loadCameraClipping(const System::IniFile::SectionRef& section) {
  const bool newCamera = section.findValue("camera").toInt(1) != 0;
  const bool newClipping = section.findValue("clipping").toInt(0) != 0;
  camera = newCamera ? 1 : 0;
  clipping = newClipping ? 1 : 0;
}

void Object::loadEffectIniFile(const System::IniFile& file, const std::string& section) {
  Effect::EffectService* registry = Effect::EffectService::instance();
  int count = 0;
  for (;; ++count) {
    const IniFile::SectionRef keys = file.getSection(section, count);
    if (!keys.exists()) break;
    const std::string name = keys.getValue("effect.name").toString();
    if (!registry)
      throw System::makeException("Effect::EffectService::findEffect", "not found effect.", name);
    const Effect::EffectDefine& define = *registry->findEffect(name);
    std::shared_ptr<Effect::EffectBase>* entry = setEffectByDefine(define);
    (*entry)->loadIniSectionParameter(keys);
  }
  if (count == 0) throw System::makeException("Edit::Object::loadEffectIniFile", "no effect defined.");
  // A later section may have replaced the input by one of other media (the replacement is
  // checked against the input it replaces): the effects that no longer suit it go, and an
  // input gets the output that goes with it, as after the same edit on the timeline. Only a
  // consistent chain is ever saved again.
  fitEffectsToInput();
  // Every effect (also an output an input brought along) holds one value per point.
  for (const auto& effect : effects)
    if (effect) setSectionNum(*effect, sectionCount());
}

}  // namespace Edit
