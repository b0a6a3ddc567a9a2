#include "script/script_heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VELUMO_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUMO_CHECKED_HEAP 1
#endif
#endif

#ifdef VELUMO_CHECKED_HEAP
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace Plugin {

namespace {

constexpr std::size_t kPagesPerChunk = ScriptHeap::kChunk / ScriptHeap::kPage;
constexpr uint32_t kSlabKind = 0x5c51ab00u;
constexpr uint32_t kLargeKind = 0x5c1a6e00u;
// A large block follows the head that names its chunks and size.
constexpr std::size_t kLargeHead = 16;
// A slab's blocks follow its head.
constexpr std::size_t kSlabHead = 64;
constexpr std::size_t kMostSpan = std::size_t{64} << 30;
constexpr std::size_t kLeastSpan = std::size_t{1} << 30;

struct LargeHead {
  uint32_t kind;
  uint32_t chunks;
  uint64_t size;
};
static_assert(sizeof(LargeHead) == kLargeHead);

// The block sizes: by 16 bytes to 256, then sixteen to each doubling to 8192 (a block at most
// a sixteenth larger than asked), then the sizes of which seven, six, five and four fill a slab.
constexpr std::size_t kSlabSizes[] = {9344, 10912, 13088, 16368};
constexpr int kDoublingClasses = 96;

constexpr std::size_t classSize(int sizeClass) {
  if (sizeClass < 16) return static_cast<std::size_t>(sizeClass + 1) * 16;
  if (sizeClass >= kDoublingClasses) return kSlabSizes[sizeClass - kDoublingClasses];
  const int step = sizeClass - 16;
  const int power = 8 + step / 16;
  return (std::size_t{1} << power) +
         static_cast<std::size_t>(step % 16 + 1) * (std::size_t{1} << (power - 4));
}

// The class of the smallest blocks that hold `size` bytes (1 to kSmallMax).
int classOf(std::size_t size) {
  if (size <= 256) return size == 0 ? 0 : static_cast<int>((size + 15) / 16) - 1;
  if (size > 8192) {
    int sizeClass = kDoublingClasses;
    while (kSlabSizes[sizeClass - kDoublingClasses] < size) ++sizeClass;
    return sizeClass;
  }
  const std::size_t last = size - 1;
  const int power = 63 - __builtin_clzll(last);
  return 16 + (power - 8) * 16 + static_cast<int>((last >> (power - 4)) & 15);
}

std::size_t pagesFor(std::size_t bytes) {
  return (bytes + ScriptHeap::kPage - 1) / ScriptHeap::kPage;
}

std::size_t chunksFor(std::size_t bytes) {
  return (bytes + ScriptHeap::kChunk - 1) / ScriptHeap::kChunk;
}

// Under the address checker: blocks let go are poisoned, and the chunks in use are roots of its
// leak search (the C library's blocks a state's userdata names are not leaks).
void poison(const void* address, std::size_t bytes) {
#ifdef VELUMO_CHECKED_HEAP
  ASAN_POISON_MEMORY_REGION(address, bytes);
#else
  (void)address;
  (void)bytes;
#endif
}

void unpoison(const void* address, std::size_t bytes) {
#ifdef VELUMO_CHECKED_HEAP
  ASAN_UNPOISON_MEMORY_REGION(address, bytes);
#else
  (void)address;
  (void)bytes;
#endif
}

// Makes `size` bytes of a block of `room` usable, the rest of it poisoned.
void handOut(void* block, std::size_t size, std::size_t room) {
  poison(block, room);
  unpoison(block, size);
}

void noteRoot(const void* address, std::size_t bytes) {
#ifdef VELUMO_CHECKED_HEAP
  __lsan_register_root_region(address, bytes);
#else
  (void)address;
  (void)bytes;
#endif
}

void forgetRoot(const void* address, std::size_t bytes) {
#ifdef VELUMO_CHECKED_HEAP
  __lsan_unregister_root_region(address, bytes);
#else
  (void)address;
  (void)bytes;
#endif
}

}  // namespace

struct ScriptHeap::Slab {
  uint32_t kind;
  uint32_t sizeClass;
  uint32_t live;      // blocks given out
  uint32_t carved;    // blocks ever given out from the slab's untouched end
  uint32_t capacity;  // blocks it holds
  bool roomy;         // on its class's list of slabs with a free block
  void* free;         // blocks let go, each holding the next
  Slab* previous;
  Slab* next;
};
static_assert(classSize(kDoublingClasses - 1) == 8192);

std::unique_ptr<ScriptHeap> ScriptHeap::reserve(std::size_t span) {
  const std::size_t chunks = std::max<std::size_t>(chunksFor(std::min(span, kMostSpan)), 1);
  // One chunk more, for the range's start to be a chunk's: a block's chunk is found from its
  // address. Memory only as its pages are touched, and none set aside for it beforehand.
  const std::size_t bytes = (chunks + 1) * kChunk;
  void* range = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::byte*>(range);
  const std::size_t skip = (kChunk - reinterpret_cast<uintptr_t>(start) % kChunk) % kChunk;
  if (skip) ::munmap(start, skip);
  ::munmap(start + skip + chunks * kChunk, kChunk - skip);
  try {
    return std::unique_ptr<ScriptHeap>(new ScriptHeap(start + skip, chunks));
  } catch (const std::bad_alloc&) {
    ::munmap(start + skip, chunks * kChunk);
    return nullptr;
  }
}

std::size_t ScriptHeap::spanFor(std::size_t limit) {
  if (limit > kMostSpan / 4) return kMostSpan;
  return std::max(limit * 4, kLeastSpan);
}

ScriptHeap::ScriptHeap(std::byte* base, std::size_t chunks)
    : base_(base), chunks_(chunks), used_((chunks + 63) / 64), pages_(chunks) {
  // The bits past the last chunk read as used: no search goes there.
  if (chunks % 64) used_.back() = ~uint64_t{0} << (chunks % 64);
}

ScriptHeap::~ScriptHeap() {
#ifdef VELUMO_CHECKED_HEAP
  unpoison(base_, top_ * kChunk);
#endif
  ::munmap(base_, chunks_ * kChunk);
}

std::size_t ScriptHeap::indexOf(const void* address) const {
  return static_cast<std::size_t>(static_cast<const std::byte*>(address) - base_) / kChunk;
}

std::size_t ScriptHeap::findChunks(std::size_t count) const {
  // Word by word: a run of free chunks goes on from the free chunks at the end of the word
  // before, or lies inside a word, or starts at a word's end.
  std::size_t runStart = 0;
  std::size_t run = 0;
  for (std::size_t word = hint_ / 64; word < used_.size(); ++word) {
    const uint64_t bits = used_[word];
    const std::size_t base = word * 64;
    if (run == 0) runStart = base;
    if (bits == 0) {
      run += 64;
      if (run >= count) return runStart;
      continue;
    }
    if (run + static_cast<std::size_t>(__builtin_ctzll(bits)) >= count) return runStart;
    if (count <= 64) {
      // Bit k of `starts` is set where `count` free chunks begin at chunk k of the word.
      uint64_t starts = ~bits;
      for (std::size_t k = 1; k < count && starts; ++k) starts &= starts >> 1;
      if (starts) return base + static_cast<std::size_t>(__builtin_ctzll(starts));
    }
    run = static_cast<std::size_t>(__builtin_clzll(bits));
    runStart = base + 64 - run;
  }
  return chunks_;
}

std::size_t ScriptHeap::growthOf(std::size_t first, std::size_t count, std::size_t pages) const {
  std::size_t growth = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t wanted =
        std::min(kPagesPerChunk, pages - std::min(pages, k * kPagesPerChunk));
    if (wanted > pages_[first + k]) growth += wanted - pages_[first + k];
  }
  return growth;
}

