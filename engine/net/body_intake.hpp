#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "engine/net/http.hpp"

namespace engine {

// What is left of one poll's share of body bytes (Http::kBodyBytesPerPoll), spent by all the
// poll's transfers together in the order they take.
class BodyBudget {
  public:
    explicit BodyBudget(std::size_t bytes = Http::kBodyBytesPerPoll) : left_(bytes) {}

    std::size_t left() const { return left_; }
    // As much of `waiting` as the poll still takes; that much is spent.
    std::size_t Take(std::size_t waiting) {
        const std::size_t bytes = std::min(waiting, left_);
        left_ -= bytes;
        return bytes;
    }
    // A piece that goes whole or not at all (libcurl's): it goes while anything is left, and
    // spends at most what is left.
    bool TakeWhole(std::size_t bytes) {
        if (left_ == 0) return false;
        left_ -= std::min(bytes, left_);
        return true;
    }

  private:
    std::size_t left_;
};

// How a transfer run by the browser's page stands; the page reads its bodies as they come.
enum class PageTransferState { Running, Arrived, Failed };

// One transfer of the page, as a poll takes in its body.
struct PagedBody {
    int id = 0;                   // the page's number for it
    std::string* body = nullptr;  // what has been taken in so far
    std::size_t maxBytes = 0;
};

// One poll's intake of the bodies that the page holds, in the order of `transfers`: each takes what
// it has waiting while the poll's budget lasts, so that a large body comes over a few frames and
// never holds one up. `page` tells of a transfer by its id:
//   PageTransferState state(int id); std::size_t waiting(int id); std::size_t announced(int id);
//   std::size_t take(int id, char* into, std::size_t most)  (copies the next bytes, says how many)
// `over(index, failed)` is called for a transfer that is over: failed, or arrived and all taken in.
template <class Page, class Over>
void TakeInPagedBodies(Page& page, std::span<const PagedBody> transfers, BodyBudget& budget,
                       Over over) {
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const PagedBody& t = transfers[i];
        const PageTransferState state = page.state(t.id);
        if (state == PageTransferState::Failed) {
            over(i, true);
            continue;
        }
        if (const std::size_t bytes = budget.Take(page.waiting(t.id)); bytes > 0) {
            // Room for the whole body at once: growing a large body piece by piece would copy
            // what came so far again and again. The announcement is only a hint.
            if (t.body->empty()) t.body->reserve(std::min(page.announced(t.id), t.maxBytes));
            const std::size_t at = t.body->size();
            t.body->resize(at + bytes);
            t.body->resize(at + page.take(t.id, t.body->data() + at, bytes));
        }
        if (state == PageTransferState::Arrived && page.waiting(t.id) == 0) over(i, false);
    }
}

}  // namespace engine
