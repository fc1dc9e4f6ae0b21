#pragma once
// A text engine that answers fixed lines for every band, or an error; keeps the bands it was
// given and counts its calls. Ready unless a test says otherwise.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "ocr/text_engine.hpp"

namespace kelpmoor_test {

class FakeTextEngine : public kelpmoor_lib::ocr::TextEngine {
  public:
    std::size_t parallelism() const override { return engines; }
    void warm_up() override { ++warm_ups; }
    std::expected<void, kelpmoor_lib::ocr::OcrError> ready() override {
        if (not_ready) return std::unexpected(*not_ready);
        return {};
    }
    std::expected<kelpmoor_lib::ocr::BandLines, kelpmoor_lib::ocr::OcrError> recognize(
        const std::vector<kelpmoor_lib::ocr::GreyImage>& bands) override {
        ++calls;
        seen = bands;
        if (error) return std::unexpected(*error);
        return kelpmoor_lib::ocr::BandLines(bands.size(), lines);
    }

    std::size_t engines = 1;
    std::vector<std::string> lines;
    std::vector<kelpmoor_lib::ocr::GreyImage> seen;  // the bands of the last call
    // Unless a test sets lines, asking the engine is a failure it can see.
    std::optional<kelpmoor_lib::ocr::OcrError> error =
        kelpmoor_lib::ocr::OcrError{"no text engine in this test"};
    // Set: the engine cannot read (its language data is missing or broken).
    std::optional<kelpmoor_lib::ocr::OcrError> not_ready;
    std::atomic<int> calls{0};
    std::atomic<int> warm_ups{0};
};

}  // namespace kelpmoor_test
