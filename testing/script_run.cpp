/*
 * Runs the headless runner on a script held in memory and parses the trace it writes, one JSON
 * value a line, into a result that tests can filter by event name.
 */
#include "testing/script_run.hpp"

#include <iostream>
#include <sstream>

#include "testing/game_world.hpp"

namespace testing_support {

std::vector<nlohmann::json> RunResult::Events(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : trace) {
        if (e["event"] == name) out.push_back(e);
    }
    return out;
}

RunResult RunScript(const std::string& script, app::Options options) {
    if (options.dataDir.empty()) options.dataDir = GameWorld::DataDir();
    if (!options.scene) options.scene = "Level";
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream errors;
    // The buffer is swapped for the whole process while the run lasts, and put back before the
    // trace is parsed.
    auto* saved = std::cerr.rdbuf(errors.rdbuf());
    const int code = headless::Run(options, &in, &out);
    std::cerr.rdbuf(saved);
    RunResult result{code, {}, errors.str()};
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        result.trace.push_back(nlohmann::json::parse(line));
    return result;
}

}  // namespace testing_support
