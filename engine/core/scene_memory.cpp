#include "engine/core/scene_memory.hpp"

#include <memory_resource>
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

std::pmr::memory_resource& Pools() {
    // Never destroyed: objects of a world that outlives static destruction still free into it.
    static auto* pools = new std::pmr::unsynchronized_pool_resource(
        std::pmr::pool_options{.max_blocks_per_chunk = 256, .largest_required_pool_block = 1024});
    return *pools;
}

}  // namespace

void* AllocateSceneMemory(std::size_t size) {
    if constexpr (!kPooled) return ::operator new(size);
    return Pools().allocate(size);
}

void FreeSceneMemory(void* block, std::size_t size) noexcept {
    if constexpr (!kPooled) return ::operator delete(block, size);
    Pools().deallocate(block, size);
}

}  // namespace engine
