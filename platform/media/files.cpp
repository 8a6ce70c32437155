/*
 * Reads a whole file, byte for byte, into a string, or throws when that fails.
 */
#include "platform/media/files.hpp"

#include <fstream>
#include <sstream>

#include "app/run_errors.hpp"

namespace media {

std::string ReadFile(const std::filesystem::path& file, const char* what) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    // An empty file passes and gives an empty string.
    if (!in || in.bad())
        throw app::RunError(std::string("can't read the ") + what + " " + file.string());
    return bytes.str();
}

}  // namespace media
