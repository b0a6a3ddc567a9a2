#pragma once
// A vector of plain values that keeps up to N of them inside itself, in the room a pointer to
// its elements would take, and takes memory of its own only beyond that.
//
// A project holds many small lists that nearly always have one or two entries (the values of
// a number track: one for a track without movement, two for a start and an end). As a
// std::vector each is 24 bytes and a block of at least 32 bytes for its entries; this is 16
// bytes in all. It offers the part of std::vector's interface such lists use, and compares
// equal to a std::vector with the same entries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace System {

template <class T, std::size_t N>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                "entries are copied as bytes");
  static_assert(N >= 1 && N * sizeof(T) <= sizeof(T*), "the entries kept inside take the "
                                                       "room of the pointer");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() noexcept {}
  InlineVector(std::initializer_list<T> entries) { assign(entries.begin(), entries.end()); }
  InlineVector(const std::vector<T>& entries) { assign(entries.begin(), entries.end()); }
  InlineVector(size_type count, const T& value) { assign(count, value); }
  InlineVector(const InlineVector& other) { assign(other.begin(), other.end()); }
  InlineVector(InlineVector&& other) noexcept { take(other); }
  ~InlineVector() { release(); }

  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  InlineVector& operator=(std::initializer_list<T> entries) {
    assign(entries.begin(), entries.end());
    return *this;
  }
  InlineVector& operator=(const std::vector<T>& entries) {
    assign(entries.begin(), entries.end());
    return *this;
  }

  size_type size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  size_type capacity() const noexcept { return capacity_; }
  static constexpr size_type max_size() noexcept { return std::numeric_limits<uint32_t>::max(); }

  T* data() noexcept { return onHeap() ? heap_ : local_; }
  const T* data() const noexcept { return onHeap() ? heap_ : local_; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size_; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }

  T& operator[](size_type index) noexcept { return data()[index]; }
  const T& operator[](size_type index) const noexcept { return data()[index]; }
  T& at(size_type index) {
    if (index >= size_) throw std::out_of_range("System::InlineVector::at");
    return data()[index];
  }
  const T& at(size_type index) const {
    if (index >= size_) throw std::out_of_range("System::InlineVector::at");
    return data()[index];
  }
  T& front() noexcept { return data()[0]; }
  const T& front() const noexcept { return data()[0]; }
  T& back() noexcept { return data()[size_ - 1]; }
  const T& back() const noexcept { return data()[size_ - 1]; }

  void reserve(size_type count) {
    if (count > capacity_) grow(count);
  }
  void clear() noexcept { size_ = 0; }
  void resize(size_type count) { resize(count, T{}); }
  void resize(size_type count, const T& value) {
    if (count > size_) {
      const T copy = value;  // may be one of the entries, which growing moves
      reserve(count);
      std::fill(data() + size_, data() + count, copy);
    }
    size_ = static_cast<uint32_t>(count);
  }
  void push_back(const T& value) {
    const T copy = value;
    if (size_ == capacity_) grow(nextCapacity(size_ + size_type{1}));
    data()[size_++] = copy;
  }
  void pop_back() noexcept { --size_; }

  void assign(size_type count, const T& value) {
    const T copy = value;
    size_ = 0;
    resize(count, copy);
  }
  template <std::input_iterator Iterator>
  void assign(Iterator first, Iterator last) {
    const auto count = static_cast<size_type>(std::distance(first, last));
    if (count > capacity_) {
      // Not from this vector itself: its entries would go with its block.
      InlineVector replacement;
      replacement.grow(count);
      std::copy(first, last, replacement.data());
      replacement.size_ = static_cast<uint32_t>(count);
      *this = std::move(replacement);
      return;
    }
    std::copy(first, last, data());
    size_ = static_cast<uint32_t>(count);
  }
  void assign(std::initializer_list<T> entries) { assign(entries.begin(), entries.end()); }

  iterator insert(const_iterator position, const T& value) {
    return insert(position, size_type{1}, value);
  }
  iterator insert(const_iterator position, size_type count, const T& value) {
    const auto index = static_cast<size_type>(position - begin());
    const T copy = value;
    if (size_ + count > capacity_) grow(nextCapacity(size_ + count));
    T* const at = data() + index;
    std::memmove(at + count, at, (size_ - index) * sizeof(T));
    std::fill(at, at + count, copy);
    size_ += static_cast<uint32_t>(count);
    return at;
  }
  iterator erase(const_iterator position) { return erase(position, position + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    T* const at = begin() + (first - begin());
    const auto removed = static_cast<size_type>(last - first);
    std::memmove(at, at + removed, static_cast<size_type>(end() - last) * sizeof(T));
    size_ -= static_cast<uint32_t>(removed);
    return at;
  }

  friend bool operator==(const InlineVector& a, const InlineVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const InlineVector& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool onHeap() const noexcept { return capacity_ > N; }
  static size_type nextCapacity(size_type needed) {
    if (needed > max_size()) throw std::length_error("System::InlineVector");
    return std::max<size_type>(needed, std::min<size_type>(size_type{2} * needed, max_size()));
  }
  // Moves the entries to a block of `count` (more than the capacity).
  void grow(size_type count) {
    if (count > max_size()) throw std::length_error("System::InlineVector");
    T* const block = std::allocator<T>().allocate(count);
    std::memcpy(block, data(), size_ * sizeof(T));
    release();
    heap_ = block;
    capacity_ = static_cast<uint32_t>(count);
  }
  void release() noexcept {
    if (onHeap()) std::allocator<T>().deallocate(heap_, capacity_);
    capacity_ = N;
  }
  void take(InlineVector& other) noexcept {
    std::memcpy(&heap_, &other.heap_, sizeof(heap_));  // the pointer or the entries kept inside
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.capacity_ = N;
    other.size_ = 0;
  }

  union {
    T* heap_;
    T local_[N];
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
};

}  // namespace System
