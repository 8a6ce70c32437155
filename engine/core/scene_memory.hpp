#pragma once

#include <cstddef>

namespace engine {

// Scene objects, components and sequences come and go by the thousand (a balloon is 14 objects and
// 18 components): they take their memory from pools kept per size, so that once the pools have
// grown to what the scene holds, a spawn asks the heap for nothing and freeing a balloon gives its
// blocks back to the next one. Used on the game's thread only. Sanitizer builds take every block
// from the heap, so that a use after free is still caught.
void* AllocateSceneMemory(std::size_t size);
void FreeSceneMemory(void* block, std::size_t size) noexcept;

}  // namespace engine
