#include "system/compact_name.h"

#include <link.h>

#include <array>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace System {
namespace {

// The executable's read-only segments (its code and its constants), which stay mapped until
// the process ends. Each is checked on its own: the gaps between them may be unreadable.
struct ConstantSegments {
  struct Range {
    uintptr_t begin = 0;
    uintptr_t end = 0;
  };
  static constexpr std::size_t kMost = 8;
  std::array<Range, kMost> ranges{};
  std::size_t count = 0;

  // The segment that holds `address`, or null.
  const Range* find(uintptr_t address) const noexcept {
    for (std::size_t i = 0; i < count; ++i)
      if (address >= ranges[i].begin && address < ranges[i].end) return &ranges[i];
    return nullptr;
  }
};

ConstantSegments findConstantSegments() {
  ConstantSegments segments;
  // The first object reported is the executable itself.
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& found = *static_cast<ConstantSegments*>(data);
        for (ElfW(Half) i = 0; i < info->dlpi_phnum && found.count < found.kMost; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
          const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
          found.ranges[found.count++] = {begin, begin + segment.p_memsz};
        }
        return 1;
      },
      &segments);
  return segments;
}

const ConstantSegments& constants() noexcept {
  static const ConstantSegments segments = findConstantSegments();
  return segments;
}

bool inConstants(const char* text) noexcept {
  return constants().find(reinterpret_cast<uintptr_t>(text)) != nullptr;
}

// Reads the byte after a constant: it may be a checker's guard byte behind a constant that
// ends without a NUL, which is not an error here.
__attribute__((no_sanitize("address", "undefined"))) bool endsWithNul(const char* end) noexcept {
  return *end == '\0';
}

constexpr std::size_t kLengthBytes = sizeof(uint32_t);

}  // namespace

bool CompactName::isProgramConstant(std::string_view text) noexcept {
  const auto* segment = constants().find(reinterpret_cast<uintptr_t>(text.data()));
  if (segment == nullptr) return false;
  // The NUL is read only inside the segment that holds the text.
  const uintptr_t end = reinterpret_cast<uintptr_t>(text.data()) + text.size();
  return end < segment->end && endsWithNul(text.data() + text.size());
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
