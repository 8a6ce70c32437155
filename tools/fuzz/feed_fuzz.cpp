// The promotion feed: any text either reads as records or as no feed at all. Every address the
// records carry is then escaped as the downloads escape it, and every link turned into a store
// link: the escaped address holds only the characters of a URI, with every "%" starting an escape,
// and a store link is one query of the store's details page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "crosspromo/feed.hpp"
#include "crosspromo/store_link.hpp"
#include "engine/net/uri.hpp"

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

void CheckEscaped(std::string_view address) {
    static constexpr std::string_view kAllowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
    const std::string escaped = engine::EscapeUri(address);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%') {
            if (i + 2 >= escaped.size()) std::abort();
            if (!IsHex(escaped[i + 1]) || !IsHex(escaped[i + 2])) std::abort();
            i += 2;
        } else if (kAllowed.find(escaped[i]) == std::string_view::npos) {
            std::abort();
        }
    }
}

void CheckStoreLink(std::string_view link) {
    const auto store = game::StoreAppLink(link);
    if (!store) return;
    constexpr std::string_view kPrefix = "market://details?";
    if (store->compare(0, kPrefix.size(), kPrefix) != 0) std::abort();
    const std::string_view query = std::string_view(*store).substr(kPrefix.size());
    if (query.find_first_of("?# ") != std::string_view::npos) std::abort();
}

void CheckAddress(std::string_view address) {
    CheckEscaped(address);
    CheckStoreLink(address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string document(reinterpret_cast<const char*>(data), size);
    if (const auto apps = game::ReadFeedApps(document)) {
        for (const auto& app : *apps) {
            CheckAddress(app.link);
            CheckAddress(app.icon);
        }
    }
    if (const auto pictures = game::ReadFeedInterstitials(document)) {
        for (const auto* picture : {&pictures->start, &pictures->exit}) {
            CheckAddress(picture->link);
            CheckAddress(picture->interstitial);
        }
    }
    CheckAddress(document);
    return 0;
}
