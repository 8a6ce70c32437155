#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/http.hpp"
#include "engine/net/off_frame.hpp"

// The browser's HTTP transfers: the page's own fetch(), with the limits the desktop's libcurl
// keeps. The page runs the transfer; the frame's poll only looks at how far it got and takes the
// body when it is complete, so a frame never waits on the network.
//
// Redirects: the browser follows them itself and only ever to http or https. Its fetch() can't
// count them, so a limit of none refuses any redirect and any other limit follows the browser's
// own (at most 20).

// clang-format off
EM_JS(int, pufterin_fetch_start, (const char* url, double maxBytes, double maxMs, int redirects), {
    const http = globalThis.pufterinHttp || (globalThis.pufterinHttp = {next: 1, transfers: new Map()});
    const id = http.next++;
    const transfer = {state: 0, body: null, error: "", abort: new AbortController()};
    http.transfers.set(id, transfer);
    const fail = (why) => {
        if (transfer.state !== 0) return;
        transfer.state = 2;
        transfer.error = why;
        transfer.abort.abort();
    };
    const timer = setTimeout(() => fail("the transfer took longer than " + maxMs / 1000 + " s"), maxMs);
    (async () => {
        const response = await fetch(UTF8ToString(url), {
            signal: transfer.abort.signal, redirect: redirects > 0 ? "follow" : "error",
            credentials: "omit", cache: "no-store"});
        if (response.status < 200 || response.status >= 300) {
            fail("HTTP status " + response.status);
            return;
        }
        const announced = Number(response.headers.get("Content-Length"));
        const tooLarge = "the response is larger than " + maxBytes + " bytes";
        if (announced > maxBytes) {
            fail(tooLarge);
            return;
        }
        const parts = [];
        let size = 0;
        const reader = response.body.getReader();
        for (;;) {
            const {done, value} = await reader.read();
            if (done) break;
            size += value.length;
            if (size > maxBytes) {
                fail(tooLarge);
                return;
            }
            parts.push(value);
        }
        const body = new Uint8Array(size);
        let at = 0;
        for (const part of parts) {
            body.set(part, at);
            at += part.length;
        }
        if (transfer.state === 0) {
            transfer.state = 1;
            transfer.body = body;
        }
    })().catch((e) => fail(String(e && e.message || e))).finally(() => clearTimeout(timer));
    return id;
});

// 0 while running, 1 complete, 2 failed.
EM_JS(int, pufterin_fetch_state, (int id), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    return transfer ? transfer.state : 2;
});

EM_JS(double, pufterin_fetch_size, (int id), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    return transfer && transfer.body ? transfer.body.length : 0;
});

EM_JS(void, pufterin_fetch_copy_body, (int id, char* into), {
    HEAPU8.set(globalThis.pufterinHttp.transfers.get(id).body, into);
});

EM_JS(int, pufterin_fetch_error_size, (int id), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    return lengthBytesUTF8(transfer ? transfer.error : "no such transfer") + 1;
});

EM_JS(void, pufterin_fetch_copy_error, (int id, char* into, int size), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    stringToUTF8(transfer ? transfer.error : "no such transfer", into, size);
});

// Forgets the transfer, cancelling it when it still runs.
EM_JS(void, pufterin_fetch_end, (int id), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    if (!transfer) return;
    if (transfer.state === 0) transfer.abort.abort();
    globalThis.pufterinHttp.transfers.delete(id);
});
// clang-format on

namespace engine {

namespace {

// Requests whose transfer runs, in the order they started.
std::vector<HttpRequest*>& Running() {
    static std::vector<HttpRequest*> running;
    return running;
}

int IdOf(void* handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

}  // namespace

HttpRequest::~HttpRequest() {
    Detach();
}

void HttpRequest::Start() {
    const double milliseconds = limits_.maxSeconds * 1000.0;
    const int id = pufterin_fetch_start(url_.c_str(), static_cast<double>(limits_.maxBytes),
                                        milliseconds > 1 ? milliseconds : 1,
                                        static_cast<int>(limits_.maxRedirects));
    easy_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
    Running().push_back(this);
}

void HttpRequest::Finish(int state) {
    const int id = IdOf(easy_);
    if (state == 1) {
        body_.resize(static_cast<std::size_t>(pufterin_fetch_size(id)));
        if (!body_.empty()) pufterin_fetch_copy_body(id, body_.data());
    } else {
        std::string reason(static_cast<std::size_t>(pufterin_fetch_error_size(id)), '\0');
        pufterin_fetch_copy_error(id, reason.data(), static_cast<int>(reason.size()));
        reason.resize(reason.find('\0'));
        error_ = reason.empty() ? "the transfer failed" : reason;
    }
    Detach();
    Complete();
}

void HttpRequest::Detach() {
    if (!easy_) return;
    pufterin_fetch_end(IdOf(easy_));
    easy_ = nullptr;
    std::erase(Running(), this);
}

void Http::Poll() {
    HttpRequest::AdoptDecodedPictures();
    // Finishing a request takes it off the list: walk a copy.
    const auto running = Running();
    for (HttpRequest* request : running) {
        const int state = pufterin_fetch_state(IdOf(request->easy_));
        if (state != 0) request->Finish(state);
    }
}

int Http::InFlight() {
    return static_cast<int>(Running().size()) + HttpRequest::Decoding() + OffFrameWorkPending();
}

void Http::Wait(int) {
    // The page's transfers move on between frames, while the browser runs its own events.
}

}  // namespace engine
