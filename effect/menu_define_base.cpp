#include "effect/menu_define_base.h"

#include <charconv>
#include <optional>
#include <system_error>

#include "system/ini_file.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace Menu {

namespace {

std::string makeSectionName(std::string_view kind, std::string_view name) {
  std::string section;
  section.reserve(kind.size() + 1 + name.size());
  section += kind;
  section += '.';
  section += name;
  return section;
}

// A whole decimal number, blanks around it allowed: what this program writes. The store's
// lenient reading would take "3x" as 3; a menu value like that was not written here.
std::optional<int32_t> wholeNumber(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The first value of the entry's stored section that cannot be the entry's, or null.
const System::IniFile::VALUE* damagedValue(const System::IniFile& store, const std::string& name) {
  if (!store.hasSection(name)) return nullptr;
  const System::IniFile::SectionRef section = store.getSection(name);
  if (section.hasKey("label") && !System::isValidUtf8(section.findValue("label").text))
    return &section.findValue("label");
  if (section.hasKey("order") && !wholeNumber(section.findValue("order").text))
    return &section.findValue("order");
  if (section.hasKey("hide")) {
    const auto hide = wholeNumber(section.findValue("hide").text);
    if (!hide || (*hide != 0 && *hide != 1)) return &section.findValue("hide");
  }
  return nullptr;
}

}  // namespace

MenuDefineBase::MenuDefineBase(std::string_view kind, std::string_view name, int32_t defaultOrder,
                               std::string_view defaultLabel, bool visible)
    : config_(makeSectionName(kind, name)),
      labelParameter_(config_, "label", &label, std::string(defaultLabel)),
      orderParameter_(config_, "order", &order, defaultOrder),
      hideParameter_(config_, "hide", &hide, visible ? 0 : 1),
      store_(Setting::ParameterIni::instance()) {
  if (!store_) {
    config_.setDefault();
    return;
  }
  if (const System::IniFile::VALUE* damaged = damagedValue(*store_, config_.name())) {
    refused_ = true;
    config_.setDefault();
    System::Log::warn("Menu::MenuDefineBase::MenuDefineBase",
                      "menu setting damaged; the defaults are used until it is saved again. %s",
                      damaged->getPlaceText().c_str());
    return;
  }
  config_.load(*store_);
}

MenuDefineBase::~MenuDefineBase() {
  if (!store_ || storedSectionRefused()) return;
  try {
    config_.save(*store_);
  } catch (...) {
    // Saving only changes the store in memory; out of memory here loses this entry's values,
    // never the shut-down.
  }
}

std::string MenuDefineBase::getDisplayName() const { return std::string(getName()); }

}  // namespace Menu
