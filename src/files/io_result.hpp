#pragma once
// File operations answer their value or the operating system's error; the error's message()
// is the OS text that callers put into their German frame ("Speichern fehlgeschlagen: {}").

#include <expected>
#include <system_error>

namespace kelpmoor_lib::files {

template <class T>
using IoResult = std::expected<T, std::error_code>;

inline std::error_code errno_code(int err) { return {err, std::generic_category()}; }

}  // namespace kelpmoor_lib::files
