/*
 * Keeps effect and movement definitions in two hash tables keyed by name and the aliases in a
 * plain list, and answers name lookups, menu lists and dropped-file questions. Registration
 * funnels into registerEffectPrototype, registerMovementPrototype and registerAlias, which draw
 * their indexes from one shared counter. The hash tables have no useful order of their own, so the
 * menu lists are collected first and then sorted by each entry's `order`. The constructor runs the
 * steps in sequence, and later ones rely on earlier ones: number items need the published
 * movements. Lookups hand out pointers into these containers, so replacing the aliases ends the
 * life of alias pointers handed out before.
 */
#include "effect/effect_service.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "effect/builtin_movements.h"
#include "effect/media_access.h"
#include "effect/movement_registry.h"
#include "system/dialog.h"
#include "system/file.h"
#include "system/log.h"
#include "system/setting_service.h"

namespace Effect {

namespace {

// A function-local static is built on first use, so a catalogue can be installed while other
// globals are still being initialised.
EffectService::Catalogue& installedCatalogue() {
  static EffectService::Catalogue catalogue;
  return catalogue;
}

// Whether an entry of type byte `value` passes a media or target filter: any value passes
// 0 and its own value; video and audio entries pass "both"; entries for both pass every
// filter but camera. Camera and scene-change entries pass only 0 and themselves.
bool isCompatible(uint8_t filter, uint8_t value) {
  // With the values 1 video, 2 audio, 3 both, 4 camera and 5 scene change: filter 3 accepts value
  // 2, filter 1 accepts value 3, filter 1 rejects value 2 and filter 4 rejects value 3. Target
  // filter 5 accepts value 3 through the last return. An entry of unknown type (0) passes filter 0
  // and no other.
  if (filter == 0 || filter == value) return true;
  if ((value == MediaType::Video || value == MediaType::Audio) && filter == MediaType::VideoAudio)
    return true;
  return value == MediaType::VideoAudio && filter != MediaType::Camera;
}

// Whether the prototype names an input effect it needs when it is placed alone (an output
// that draws particles of a figure).
bool namesDefaultInput(const EffectDefine& define) {
  // Caught here because getEffectList asks this while it builds a list; one kind with a missing
  // input would otherwise cost the caller the whole menu.
  try {
    return define.getPrototype()->getDefaultInputEffect() != nullptr;
  } catch (const std::exception&) {
    // Its input is not registered: it cannot start an object.
    return false;
  }
}

// `effect` is null for an alias, which has no prototype to ask. The group filters 200 and 201 lie
// outside the type bytes in use (1 to 4, 100 and 101), so the switch cannot mistake one for a
// plain type.
bool passesTypeFilter(const EffectMenuDefine& entry, const EffectDefine* effect, uint8_t filter) {
  const uint8_t type = entry.getEffectType();
  switch (filter) {
    case 0:
      return true;
    case EffectService::kObjectKinds:
      if (type == EffectType::Input || type == EffectType::Control ||
          type == EffectType::ObjectAlias)
        return true;
      // Reached by the remaining types, such as outputs. An effect alias ends here too and is
      // refused, because its `effect` is null.
      return effect && namesDefaultInput(*effect);
    case EffectService::kFilterKinds:
      return type == EffectType::Filter || type == EffectType::EffectAlias;
    default:
      return type == filter;
  }
}

// std::sort is not stable, so entries with equal `order` values may come out in either sequence.
// Null entries are not allowed, since the comparison reads through both pointers.
template <class Entry>
void sortByOrder(std::vector<Entry*>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const Entry* a, const Entry* b) { return a->order < b->order; });
}

// The extension of a listed file name as it is written on disk.
std::string_view extensionOnDisk(std::string_view path) {
  // A dot that lies before the last separator belongs to a folder: "a.b/file" has its dot at 1 and
  // its separator at 3, so the result is empty. The view returned points into `path` and must not
  // outlive it.
  const auto dot = path.find_last_of('.');
  const auto separator = path.find_last_of('/');
  if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
    return {};
  return path.substr(dot + 1);
}

}  // namespace

// ---- construction ------------------------------------------------------------------------

void EffectService::setCatalogue(Catalogue catalogue) {
  installedCatalogue() = std::move(catalogue);
}

EffectService::MovementTakeover::MovementTakeover(EffectService* registry) : registry_(registry) {
  MovementRegistry::attachRegistry(registry_);
}

EffectService::MovementTakeover::~MovementTakeover() {
  MovementRegistry::detachRegistry(registry_);
}

