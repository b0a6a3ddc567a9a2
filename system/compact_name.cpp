#include "system/compact_name.h"

#include <link.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace System {
namespace {

// The addresses of the executable's read-only segments (its code and its constants), which
// lie next to each other and stay mapped until the process ends.
struct ConstantRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;
};

ConstantRange findConstantRange() {
  ConstantRange range;
  // The first object reported is the executable itself.
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& found = *static_cast<ConstantRange*>(data);
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
          const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
          const uintptr_t end = begin + segment.p_memsz;
          if (found.begin == 0 || begin < found.begin) found.begin = begin;
          if (end > found.end) found.end = end;
        }
        return 1;
      },
      &range);
  return range;
}

const ConstantRange& constants() noexcept {
  static const ConstantRange range = findConstantRange();
  return range;
}

bool inConstants(const char* text) noexcept {
  const auto address = reinterpret_cast<uintptr_t>(text);
  return address >= constants().begin && address < constants().end;
}

// Reads the byte after a constant: it may be a checker's guard byte behind a constant that
// ends without a NUL, which is not an error here.
__attribute__((no_sanitize("address", "undefined"))) bool endsWithNul(const char* end) noexcept {
  return *end == '\0';
}

constexpr std::size_t kLengthBytes = sizeof(uint32_t);

}  // namespace

bool CompactName::isProgramConstant(std::string_view text) noexcept {
  if (text.data() == nullptr || !inConstants(text.data())) return false;
  const uintptr_t end = reinterpret_cast<uintptr_t>(text.data()) + text.size();
  return end < constants().end && endsWithNul(text.data() + text.size());
}

void CompactName::Release::operator()(const char* text) const noexcept {
  if (inConstants(text)) return;
  std::default_delete<char[]>()(const_cast<char*>(text) - kLengthBytes);
}

CompactName::CompactName(std::string_view text) {
  if (text.empty()) return;
  if (isProgramConstant(text)) {
    text_.reset(text.data());
    return;
  }
  if (text.size() > std::numeric_limits<uint32_t>::max())
    throw std::length_error("System::CompactName: text too long");
  auto block = std::make_unique<char[]>(kLengthBytes + text.size() + 1);
  const auto length = static_cast<uint32_t>(text.size());
  std::memcpy(block.get(), &length, kLengthBytes);
  std::memcpy(block.get() + kLengthBytes, text.data(), text.size());
  block[kLengthBytes + text.size()] = '\0';
  text_.reset(block.release() + kLengthBytes);
}

CompactName::CompactName(const CompactName& other) : CompactName(other.view()) {}

CompactName& CompactName::operator=(const CompactName& other) {
  if (this != &other) *this = CompactName(other);
  return *this;
}

bool CompactName::borrowed() const noexcept { return text_ && inConstants(text_.get()); }

std::string_view CompactName::view() const noexcept {
  const char* text = text_.get();
  if (!text) return {};
  if (inConstants(text)) return std::string_view(text);
  uint32_t length = 0;
  std::memcpy(&length, text - kLengthBytes, kLengthBytes);
  return std::string_view(text, length);
}

const char* CompactName::c_str() const noexcept { return text_ ? text_.get() : ""; }

std::ostream& operator<<(std::ostream& out, const CompactName& name) { return out << name.view(); }

}  // namespace System
