#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace app {

// How a run of the game ends, as the process exit code. Every backend ends with one of these:
//
//   0  Ok          the script ran to its end, the game quit, or the player closed the window
//   1  RunFailed   the game could not go on: a script line, scene data, an unknown --scene, a
//                  missing or unreadable asset, a picture that was never taken
//   2  BadLaunch   what the game was started with is unusable: an option's value, a script or
//                  trace file that can't be opened
//   3  NoDevice    the machine lacks what the backend needs: no display to open a window on
enum class ExitCode : int { Ok = 0, RunFailed = 1, BadLaunch = 2, NoDevice = 3 };

// A run that can't go on: a path, an asset or scene data that is wrong. The message says what.
class RunError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the game was started with can't be used (an option, a file named on the command line).
class LaunchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The machine lacks what the backend needs (a display).
class DeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs `play` (a whole run, in any backend) and turns every error that ends a run early (a script
// line, scene data, an unknown scene, an asset, a launch option, a missing device) into its
// message on standard error and its exit code.
int ReportingRunErrors(const std::function<int()>& play);

// Writes "pufterin: <text>" on standard error and returns `code`.
int Report(ExitCode code, const std::string& text);

}  // namespace app
