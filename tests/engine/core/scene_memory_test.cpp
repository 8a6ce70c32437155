// The pools that scene objects, components and sequences live in: blocks of every size handed out
// across many slabs (more than one region of slabs) must never overlap and must keep the alignment
// the objects need.
#include "engine/core/scene_memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Block {
    unsigned char* bytes;
    std::size_t size;
};

unsigned char PatternOf(std::size_t index) {
    return static_cast<unsigned char>(index * 131 + 7);
}

TEST(SceneMemory, BlocksOfEverySizeStayApartAcrossManySlabs) {
    // 8 MiB in blocks of sizes from 16 bytes to 1 KiB, interleaved the way a scene's objects,
    // components and sequences arrive, written whole and then read back.
    const std::size_t sizes[] = {16, 24, 48, 232, 256, 520, 1000, 1024};
    std::vector<Block> blocks;
    std::size_t total = 0;
    for (std::size_t i = 0; total < 8u << 20; ++i) {
        const std::size_t size = sizes[i % std::size(sizes)];
        auto* bytes = static_cast<unsigned char*>(engine::AllocateSceneMemory(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % alignof(std::max_align_t), 0u);
        std::memset(bytes, PatternOf(blocks.size()), size);
        blocks.push_back({bytes, size});
        total += size;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        for (std::size_t b = 0; b < block.size; ++b)
            ASSERT_EQ(block.bytes[b], PatternOf(i)) << "block " << i << " byte " << b;
    }
    // Freed blocks come back to the next ones of their size, which are as whole.
    for (const auto& block : blocks)
        engine::FreeSceneMemory(block.bytes, block.size);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].bytes = static_cast<unsigned char*>(engine::AllocateSceneMemory(blocks[i].size));
        std::memset(blocks[i].bytes, PatternOf(i + 1), blocks[i].size);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(blocks[i].bytes[0], PatternOf(i + 1));
        ASSERT_EQ(blocks[i].bytes[blocks[i].size - 1], PatternOf(i + 1));
        engine::FreeSceneMemory(blocks[i].bytes, blocks[i].size);
    }
}

}  // namespace