bool ScriptHeap::makeRoom(std::size_t& growth, std::size_t first, std::size_t count,
                          std::size_t pages, std::size_t most) {
  const std::size_t mostPages = most / kPage;
  if (heldPages_ + growth <= mostPages) return true;
  if (idlePages_ == 0) return false;
  trim(0);
  growth = growthOf(first, count, pages);
  return heldPages_ + growth <= mostPages;
}

void ScriptHeap::take(std::size_t first, std::size_t count, std::size_t pages) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t index = first + k;
    if (!isUsed(index)) {
      used_[index / 64] |= uint64_t{1} << (index % 64);
      idlePages_ -= pages_[index];
    }
    const std::size_t wanted =
        std::min(kPagesPerChunk, pages - std::min(pages, k * kPagesPerChunk));
    if (wanted > pages_[index]) {
      heldPages_ += wanted - pages_[index];
      pages_[index] = static_cast<uint8_t>(wanted);
    }
  }
  if (hint_ >= first && hint_ < first + count) hint_ = first + count;
  top_ = std::max(top_, first + count);
}

void ScriptHeap::drop(std::size_t first, std::size_t count) {
  for (std::size_t index = first; index < first + count; ++index) {
    used_[index / 64] &= ~(uint64_t{1} << (index % 64));
    idlePages_ += pages_[index];
  }
  hint_ = std::min(hint_, first);
}

