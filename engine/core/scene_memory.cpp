#include "engine/core/scene_memory.hpp"

#include <new>
// Emscripten's libc++ has no pool resources yet: there every block comes from the heap.
#if __has_include(<memory_resource>)
#include <memory_resource>
#define PUFTERIN_SCENE_POOLS 1
#endif

namespace engine {

namespace {

#if !defined(PUFTERIN_SCENE_POOLS)
#define PUFTERIN_HEAP_ONLY 1
#elif defined(__SANITIZE_ADDRESS__)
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

#if !defined(PUFTERIN_HEAP_ONLY)
std::pmr::memory_resource& Pools() {
    // Never destroyed: objects of a world that outlives static destruction still free into it.
    static auto* pools = new std::pmr::unsynchronized_pool_resource(
        std::pmr::pool_options{.max_blocks_per_chunk = 256, .largest_required_pool_block = 1024});
    return *pools;
}
#endif

}  // namespace

void* AllocateSceneMemory(std::size_t size) {
#if defined(PUFTERIN_HEAP_ONLY)
    return ::operator new(size);
#else
    if constexpr (!kPooled) return ::operator new(size);
    return Pools().allocate(size);
#endif
}

void FreeSceneMemory(void* block, std::size_t size) noexcept {
#if defined(PUFTERIN_HEAP_ONLY)
    ::operator delete(block, size);
#else
    if constexpr (!kPooled) return ::operator delete(block, size);
    Pools().deallocate(block, size);
#endif
}

}  // namespace engine
