#pragma once
// The text module's one entry: a C-linkage factory, looked up by name.

#include <functional>
#include <string>

#include "ocr/text_engine.hpp"

namespace kelpmoor_lib::modules {

// Makes a pool of Tesseract engines over languages (called on each engine's thread); nullptr
// when build is not the module's own build tag. The caller owns the engine.
using MakeTextEngine = ocr::TextEngine*(const char* build,
                                        const std::function<std::string()>* languages);
inline constexpr const char* kMakeTextEngine = "km_make_text_engine";

}  // namespace kelpmoor_lib::modules
