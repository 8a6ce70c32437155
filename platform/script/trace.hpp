#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/prefs/pref_store.hpp"

namespace app {
class GameSession;
}

namespace script {

// The trace of a run: one JSON object per line, each with the `frame` and the game clock's `time`
// of the session it follows, then the event and its fields, in the order things happened.
class Trace {
  public:
    explicit Trace(std::ostream& out) : out_(out) {}

    // The session whose frame and clock stamp each line; set before the session starts.
    void Follow(const app::GameSession& session) { session_ = &session; }

    // Writes `event` (with its "event" field) stamped with the frame and time.
    void Emit(const nlohmann::json& event);

    // A write to the preference store, as a `pref-set` event; quiet while a script stages a value
    // as if from an earlier run.
    void PrefSet(const std::string& key, const std::optional<engine::PrefStore::Value>& value);
    void StagingPrefs(bool staging) { stagingPrefs_ = staging; }

    // A stored value as the trace shows it (null for none).
    static nlohmann::json PrefJson(const std::optional<engine::PrefStore::Value>& value);

  private:
    std::ostream& out_;
    const app::GameSession* session_ = nullptr;
    bool stagingPrefs_ = false;
};

}  // namespace script
