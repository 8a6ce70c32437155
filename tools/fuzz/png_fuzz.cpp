// Downloaded pictures: any bytes either decode to a texture no larger than asked, with as many
// pixels as its size says, or are refused with a reason. The first two bytes give the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/net/png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int maxSide = 1 + ((data[0] << 8 | data[1]) % 1024);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string error;
    const auto texture = engine::DecodePng(bytes, "fuzz", maxSide, &error);
    if (!texture) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (texture->width <= 0 || texture->height <= 0 || texture->width > maxSide ||
        texture->height > maxSide)
        std::abort();
    if (texture->rgba.size() !=
        static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4)
        std::abort();
    return 0;
}
