/*
 * Converts component fields to JSON and back, and repoints their references when an object is
 * copied. The compiler picks one Codec specialization by field type: Save produces the JSON, Load
 * checks its kind before it assigns, and Remap follows references into the copy. List and map
 * codecs hand their elements to the element type's codec, so nested types need no code of their
 * own. Load looks references up through a RefResolver and Remap through a RefRemap, which keeps
 * the codecs independent of how objects are found. A Load that throws CodecError leaves the field
 * as it was.
 */
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/charconv.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/data/json_text.hpp"
#include "engine/ui/sprite.hpp"

namespace engine {

using Json = nlohmann::json;

// Reports data that does not fit its field. The list codec catches it to put the item's index in
// front, so a nested list yields a message such as "item 2: item 0: expected a number, got true".
class CodecError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Turns a reference written in scene data or a script ("#id", a path) into an object; throws
// CodecError when there is none.
class RefResolver {
  public:
    virtual ~RefResolver() = default;
    // Implementations must throw and not return null: the codec for component references uses the
    // result at once, without a test.
    virtual GameObject* Resolve(const std::string& reference) const = 0;
};

// Maps objects of a template to their counterparts in a fresh copy.
class RefRemap {
  public:
    virtual ~RefRemap() = default;
    virtual GameObject* Map(GameObject* original) const = 0;  // the original when outside the copy
};

// How one field type is written to JSON, read back, and remapped in a copy. Every field type that
// a component registers has a codec.
template <class T, class Enable = void>
struct Codec;

namespace detail {
// Keeps error messages readable when the offending value is a large object: 40 bytes of its dump
// stay, then three dots.
inline std::string Describe(const Json& j) {
    std::string text = j.dump();
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}
// Never returns, so callers read the value straight after their check without an else branch.
[[noreturn]] inline void Expected(const char* what, const Json& j) {
    throw CodecError(std::string("expected ") + what + ", got " + Describe(j));
}
// A float as the JSON number that prints shortest and reads back as the same float (0.1f is
// written 0.1, not 0.10000000149011612).
inline Json FloatJson(float value) {
    // JSON has no notation for NaN or infinity, so both are written as null, which ReadFloat
    // rejects as not a number.
    if (!std::isfinite(value)) return Json();
    char buffer[32];
    auto end = ShortestChars(buffer, buffer + sizeof buffer, value).ptr;
    double out = 0;
    // The digits were chosen for float precision but are parsed as a double; casting the float
    // directly would carry its binary rounding error into the text. The end pointer bounds the
    // digits, as nothing here terminates the buffer.
    NumberFromChars(buffer, end, out);
    return out;
}
inline float ReadFloat(const Json& j) {
    // Integers pass too, so a hand-written 1 serves as well as 1.0.
    if (!j.is_number()) Expected("a number", j);
    const double v = j.get<double>();
    // Beyond the float range a double would turn into an infinity.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        Expected("a finite number", j);
    return static_cast<float>(v);
}
}  // namespace detail

template <>
struct Codec<bool> {
    // Tells the list codec whether its elements need remapping. A codec that sets it to true must
    // also have a Remap; those that set it to false can go without.
    static constexpr bool kHoldsReferences = false;
    static Json Save(bool v) { return v; }
    static void Load(const Json& j, const RefResolver&, bool& out) {
        if (!j.is_boolean()) detail::Expected("true or false", j);
        out = j.get<bool>();
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(T v) { return v; }
    static void Load(const Json& j, const RefResolver&, T& out) {
        // A number written with a fraction is refused even when it is whole: 3.0 is stored as
        // floating point and fails here.
        if (!j.is_number_integer()) detail::Expected("an integer", j);
        // The parser stores non-negative integers as unsigned, and values above the signed 64-bit
        // maximum exist only in that form, so they must be read as unsigned. For an 8-bit unsigned
        // field 255 passes and 256 throws.
        if (j.is_number_unsigned()) {
            const auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                detail::Expected("an integer in range", j);
            out = static_cast<T>(v);
            return;
        }
        const auto v = j.get<std::int64_t>();
        // Negative values arrive here, as do positive ones that code put in as signed. For an
        // unsigned T the minimum is 0, so -1 throws. The upper bound is compared as unsigned
        // because the maximum of a 64-bit unsigned T would turn into -1 if cast to signed; the
        // test for v > 0 keeps negative values out of that comparison.
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) >
                          static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
            detail::Expected("an integer in range", j);
        out = static_cast<T>(v);
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr bool kHoldsReferences = false;
    // Stored by number, not by name: inserting or reordering enumerators changes what existing
    // data means.
    static Json Save(T v) { return static_cast<std::int64_t>(v); }
    static void Load(const Json& j, const RefResolver&, T& out) {
        if (!j.is_number_integer()) detail::Expected("an integer", j);
        out = static_cast<T>(j.get<std::int64_t>());
    }
};

template <>
struct Codec<float> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(float v) { return detail::FloatJson(v); }
    static void Load(const Json& j, const RefResolver&, float& out) { out = detail::ReadFloat(j); }
};

template <>
struct Codec<double> {
    static constexpr bool kHoldsReferences = false;
    // Needs no detour like FloatJson, since the JSON library already prints a double in a short
    // form that reads back the same.
    static Json Save(double v) { return v; }
    static void Load(const Json& j, const RefResolver&, double& out) {
        if (!j.is_number()) detail::Expected("a number", j);
        out = j.get<double>();
    }
};

template <>
struct Codec<std::string> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const std::string& v) { return v; }
    static void Load(const Json& j, const RefResolver&, std::string& out) {
        if (!j.is_string()) detail::Expected("a string", j);
        out = j.get<std::string>();
    }
};

