#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/net/picture_decoder.hpp"
#include "engine/ui/texture.hpp"

namespace engine {

class World;

// What one GET may take. Every request goes over http or https only, also when it is redirected.
struct HttpLimits {
    std::size_t maxBytes = std::size_t{1} << 20;  // the body, counted while it arrives
    double maxSeconds = 20;  // the whole transfer in real time, whatever the game's clock does
    long maxRedirects = 5;
    int maxImageSide = 4096;  // for texture(): pixels on a side, read from the header
    // The body is a picture: it is decoded off the frame, and the request is done once the
    // picture (or the reason it was refused) is ready, picked up as a frame begins.
    bool picture = false;
};

// One HTTP GET. It starts when it is made and moves on only inside Http::Poll, which the frame
// calls as it begins: asking a request how it is doing never waits on the network. Dropping the
// last reference to a request that is still running cancels it.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
  public:
    static std::shared_ptr<HttpRequest> Get(std::string url, const HttpLimits& limits = {});
    // A request that has already failed with `reason`, without touching the network.
    static std::shared_ptr<HttpRequest> Failed(std::string url, std::string reason);

    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    // Empty while running and after a success: a transfer error, a status outside 2xx, a body
    // over the limit.
    const std::string& error() const { return error_; }
    const std::string& text() const { return body_; }
    // The body as a picture named by the address, decoded on the first call; null when it is not
    // a sound PNG within the size limit, or the request has not succeeded.
    TexturePtr texture() const;
    const std::string& textureError() const { return textureError_; }

  private:
    friend class Http;
    HttpRequest() = default;
    void Start();
    void Finish(int result);
    // The transfer is over: done now, or once its picture has been decoded.
    void Complete();
    // Takes in the pictures that the decoder has finished; the backends' Poll calls it first.
    static void AdoptDecodedPictures();
    // Requests whose picture is still being decoded.
    static int Decoding();
    void Detach();
    void ReserveAnnouncedBody();
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

    std::string url_;
    HttpLimits limits_;
    void* easy_ = nullptr;  // the backend's handle of the transfer while it runs
    bool done_ = false;
    bool overLimit_ = false;
    std::string error_;
    std::string body_;
    mutable bool decoded_ = false;
    mutable TexturePtr texture_;
    mutable std::string textureError_;
    std::shared_ptr<PictureDecoder::Job> decode_;
    char curlError_[256] = {};
};

// The one HTTP client of the process, on libcurl's multi interface.
class Http {
  public:
    // What one poll takes in of all bodies together, on a desktop and in a browser alike; a
    // transfer past it waits for the next poll. Reading a multi-MB body from a fast server in one
    // go would hold up that frame for milliseconds: 256 KiB is about 0.3 ms of reading and
    // copying, and 15 MB a second at 60 frames a second, faster than a phone's connection.
    static constexpr std::size_t kBodyBytesPerPoll = std::size_t{256} << 10;
    // Moves every running transfer on as far as it can go without waiting, and finishes the ones
    // that are complete.
    static void Poll();
    // Makes `world` poll the network as each of its frames begins.
    static void PollEachFrame(World& world);
    // Requests started and not yet finished, their pictures' decoding included.
    static int InFlight();
    // Waits at most `milliseconds` for something to happen on the running transfers; returns at
    // once when none runs. For loops that run frames faster than real time (tests, benchmarks).
    static void Wait(int milliseconds);
};

}  // namespace engine
