/*
 * Gives the script reader one stream to read from, whichever source was named: a string buffer the
 * constructor fills, or std::cin itself, which is neither copied nor owned here.
 */
#include "platform/script/script_source.hpp"

#include <iostream>

#include "app/run_errors.hpp"
#include "engine/system/regular_file.hpp"

namespace script {

ScriptSource::ScriptSource(const std::string& name) : standardInput_(name == "-") {
    if (standardInput_) return;
    try {
        file_.str(engine::ReadRegularFile(name, kMaxScriptFileBytes));
    } catch (const engine::FileReadError& e) {
        throw app::LaunchError("can't read the script " + name + " (" + e.what() + ")");
    }
}

std::istream& ScriptSource::stream() {
    return standardInput_ ? std::cin : file_;
}

}  // namespace script
