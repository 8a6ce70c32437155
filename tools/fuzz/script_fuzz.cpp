// Runner scripts: every line either reads as a command or is refused with a ScriptError that
// names it; the reader always goes on with the next line and ends at the end of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/script/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    script::ScriptReader reader(in);
    int lastLine = 0;
    for (;;) {
        try {
            const auto line = reader.Next();
            if (!line) break;
            if (line->number <= lastLine) std::abort();  // lines come in order, each once
            lastLine = line->number;
        } catch (const script::ScriptError& e) {
            if (e.line <= lastLine) std::abort();
            lastLine = e.line;
        }
    }
    // A path splits into names that join back into the very same text.
    const auto names = script::SplitPath(text);
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].find('/') != std::string::npos) std::abort();
        joined += (i == 0 ? "" : "/") + names[i];
    }
    if (joined != text) std::abort();
    return 0;
}
