#pragma once
// A short text that nearly always is a constant of the program, in the room of one pointer.
//
// Every parameter of every effect of a project carries its name ("X", "拡大率"), and nearly
// all of those names are string constants of the program itself. As std::strings they took
// 32 bytes of every parameter; a project of 10 000 objects holds about 200 000 of them. A
// CompactName points at such a constant without copying it; any other text (a name read
// from a script, or a constant of a plug-in, which may be unloaded) gets a copy of its own.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <memory>
#include <string_view>

namespace System {

class CompactName {
 public:
  CompactName() noexcept = default;
  explicit CompactName(std::string_view text);
  CompactName(const CompactName& other);
  CompactName(CompactName&&) noexcept = default;
  CompactName& operator=(const CompactName& other);
  CompactName& operator=(CompactName&&) noexcept = default;
  ~CompactName() = default;

  std::string_view view() const noexcept;
  operator std::string_view() const noexcept { return view(); }
  // The text followed by a NUL.
  const char* c_str() const noexcept;
  const char* data() const noexcept { return c_str(); }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return view().empty(); }
  std::string str() const { return std::string(view()); }
  // Whether the text is a constant of the program, kept without a copy of its own.
  bool borrowed() const noexcept;

  friend bool operator==(const CompactName& a, std::string_view b) noexcept {
    return a.view() == b;
  }
  friend bool operator==(const CompactName& a, const CompactName& b) noexcept {
    return a.view() == b.view();
  }
  friend std::strong_ordering operator<=>(const CompactName& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }

  friend std::ostream& operator<<(std::ostream& out, const CompactName& name);

  // Whether `text` lies, with a NUL right after it, in the program's own read-only data: a
  // string constant of the executable, which lives as long as the process.
  static bool isProgramConstant(std::string_view text) noexcept;

 private:
  // A copy of our own is a block of its length (4 bytes), the text and a NUL; the name
  // points at its text. A program constant is never freed.
  struct Release {
    void operator()(const char* text) const noexcept;
  };

  // Null for the empty text.
  std::unique_ptr<const char[], Release> text_;
};

}  // namespace System