void ScriptHeap::trim(std::size_t keep) {
  const std::size_t keptPages = keep / kPage;
  std::size_t index = top_;
  while (idlePages_ > keptPages && index > 0) {
    --index;
    if (isUsed(index) || pages_[index] == 0) continue;
    // The run of free chunks with pages held that ends here, given back in one call.
    std::size_t start = index;
    std::size_t freed = pages_[index];
    while (start > 0 && !isUsed(start - 1) && pages_[start - 1] != 0 &&
           idlePages_ - freed > keptPages) {
      --start;
      freed += pages_[start];
    }
    ::madvise(chunkAt(start), (index + 1 - start) * kChunk, MADV_DONTNEED);
    for (std::size_t k = start; k <= index; ++k) pages_[k] = 0;
    idlePages_ -= freed;
    heldPages_ -= freed;
    index = start;
  }
}

void ScriptHeap::giveBackPast(std::size_t first, std::size_t count, std::size_t pages) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t index = first + k;
    const std::size_t wanted =
        std::min(kPagesPerChunk, pages - std::min(pages, k * kPagesPerChunk));
    if (pages_[index] <= wanted) continue;
    ::madvise(chunkAt(index) + wanted * kPage, (pages_[index] - wanted) * kPage, MADV_DONTNEED);
    heldPages_ -= pages_[index] - wanted;
    pages_[index] = static_cast<uint8_t>(wanted);
  }
}

void ScriptHeap::list(Slab& slab) {
  Slab*& head = roomy_[slab.sizeClass];
  slab.previous = nullptr;
  slab.next = head;
  if (head) head->previous = &slab;
  head = &slab;
  slab.roomy = true;
}

void ScriptHeap::unlist(Slab& slab) {
  if (slab.previous)
    slab.previous->next = slab.next;
  else
    roomy_[slab.sizeClass] = slab.next;
  if (slab.next) slab.next->previous = slab.previous;
  slab.previous = slab.next = nullptr;
  slab.roomy = false;
}

ScriptHeap::Slab* ScriptHeap::newSlab(int sizeClass, std::size_t most) {
  static_assert(sizeof(Slab) <= kSlabHead);
  static_assert(classSize(kClasses - 1) == kSmallMax);
  const std::size_t first = findChunks(1);
  if (first >= chunks_) return nullptr;
  // The slab's pages count as its blocks reach them: its head and first block now.
  const std::size_t pages = pagesFor(kSlabHead + classSize(sizeClass));
  std::size_t growth = growthOf(first, 1, pages);
  if (!makeRoom(growth, first, 1, pages, most)) return nullptr;
  take(first, 1, pages);
  std::byte* start = chunkAt(first);
  unpoison(start, kSlabHead);
  poison(start + kSlabHead, kChunk - kSlabHead);
  noteRoot(start, kChunk);
  auto* slab = new (start) Slab{};
  slab->kind = kSlabKind;
  slab->sizeClass = static_cast<uint32_t>(sizeClass);
  slab->capacity = static_cast<uint32_t>((kChunk - kSlabHead) / classSize(sizeClass));
  list(*slab);
  return slab;
}

