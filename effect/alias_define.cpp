/*
 * Gives an alias file its menu entry, with the settings section and the path both derived from the
 * constructor's strings. Creating an object or adding effects only passes the expanded path on to
 * the edit access. The type getters look into the file themselves, through readTypes, and share
 * its cached answer.
 */
#include "effect/alias_define.h"

#include <exception>

#include "effect/edit_access.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/file.h"
#include "system/ini_file.h"

namespace Effect {

namespace {

// The kind keeps an object alias and an effect alias of one name apart: "effect" and "Glow" give
// "effect.Glow".
std::string sectionPart(std::string_view kind, std::string_view name) {
  std::string part(kind);
  part += '.';
  part += name;
  return part;
}

}  // namespace

// The base is initialised before the members, so the section must come from the parameters, not
// from name_ and kind_.
AliasDefine::AliasDefine(std::string_view name, std::string_view kind, uint8_t type, int32_t order,
                         std::string_view extension)
    : EffectMenuDefine("Effect", sectionPart(kind, name), order, "", true),
      name_(name),
      kind_(kind),
      extension_(extension.empty() ? kind : extension),
      type_(type) {}

std::string AliasDefine::getFilePath() const {
  return System::FileName::expandVariable("%Alias%/" + name_ + "." + extension_);
}

uint8_t AliasDefine::getMediaType() const {
  if (mediaType_ == 0) readTypes();
  return mediaType_;
}

// Tests the media type because readTypes fills both fields together: a target type of 0 is a
// remembered answer once the media type is not 0.
uint8_t AliasDefine::getTargetType() const {
  if (mediaType_ == 0) readTypes();
  return targetType_;
}

void AliasDefine::readTypes() const {
  // Menus ask while they are built: nothing here may fail, and nothing is logged for a
  // file that does not tell (an object alias never does).
  try {
    const EffectService* registry = EffectService::instance();
    if (!registry) return;
    System::IniFile file;
    file.loadFile(getFilePath());
    const std::string& effectName = file.findValue("Effect.0", "effect.name").text;
    if (effectName.empty()) return;
    const EffectDefine* define = registry->findEffectDefine(effectName);
    if (!define) return;
    mediaType_ = define->getMediaType();
    targetType_ = define->getTargetType();
  } catch (const std::exception&) {
  }
}

void AliasDefine::createObject(int layer, int frame) const {
  editAccess().loadObject(getFilePath(), layer, frame);
}

void AliasDefine::addEffect(const std::shared_ptr<Edit::Object>& object, EffectBase* afterEffect,
                            bool replace) const {
  editAccess().loadEffect(object, getFilePath(), afterEffect, replace);
}

}  // namespace Effect
