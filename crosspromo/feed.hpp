#pragma once

#include <optional>
#include <string>
#include <vector>

namespace game {

// The promotion feed as the two data sequences read it. Every value is the full inner text of
// its element, untrimmed, with nothing in it interpreted: an entity the document never declared
// stays as it was written.

// One `app` element: an offer wall entry.
struct FeedApp {
    std::string name;
    std::string link;
    std::string icon;
};

// The `link` and `interstitial` of `appStart` or `appExit`.
struct FeedPicture {
    std::string link;
    std::string interstitial;
};

struct FeedInterstitials {
    FeedPicture start;
    FeedPicture exit;
};

// The `app` elements of the root `xml`, in document order. Nothing when the text is not
// well-formed XML with the root `xml`, or when an `app` lacks its `name`, `link` or `icon`: such a
// feed is as good as none.
std::optional<std::vector<FeedApp>> ReadFeedApps(const std::string& document);

// The first `appStart` and the first `appExit` of the root `xml`. Nothing when the text is not
// well-formed XML with the root `xml`, or either element or one of their children is missing.
std::optional<FeedInterstitials> ReadFeedInterstitials(const std::string& document);

}  // namespace game
