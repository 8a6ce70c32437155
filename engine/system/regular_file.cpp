#include "engine/system/regular_file.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string ReadRegularFile(const std::filesystem::path& file, std::size_t limit) {
    // Non-blocking, so that opening a named pipe returns at once; the kind is checked on what
    // was opened, not on the name, so nothing can be swapped in between.
    const Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) throw FileReadError(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw FileReadError(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw FileReadError("it is a folder, not a file");
    if (!S_ISREG(st.st_mode)) throw FileReadError("it is not a regular file");
    if (static_cast<std::size_t>(st.st_size) > limit) {
        throw FileReadError("it is larger than " + std::to_string(limit) + " bytes");
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileReadError(std::strerror(errno));
        }
        if (got == 0) break;
        // A file that grows while it is read is held to the limit too.
        if (content.size() + static_cast<std::size_t>(got) > limit) {
            throw FileReadError("it is larger than " + std::to_string(limit) + " bytes");
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace engine
