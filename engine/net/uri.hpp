#pragma once

#include <string>
#include <string_view>

namespace engine {

// Percent-escapes a whole address: every byte that is neither an unreserved character of a URI
// (letters, digits, "-", ".", "_", "~") nor a reserved one (":/?#[]@!$&'()*+,;=") becomes "%" and
// two upper-case hex digits, so spaces, "%" itself and the UTF-8 bytes of other letters are
// escaped while the address keeps its structure.
std::string EscapeUri(std::string_view address);

}  // namespace engine
