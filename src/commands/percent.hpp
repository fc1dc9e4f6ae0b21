#pragma once
// Decoding the x-params header: %XX escapes to bytes, then UTF-8 with every maximal ill-formed
// subpart replaced by one U+FFFD (the Unicode recommendation, as browsers decode). GLib's
// repair counts differently (F0 9F 98 gives three replacements there), hence our own.

#include <string>
#include <string_view>

namespace kelpmoor_lib::commands {

// "%" plus two hex digits (either case) is one byte; anything else, a lone "%" and "+"
// included, stays as it is. The result is valid UTF-8.
std::string percent_decode(std::string_view input);

// The bytes as valid UTF-8: each maximal subpart of an ill-formed sequence becomes U+FFFD.
std::string repair_utf8(std::string_view bytes);

}  // namespace kelpmoor_lib::commands
