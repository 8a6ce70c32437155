// The set of serials a touch keeps: each serial is taken once, through every growth of the table,
// and an emptied set takes them all again.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "gameplay/serial_set.hpp"

namespace {

TEST(SerialSet, TakesEachSerialOnceAcrossGrowthAndAfterBeingEmptied) {
    struct Case {
        const char* name;
        std::uint64_t first, step, count;
    };
    const Case cases[] = {
        {"one after another", 1, 1, 3000},
        {"every 256th (same low bits)", 256, 256, 3000},
        {"large serials", (1ull << 40) + 5, 7, 1000},
        {"a handful", 9, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game::SerialSet set;
        for (int round = 0; round < 2; ++round) {
            std::set<std::uint64_t> expected;
            for (std::uint64_t i = 0; i < c.count; ++i) {
                const auto serial = c.first + i * c.step;
                // Each serial again right away, and an earlier one now and then.
                EXPECT_TRUE(set.Insert(serial));
                EXPECT_FALSE(set.Insert(serial));
                EXPECT_FALSE(set.Insert(c.first + (i / 2) * c.step));
                expected.insert(serial);
            }
            EXPECT_EQ(set.size(), expected.size());
            EXPECT_TRUE(set.Contains(c.first + (c.count - 1) * c.step));
            EXPECT_FALSE(set.Contains(c.first + c.count * c.step));
            set.Clear();
            EXPECT_EQ(set.size(), 0u);
            EXPECT_FALSE(set.Contains(c.first));
        }
    }
}

}  // namespace
