/*
 * Walks the world's object trees once a frame and hands each drawable component to the drawer for
 * its kind. All the drawers share one canvas, whose view, eye, scale and clock are set before the
 * walk because placing and animating depend on them. SetView only records a new view and the time
 * it changed; the next Draw calls decide when the sprites are rasterised to match.
 */
#include "platform/media/scene_renderer.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/ui.hpp"
#include "platform/media/labels.hpp"
#include "platform/media/particles.hpp"
#include "platform/media/raw_images.hpp"
#include "platform/media/sprites.hpp"

namespace media {

using engine::Vec3;

namespace {

// A resize rasterises the art again once the size has held still this long.
constexpr std::uint64_t kSettleMs = 150;

constexpr SDL_Color kLetterbox{16, 22, 36, 255};

// The registered types the frame draws, looked up once: a component's type is compared, not cast.
struct DrawnTypes {
    const engine::ComponentType* image = nullptr;
    const engine::ComponentType* text = nullptr;
    const engine::ComponentType* rect = nullptr;
    const engine::ComponentType* outline = nullptr;
    const engine::ComponentType* rawImage = nullptr;
    const engine::ComponentType* particles = nullptr;

    // The lookup waits for the first frame, and the image type doubles as the mark that it has
    // been done.
    void Find() {
        if (image) return;
        const auto& registry = engine::Registry::Global();
        image = registry.Find(typeid(engine::Image));
        text = registry.Find(typeid(engine::Text));
        rect = registry.Find(typeid(engine::RectTransform));
        outline = registry.Find(typeid(engine::Outline));
        particles = registry.Find(typeid(engine::ParticleSystem));
        rawImage = registry.Find(typeid(engine::RawImage));
    }
};

}  // namespace

// Member order matters: the drawers keep references to the canvas, and the particles also to the
// sprites, so those must be built first and destroyed last.
struct SceneRenderer::Impl {
    Impl(SDL_Renderer* renderer, const std::filesystem::path& dataDir)
        : canvas(renderer),
          sprites(canvas, dataDir / "assets" / "sprites"),
          labels(canvas),
          particles(canvas, sprites),
          rawImages(canvas, dataDir / "assets") {}

    Canvas canvas;
    Sprites sprites;
    Labels labels;
    Particles particles;
    RawImages rawImages;
    DrawnTypes types;
    engine::Ref<engine::Camera> camera;
    std::uint64_t viewChangedAt = 0;
    std::int64_t frame = 0;

    // Positions and scales are accumulated on the way down the tree. With a parent at x 100 and
    // scale 2, a child at local x 10 is drawn at x 120. An inactive object returns at once, which
    // hides its whole subtree.
    void DrawObject(const engine::GameObject& object, const Vec3& parentPosition,
                    const Vec3& parentScale) {
        if (!object.activeSelf()) return;
        const Vec3 position = parentPosition + object.localPosition() * parentScale;
        const Vec3 scale = object.localScale() * parentScale;
        const auto& components = object.components();
        const engine::RectTransform* rect = nullptr;
        const engine::Outline* outline = nullptr;
        // The rectangle and outline are gathered in a pass of their own, since they may come after
        // the image or text that needs them. The first rectangle counts, while among enabled
        // outlines the last one does.
        for (const auto& c : components) {
            if (c->destroyed()) continue;
            if (c->type() == types.rect && !rect) {
                rect = static_cast<const engine::RectTransform*>(c.get());
            } else if (c->type() == types.outline && c->enabled) {
                outline = static_cast<const engine::Outline*>(c.get());
            }
        }
        // Components are drawn in their order on the object, so a later one covers an earlier one.
        // Whether an image, text, burst or raw image is enabled isn't tested here; that is left to
        // its drawer.
        for (const auto& c : components) {
            if (c->destroyed()) continue;
            const auto* type = c->type();
            if (type == types.image) {
                sprites.Draw(static_cast<const engine::Image&>(*c), position, scale, rect);
            } else if (type == types.text) {
                labels.Draw(static_cast<const engine::Text&>(*c), position, scale, rect, outline,
                            frame);
            } else if (type == types.particles) {
                particles.Draw(static_cast<const engine::ParticleSystem&>(*c), position, scale);
            } else if (type == types.rawImage) {
                rawImages.Draw(static_cast<const engine::RawImage&>(*c), position, scale, rect);
            }
        }
        for (auto* child = object.firstChild(); child; child = child->nextSibling())
            DrawObject(*child, position, scale);
    }

    // Keeps the camera found last time while it is still alive, active and tagged, and looks it up
    // again only when one of these fails. The result can be null.
    engine::Camera* MainCamera() {
        auto* main = camera.get();
        if (!main || !main->gameObject().activeInHierarchy() ||
            !main->gameObject().CompareTag("MainCamera")) {
            main = engine::Camera::main();
            camera = main;
        }
        return main;
    }

    void Draw(engine::World& world) {
        ++frame;
        const View& view = canvas.view;
        // The first rasterising happens at once; later ones wait until no view change has come for
        // kSettleMs. Only the height is compared, so a change of width alone leaves the pictures
        // as they are.
        if (sprites.rasterHeight() != view.height &&
            (sprites.rasterHeight() == 0 || SDL_GetTicks64() - viewChangedAt >= kSettleMs))
            sprites.RasteriseAll();
        types.Find();

        canvas.Begin(kLetterbox);

        auto* main = MainCamera();
        const engine::Color sky = main ? main->backgroundColor : engine::Color{0, 0, 0, 1};
        canvas.Backdrop({Channel(sky.r), Channel(sky.g), Channel(sky.b), 255});
        // With no camera, or one without a positive size, the frame still gets its letterbox and
        // background but no objects.
        if (main && main->orthographicSize > 0) {
            // orthographicSize is half the visible height in layout units: a size of 960 in a view
            // 1920 pixels high gives 1 pixel per unit.
            canvas.pixelsPerUnit =
                static_cast<float>(view.height) / (2.0f * main->orthographicSize);
            canvas.eye = main->gameObject().position();
            canvas.now = world.time().time();
            // Kept objects are walked after the scene's, so they appear on top of it.
            for (auto* holder : {&world.sceneRoot(), &world.keptRoot()}) {
                for (auto* root = holder->firstChild(); root; root = root->nextSibling())
                    DrawObject(*root, {0, 0, 0}, {1, 1, 1});
            }
        }
        canvas.Finish();
        // This must follow the walk, which passes the same frame number to each label it draws.
        labels.ForgetUnused(frame);
    }
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const std::filesystem::path& dataDir)
    : impl_(std::make_unique<Impl>(renderer, dataDir)) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::CheckSprites() const {
    impl_->sprites.Check();
}

void SceneRenderer::SetView(const View& view, bool now) {
    // An unchanged view is ignored so that it doesn't restart the settling time, except before the
    // first rasterising, when `now` must still take effect.
    if (view == impl_->canvas.view && impl_->sprites.rasterHeight() != 0) return;
    impl_->canvas.view = view;
    impl_->viewChangedAt = SDL_GetTicks64();
    if (now) impl_->sprites.RasteriseAll();
}

const View& SceneRenderer::view() const {
    return impl_->canvas.view;
}

void SceneRenderer::Draw(engine::World& world) {
    impl_->Draw(world);
}

}  // namespace media
