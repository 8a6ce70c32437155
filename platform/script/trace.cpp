/*
 * Writes events as JSON lines to a stream it does not own. PrefSet shapes its event with PrefJson
 * and passes it to Emit, which adds the stamp and throws when the write fails.
 */
#include "platform/script/trace.hpp"

#include <ostream>

#include "app/run_errors.hpp"
#include "app/session.hpp"
#include "engine/data/codec.hpp"

namespace script {

using Json = nlohmann::json;

void Trace::Emit(const Json& event) {
    // Until Follow() is called the stamp is frame 0 and time 0.0.
    Json line = {{"frame", session_ ? session_->frameNumber() : 0},
                 {"time", session_ ? session_->world().time().time() : 0.0}};
    // An event that carries its own "frame" or "time" replaces the stamp's.
    line.update(event);
    out_ << line.dump() << '\n';
    // Brings a buffered write error out now, in time for the check below.
    out_.flush();
    // A trace that can't be written (a full disk, a closed pipe) is a run that can't be followed.
    if (!out_) throw app::LaunchError("can't write the trace (the disk is full or it was closed)");
}

void Trace::PrefSet(const std::string& key, const std::optional<engine::PrefStore::Value>& value) {
    if (stagingPrefs_) return;
    Emit({{"event", "pref-set"}, {"key", key}, {"value", PrefJson(value)}});
}

Json Trace::PrefJson(const std::optional<engine::PrefStore::Value>& value) {
    if (!value) return nullptr;
    return std::visit(
        [](const auto& v) -> Json {
            using V = std::decay_t<decltype(v)>;
            // JSON holds a double, so 0.1f returned as it is would print as 0.10000000149011612.
            if constexpr (std::is_same_v<V, float>) {
                return engine::detail::FloatJson(v);
            } else {
                return v;
            }
        },
        *value);
}

}  // namespace script
