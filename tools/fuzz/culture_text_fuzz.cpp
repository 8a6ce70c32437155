// The preference store's texts: a double kept as its text in the device's number format
// (CUtils.GetDouble and the action times) and the date the app was last left ("VremeQuit",
// read by the daily rewards). The first byte picks the device culture, the rest is the stored
// text. Whatever the text, reading it never fails loudly, and a text that reads back is one the
// game itself could have written: writing the value again and reading that gives the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/system/culture.hpp"
#include "engine/system/system.hpp"
#include "services/cutils.hpp"

namespace {

// The store's own reading of a double's text, as GetDouble does it.
struct StoredDouble : game::PreferenceClockOps {
    static double Read(const std::string& text) { return StringToDouble(text); }
    static std::string Write(double value) { return DoubleToString(value); }
};

bool Same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<engine::FixedCulture> cultures = [] {
        std::vector<engine::FixedCulture> list;
        for (const auto& name : engine::KnownLocales())
            list.emplace_back(*engine::CultureForLocale(name));
        return list;
    }();
    if (size == 0) return 0;
    const auto& culture = cultures[data[0] % cultures.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    engine::World world;  // the log of the current world takes the "not a number" lines
    engine::ScopedSystemBackends device(nullptr, &culture, nullptr);

    if (const auto value = engine::ParseDouble(culture, text)) {
        // 17 significant digits always read back as the same double (15 may round past the
        // largest one, which is why the store falls back to 17).
        const auto back = engine::ParseDouble(culture, engine::FormatDouble(culture, *value, 17));
        if (!back || !Same(*back, *value)) std::abort();
    }
    const double stored = StoredDouble::Read(text);
    if (!Same(StoredDouble::Read(StoredDouble::Write(stored)), stored)) std::abort();

    if (const auto when = engine::ParseDateTime(culture, text)) {
        const auto back = engine::ParseDateTime(culture, engine::FormatDateTime(culture, *when));
        if (!back || back->ticks != when->ticks) std::abort();
    }
    return 0;
}
