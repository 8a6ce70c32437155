/*
 * Runs an HTTP server on a loopback port in its own thread, giving prepared answers, among them
 * slow, cut-off and hanging ones. The serving methods store an answer function per path in a
 * shared map; one catch-all GET handler counts the hit, copies the function out under the mutex
 * and runs it unlocked. The constructor waits up to ten seconds for the server to run, and the
 * destructor releases hanging answers before it stops the server and joins the thread. The
 * functions at the end make PNG data: one color, noise, or a header that claims another size.
 */
#include "testing/feed_server.hpp"

#include <httplib.h>
#include <png.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testing_support {

struct FeedServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards `stopping`, `routes` and `hits`, which the caller's thread shares with the server's
    // worker threads.
    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::map<std::string, std::function<void(httplib::Response&)>> routes;
    std::map<std::string, int> hits;

    // A second answer for the same path replaces the first. A request already being answered goes
    // on with the copy it took.
    void Route(const std::string& path, std::function<void(httplib::Response&)> answer) {
        std::lock_guard lock(mutex);
        routes[path] = std::move(answer);
    }

    void Answer(const httplib::Request& request, httplib::Response& response) {
        std::function<void(httplib::Response&)> answer;
        {
            std::lock_guard lock(mutex);
            // Counted before the lookup and before the answer runs, so a path without an answer
            // has hits too, and a hanging request already shows up in Hits.
            ++hits[request.path];
            auto it = routes.find(request.path);
            if (it != routes.end()) answer = it->second;
        }
        // Runs after the lock is gone: Hang's answer takes the same mutex and would block on
        // itself, and a slow answer would hold up the other paths.
        if (answer) {
            answer(response);
        } else {
            response.status = 404;
            response.set_content("not here", "text/plain");
        }
    }
};

FeedServer::FeedServer() : impl_(std::make_unique<Impl>()) {
    auto& server = impl_->server;
    // One request per connection, so that stopping never waits for an idle connection to time out.
    server.set_keep_alive_max_count(1);
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        impl_->Answer(request, response);
    });
    // Bound and listening before the constructor returns: connections wait in the backlog until
    // the thread takes them.
    impl_->port = server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("the feed server can't listen on 127.0.0.1");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // A stop before the thread has begun to take connections would be lost, and the thread would
    // wait for a connection forever: let it begin first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

