// How a poll takes in the bodies that the browser's page holds for its transfers: all of them
// together within one poll's share, in the order they started, each body whole and in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/body_intake.hpp"

namespace {

using engine::BodyBudget;
using engine::Http;
using engine::PagedBody;
using engine::PageTransferState;

constexpr std::size_t kShare = Http::kBodyBytesPerPoll;

// A transfer as the page would have it: `body` arrives `arrivesPerPoll` bytes before each poll
// (all of it at once for 0), or fails before the poll numbered `failsAt`.
struct Transfer {
    std::size_t size = 0;
    bool announced = true;
    std::size_t arrivesPerPoll = 0;
    int failsAt = -1;
};

struct FakePage {
    struct Held {
        std::string body;
        std::size_t announced = 0;
        std::size_t arrived = 0, taken = 0;
        bool failed = false;
    };
    std::vector<Held> held;

    PageTransferState state(int id) const {
        const auto& h = held[static_cast<std::size_t>(id)];
        if (h.failed) return PageTransferState::Failed;
        return h.arrived == h.body.size() ? PageTransferState::Arrived : PageTransferState::Running;
    }
    std::size_t waiting(int id) const {
        const auto& h = held[static_cast<std::size_t>(id)];
        return h.arrived - h.taken;
    }
    std::size_t announced(int id) const { return held[static_cast<std::size_t>(id)].announced; }
    std::size_t take(int id, char* into, std::size_t most) {
        auto& h = held[static_cast<std::size_t>(id)];
        const std::size_t bytes = std::min(most, h.arrived - h.taken);
        std::memcpy(into, h.body.data() + h.taken, bytes);
        h.taken += bytes;
        return bytes;
    }
};

// Bytes that all differ from their neighbours, different for each transfer: a piece lost, taken
// twice or taken by the wrong transfer shows.
std::string Body(std::size_t size, unsigned salt) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(((i + salt * 7919u) * 2654435761u) >> 13);
    return body;
}

TEST(PagedBodies, ComeOverSeveralPollsWithinEachPollsShareEarlierTransfersFirst) {
    struct Case {
        const char* what;
        std::vector<Transfer> transfers;
        std::vector<int> overAt;  // the poll that ends each transfer (counted from 1)
    };
    const std::vector<Case> cases = {
        {"a body of four shares and a bit", {{4 * kShare + 5}}, {5}},
        {"a body within one share", {{1000}}, {1}},
        {"an empty body", {{0}}, {1}},
        {"two bodies: the earlier takes the poll first, the later the rest",
         {{kShare + kShare / 2}, {kShare, false}},
         {2, 3}},
        {"a body still arriving is taken as it comes, and is over once all of it came",
         {{kShare, false, kShare / 4}},
         {4}},
        {"a slow body leaves the rest of each share to the one after it",
         {{2 * kShare, true, kShare / 4}, {kShare}},
         {8, 2}},
        {"a failed transfer is over at once and the others go on",
         {{3 * kShare, true, 0, 2}, {kShare / 2}},
         {2, 2}},
    };
    for (const auto& c : cases) {
        FakePage page;
        std::vector<std::string> bodies(c.transfers.size());
        std::vector<const char*> firstPlace(c.transfers.size(), nullptr);
        for (std::size_t i = 0; i < c.transfers.size(); ++i) {
            const auto& t = c.transfers[i];
            page.held.push_back({Body(t.size, static_cast<unsigned>(i)), t.announced ? t.size : 0});
        }
        std::vector<int> overAt(c.transfers.size(), 0);
        std::vector<std::size_t> running(c.transfers.size());
        for (std::size_t i = 0; i < running.size(); ++i)
            running[i] = i;
        for (int poll = 1; poll <= 100 && !running.empty(); ++poll) {
            for (const std::size_t i : running) {
                const auto& t = c.transfers[i];
                auto& h = page.held[i];
                h.arrived = t.arrivesPerPoll == 0
                                ? h.body.size()
                                : std::min(h.body.size(), h.arrived + t.arrivesPerPoll);
                if (poll == t.failsAt) h.failed = true;
            }
            std::vector<PagedBody> paged;
            for (const std::size_t i : running)
                paged.push_back({static_cast<int>(i), &bodies[i], c.transfers[i].size});
            std::size_t before = 0, after = 0;
            for (const auto& b : bodies)
                before += b.size();
            BodyBudget budget;
            std::vector<std::size_t> ended;
            engine::TakeInPagedBodies(page, paged, budget, [&](std::size_t at, bool failed) {
                const std::size_t i = running[at];
                EXPECT_EQ(failed, c.transfers[i].failsAt == poll) << c.what << ": transfer " << i;
                overAt[i] = poll;
                ended.push_back(i);
            });
            for (const auto& b : bodies)
                after += b.size();
            EXPECT_LE(after - before, kShare) << c.what << ": poll " << poll;
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                if (!firstPlace[i] && !bodies[i].empty()) firstPlace[i] = bodies[i].data();
            }
            std::erase_if(running, [&](std::size_t i) {
                return std::find(ended.begin(), ended.end(), i) != ended.end();
            });
        }
        EXPECT_EQ(overAt, c.overAt) << c.what;
        for (std::size_t i = 0; i < c.transfers.size(); ++i) {
            const auto& t = c.transfers[i];
            if (t.failsAt > 0) continue;
            EXPECT_TRUE(bodies[i] == page.held[i].body)
                << c.what << ": transfer " << i << " differs";
            // An announced body has its room from the first piece on: it never moves.
            if (t.announced && !bodies[i].empty()) {
                EXPECT_EQ(bodies[i].data(), firstPlace[i]) << c.what << ": transfer " << i;
            }
        }
    }
}

}  // namespace
