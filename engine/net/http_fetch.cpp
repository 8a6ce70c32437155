#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/body_intake.hpp"
#include "engine/net/http.hpp"
#include "engine/net/off_frame.hpp"

// The browser's HTTP transfers: the page's own fetch(), with the limits the desktop's libcurl
// keeps. The page runs the transfer and keeps the body's pieces as they arrive; the frame's poll
// only looks at how far it got and takes in what waits, within the poll's share of bytes that the
// desktop keeps too, so a frame never waits on the network nor copies a whole large body at once.
//
// Redirects: the browser follows them itself and only ever to http or https. Its fetch() can't
// count them, so a limit of none refuses any redirect and any other limit follows the browser's
// own (at most 20).

// clang-format off
EM_JS(int, pufterin_fetch_start, (const char* url, double maxBytes, double maxMs, int redirects), {
    const http = globalThis.pufterinHttp || (globalThis.pufterinHttp = {next: 1, transfers: new Map()});
    const id = http.next++;
    // The pieces of the body that arrived and the game has not taken yet, the first one from
    // `offset` on.
    // `size` counts what arrived so far, taken in or not.
    const transfer = {state: 0, parts: [], offset: 0, waiting: 0, size: 0, announced: 0,
                      error: "", abort: new AbortController()};
    http.transfers.set(id, transfer);
    const fail = (why) => {
        if (transfer.state !== 0) return;
        transfer.state = 2;
        transfer.error = why;
        transfer.parts = [];
        transfer.waiting = 0;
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
        if (announced > 0) transfer.announced = announced;
        const reader = response.body.getReader();
        for (;;) {
            const {done, value} = await reader.read();
            if (transfer.state !== 0) return;
            if (done) break;
            transfer.size += value.length;
            if (transfer.size > maxBytes) {
                fail(tooLarge);
                return;
            }
            transfer.parts.push(value);
            transfer.waiting += value.length;
        }
        transfer.state = 1;
    })().catch((e) => fail(String(e && e.message || e))).finally(() => clearTimeout(timer));
    return id;
});

// 0 while the body still arrives, 1 once all of it has (the game may not have taken it all yet),
// 2 failed.
EM_JS(int, pufterin_fetch_state, (int id), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    return transfer ? transfer.state : 2;
});

// Body bytes that arrived and wait for the game.
EM_JS(double, pufterin_fetch_waiting, (int id), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    return transfer ? transfer.waiting : 0;
});

// The body's length as the server announced it, 0 when it did not.
EM_JS(double, pufterin_fetch_announced, (int id), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    return transfer ? transfer.announced : 0;
});

// Copies at most `most` of the waiting bytes, in order, to `into`; returns how many.
EM_JS(double, pufterin_fetch_take, (int id, char* into, double most), {
    const transfer = globalThis.pufterinHttp.transfers.get(id);
    if (!transfer) return 0;
    let taken = 0;
    while (taken < most && transfer.parts.length > 0) {
        const part = transfer.parts[0];
        const bytes = Math.min(part.length - transfer.offset, most - taken);
        HEAPU8.set(part.subarray(transfer.offset, transfer.offset + bytes), into + taken);
        taken += bytes;
        transfer.offset += bytes;
        if (transfer.offset === part.length) {
            transfer.parts.shift();
            transfer.offset = 0;
        }
    }
    transfer.waiting -= taken;
    return taken;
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
    if (state == 2) {
        const int id = IdOf(easy_);
        std::string reason(static_cast<std::size_t>(pufterin_fetch_error_size(id)), '\0');
        pufterin_fetch_copy_error(id, reason.data(), static_cast<int>(reason.size()));
        reason.resize(reason.find('\0'));
        error_ = reason.empty() ? "the transfer failed" : reason;
        body_.clear();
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

namespace {

// The page's side of the transfers, as the poll's intake asks for it.
struct Page {
    static PageTransferState state(int id) {
        const int state = pufterin_fetch_state(id);
        return state == 0   ? PageTransferState::Running
               : state == 1 ? PageTransferState::Arrived
                            : PageTransferState::Failed;
    }
    static std::size_t waiting(int id) {
        return static_cast<std::size_t>(pufterin_fetch_waiting(id));
    }
    static std::size_t announced(int id) {
        return static_cast<std::size_t>(pufterin_fetch_announced(id));
    }
    static std::size_t take(int id, char* into, std::size_t most) {
        return static_cast<std::size_t>(pufterin_fetch_take(id, into, static_cast<double>(most)));
    }
};

}  // namespace

void Http::Poll() {
    HttpRequest::AdoptDecodedPictures();
    if (Running().empty()) return;
    // Finishing a request takes it off the list: walk a copy.
    const std::vector<HttpRequest*> running = Running();
    std::vector<PagedBody> bodies;
    bodies.reserve(running.size());
    for (HttpRequest* request : running)
        bodies.push_back({IdOf(request->easy_), &request->body_, request->limits_.maxBytes});
    Page page;
    BodyBudget budget;
    TakeInPagedBodies(page, bodies, budget,
                      [&](std::size_t i, bool failed) { running[i]->Finish(failed ? 2 : 1); });
}

int Http::InFlight() {
    return static_cast<int>(Running().size()) + HttpRequest::Decoding() + OffFrameWorkPending();
}

void Http::Wait(int) {
    // The page's transfers move on between frames, while the browser runs its own events.
}

}  // namespace engine