FeedServer::~FeedServer() {
    {
        // Set under the mutex, so that a hanging answer can't see the old value, miss the
        // notification and then sleep forever.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    // Must come before the join: the server's thread ends only when its workers have finished, and
    // a hanging answer keeps its worker until it is released.
    impl_->released.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

// `path` is put straight after the port number, so it has to begin with a slash.
std::string FeedServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

void FeedServer::Serve(const std::string& path, std::string body, int status) {
    impl_->Route(path, [body = std::move(body), status](httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/octet-stream");
    });
}

void FeedServer::ServeChunked(const std::string& path, std::string body) {
    impl_->Route(path, [body = std::move(body)](httplib::Response& response) {
        // Each request makes a new provider, so `sent` starts at 0 for each. A body of 150000
        // bytes goes out as 65536, 65536 and 18928 bytes, and the fourth call ends the answer with
        // done(), since a chunked answer announces no length.
        response.set_chunked_content_provider(
            "application/octet-stream",
            [body, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                constexpr std::size_t kChunk = 64 * 1024;
                if (sent >= body.size()) {
                    sink.done();
                    return true;
                }
                const auto n = std::min(kChunk, body.size() - sent);
                sink.write(body.data() + sent, n);
                sent += n;
                return true;
            });
    });
}

void FeedServer::Truncate(const std::string& path, std::size_t declaredLength, std::string body) {
    impl_->Route(path, [declaredLength, body = std::move(body)](httplib::Response& response) {
        response.set_content_provider(
            declaredLength, "application/octet-stream",
            [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The whole body goes out in the first call. The answer falls short only if
                // `declaredLength` is greater than the body's size.
                if (offset == 0) sink.write(body.data(), body.size());
                return false;  // gives up: the connection closes short of the announced length
            });
    });
}

void FeedServer::Redirect(const std::string& path, const std::string& location) {
    impl_->Route(path,
                 [location](httplib::Response& response) { response.set_redirect(location); });
}

void FeedServer::Hang(const std::string& path) {
    // The function is stored inside the Impl it points to, and the destructor waits for running
    // answers, so the pointer stays valid.
    Impl* impl = impl_.get();
    impl_->Route(path, [impl](httplib::Response& response) {
        std::unique_lock lock(impl->mutex);
        // The wait gives up the mutex while it sleeps, so other paths are still answered. If the
        // server is already stopping, it returns at once.
        impl->released.wait(lock, [impl] { return impl->stopping; });
        response.status = 503;
    });
}

void FeedServer::Trickle(const std::string& path, std::string body, std::size_t chunkBytes,
                         int chunkMilliseconds) {
    impl_->Route(
        path, [body = std::move(body), chunkBytes, chunkMilliseconds](httplib::Response& response) {
            response.set_content_provider(
                body.size(), "application/octet-stream",
                [body, chunkBytes, chunkMilliseconds](std::size_t offset, std::size_t,
                                                      httplib::DataSink& sink) {
                    // Sleeps before each piece, the first included. The library calls again with
                    // the new offset until the full length is sent: 10 bytes with `chunkBytes` 4
                    // go out as 4, 4 and 2. `chunkBytes` must be above 0, or the offset would
                    // never move.
                    std::this_thread::sleep_for(std::chrono::milliseconds(chunkMilliseconds));
                    const auto n = std::min(chunkBytes, body.size() - offset);
                    sink.write(body.data() + offset, n);
                    return true;
                });
        });
}

int FeedServer::Hits(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    // Uses find rather than the index operator, so that asking about a path adds no entry for it.
    auto it = impl_->hits.find(path);
    return it == impl_->hits.end() ? 0 : it->second;
}

namespace {

// Expects `width` * `height` * 4 bytes in `pixels`, row by row without padding, in the order red,
// green, blue, alpha.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer the call only reports how much room the image needs; the second call writes
    // it and sets `size` to the bytes used.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("can't make a PNG");
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("can't make a PNG");
    out.resize(size);
    return out;
}

}  // namespace

std::string MakePng(int width, int height, std::uint32_t rgba) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // The highest byte is red and the lowest alpha: 0xFF8000FF gives 255, 128, 0, 255.
        pixels[i] = static_cast<std::uint8_t>(rgba >> 24);
        pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
        pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
        pixels[i + 3] = static_cast<std::uint8_t>(rgba);
    }
    return EncodePng(width, height, pixels);
}

std::string MakeNoisePng(int width, int height, std::uint32_t seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // This generator would stay at 0 forever if it started there, so the lowest bit is set. Seeds
    // 4 and 5 therefore give the same image.
    std::uint32_t state = seed | 1u;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Each color takes two bits of the state, so its level is 0, 80, 160 or 240. A state
        // ending in binary 100111 gives red 240, green 80 and blue 160.
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>(((state >> (2 * c)) & 3u) * 80);
        pixels[i + 3] = 0xFF;
    }
    return EncodePng(width, height, pixels);
}

namespace {

std::uint32_t Crc32(const std::string& bytes, std::size_t from, std::size_t count) {
    // Built once, on the first call. Entry n is what eight shifts make of byte n: 128 reaches 1
    // after seven, and the eighth turns it into 0xEDB88320.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // PNG's checksum starts with all bits set and is inverted at the end.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < from + count; ++i)
        c = table[(c ^ static_cast<std::uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Overwrites four existing bytes, highest first, so `at` + 4 may not exceed the string's size. The
// value 258 is written as 0, 0, 1, 2.
void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

std::string PngClaimingSize(std::uint32_t width, std::uint32_t height) {
    // The header chunk follows the 8-byte signature: length, "IHDR", width, height, ..., CRC.
    std::string png = MakePng(1, 1);
    constexpr std::size_t kIhdrType = 12, kWidth = 16, kHeight = 20, kIhdrCrc = 29;
    PutBigEndian(png, kWidth, width);
    PutBigEndian(png, kHeight, height);
    // The checksum covers the 4-byte type and 13 bytes of data, 17 in all, from offset 12 up to
    // the checksum at 29. It is computed after both sizes are in place, so the header stays
    // consistent while the pixel data is still that of a 1 by 1 image.
    PutBigEndian(png, kIhdrCrc, Crc32(png, kIhdrType, 17));
    return png;
}

}  // namespace testing_support
