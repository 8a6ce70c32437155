#include "engine/net/uri.hpp"

namespace engine {

namespace {

bool StaysAsItIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    constexpr std::string_view kKept = "-._~:/?#[]@!$&'()*+,;=";
    return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string EscapeUri(std::string_view address) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (StaysAsItIs(c)) {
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
