#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/headless/runner.hpp"

namespace testing_support {

// One headless run in this process: its exit code, its trace, and what it wrote to standard error.
struct RunResult {
    int exitCode = 0;
    std::vector<nlohmann::json> trace;
    std::string errors;

    std::vector<nlohmann::json> Events(const std::string& name) const;
};

// Runs `script` headless. Unless the options say otherwise the data is the game's own and the run
// starts in the Level scene.
RunResult RunScript(const std::string& script, app::Options options = {});

}  // namespace testing_support
