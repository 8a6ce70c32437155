#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace engine {

// Whether two texts of `size` bytes are the same, a few words at a time and inline: sequence and
// animation state names are short and asked for at every start and play, and a call out to memcmp
// costs more than the comparison itself. The words overlap where the size is no multiple of theirs,
// so nothing past either text is read.
inline bool SameText(const char* a, const char* b, std::size_t size) {
    const auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto half = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (size >= sizeof(std::uint64_t)) {
        std::size_t i = 0;
        for (; i + 2 * sizeof(std::uint64_t) < size; i += sizeof(std::uint64_t)) {
            if (word(a + i) != word(b + i)) return false;
        }
        // At most sixteen bytes are left from i: the word there and the one ending at the end.
        const std::size_t last = size - sizeof(std::uint64_t);
        return ((word(a + i) ^ word(b + i)) | (word(a + last) ^ word(b + last))) == 0;
    }
    if (size >= sizeof(std::uint32_t)) {
        const std::size_t last = size - sizeof(std::uint32_t);
        return ((half(a) ^ half(b)) | (half(a + last) ^ half(b + last))) == 0;
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && SameText(a.data(), b.data(), a.size());
}

}  // namespace engine
