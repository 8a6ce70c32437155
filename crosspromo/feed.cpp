#include "crosspromo/feed.hpp"

#include <pugixml.hpp>

#include <string_view>

namespace game {

namespace {

// Whitespace-only text is kept (values are used untrimmed). Read as a fragment, so that text
// beside the root is kept too: a document that pugixml takes but XML does not (more than one root
// element, text outside the root) is refused here.
bool ParseWellFormed(const std::string& text, pugi::xml_document& document) {
    const auto result =
        document.load_buffer(text.data(), text.size(),
                             pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment);
    if (!result) return false;
    int roots = 0;
    for (auto node : document.children()) {
        switch (node.type()) {
            case pugi::node_element:
                ++roots;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                for (const char* c = node.value(); *c; ++c) {
                    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
                }
                break;
            default:
                break;
        }
    }
    return roots == 1 && std::string_view(document.document_element().name()) == "xml";
}

// The concatenated text of the element and all its descendants.
std::string InnerText(const pugi::xml_node& element) {
    static const pugi::xpath_query kStringValue("string(.)");
    return kStringValue.evaluate_string(pugi::xpath_node(element));
}

// The inner text of the first child element `name`, or nothing when there is none.
std::optional<std::string> ChildText(const pugi::xml_node& element, const char* name) {
    const auto child = element.child(name);
    if (!child) return std::nullopt;
    return InnerText(child);
}

std::optional<FeedPicture> ReadPicture(const pugi::xml_document& document, const char* path) {
    const auto element = document.select_node(path).node();
    if (!element) return std::nullopt;
    auto link = ChildText(element, "link");
    auto interstitial = ChildText(element, "interstitial");
    if (!link || !interstitial) return std::nullopt;
    return FeedPicture{std::move(*link), std::move(*interstitial)};
}

}  // namespace

std::optional<std::vector<FeedApp>> ReadFeedApps(const std::string& text) {
    pugi::xml_document document;
    if (!ParseWellFormed(text, document)) return std::nullopt;
    std::vector<FeedApp> apps;
    for (const auto& selected : document.select_nodes("/xml/app")) {
        const auto app = selected.node();
        auto name = ChildText(app, "name");
        auto link = ChildText(app, "link");
        auto icon = ChildText(app, "icon");
        if (!name || !link || !icon) return std::nullopt;
        apps.push_back({std::move(*name), std::move(*link), std::move(*icon)});
    }
    return apps;
}

std::optional<FeedInterstitials> ReadFeedInterstitials(const std::string& text) {
    pugi::xml_document document;
    if (!ParseWellFormed(text, document)) return std::nullopt;
    auto start = ReadPicture(document, "xml/appStart");
    auto exit = ReadPicture(document, "xml/appExit");
    if (!start || !exit) return std::nullopt;
    return FeedInterstitials{std::move(*start), std::move(*exit)};
}

}  // namespace game
