#pragma once
// The QR detector as the recognition pipeline sees it: a grey image in, the codes' texts out.
// The program's is ZXing (qr.hpp) from the text module, opened on the first recognition.

#include <expected>
#include <string>
#include <vector>

#include "ocr/grey.hpp"
#include "ocr/ocr_error.hpp"

namespace kelpmoor_lib::ocr {

class QrReader {
  public:
    virtual ~QrReader() = default;

    // The texts of the readable QR codes, in the order the detector found them; the failure
    // when there is no detector to ask (its module cannot be opened). Any thread; blocks.
    virtual std::expected<std::vector<std::string>, OcrError> read(const GreyImage& grey) = 0;
};

}  // namespace kelpmoor_lib::ocr
