/*
 * Converts between screen pixels, world units and a canvas's layout units. The view is twice
 * `orthographicSize` world units high whatever the screen's shape, and the conversions derive
 * their scale from that height alone.
 */
#include "engine/ui/ui.hpp"

#include "engine/core/world.hpp"

namespace engine {

static_assert(sizeof(void*) != 8 || sizeof(Text) == 128,
              "a label is two cache lines (see lineFill_)");

// Counts bytes, so a multi-byte UTF-8 character weighs more than one glyph. "+3" at size 48 gives
// 2 * 48 * 0.5 = 48.
float Text::preferredWidth() const {
    // Headless measure: an average glyph is about half the font size wide. The window measures
    // with the real font.
    return static_cast<float>(text.size()) * fontSize * 0.5f;
}

void Canvas::Fit() {
    auto* camera = Camera::main();
    // Without a main camera the canvas keeps its old place and scale.
    if (!camera || referenceSize.y <= 0) return;
    const Vec3 eye = camera->gameObject().position();
    // Size 5 and reference height 1920 give 10 / 1920, about 0.0052.
    const float unitsPerLayout = 2.0f * camera->orthographicSize / referenceSize.y;
    auto& self = gameObject();
    self.setLocalPosition({eye.x, eye.y, self.localPosition().z});
    self.setLocalScale({unitsPerLayout, unitsPerLayout, unitsPerLayout});
}

float Camera::aspect() const {
    const auto& screen = gameObject().world().screen();
    return screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height)
                             : 1.0f;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    const auto& s = gameObject().world().screen();
    const Vec3 eye = gameObject().position();
    const float unitsPerPixel = 2.0f * orthographicSize / static_cast<float>(s.height);
    // Pixel y grows downwards, hence the swapped subtraction: with height 1920 and size 5, pixel y
    // 0 lands at eye.y + 5, the top edge.
    return {eye.x + (screen.x - static_cast<float>(s.width) * 0.5f) * unitsPerPixel,
            eye.y + (static_cast<float>(s.height) * 0.5f - screen.y) * unitsPerPixel, screen.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const auto& s = gameObject().world().screen();
    const Vec3 eye = gameObject().position();
    const float pixelsPerUnit = static_cast<float>(s.height) / (2.0f * orthographicSize);
    // Undoes ScreenToWorldPoint in x and y; depth is lost.
    return {static_cast<float>(s.width) * 0.5f + (world.x - eye.x) * pixelsPerUnit,
            static_cast<float>(s.height) * 0.5f - (world.y - eye.y) * pixelsPerUnit, 0.0f};
}

Camera* Camera::main() {
    auto* object = World::current().FindWithTag("MainCamera");
    return object ? object->GetComponent<Camera>() : nullptr;
}

}  // namespace engine
