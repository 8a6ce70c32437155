#pragma once

#include <filesystem>
#include <string>

namespace media {

// The bytes of a file the game needs (`what` names it for the message); throws app::RunError when
// it can't be read.
std::string ReadFile(const std::filesystem::path& file, const char* what);

}  // namespace media
