#pragma once
// A vector that is nearly always empty, in the room of one pointer: its entries live in a
// std::vector made when the first is stored, and an empty one holds nothing at all.
//
// Each number track of a project has a list of movement parameters and an easing curve, and
// only the tracks with such a movement fill them: as two std::vectors they took 48 bytes of
// every track, as these 16. Reading gives a const std::vector (an empty one when there is
// none); writing replaces the whole list, or edits it through `edit()`.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace System {

template <class T>
class CompactVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  CompactVector() noexcept = default;
  CompactVector(const std::vector<T>& entries) { *this = entries; }
  CompactVector(std::vector<T>&& entries) { *this = std::move(entries); }
  CompactVector(std::initializer_list<T> entries) { *this = std::vector<T>(entries); }
  CompactVector(const CompactVector& other) { *this = other.get(); }
  CompactVector(CompactVector&&) noexcept = default;
  ~CompactVector() = default;

  CompactVector& operator=(const CompactVector& other) {
    if (this != &other) *this = other.get();
    return *this;
  }
  CompactVector& operator=(CompactVector&&) noexcept = default;
  CompactVector& operator=(const std::vector<T>& entries) {
    if (entries.empty())
      entries_.reset();
    else if (entries_)
      *entries_ = entries;
    else
      entries_ = std::make_unique<std::vector<T>>(entries);
    return *this;
  }
  CompactVector& operator=(std::vector<T>&& entries) {
    if (entries.empty())
      entries_.reset();
    else
      entries_ = std::make_unique<std::vector<T>>(std::move(entries));
    return *this;
  }
  CompactVector& operator=(std::initializer_list<T> entries) {
    return *this = std::vector<T>(entries);
  }

  // The entries; an empty vector shared by all empty ones when there are none.
  const std::vector<T>& get() const noexcept { return entries_ ? *entries_ : none(); }
  operator const std::vector<T>&() const noexcept { return get(); }
  // The entries to change in place (made empty when there are none).
  std::vector<T>& edit() {
    if (!entries_) entries_ = std::make_unique<std::vector<T>>();
    return *entries_;
  }

  size_type size() const noexcept { return get().size(); }
  bool empty() const noexcept { return get().empty(); }
  const T* data() const noexcept { return get().data(); }
  const_iterator begin() const noexcept { return get().begin(); }
  const_iterator end() const noexcept { return get().end(); }
  const T& operator[](size_type index) const noexcept { return get()[index]; }
  const T& front() const noexcept { return get().front(); }
  const T& back() const noexcept { return get().back(); }
  void clear() noexcept { entries_.reset(); }

  friend bool operator==(const CompactVector& a, const CompactVector& b) {
    return a.get() == b.get();
  }
  friend bool operator==(const CompactVector& a, const std::vector<T>& b) { return a.get() == b; }

 private:
  static const std::vector<T>& none() noexcept {
    static const std::vector<T> nothing;
    return nothing;
  }

  std::unique_ptr<std::vector<T>> entries_;
};

}  // namespace System
