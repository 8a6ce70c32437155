#include <curl/curl.h>

#include <algorithm>
#include <vector>

#include "engine/net/body_intake.hpp"
#include "engine/net/http.hpp"
#include "engine/net/off_frame.hpp"

// The desktop's HTTP transfers: libcurl's multi interface, moved on only when the frame polls.

namespace engine {

namespace {

class Client {
  public:
    Client() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }
    ~Client() {
        curl_multi_cleanup(multi);
        curl_global_cleanup();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    CURLM* multi = nullptr;
    int inFlight = 0;
    // Body bytes all transfers together may still take in during this poll: a transfer that
    // finds it spent is paused and goes on in the next poll.
    BodyBudget budget{0};
    std::vector<CURL*> paused;  // transfers waiting for the next poll's budget
};

Client& TheClient() {
    static Client client;
    return client;
}

// Resuming hands a transfer the piece it was paused on at once, which counts against this poll's
// budget and may pause it again.
void ResumePausedTransfers(Client& client) {
    std::vector<CURL*> resuming;
    resuming.swap(client.paused);
    for (CURL* easy : resuming)
        curl_easy_pause(easy, CURLPAUSE_CONT);
}

}  // namespace

HttpRequest::~HttpRequest() {
    Detach();
}

void HttpRequest::Start() {
    auto& client = TheClient();
    CURL* easy = curl_easy_init();
    if (!easy) {
        done_ = true;
        error_ = "can't start a transfer";
        return;
    }
    const auto milliseconds = static_cast<long>(limits_.maxSeconds * 1000.0);
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, curlError_);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, milliseconds));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::clamp(milliseconds, 1L, 10000L));
    // Refused at once when the server announces a larger body; counted in OnBody otherwise.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Pufterin/0.1");
    if (curl_multi_add_handle(client.multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        done_ = true;
        error_ = "can't start a transfer";
        return;
    }
    easy_ = easy;
    ++client.inFlight;
}

std::size_t HttpRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<HttpRequest*>(self);
    const std::size_t bytes = size * count;
    auto& client = TheClient();
    if (!client.budget.TakeWhole(bytes)) {
        // libcurl keeps this piece and hands it over again once the transfer is resumed.
        client.paused.push_back(static_cast<CURL*>(request->easy_));
        return CURL_WRITEFUNC_PAUSE;
    }
    if (request->overLimit_ || bytes > request->limits_.maxBytes - request->body_.size()) {
        // Anything but `bytes` ends the transfer with a write error.
        request->overLimit_ = true;
        return 0;
    }
    if (request->body_.empty()) request->ReserveAnnouncedBody();
    request->body_.append(data, bytes);
    return bytes;
}

// Room for the whole body at once: growing a multi-MB body as it arrives would copy what came so
// far, megabytes inside one frame. The announcement is only a hint; the limit counts what arrives.
void HttpRequest::ReserveAnnouncedBody() {
    curl_off_t announced = -1;
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced <= 0) return;
    body_.reserve(std::min(static_cast<std::size_t>(announced), limits_.maxBytes));
}

void HttpRequest::Finish(int result) {
    const auto code = static_cast<CURLcode>(result);
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status);
    if (overLimit_ || code == CURLE_FILESIZE_EXCEEDED) {
        error_ = "the response is larger than " + std::to_string(limits_.maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
        error_ = curl_easy_strerror(code);
        if (curlError_[0] != '\0') error_ += std::string(": ") + curlError_;
    } else if (status < 200 || status >= 300) {
        error_ = "HTTP status " + std::to_string(status);
    }
    if (!error_.empty()) body_.clear();
    Detach();
    Complete();
}

void HttpRequest::Detach() {
    if (!easy_) return;
    auto& client = TheClient();
    std::erase(client.paused, static_cast<CURL*>(easy_));
    curl_multi_remove_handle(client.multi, static_cast<CURL*>(easy_));
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
    --client.inFlight;
}

void Http::Poll() {
    HttpRequest::AdoptDecodedPictures();
    auto& client = TheClient();
    if (client.inFlight == 0) return;
    client.budget = BodyBudget();
    ResumePausedTransfers(client);
    int running = 0;
    curl_multi_perform(client.multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(client.multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        const CURLcode result = message->data.result;
        char* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner) reinterpret_cast<HttpRequest*>(owner)->Finish(result);
    }
}

int Http::InFlight() {
    return TheClient().inFlight + HttpRequest::Decoding() + OffFrameWorkPending();
}

void Http::Wait(int milliseconds) {
    if (OffFrameWorkPending() > 0) {
        WaitForOffFrameWork(milliseconds);
        return;
    }
    auto& client = TheClient();
    // A paused transfer has its next piece at hand, and libcurl doesn't watch its socket.
    if (client.inFlight == 0 || !client.paused.empty()) return;
    curl_multi_poll(client.multi, nullptr, 0, std::max(0, milliseconds), nullptr);
}

}  // namespace engine