namespace detail {
// Fills only as many entries as the list has and leaves the rest of `out` alone, which is how
// callers supply defaults: for a color, [1, 0.5, 0] sets three entries and the alpha of 1 stays.
// `out` must have room for `max` floats. Entries before a bad one are already written when it
// throws, so callers pass a temporary array.
inline void ReadFloats(const Json& j, float* out, std::size_t min, std::size_t max,
                       const char* what) {
    if (!j.is_array() || j.size() < min || j.size() > max) Expected(what, j);
    for (std::size_t i = 0; i < j.size(); ++i)
        out[i] = ReadFloat(j[i]);
}
}  // namespace detail

template <>
struct Codec<Vec2> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const Vec2& v) {
        return Json::array({detail::FloatJson(v.x), detail::FloatJson(v.y)});
    }
    static void Load(const Json& j, const RefResolver&, Vec2& out) {
        float f[2] = {0, 0};
        detail::ReadFloats(j, f, 2, 2, "[x, y]");
        out = {f[0], f[1]};
    }
};

template <>
struct Codec<Vec3> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const Vec3& v) {
        return Json::array(
            {detail::FloatJson(v.x), detail::FloatJson(v.y), detail::FloatJson(v.z)});
    }
    // [x, y] leaves z at 0.
    static void Load(const Json& j, const RefResolver&, Vec3& out) {
        float f[3] = {0, 0, 0};
        detail::ReadFloats(j, f, 2, 3, "[x, y, z]");
        out = {f[0], f[1], f[2]};
    }
};

template <>
struct Codec<Color> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const Color& c) {
        return Json::array({detail::FloatJson(c.r), detail::FloatJson(c.g), detail::FloatJson(c.b),
                            detail::FloatJson(c.a)});
    }
    // [r, g, b] is opaque.
    static void Load(const Json& j, const RefResolver&, Color& out) {
        float f[4] = {0, 0, 0, 1};
        detail::ReadFloats(j, f, 3, 4, "[r, g, b, a]");
        out = {f[0], f[1], f[2], f[3]};
    }
};

template <>
struct Codec<Sprite> {
    static constexpr bool kHoldsReferences = false;
    // A field without a sprite is written as null, which Load turns back into an empty Sprite.
    static Json Save(const Sprite& s) { return s ? Json(s.name()) : Json(); }
    static void Load(const Json& j, const RefResolver&, Sprite& out) {
        if (j.is_null()) {
            out = Sprite();
            return;
        }
        if (!j.is_string()) detail::Expected("a sprite name", j);
        out = Sprite(j.get<std::string>());
    }
};

template <>
struct Codec<ObjectRef> {
    static constexpr bool kHoldsReferences = true;
    static Json Save(const ObjectRef& r) {
        auto* o = r.get();
        return o ? Json(o->id()) : Json();
    }
    static void Load(const Json& j, const RefResolver& refs, ObjectRef& out) {
        if (j.is_null()) {
            out = ObjectRef();
            return;
        }
        if (!j.is_string()) detail::Expected("an object reference", j);
        out = ObjectRef(refs.Resolve(j.get<std::string>()));
    }
    static void Remap(ObjectRef& r, const RefRemap& remap) {
        // A reference that resolves to nothing is left alone, and one to an object outside the
        // copy gets that same object back from Map.
        if (auto* o = r.get()) r = ObjectRef(remap.Map(o));
    }
};

