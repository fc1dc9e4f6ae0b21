#pragma once
// QR codes in a grey image.

#include <string>
#include <vector>

#include "ocr/grey.hpp"

namespace kelpmoor_lib::ocr {

// The texts of the readable QR codes, in the order the detector found them; unreadable ones
// are left out. The detector misses light-on-dark codes, so when the image gives none the
// inverted image is searched once more.
std::vector<std::string> decode_qr_codes(const GreyImage& grey);

}  // namespace kelpmoor_lib::ocr