EffectService::EffectService() {
  // A copy: a step may not change what the later steps run.
  const Catalogue catalogue = installedCatalogue();

  // These take indexes 0, 1 and 2 when all three can be made. registerMovement reports a failure
  // instead of throwing, so a missing "移動無し" or "再生範囲" first stops the start at the findMovement
  // calls below.
  registerMovement<NoMove>();
  registerMovement<MovieRange>();
  registerMovement<LinearMove>();
  // Calling an empty std::function throws, so each optional step is tested before it is run.
  if (catalogue.movements) catalogue.movements(*this);

  // Every number item starts with the first and compares against both, so they are
  // published before any effect is made.
  MovementRegistry::publish(findMovement(NoMove::kName)->getPrototype().get(),
                            findMovement(MovieRange::kName)->getPrototype().get());

  if (catalogue.firstEffects) catalogue.firstEffects(*this);
  loadScripts();
  if (catalogue.lastEffects) catalogue.lastEffects(*this);

  // The catalogue steps receive the registry and could have added aliases; the list is emptied so
  // that it holds the files found below and nothing else.
  deleteAliasRange(aliasDefines_.begin(), aliasDefines_.end());
  registerAlias("object", EffectType::ObjectAlias);
  registerAlias("effect", EffectType::EffectAlias);

  loadPresetsAndPalettes();
  // Set last, so a script step that runs during construction still sees isInitialized() as false
  // and registers kinds instead of refreshing texts.
  initialized_ = true;
}

EffectService::~EffectService() = default;

void EffectService::loadPresetsAndPalettes() {
  movementParams.loadMovementParams();
  palettes.loadPalette();
}

void EffectService::loadScripts() {
  const Catalogue& catalogue = installedCatalogue();
  if (catalogue.scripts)
    catalogue.scripts(*this);
  else
    loadScriptFiles();
}

// ---- registration ------------------------------------------------------------------------

bool EffectService::registerEffectPrototype(std::shared_ptr<EffectBase> prototype) {
  if (!prototype) return false;
  // The index is taken before the name is checked, so a refused duplicate leaves a gap: if it took
  // 7, the next registration gets 8. Indexes are never handed out twice.
  const int32_t index = registerCount_++;
  // A prototype without a name is stored under the empty key, so a second one is refused as a
  // duplicate.
  const std::string key = prototype->name ? prototype->name : "";
  if (effectDefines_.find(key) != effectDefines_.end()) {
    Dialog::showError("Failed to register effect. [%s]\n\n%s", key.c_str(),
                      "Duplicate effects with the same key exist.");
    return false;
  }
  // The prototype is passed without std::move because createResource is still called on it below.
  // The entry goes in first, so the kind can already be found by name while its resources are
  // built.
  const auto entry = effectDefines_.try_emplace(key, prototype, index).first;
  try {
    prototype->createResource();
  } catch (...) {
    // A kind without its resources cannot make working instances: it stays out.
    effectDefines_.erase(entry);
    // registerEffect turns this into an error box; a caller that hands in its own prototype has to
    // catch it.
    throw;
  }
  System::Log::info("Effect::EffectService::registerEffect", "register effect [%s]", key.c_str());
  return true;
}

bool EffectService::registerMovementPrototype(std::shared_ptr<MovementBase> prototype) {
  if (!prototype) return false;
  const int32_t index = registerCount_++;
  const std::string key = prototype->name;
  if (movementDefines_.find(key) != movementDefines_.end()) {
    Dialog::showError("Failed to register movement. [%s]\n\n%s", key.c_str(),
                      "Duplicate movements with the same key exist.");
    return false;
  }
  // The prototype can be moved here, since nothing below uses it; `key` is a copy and stays valid
  // for the log line.
  movementDefines_.try_emplace(key, std::move(prototype), index);
  System::Log::info("Effect::EffectService::registerMovement", "register movement [%s]",
                    key.c_str());
  return true;
}

// Names the class rather than the kind, because the exception may come from the constructor of T,
// when there is no prototype to ask for its name.
void EffectService::reportFailure(bool effect, const std::type_info& type,
                                  const std::exception& exception) {
  const std::string typeName = typeDisplayName(type);
  Dialog::showError(
      effect ? "Failed to register effect. [%s]\n\n%s" : "Failed to register movement. [%s]\n\n%s",
      typeName.c_str(), exception.what());
}

