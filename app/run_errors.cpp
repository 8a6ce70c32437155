/*
 * Turns the errors that end a run into one line on standard error and an exit code.
 * ReportingRunErrors hands back the result of play unchanged when nothing is thrown, and an
 * exception of a type not caught here passes on to its caller.
 */
#include "app/run_errors.hpp"

#include <iostream>
#include <string>

#include "engine/data/loader.hpp"
#include "engine/scene/scene_manager.hpp"

namespace app {

int Report(ExitCode code, const std::string& text) {
    std::cerr << "pufterin: " << text << '\n';
    return static_cast<int>(code);
}

int ReportingRunErrors(const std::function<int()>& play) {
    try {
        return play();
    } catch (const engine::DataError& e) {
        return Report(ExitCode::RunFailed, std::string("scene data: ") + e.what());
    } catch (const engine::SceneError& e) {
        return Report(ExitCode::RunFailed, e.what());
    } catch (const RunError& e) {
        return Report(ExitCode::RunFailed, e.what());
    } catch (const LaunchError& e) {
        return Report(ExitCode::BadLaunch, e.what());
    } catch (const DeviceError& e) {
        return Report(ExitCode::NoDevice, e.what());
    }
}

}  // namespace app