void* ScriptHeap::takeBlock(Slab& slab, std::size_t most) {
  const std::size_t room = classSize(static_cast<int>(slab.sizeClass));
  void* block;
  if (slab.free) {
    block = slab.free;
    unpoison(block, sizeof(void*));
    std::memcpy(&slab.free, block, sizeof(void*));
  } else {
    // A block carved from the slab's untouched end may reach pages the slab did not hold.
    const std::size_t index = indexOf(&slab);
    const std::size_t pages = pagesFor(kSlabHead + (slab.carved + 1) * room);
    if (pages > pages_[index]) {
      std::size_t growth = pages - pages_[index];
      if (!makeRoom(growth, index, 1, pages, most)) return nullptr;
      take(index, 1, pages);
    }
    block = reinterpret_cast<std::byte*>(&slab) + kSlabHead + slab.carved * room;
    ++slab.carved;
  }
  ++slab.live;
  if (!slab.free && slab.carved == slab.capacity) unlist(slab);
  return block;
}

void* ScriptHeap::allocateSmall(std::size_t size, std::size_t most) {
  const int sizeClass = classOf(size);
  Slab* slab = roomy_[sizeClass];
  if (!slab) slab = newSlab(sizeClass, most);
  void* block = slab ? takeBlock(*slab, most) : nullptr;
  if (!block) {
    // Past the bound, a block let go of a larger class serves, the smallest there is: the
    // holes that blocks of other sizes left do not keep their room from a script that needs
    // it. (Of a class's slabs with room, only the newest may have none let go.)
    for (int larger = sizeClass + 1; larger < kClasses && !block; ++larger)
      for (Slab* other = roomy_[larger]; other && !block; other = other->next)
        if (other->free) {
          slab = other;
          block = takeBlock(*other, most);
        }
    if (!block) return nullptr;
  }
  handOut(block, std::max<std::size_t>(size, 1), classSize(static_cast<int>(slab->sizeClass)));
  return block;
}

void* ScriptHeap::allocateLarge(std::size_t size, std::size_t most) {
  if (size > chunks_ * kChunk) return nullptr;
  const std::size_t bytes = kLargeHead + size;
  const std::size_t count = chunksFor(bytes);
  const std::size_t first = findChunks(count);
  if (first >= chunks_) return nullptr;
  const std::size_t pages = pagesFor(bytes);
  std::size_t growth = growthOf(first, count, pages);
  if (!makeRoom(growth, first, count, pages, most)) return nullptr;
  take(first, count, pages);
  std::byte* start = chunkAt(first);
  unpoison(start, kLargeHead);
  auto* head = new (start) LargeHead{kLargeKind, static_cast<uint32_t>(count), size};
  handOut(start + kLargeHead, size, count * kChunk - kLargeHead);
  noteRoot(start, count * kChunk);
  return reinterpret_cast<std::byte*>(head) + kLargeHead;
}

void* ScriptHeap::allocate(std::size_t size, std::size_t most) {
  return size <= kSmallMax ? allocateSmall(size, most) : allocateLarge(size, most);
}

void ScriptHeap::releaseSmall(Slab& slab, void* block) {
  const std::size_t room = classSize(static_cast<int>(slab.sizeClass));
  unpoison(block, sizeof(void*));
  std::memcpy(block, &slab.free, sizeof(void*));
  slab.free = block;
  poison(block, room);
  --slab.live;
  if (!slab.roomy) list(slab);
  // An empty slab is let go, unless it is its class's only one with room: a block made and let go
  // over and over would otherwise make and let go a slab each time.
  if (slab.live != 0 || (slab.previous == nullptr && slab.next == nullptr)) return;
  unlist(slab);
  auto* start = reinterpret_cast<std::byte*>(&slab);
  forgetRoot(start, kChunk);
  poison(start, kSlabHead);
  drop(indexOf(start), 1);
}

void ScriptHeap::releaseLarge(std::size_t first) {
  std::byte* start = chunkAt(first);
  const auto* head = reinterpret_cast<const LargeHead*>(start);
  const std::size_t count = head->chunks;
  forgetRoot(start, count * kChunk);
  poison(start, kLargeHead + head->size);
  drop(first, count);
}

