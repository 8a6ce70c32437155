/*
 * Moves a download into a job shared by caller and work item, and decodes it there.
 */
#include "engine/net/picture_decoder.hpp"

#include <new>

#include "engine/net/off_frame.hpp"
#include "engine/net/png.hpp"

namespace engine {

std::shared_ptr<PictureDecoder::Job> PictureDecoder::Submit(std::string bytes, std::string name,
                                                            int maxSide) {
    auto job = std::make_shared<Job>();
    job->bytes = std::move(bytes);
    job->name = std::move(name);
    job->maxSide = maxSide;
    RunOffFrame([job] {
        try {
            job->texture = DecodePng(job->bytes, job->name, job->maxSide, &job->error);
        } catch (const std::bad_alloc&) {
            // Off-frame work loses any exception that escapes it, so without this catch `ready`
            // would stay false.
            job->texture = nullptr;
            job->error = "out of memory";
        }
        job->bytes.clear();
        job->bytes.shrink_to_fit();
        // Stored last: a reader that sees true through an acquire load also sees the finished
        // texture and error.
        job->ready.store(true, std::memory_order_release);
    });
    return job;
}

}  // namespace engine
