// Store links made from feed and scene-data links: the query between the first "?" and the next
// one, escaped so that the store sees one query and nothing after it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "crosspromo/store_link.hpp"

namespace {

using namespace std::string_view_literals;

struct LinkCase {
    std::string_view link;
    std::optional<std::string> store;
};

TEST(StoreAppLink, TakesTheFirstQueryAndEscapesItIntoOneQuery) {
    const LinkCase cases[] = {
        {"https://play.google.com/store/apps/details?id=com.example.frog&hl=en",
         "market://details?id=com.example.frog&hl=en"},
        {"https://example.com/app?id=a?x=b", "market://details?id=a"},
        {"https://example.com/app?id=a b", "market://details?id=a%20b"},
        {"https://example.com/app?id=a%26b%20c%", "market://details?id=a%26b%20c%25"},
        // A "#" would end the query and pass the rest to the store as a fragment (found by
        // fuzzing the feed).
        {"https://example.com/app?id=com.example#top", "market://details?id=com.example%23top"},
        {"?\0#"sv, "market://details?%00%23"},
        {"https://example.com/no-query", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(game::StoreAppLink(c.link), c.store) << c.link;
}

}  // namespace
