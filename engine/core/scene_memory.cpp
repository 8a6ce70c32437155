#include "engine/core/scene_memory.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define PUFTERIN_HUGE_SLABS 1
#endif

namespace engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Where the pools' slabs come from. A scene of 20,000 balloons spreads its objects, colliders and
// components over some 2,500 pages of 4 KiB, more than the processor keeps translations for, so
// that the physics walk paid a page-table walk on most objects. On Linux the slabs are therefore
// cut from regions of 2 MiB, aligned and marked for the kernel's huge pages: the whole scene then
// sits in a handful of translations. Elsewhere (the browser has no pages to speak of) a slab is a
// plain heap block.
class SlabSource {
  public:
    static constexpr std::size_t kSlabBytes = 64 * 1024;

    void* Take() {
#if PUFTERIN_HUGE_SLABS
        if (left_ == 0) Reserve();
        if (next_) {
            void* slab = next_;
            next_ += kSlabBytes;
            left_ -= kSlabBytes;
            return slab;
        }
#endif
        return ::operator new(kSlabBytes);
    }

  private:
#if PUFTERIN_HUGE_SLABS
    static constexpr std::size_t kRegionBytes = 2 * 1024 * 1024;

    // Maps twice the region and gives back what lies outside its aligned middle. A system that
    // refuses the mapping leaves the slabs to the heap.
    void Reserve() {
        void* mapped = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            next_ = nullptr;
            return;
        }
        auto* start = static_cast<char*>(mapped);
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        const std::size_t head = (kRegionBytes - address % kRegionBytes) % kRegionBytes;
        if (head) munmap(start, head);
        if (const std::size_t tail = kRegionBytes - head) munmap(start + head + kRegionBytes, tail);
        next_ = start + head;
        left_ = kRegionBytes;
        madvise(next_, kRegionBytes, MADV_HUGEPAGE);  // a hint: without it, plain pages
    }

    char* next_ = nullptr;
    std::size_t left_ = 0;
#endif
};

// Blocks in sizes of 16 bytes up to 1 KiB, each size with its own list of free blocks; a list
// that runs dry is refilled from a fresh slab. Slabs are kept for the life of the program (what
// a scene once held, it may hold again). Larger blocks come from the heap.
class SizePools {
  public:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kLargest = 1024;
    static constexpr std::size_t kSlabBytes = SlabSource::kSlabBytes;

    void* Allocate(std::size_t size) {
        if (size > kLargest) return ::operator new(size);
        auto& free = free_[SizeClass(size)];
        if (!free) Refill(SizeClass(size));
        auto* block = free;
        free = block->next;
        return block;
    }

    void Free(void* block, std::size_t size) noexcept {
        // Unsized: clang before 19 has no sized delete without -fsized-deallocation.
        if (size > kLargest) return ::operator delete(block);
        auto& free = free_[SizeClass(size)];
        free = new (block) FreeBlock{free};
    }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static std::size_t SizeClass(std::size_t size) { return (std::max(size, kGrain) - 1) / kGrain; }

    void Refill(std::size_t sizeClass) {
        const std::size_t blockBytes = (sizeClass + 1) * kGrain;
        auto* slab = static_cast<char*>(slabs_.Take());
        auto*& free = free_[sizeClass];
        for (std::size_t offset = kSlabBytes / blockBytes * blockBytes; offset >= blockBytes;) {
            offset -= blockBytes;
            free = new (slab + offset) FreeBlock{free};
        }
    }

    std::array<FreeBlock*, kLargest / kGrain> free_{};
    SlabSource slabs_;
};

SizePools& Pools() {
    // Never destroyed: objects of a world that outlives static destruction still free into it.
    static auto* pools = new SizePools();
    return *pools;
}

}  // namespace

void* AllocateSceneMemory(std::size_t size) {
    if constexpr (!kPooled) return ::operator new(size);
    return Pools().Allocate(size);
}

void FreeSceneMemory(void* block, std::size_t size) noexcept {
    // Unsized: clang provides the sized form only with -fsized-deallocation.
    if constexpr (!kPooled) return ::operator delete(block);
    Pools().Free(block, size);
}

}  // namespace engine