// An object passed to an operation (scripts and bound events name it by path or id).
template <>
struct Codec<GameObject*> {
    // False although it points to an object: there is no Remap here, so a list of these keeps its
    // pointers when a copy is remapped.
    static constexpr bool kHoldsReferences = false;
    static Json Save(GameObject* o) { return o ? Json(o->id()) : Json(); }
    static void Load(const Json& j, const RefResolver& refs, GameObject*& out) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        if (!j.is_string()) detail::Expected("an object reference", j);
        out = refs.Resolve(j.get<std::string>());
    }
};

template <class C>
struct Codec<Ref<C>> {
    static constexpr bool kHoldsReferences = true;
    static Json Save(const Ref<C>& r) {
        auto* c = r.get();
        // Only the object is named in the data; Load picks the component on it by type.
        return c ? Json(c->gameObject().id()) : Json();
    }
    static void Load(const Json& j, const RefResolver& refs, Ref<C>& out) {
        if (j.is_null()) {
            out = Ref<C>();
            return;
        }
        if (!j.is_string()) detail::Expected("an object reference", j);
        auto* object = refs.Resolve(j.get<std::string>());
        auto* c = object->template GetComponent<C>();
        // Stops the load here, so that a reference to the wrong object is not mistaken for one
        // left empty on purpose.
        if (!c) throw CodecError("object '" + object->name() + "' has no component of that type");
        out = Ref<C>(c);
    }
    static void Remap(Ref<C>& r, const RefRemap& remap) {
        auto* c = r.get();
        if (!c) return;
        auto* mapped = remap.Map(&c->gameObject());
        // The same object back means the target lies outside the copy, so the reference goes on
        // pointing to it.
        if (mapped == &c->gameObject()) return;
        // The copy's component of the same type, in the same place among its kind.
        int index = 0;
        // Counts the components before c that are a C or derive from it. With components A, C1, B,
        // C2 and c being C2, only C1 counts and the index is 1.
        for (const auto& other : c->gameObject().components()) {
            if (other.get() == c) break;
            if (dynamic_cast<C*>(other.get())) ++index;
        }
        for (const auto& other : mapped->components()) {
            // The index drops only on a component that passes the cast, since the test
            // short-circuits. In the example the copy's C1 lowers it from 1 to 0, B is skipped,
            // and the copy's C2 matches.
            if (auto* t = dynamic_cast<C*>(other.get()); t && index-- == 0) {
                r = Ref<C>(t);
                return;
            }
        }
        // Without a counterpart the reference is emptied, so that the copy does not reach into the
        // original.
        r = Ref<C>();
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static constexpr bool kHoldsReferences = Codec<T>::kHoldsReferences;
    static Json Save(const std::vector<T>& v) {
        // Starts as an array and not as null, so an empty list still passes the check in Load.
        Json out = Json::array();
        for (const auto& e : v)
            out.push_back(Codec<T>::Save(e));
        return out;
    }
    static void Load(const Json& j, const RefResolver& refs, std::vector<T>& out) {
        if (!j.is_array()) detail::Expected("a list", j);
        // Elements load into a separate list that replaces `out` only once all of them succeed.
        std::vector<T> values(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                Codec<T>::Load(j[i], refs, values[i]);
            } catch (const CodecError& e) {
                throw CodecError("item " + std::to_string(i) + ": " + e.what());
            }
        }
        out = std::move(values);
    }
    static void Remap(std::vector<T>& v, const RefRemap& remap) {
        // Must be decided at compile time: element codecs without references have no Remap, and
        // the call would not compile for them.
        if constexpr (Codec<T>::kHoldsReferences) {
            for (auto& e : v)
                Codec<T>::Remap(e, remap);
        }
    }
};

// Raw JSON: data that its component reads itself (animation clips).
template <>
struct Codec<Json> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const Json& j) { return j; }
    // Accepts JSON of any kind, null included; checking it is left to the component.
    static void Load(const Json& j, const RefResolver&, Json& out) { out = j; }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const std::map<std::string, T>& m) {
        Json out = Json::object();
        for (const auto& [k, v] : m)
            out[k] = Codec<T>::Save(v);
        return out;
    }
    static void Load(const Json& j, const RefResolver& refs, std::map<std::string, T>& out) {
        if (!j.is_object()) detail::Expected("an object", j);
        // The loaded map replaces the old one whole, so keys absent from the data do not survive
        // from earlier contents.
        std::map<std::string, T> values;
        for (const auto& [k, v] : j.items())
            Codec<T>::Load(v, refs, values[k]);
        out = std::move(values);
    }
};

}  // namespace engine
