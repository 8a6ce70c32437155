#include "crosspromo/store_link.hpp"

#include "engine/log/log.hpp"
#include "engine/net/uri.hpp"
#include "engine/system/url_opener.hpp"

namespace game {

std::optional<std::string> StoreAppLink(std::string_view appLink) {
    const auto first = appLink.find('?');
    if (first == std::string_view::npos) return std::nullopt;
    const auto next = appLink.find('?', first + 1);
    const auto query = appLink.substr(
        first + 1, next == std::string_view::npos ? std::string_view::npos : next - first - 1);
    // An address keeps its "#", but here it would end the query and hand the rest of the link to
    // the store as a fragment.
    std::string escaped;
    for (const char c : engine::EscapeUri(query))
        escaped += c == '#' ? std::string("%23") : std::string(1, c);
    return "market://details?" + escaped;
}

void OpenStoreAppLink(std::string_view appLink) {
    const auto link = StoreAppLink(appLink);
    if (!link) return;
    engine::Log::Line(*link);
    engine::OpenUrl(*link);
}

}  // namespace game
