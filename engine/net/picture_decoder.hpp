#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/ui/texture.hpp"

namespace engine {

// Decodes downloaded pictures off the frame (engine/net/off_frame.hpp), so that no frame waits on
// a large picture: the frame hands a body over and picks the picture up once it is ready.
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
};

}  // namespace engine
