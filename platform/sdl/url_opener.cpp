/*
 * Opens links through SDL and answers whether a scheme has an application. Web schemes need no
 * lookup; others are asked of the desktop once, and the answer, yes or no, is kept for the life of
 * the object.
 */
#include "platform/sdl/url_opener.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace sdl {

namespace {

// Whether the desktop has an application for links of `scheme` (lower-case letters only):
// xdg-mime names the one it would start, or nothing.
bool DesktopHandles(const std::string& scheme) {
#if defined(__ANDROID__)
    (void)scheme;
    return true;
#elif defined(__unix__)
    const std::string command =
        "xdg-mime query default x-scheme-handler/" + scheme + " 2>/dev/null";
    std::FILE* answer = popen(command.c_str(), "r");
    // A query that can't be started counts as no application.
    if (!answer) return false;
    char line[256] = {};
    const bool named = std::fgets(line, sizeof line, answer) != nullptr && line[0] != '\n';
    pclose(answer);
    return named;
#else
    (void)scheme;
    return false;
#endif
}

}  // namespace

void SdlUrlOpener::Open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0 && warn_)
        warn_("can't open the link " + url + ": " + SDL_GetError());
}

bool SdlUrlOpener::HandlesScheme(std::string_view scheme) const {
    if (scheme == "http" || scheme == "https") return true;
    // The name becomes part of a shell command in DesktopHandles, so only a to z may pass:
    // "market" does, "Market" and "x-app" do not.
    const bool plain = !scheme.empty() && std::all_of(scheme.begin(), scheme.end(),
                                                      [](char c) { return c >= 'a' && c <= 'z'; });
    if (!plain) return false;
    if (const auto it = handled_.find(scheme); it != handled_.end()) return it->second;
    const std::string name(scheme);
    return handled_[name] = DesktopHandles(name);
}

}  // namespace sdl
