#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace testing_support {

// A web server on 127.0.0.1, on a free port of its own, that answers what a test put at each path:
// a feed, pictures, and the ways a real server goes wrong. It stops when it goes out of scope.
class FeedServer {
  public:
    FeedServer();
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    // "http://127.0.0.1:PORT" followed by `path` (which starts with "/").
    std::string Url(const std::string& path) const;

    // Answers `body` with that status, announcing its length.
    void Serve(const std::string& path, std::string body, int status = 200);
    // Answers `body` in chunks, without announcing its length.
    void ServeChunked(const std::string& path, std::string body);
    // Announces `declaredLength` bytes, sends `body` (fewer) and closes the connection.
    void Truncate(const std::string& path, std::size_t declaredLength, std::string body);
    // Redirects to `location` (any address: another path, or another scheme).
    void Redirect(const std::string& path, const std::string& location);
    // Takes the request and never answers it, until the server stops.
    void Hang(const std::string& path);
    // Sends `body` in pieces of `chunkBytes`, one every `chunkMilliseconds`: a slow network.
    void Trickle(const std::string& path, std::string body, std::size_t chunkBytes,
                 int chunkMilliseconds);

    // How many requests reached `path` so far.
    int Hits(const std::string& path) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A PNG file of `width` x `height` pixels of one colour.
std::string MakePng(int width, int height, std::uint32_t rgba = 0x3388ccffu);
// A PNG file of seeded random colours (four levels a channel): it packs to a few bits a pixel, so
// that decoding it takes as long as a real photograph of that size.
std::string MakeNoisePng(int width, int height, std::uint32_t seed);
// A small PNG file whose header claims `width` x `height` pixels (a picture that would take
// gigabytes once decoded).
std::string PngClaimingSize(std::uint32_t width, std::uint32_t height);

}  // namespace testing_support
