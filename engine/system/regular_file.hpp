#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {

// A file the game was told to read that it can't use; the message says why, not which file.
class FileReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole content of a regular file of at most `limit` bytes. A directory, a device or a named
// pipe is refused without being read (a pipe with no writer is never waited for), and so is a
// larger file.
std::string ReadRegularFile(const std::filesystem::path& file, std::size_t limit);

}  // namespace engine
