/*
 * Registers RawImage by name with its enabled flag, texture and color as data fields.
 */
#include "engine/ui/raw_image.hpp"

#include "engine/data/registry.hpp"

namespace engine {

void RegisterRawImage(Registry& r) {
    TypeBuilder<RawImage>(r, "RawImage")
        .EnabledField()
        .Field("texture", &RawImage::texture)
        .Field("color", &RawImage::color);
}

}  // namespace engine
