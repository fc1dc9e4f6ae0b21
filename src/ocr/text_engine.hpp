#pragma once
// The text recognition engine as the recognition pipeline sees it: grey bands in, their text
// lines out. The program's is a pool of Tesseract engines; tests use fakes.

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "ocr/grey.hpp"
#include "ocr/ocr_error.hpp"

namespace kelpmoor_lib::ocr {

using BandLines = std::vector<std::vector<std::string>>;

class TextEngine {
  public:
    virtual ~TextEngine() = default;

    // How many bands it reads at the same time.
    virtual std::size_t parallelism() const = 0;
    // Starts loading the engines so that a recognition soon after need not wait for them.
    // Returns at once; a failure shows on the next recognition. Any thread.
    virtual void warm_up() = 0;
    // Whether it can read at all (its language data loads); the failure a recognition would
    // give otherwise. Blocks while the engine is made. Any thread.
    virtual std::expected<void, OcrError> ready() = 0;
    // The lines of each band, in the bands' order, each line as the engine gave it. Blocks
    // until all are read; any failure fails the whole call. Any thread.
    virtual std::expected<BandLines, OcrError> recognize(const std::vector<GreyImage>& bands) = 0;
};

}  // namespace kelpmoor_lib::ocr
