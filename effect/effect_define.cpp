/*
 * Answers for an effect kind from one prototype, and passes object creation and effect insertion
 * on to the edit access by name. New instances come from the prototype's create and then take its
 * shared resources. The prototype's item values double as the user's defaults: loading reads the
 * file into them once, saving makes the next load read again, and deleting puts the class values
 * back.
 */
#include "effect/effect_define.h"

#include <exception>
#include <utility>

#include "effect/edit_access.h"
#include "effect/effect_base.h"
#include "effect/effect_translate.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/log.h"

namespace Effect {

namespace {

const char* nameOf(const EffectBase& effect) { return effect.name ? effect.name : ""; }

}  // namespace

// The base is initialised before the member, so the name and label are read before the pointer is
// moved away.
EffectDefine::EffectDefine(std::shared_ptr<EffectBase> prototype, int32_t order)
    : EffectMenuDefine("Effect", nameOf(*prototype), order,
                       prototype->label ? prototype->label : "", true),
      prototype_(std::move(prototype)) {}

std::string_view EffectDefine::getName() const { return nameOf(*prototype_); }

std::string EffectDefine::getDisplayName() const { return translateEffectText(getName()); }

uint8_t EffectDefine::getEffectType() const { return prototype_->effectType; }

uint8_t EffectDefine::getMediaType() const { return prototype_->mediaType; }

uint8_t EffectDefine::getTargetType() const { return prototype_->targetType; }

void EffectDefine::createObject(int layer, int frame) const {
  editAccess().createObject(getName(), layer, frame);
}

void EffectDefine::addEffect(const std::shared_ptr<Edit::Object>& object, EffectBase* afterEffect,
                             bool replace) const {
  editAccess().setEffect(object, getName(), afterEffect, replace);
}

bool EffectDefine::isDefineOf(const EffectBase& effect) const {
  // Compares the addresses of the name texts, not their characters: an equal name stored elsewhere
  // does not match.
  return effect.name == prototype_->name;
}

std::shared_ptr<EffectBase> EffectDefine::createEffect() const {
  std::shared_ptr<EffectBase> effect = prototype_->create();
  if (!effect)
    throw System::makeFormattedException("Effect::EffectDefine::createEffect",
                                         "failed to create effect.", "%s", nameOf(*prototype_));
  effect->shareResource(*prototype_);
  return effect;
}

std::string EffectDefine::getDefaultFilePath() const {
  std::string fileName(getName());
  // A kind named a/b\c is kept in a_b_c.effect.
  for (char& c : fileName)
    if (c == '/' || c == '\\') c = '_';
  return System::FileName::expandVariable("%Default%/" + fileName + ".effect");
}

EffectBase& EffectDefine::loadDefaultFile() {
  if (defaultLoaded_) return *prototype_;
  // Set before the reading, so that a missing or damaged file is not tried again on every call.
  defaultLoaded_ = true;
  const std::string path = getDefaultFilePath();
  if (!System::File::exists(path)) return *prototype_;
  try {
    System::IniFile file;
    file.loadFile(path);
    prototype_->loadIniSectionParameter(file.getSection("Effect.0"));
  } catch (const std::exception& exception) {
    // A damaged defaults file must not keep the kind from being used: new objects get the
    // class defaults.
    System::Log::warn("Effect::EffectDefine::loadDefaultFile",
                      "effect default file invalid. [%s]\n%s", path.c_str(), exception.what());
    // The load may have stopped half-way with some values already taken. The reset covers only the
    // items, so the three flags are cleared separately.
    resetPrototype();
    prototype_->disable = false;
    prototype_->hide = false;
    prototype_->lock = false;
  }
  return *prototype_;
}

void EffectDefine::saveDefaultFile(const EffectBase& effect) {
  if (!isDefineOf(effect)) return;
  // The prototype still holds the earlier values; the next loadDefaultFile reads the file into it
  // again.
  defaultLoaded_ = false;
  const std::string path = getDefaultFilePath();
  System::Log::verbose("System::IniFile::Save::Save", "saveFile : %s", path.c_str());
  // Written beside the old file and renamed over it: a failure half-way never leaves a
  // truncated defaults file behind.
  System::SafeFileWriter writer(path);
  writer.write("[Effect.0]\r\n");
  effect.saveIniSectionParameter(writer.file());
  writer.commit();
}

void EffectDefine::deleteDefaultFile(const EffectBase& effect) {
  if (!isDefineOf(effect)) return;
  System::File::removeFile(getDefaultFilePath());
  resetPrototype();
}

void EffectDefine::resetPrototype() {
  const std::shared_ptr<EffectBase> fresh = prototype_->create();
  // The values go into the existing prototype instead of replacing it, so its shared resources and
  // the references handed out by loadDefaultFile stay valid.
  if (fresh) prototype_->setItemData(*fresh);
}

}  // namespace Effect
