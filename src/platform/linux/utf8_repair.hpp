#pragma once
// Window titles arrive as whatever bytes a client wrote. The rest of the program needs valid
// UTF-8 (the page's JSON), so broken sequences become U+FFFD, one per maximal subpart.

#include <string>
#include <string_view>

namespace kelpmoor_lib::platform::x11 {

// Valid UTF-8 with every ill-formed subsequence replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);

// ISO 8859-1 (the X11 STRING type) to UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

}  // namespace kelpmoor_lib::platform::x11
