/*
 * Checks a request before its transfer starts and turns the finished body into a picture. Get
 * starts the transfer, whose end leads to Complete; that either marks the request done or submits
 * its body for decoding. AdoptDecodedPictures later collects the result, and only then is such a
 * request done.
 */
#include "engine/net/http.hpp"

#include <cctype>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/net/png.hpp"

// What every HTTP backend shares: the checks before a request starts and the picture of its body.
// The transfer itself is the backend's (http_curl.cpp on a desktop, http_fetch.cpp in a browser).

namespace engine {

namespace {

bool IsHttpAddress(const std::string& url) {
    auto startsWith = [&](std::string_view scheme) {
        if (url.size() <= scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url, const HttpLimits& limits) {
    // The constructor is private, which rules out make_shared. A shared_ptr has to own the request
    // before the transfer runs, because Complete calls weak_from_this.
    std::shared_ptr<HttpRequest> request(new HttpRequest());
    request->url_ = std::move(url);
    request->limits_ = limits;
    if (request->url_.empty()) {
        request->done_ = true;
        request->error_ = "no address";
    } else if (!IsHttpAddress(request->url_)) {
        request->done_ = true;
        request->error_ = "only http and https addresses are fetched";
    } else {
        request->Start();
    }
    return request;
}

std::shared_ptr<HttpRequest> HttpRequest::Failed(std::string url, std::string reason) {
    std::shared_ptr<HttpRequest> request(new HttpRequest());
    request->url_ = std::move(url);
    request->done_ = true;
    request->error_ = std::move(reason);
    return request;
}

namespace {

// Weak references, so that waiting for a decoder doesn't keep a dropped request alive.
std::vector<std::weak_ptr<HttpRequest>>& WaitingForPictures() {
    static std::vector<std::weak_ptr<HttpRequest>> waiting;
    return waiting;
}

}  // namespace

void HttpRequest::Complete() {
    if (!limits_.picture || !error_.empty()) {
        done_ = true;
        return;
    }
    // The decoder takes the body over, so text() is empty for a picture request from here on.
    decode_ = PictureDecoder::Submit(std::move(body_), url_, limits_.maxImageSide);
    body_.clear();
    WaitingForPictures().push_back(weak_from_this());
}

void HttpRequest::AdoptDecodedPictures() {
    auto& waiting = WaitingForPictures();
    std::erase_if(waiting, [](const std::weak_ptr<HttpRequest>& weak) {
        const auto request = weak.lock();
        if (!request) return true;
        const auto& job = request->decode_;
        // The job's texture and error may be read only once `ready` is seen set; the acquire load
        // keeps those reads after it.
        if (!job || !job->ready.load(std::memory_order_acquire)) return false;
        request->texture_ = job->texture;
        request->textureError_ = job->error;
        request->decoded_ = true;
        request->done_ = true;
        // `job` refers to this very member, so the reset has to follow the last use of it.
        request->decode_.reset();
        return true;
    });
}

int HttpRequest::Decoding() {
    // A dropped request still counts until the next AdoptDecodedPictures removes it.
    return static_cast<int>(WaitingForPictures().size());
}

TexturePtr HttpRequest::texture() const {
    if (!done_ || !error_.empty()) return nullptr;
    if (!decoded_) {
        // Set before decoding, so a refused picture isn't decoded again on each call.
        decoded_ = true;
        texture_ = DecodePng(body_, url_, limits_.maxImageSide, &textureError_);
    }
    return texture_;
}

void Http::PollEachFrame(World& world) {
    // This assignment replaces any earlier onFrameStart handler of the world.
    world.onFrameStart = [] { Poll(); };
}

}  // namespace engine