// Names are not checked for duplicates, unlike those of effects and movements: an object alias and
// an effect alias may share one. If listing or reading fails part way, the aliases already added
// stay.
void EffectService::registerAlias(std::string_view kind, uint8_t type) {
  std::string pattern = "%Alias%/*.";
  pattern += kind;
  try {
    // Assigned back to `pattern` so that the warning below shows the expanded path, or the
    // unexpanded one when the expansion itself failed.
    pattern = System::FileName::expandVariable(pattern);
    const auto files = System::File::findFiles(pattern, System::FileName::getDirectory(pattern));
    for (const auto& file : files) {
      const std::string name = System::FileName::getTitle(file.path);
      // The spelling on disk is passed on just when it differs from `kind`: a listed "a.Object"
      // gives "Object", while "a.object" gives an empty text.
      const std::string_view extension = extensionOnDisk(file.path);
      const int32_t index = registerCount_++;
      aliasDefines_.push_back(std::make_unique<AliasDefine>(
          name, kind, type, index, extension == kind ? std::string_view() : extension));
      System::Log::info("Effect::EffectService::registerAlias", "register alias [%s]",
                        name.c_str());
    }
  } catch (const std::exception& exception) {
    // An alias folder that cannot be read leaves the menus without those aliases.
    System::Log::warn("Effect::EffectService::registerAlias", "alias list failed. [%s]\n%s",
                      pattern.c_str(), exception.what());
  }
}

std::string EffectService::typeDisplayName(const std::type_info& type) {
  // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. When it fails,
  // the raw type name is used instead.
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return std::string("class ") + (status == 0 && demangled ? demangled.get() : type.name());
}

// ---- lookups -----------------------------------------------------------------------------

EffectDefine* EffectService::findEffectDefine(std::string_view name) const {
  // NameHash and std::equal_to<> are transparent, so the search needs no temporary std::string.
  // Elements of an unordered_map keep their address when it grows, so a definition pointer
  // survives later registrations.
  const auto found = effectDefines_.find(name);
  // Definitions are handed out for their menu settings; the tables themselves stay fixed.
  return found == effectDefines_.end() ? nullptr : const_cast<EffectDefine*>(&found->second);
}

EffectDefine* EffectService::findEffect(std::string_view name) const {
  if (EffectDefine* define = findEffectDefine(name)) return define;
  // A string_view need not end in a zero byte, which "%s" requires, so the name is copied first.
  const std::string text(name);
  throw System::makeFormattedException("Effect::EffectService::findEffect", "not found effect.",
                                       "%s", text.c_str());
}

std::shared_ptr<EffectBase> EffectService::createEffect(std::string_view name) const {
  const EffectDefine* define = findEffectDefine(name);
  return define ? define->createEffect() : nullptr;
}

// A registered name wins over a mapping in the settings. The mapping is applied once, not followed
// further, and without settings or a matching key findEffect throws for the original name.
EffectDefine* EffectService::findLegacyEffect(std::string_view name) const {
  if (EffectDefine* define = findEffectDefine(name)) return define;
  std::string newName(name);
  if (const auto* settings = Setting::SettingService::instance()) {
    const auto section = settings->effect.getSection("OldScript");
    if (section.hasKey(name)) newName = section.getValue(name).toString();
  }
  return findEffect(newName);
}

MovementDefine* EffectService::findMovement(std::string_view name) const {
  const auto found = movementDefines_.find(name);
  if (found == movementDefines_.end())
    throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
  return const_cast<MovementDefine*>(&found->second);
}

// The output names are keys of the effect table and must match the registered names byte for byte.
// Camera and unknown media types end in the default case.
EffectDefine* EffectService::getOutputEffect(const EffectDefine& input) const {
  const char* output = nullptr;
  switch (input.getMediaType()) {
    case MediaType::VideoAudio:
      output = "映像再生";
      break;
    case MediaType::Video:
      output = input.getName() == "フレームバッファ" ? "基本出力" : "標準描画";
      break;
    case MediaType::Audio:
      output = "音声再生";
      break;
    default:
      throw System::makeException("Effect::EffectService::getOutputEffect",
                                  "invalid input effect type.");
  }
  return findEffect(output);
}

// ---- menu lists --------------------------------------------------------------------------

std::vector<EffectMenuDefine*> EffectService::getEffectList(uint8_t effectType, uint8_t mediaType,
                                                            uint8_t targetType) const {
  // The pointers returned are not owned by the caller. Those to aliases become invalid once the
  // aliases are deleted or reloaded.
  std::vector<EffectMenuDefine*> list;
  for (const auto& [name, define] : effectDefines_) {
    if (!passesTypeFilter(define, &define, effectType)) continue;
    if (!isCompatible(mediaType, define.getMediaType())) continue;
    if (!isCompatible(targetType, define.getTargetType())) continue;
    list.push_back(const_cast<EffectDefine*>(&define));
  }
  // An alias may read its file for each question, so the cheap tests go first.
  for (const auto& alias : aliasDefines_) {
    if (!passesTypeFilter(*alias, nullptr, effectType)) continue;
    if (!isCompatible(mediaType, alias->getMediaType())) continue;
    if (!isCompatible(targetType, alias->getTargetType())) continue;
    list.push_back(alias.get());
  }
  sortByOrder(list);
  return list;
}

