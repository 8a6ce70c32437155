#include "engine/core/scene_memory.hpp"

#include <algorithm>
#include <array>
#include <new>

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

// Blocks in sizes of 16 bytes up to 1 KiB, each size with its own list of free blocks; a list
// that runs dry is refilled from a fresh slab. Slabs are kept for the life of the program (what
// a scene once held, it may hold again). Larger blocks come from the heap.
class SizePools {
  public:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kLargest = 1024;
    static constexpr std::size_t kSlabBytes = 64 * 1024;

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
        auto* slab = static_cast<char*>(::operator new(kSlabBytes));
        auto*& free = free_[sizeClass];
        for (std::size_t offset = kSlabBytes / blockBytes * blockBytes; offset >= blockBytes;) {
            offset -= blockBytes;
            free = new (slab + offset) FreeBlock{free};
        }
    }

    std::array<FreeBlock*, kLargest / kGrain> free_{};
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
