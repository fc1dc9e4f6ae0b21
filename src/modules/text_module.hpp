#pragma once
// The text engine and the QR reader from their module, opened on the first call that needs it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ocr/qr_reader.hpp"
#include "ocr/text_engine.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::modules {

// An engine that opens the module file and makes the module's engine (a pool of Tesseract
// engines over languages, its threads from runner) on its first warm-up or recognition; the
// warm-up opens it on a thread of its own. When the file, its factory or the engine cannot be
// had, every recognition fails with the loader's text. runner outlives the engine. Main thread
// to make; then any thread.
std::unique_ptr<ocr::TextEngine> make_module_text_engine(threads::Runner& runner,
                                                         std::filesystem::path file,
                                                         std::function<std::string()> languages);

// A QR reader that opens the module file and makes the module's reader (ZXing) on its first
// read; when the file, its factory or the reader cannot be had, every read fails with the
// loader's text. Main thread to make; then any thread.
std::unique_ptr<ocr::QrReader> make_module_qr_reader(std::filesystem::path file);

}  // namespace kelpmoor_lib::modules
