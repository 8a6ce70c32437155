#pragma once

#include <string>
#include <string_view>

namespace engine {

// Percent-escapes a whole address: every byte that is neither an unreserved character of a URI
// (letters, digits, "-", ".", "_", "~") nor a reserved one (":/?#[]@!$&'()*+,;=") becomes "%" and
// two upper-case hex digits, so spaces, a "%" that starts no escape and the UTF-8 bytes of other
// letters are escaped while the address keeps its structure. An escape already in the address
// ("%26") stays one (its hex digits in upper case): the address means what it meant.
std::string EscapeUri(std::string_view address);

}  // namespace engine
