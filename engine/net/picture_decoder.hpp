#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/ui/texture.hpp"

namespace engine {

// Decodes downloaded pictures on a worker thread of its own, so that no frame waits on a large
// picture: the frame hands a body over and picks the picture up once it is ready. In a build
// without threads the decode happens when the job is handed over.
class PictureDecoder {
  public:
    struct Job {
        std::string bytes;
        std::string name;
        int maxSide = 0;
        TexturePtr texture;  // null when the picture was refused, with the reason in `error`
        std::string error;
        std::atomic<bool> ready{false};
    };

    static std::shared_ptr<Job> Submit(std::string bytes, std::string name, int maxSide);
    // Waits at most `milliseconds` for the job to be ready (tests and benchmarks).
    static bool WaitUntilReady(const Job& job, int milliseconds);
};

}  // namespace engine
