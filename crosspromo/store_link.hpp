#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

// The store application's page for a feed link: "market://details?" followed by the text between
// the link's first "?" and the next one (or the end), escaped so that it can only be a query. A
// link without a "?" names no app: nothing.
std::optional<std::string> StoreAppLink(std::string_view appLink);

// Writes the store link of `appLink` to the debug log and asks the platform to open it; a link
// without a query opens nothing.
void OpenStoreAppLink(std::string_view appLink);

}  // namespace game
