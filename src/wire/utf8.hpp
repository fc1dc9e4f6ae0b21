#pragma once
// Strict UTF-8 validity: no overlong forms, no surrogates, nothing above U+10FFFF.

#include <string_view>

namespace kelpmoor_lib::wire {

bool is_valid_utf8(std::string_view bytes);

}  // namespace kelpmoor_lib::wire
