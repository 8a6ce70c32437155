/*
 * Fills a registry with built-in component types, tying each field name used in scene data to a
 * member of a C++ class. Values then travel in two steps: the loader calls a field's load for each
 * key it meets, and once the fields of all components are set it runs the validation of those
 * types that have one. Animator is the type here that needs extra code: a Codec that turns JSON
 * into AnimationClips and back, and CheckTransitions, which inspects its raw transition list.
 */
#include "engine/data/engine_types.hpp"

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/data/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

// Clips are kept as the data gives them, read once and shared by every copy of the animator.
template <>
struct Codec<AnimationClips> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const AnimationClips& clips) { return clips.data(); }
    // The clips are built in full before the assignment, so data that AnimationClips refuses
    // leaves `out` as it was. The resolver goes unused, in line with kHoldsReferences being false.
    static void Load(const Json& j, const RefResolver&, AnimationClips& out) {
        try {
            out = AnimationClips(j);
        } catch (const AnimationClips::DataError& e) {
            // The scene loader adds the object path and field name to CodecError and FieldError;
            // the clips' own error type would pass it by without them.
            throw CodecError(e.what());
        }
    }
};

namespace {

// What an animator's parameters start: a list of {"parameter", "value", "state"},
// {"trigger", "state"} and {"from", "atEnd", "state"}, any of them with a "from" state.
void CheckTransitions(const nlohmann::json& transitions) {
    // An Animator whose data leaves the list out is validated too, so the member's default must
    // already be an array. An empty array passes.
    if (!transitions.is_array()) throw FieldError("transitions", "expected an array");
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const auto& t = transitions[i];
        // The index counts from zero, so a bad third entry is reported as "transition 2".
        const std::string where = "transition " + std::to_string(i);
        if (!t.is_object()) throw FieldError("transitions", where + ": expected an object");
        // True when the key is absent or holds the wanted type, so a key may be left out but not
        // mistyped. {"state": "Run"} passes; {"parameter": "open", "value": 1} fails, because 1 is
        // a number and not a boolean.
        const auto has = [&](const char* name, bool (nlohmann::json::*is)() const noexcept) {
            const auto it = t.find(name);
            return it == t.end() || ((*it).*is)();
        };
        if (!has("parameter", &nlohmann::json::is_string) ||
            !has("trigger", &nlohmann::json::is_string) ||
            !has("from", &nlohmann::json::is_string) || !has("state", &nlohmann::json::is_string) ||
            !has("value", &nlohmann::json::is_boolean) ||
            !has("atEnd", &nlohmann::json::is_boolean)) {
            throw FieldError("transitions", where +
                                                ": expected a string parameter, trigger, from "
                                                "and state, a bool value and atEnd");
        }
    }
}

}  // namespace

// The quoted names are what scene files must spell: the loader refuses a key it can't find, so
// renaming one here breaks the files that use it. The loader looks types up in Registry::Global(),
// so they must be registered there before the first scene is read.
void RegisterEngineTypes(Registry& r) {
    TypeBuilder<BoxCollider2D>(r, "BoxCollider2D")
        .EnabledField()
        .Field("size", &BoxCollider2D::size)
        .Field("offset", &BoxCollider2D::offset)
        .Field("isTrigger", &BoxCollider2D::isTrigger);
    TypeBuilder<CircleCollider2D>(r, "CircleCollider2D")
        .EnabledField()
        .Field("radius", &CircleCollider2D::radius)
        .Field("offset", &CircleCollider2D::offset)
        .Field("isTrigger", &CircleCollider2D::isTrigger);

    TypeBuilder<RectTransform>(r, "RectTransform")
        .Field("size", &RectTransform::size)
        .Field("pivot", &RectTransform::pivot);
    TypeBuilder<Text>(r, "Text")
        .EnabledField()
        .Field("text", &Text::text)
        .Field("color", &Text::color)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment);
    TypeBuilder<Outline>(r, "Outline")
        .EnabledField()
        .Field("effectColor", &Outline::effectColor)
        .Field("effectDistance", &Outline::effectDistance);
    TypeBuilder<Image>(r, "Image")
        .EnabledField()
        .Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("fillAmount", &Image::fillAmount)
        .Field("filled", &Image::filled)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("raycastTarget", &Image::raycastTarget);
    TypeBuilder<Canvas>(r, "Canvas").Field("referenceSize", &Canvas::referenceSize);
    TypeBuilder<Camera>(r, "Camera")
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor);

    TypeBuilder<Animator>(r, "Animator")
        .EnabledField()
        .Field("states", &Animator::states)
        .DataField("clips", &Animator::clips)
        .DataField("transitions", &Animator::transitions)
        .Field("unscaledTime", &Animator::unscaledTime)
        .Field("state", &Animator::state)
        .Field("normalizedTime", &Animator::normalizedTime)
        .Field("playing", &Animator::playing)
        .Field("parameters", &Animator::parameters)
        .Field("triggers", &Animator::triggers)
        .Validate([](const Animator& a) { CheckTransitions(a.transitions); });
    // Play and Stop are registered as operations, not fields, while `playing` is a field that
    // scene data can set directly.
    TypeBuilder<ParticleSystem>(r, "ParticleSystem")
        .Field("playing", &ParticleSystem::playing)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("color", &ParticleSystem::color)
        .Field("duration", &ParticleSystem::duration)
        .Field("count", &ParticleSystem::count)
        .Field("speed", &ParticleSystem::speed)
        .Field("sprite", &ParticleSystem::sprite)
        .Field("size", &ParticleSystem::size)
        .Field("tinted", &ParticleSystem::tinted)
        .Op("Play", &ParticleSystem::Play)
        .Op("Stop", &ParticleSystem::Stop);
    TypeBuilder<AudioSource>(r, "AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("playing", &AudioSource::playing)
        .Field("mute", &AudioSource::mute)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop);
    RegisterUiWidgets(r);
}

}  // namespace engine