void ScriptHeap::release(void* block) {
  if (!block) return;
  const std::size_t first = indexOf(block);
  std::byte* start = chunkAt(first);
  uint32_t kind = 0;
  std::memcpy(&kind, start, sizeof kind);
  if (kind == kSlabKind)
    releaseSmall(*reinterpret_cast<Slab*>(start), block);
  else
    releaseLarge(first);
}

std::size_t ScriptHeap::capacity(const void* block) const {
  const std::byte* start = chunkAt(indexOf(block));
  uint32_t kind = 0;
  std::memcpy(&kind, start, sizeof kind);
  if (kind == kSlabKind)
    return classSize(static_cast<int>(reinterpret_cast<const Slab*>(start)->sizeClass));
  return reinterpret_cast<const LargeHead*>(start)->size;
}

void* ScriptHeap::resizeLarge(void* block, std::size_t size, std::size_t most) {
  if (size > chunks_ * kChunk) return nullptr;
  const std::size_t first = indexOf(block);
  std::byte* start = chunkAt(first);
  auto* head = reinterpret_cast<LargeHead*>(start);
  const std::size_t count = head->chunks;
  const std::size_t had = head->size;
  const std::size_t wanted = chunksFor(kLargeHead + size);
  const std::size_t pages = pagesFor(kLargeHead + size);
  // Within its chunks, or grown into free chunks that follow it: in place.
  bool inPlace = wanted <= count;
  if (!inPlace && first + wanted <= chunks_) {
    inPlace = true;
    for (std::size_t index = first + count; index < first + wanted && inPlace; ++index)
      inPlace = !isUsed(index);
  }
  if (inPlace) {
    // Pages of its chunks it did not reach yet count as it grows into them.
    std::size_t growth = growthOf(first, wanted, pages);
    if (growth && !makeRoom(growth, first, wanted, pages, most)) return nullptr;
    forgetRoot(start, count * kChunk);
    if (wanted < count) {
      poison(start + kChunk * wanted, kChunk * (count - wanted));
      drop(first + wanted, count - wanted);
    } else {
      take(first, wanted, pages);
    }
    if (size < had) giveBackPast(first, wanted, pages);
    head->chunks = static_cast<uint32_t>(wanted);
    head->size = size;
    handOut(block, size, wanted * kChunk - kLargeHead);
    noteRoot(start, wanted * kChunk);
    return block;
  }
  void* moved = allocate(size, most);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(had, size));
  releaseLarge(first);
  return moved;
}

void* ScriptHeap::resize(void* block, std::size_t size, std::size_t most) {
  if (!block) return allocate(size, most);
  std::byte* start = chunkAt(indexOf(block));
  uint32_t kind = 0;
  std::memcpy(&kind, start, sizeof kind);
  if (kind != kSlabKind) {
    if (size > kSmallMax) return resizeLarge(block, size, most);
    // A large block made small moves to a slab, or stays where it is when none has room.
    const std::size_t had = reinterpret_cast<const LargeHead*>(start)->size;
    void* moved = allocateSmall(size, most);
    if (!moved) return size <= had ? block : nullptr;
    std::memcpy(moved, block, size);
    releaseLarge(indexOf(block));
    return moved;
  }
  auto& slab = *reinterpret_cast<Slab*>(start);
  const std::size_t room = classSize(static_cast<int>(slab.sizeClass));
  if (size <= kSmallMax && classOf(size) == static_cast<int>(slab.sizeClass)) {
    handOut(block, std::max<std::size_t>(size, 1), room);
    return block;
  }
  void* moved = allocate(size, most);
  if (!moved) {
    if (size > room) return nullptr;
    handOut(block, std::max<std::size_t>(size, 1), room);
    return block;
  }
  // What lies past the size it was asked for reads as poisoned: the whole block is copied.
  unpoison(block, room);
  std::memcpy(moved, block, std::min(room, size));
  releaseSmall(slab, block);
  return moved;
}

}  // namespace Plugin
