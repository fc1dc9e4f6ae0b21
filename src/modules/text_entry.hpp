#pragma once
// The text module's entries: C-linkage factories, looked up by name.

#include <functional>
#include <string>

#include "ocr/qr_reader.hpp"
#include "ocr/text_engine.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::modules {

// Makes a pool of Tesseract engines over languages (called on each engine's thread), their
// threads started through runner; nullptr when build is not the module's own build tag. The
// caller owns the engine; runner outlives it.
using MakeTextEngine = ocr::TextEngine*(const char* build,
                                        const std::function<std::string()>* languages,
                                        threads::Runner* runner);
inline constexpr const char* kMakeTextEngine = "km_make_text_engine";

// Makes the QR reader (ZXing); nullptr when build is not the module's own build tag. The caller
// owns the reader.
using MakeQrReader = ocr::QrReader*(const char* build);
inline constexpr const char* kMakeQrReader = "km_make_qr_reader";

}  // namespace kelpmoor_lib::modules
