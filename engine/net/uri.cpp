/*
 * Rebuilds an address in one pass, byte by byte; running it on its own output changes nothing,
 * since escapes are recognised and kept.
 */
#include "engine/net/uri.hpp"

namespace engine {

namespace {

bool StaysAsItIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // "%" is left out on purpose, so one that starts no escape becomes "%25".
    constexpr std::string_view kKept = "-._~:/?#[]@!$&'()*+,;=";
    return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Upper(char c) {
    return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string EscapeUri(std::string_view address) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char ch = address[i];
        // Unsigned, so a byte from 0x80 up can't index kHex negatively: 0xC3 gives 12 and 3,
        // "%C3".
        const auto c = static_cast<unsigned char>(ch);
        // Both digits must lie inside the address: a trailing "%2" comes out as "%252".
        if (ch == '%' && i + 2 < address.size() && IsHexDigit(address[i + 1]) &&
            IsHexDigit(address[i + 2])) {
            // Already an escape: escaping its "%" again would change what the address says.
            out += '%';
            out += Upper(address[i + 1]);
            out += Upper(address[i + 2]);
            i += 2;
        } else if (StaysAsItIs(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace engine
