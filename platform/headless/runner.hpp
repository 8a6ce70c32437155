#pragma once

#include <iosfwd>

#include "app/options.hpp"

namespace headless {

// Runs the game with no window and no sound device, frame by frame as the script says, writing the
// trace. Returns the process exit code (app::ExitCode: 0 at the end of the script or on `quit`).
int Run(const app::Options& options, std::istream* scriptOverride = nullptr,
        std::ostream* traceOverride = nullptr);

}  // namespace headless
