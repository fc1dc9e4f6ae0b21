#pragma once
// QR codes in a grey image, with ZXing. The program opens it from the text module (src/modules);
// its tests and benchmark link it.

#include <string>
#include <vector>

#include "ocr/grey.hpp"
#include "ocr/qr_reader.hpp"

namespace kelpmoor_lib::ocr {

// The texts of the readable QR codes, in the order the detector found them; unreadable ones
// are left out. The detector reads only dark modules on light: the image is read in its
// background's polarity, then, when that gives none, inverted around finder patterns of the
// other polarity (light-on-dark codes on a light screen, and the reverse).
std::vector<std::string> decode_qr_codes(const GreyImage& grey);

// decode_qr_codes as a reader; what the detector throws is its failure (no exception leaves
// the module it runs in).
class ZxingQrReader final : public QrReader {
  public:
    std::expected<std::vector<std::string>, OcrError> read(const GreyImage& grey) override;
};

}  // namespace kelpmoor_lib::ocr