// Sorting before duplicates are dropped puts each label at its earliest entry: orders 3 "A", 5 "",
// 6 "B", 9 "A" give "A", "B". The pointers refer to the labels inside the entries, so they follow
// a changed label and dangle once their alias is destroyed.
std::vector<const std::string*> EffectService::getEffectLabelList() const {
  std::vector<const EffectMenuDefine*> entries;
  entries.reserve(effectDefines_.size() + aliasDefines_.size());
  for (const auto& [name, define] : effectDefines_) entries.push_back(&define);
  for (const auto& alias : aliasDefines_) entries.push_back(alias.get());
  sortByOrder(entries);
  std::vector<const std::string*> labels;
  for (const EffectMenuDefine* entry : entries) {
    const std::string& label = entry->label;
    if (label.empty()) continue;
    const bool known = std::any_of(labels.begin(), labels.end(),
                                   [&](const std::string* seen) { return *seen == label; });
    if (!known) labels.push_back(&label);
  }
  return labels;
}

std::vector<const MovementDefine*> EffectService::getMovementList(
    const MovementListHook& hook) const {
  std::vector<const MovementDefine*> list;
  for (const auto& [name, define] : movementDefines_)
    if (define.getPrototype()->listed) list.push_back(&define);
  // Runs after unlisted kinds were left out, so the hook can put one back and the sort still moves
  // it to its place. What it adds must not be null.
  if (hook) hook(list);
  sortByOrder(list);
  return list;
}

// ---- dropped files -----------------------------------------------------------------------

bool EffectService::isObjectFile(std::string_view path) const {
  // Judges by the extension alone, so true is no promise that the file opens: getFileEffectName
  // may still return null for it.
  const std::string extension = System::FileName::getExtension(path);
  if (extension == "svg") return true;
  return mediaAccess().isMediaExtension(extension);
}

const char* EffectService::getFileEffectName(std::string_view path) const {
  const MediaAccess& probe = mediaAccess();
  const std::string file(path);
  try {
    if (System::FileName::getExtension(file) == "svg" && probe.checkSvgFile(file)) return "図形";
    // A file named .svg that is no figure is offered to the readers like any other.
    const auto info = probe.probeMediaFile(file);
    if (!info) return nullptr;
    // Video is tested first, so a film with sound counts as video. Two or more frames make it
    // "動画ファイル"; one frame, or a count of 0, makes it "画像ファイル".
    if (info->hasVideo) return info->videoFrames > 1 ? "動画ファイル" : "画像ファイル";
    if (info->hasAudio) return "音声ファイル";
  } catch (const std::exception& exception) {
    System::Log::warn("Effect::EffectService::getFileEffectName", "media file check failed.\n%s",
                      exception.what());
  }
  return nullptr;
}

// ---- aliases -----------------------------------------------------------------------------

void EffectService::setAliasLabel(std::string_view name, std::string_view label) {
  // Object aliases are registered before effect aliases, so when both kinds share the name, the
  // object alias gets the label.
  for (const auto& alias : aliasDefines_) {
    if (alias->getName() == name) {
      alias->label = label;
      alias->markUserSaved();
      return;
    }
  }
}

void EffectService::deleteAliasRange(AliasList::iterator first, AliasList::iterator last) {
  aliasDefines_.erase(first, last);
}

// Swapping with a temporary frees the capacity that clear() would keep. The old aliases are
// destroyed with the temporary, when the list is already empty.
void EffectService::clearAlias() { AliasList().swap(aliasDefines_); }

void EffectService::reloadAlias(std::string_view name, std::string_view label) {
  // Copies first: the caller may pass the texts of an alias that is about to go.
  const std::string savedName(name);
  const std::string savedLabel(label);
  // The counter is not reset: if it stood at 320, the first alias read again gets index 320, so
  // reloaded aliases still default to places behind the effects.
  deleteAliasRange(aliasDefines_.begin(), aliasDefines_.end());
  registerAlias("object", EffectType::ObjectAlias);
  registerAlias("effect", EffectType::EffectAlias);
  // Has to come last: a label set earlier would be lost with the old entry. If the saved file was
  // not found again, nothing is labelled.
  setAliasLabel(savedName, savedLabel);
}

}  // namespace Effect
