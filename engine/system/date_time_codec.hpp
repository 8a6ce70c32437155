#pragma once

#include "engine/data/codec.hpp"
#include "engine/system/date_time.hpp"

namespace engine {

// A wall-clock reading in scene data and the dump: its ISO text, YYYY-MM-DDTHH:MM:SS[.fffffff].
template <>
struct Codec<LocalDateTime> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const LocalDateTime& t) { return t.ToIso(); }
    static void Load(const Json& j, const RefResolver&, LocalDateTime& out) {
        if (!j.is_string()) detail::Expected("a date and time", j);
        const auto parsed = LocalDateTime::ParseIso(j.get<std::string>());
        if (!parsed) detail::Expected("a date and time as YYYY-MM-DDTHH:MM:SS", j);
        out = *parsed;
    }
};

}  // namespace engine
